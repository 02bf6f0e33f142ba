// The two plug-in modules as the host sees them: loaded by path, started through their one export
// with a creation record, driven through IBoardContents and their windows, and ended through the
// close notice that hands the module reference back. The host here is a recording IBoardMain, an
// in-memory item section and a window that frees the module as the tool layer does.

#include <gtest/gtest.h>
#include <windows.h>

#include <lxdraw/DrawingHelpers.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LxBoard/IBoardMain.h"
#include "LxBoard/IProfile.h"
#include "ScriboraHost/ContentsCreateInfo.h"

namespace {

using namespace BoardContentsInterface;

// ---- the host's side ----

class RecordingBoardMain : public BoardContentsInterface::IBoardMain {
public:
    BOOL IsEnabled(int) override { return TRUE; }
    BOOL GetMonitorRect(int*, RECT*, BOOL) override { return FALSE; }
    int GetMonitorIndexFromPoint(int, int) override { return 0; }
    const LineInfo* GetLineInfo() override { return nullptr; }
    BOOL SetLineInfo(const LineInfo*) override { return FALSE; }
    const SurfaceInfo* GetSurfaceInfo() override { return nullptr; }
    BOOL SetSurfaceInfo(const SurfaceInfo*) override { return FALSE; }
    const ToolInfo* GetToolInfo() override { return nullptr; }
    BOOL SetToolInfo(const ToolInfo*) override { return FALSE; }
    const EnvironmentInfo* GetEnvironmentInfo() override { return nullptr; }
    BOOL SetEnvironmentInfo(const EnvironmentInfo*) override { return FALSE; }
    void GetLastPenInfo(const ToolInfo** tool, const LineInfo** line) override {
        if (tool) *tool = nullptr;
        if (line) *line = nullptr;
    }
    BOOL EnableMainWindow(BOOL) override { return TRUE; }
    BOOL SetToolCursor(const ToolInfo*, BOOL) override { return FALSE; }
    BOOL Execute(int, int, int*) override { return FALSE; }
    void SkinWindow(HWND window, BOOL on) override { skinned.push_back({window, on}); }

    std::vector<std::pair<HWND, BOOL>> skinned;
};

// One item section in memory, shared by every view of it.
struct Section {
    std::map<std::wstring, std::wstring> values;
    int writes = 0;
};

class MemoryProfile : public BoardContentsInterface::IProfile {
public:
    explicit MemoryProfile(std::shared_ptr<Section> section) : m_section(std::move(section)) {}
    IProfile* Clone() override { return new MemoryProfile(m_section); }
    const wchar_t* GetFolder() override { return L"C:\\"; }
    BOOL GetData(const wchar_t* key, wchar_t* buffer, int* length, int* index) override {
        if (!key || !length) return FALSE;
        auto it = m_section->values.find(key);
        if (index && *index < 0) {
            *length = it == m_section->values.end() ? 0 : 1;
            return TRUE;
        }
        if (it == m_section->values.end()) return FALSE;
        const int needed = static_cast<int>(it->second.size()) + 1;
        if (!buffer) {
            *length = needed;
            return TRUE;
        }
        if (*length < needed) return FALSE;
        std::copy(it->second.c_str(), it->second.c_str() + needed, buffer);
        return TRUE;
    }
    BOOL SetData(const wchar_t* key, const wchar_t* value, int) override {
        m_section->values[key] = value;
        ++m_section->writes;
        return TRUE;
    }

private:
    std::shared_ptr<Section> m_section;
};

// The tool layer's part: takes the close notice and frees the module after it, from the queue.
constexpr UINT kRemoved = WM_APP + 1;

struct Notice {
    IBoardContents* contents;
    HMODULE module;
};

class HostWindow {
public:
    HostWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &HostWindow::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PluginsTestHost";
        ::RegisterClassW(&wc);
        m_hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   wc.hInstance, this);
    }
    ~HostWindow() { ::DestroyWindow(m_hwnd); }
    HWND hwnd() const { return m_hwnd; }

    std::vector<Notice> notices;
    int freed = 0;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
        if (msg == WM_NCCREATE) {
            ::SetWindowLongPtrW(
                hwnd, GWLP_USERDATA,
                reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
        }
        auto* self = reinterpret_cast<HostWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && msg == UM_CONTENTS_DESTROYED) {
            self->notices.push_back({reinterpret_cast<IBoardContents*>(w), reinterpret_cast<HMODULE>(l)});
            ::PostMessageW(hwnd, kRemoved, w, l);
            return 1;
        }
        if (self && msg == kRemoved) {
            if (l) ::FreeLibrary(reinterpret_cast<HMODULE>(l));
            ++self->freed;
            return 0;
        }
        return ::DefWindowProcW(hwnd, msg, w, l);
    }
    HWND m_hwnd = nullptr;
};

// Work done from inside the plug-ins' own message loops (overlays, dialogs): a thread timer's
// callback runs in whatever loop is pumping.
std::function<void()> g_onTick;
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (g_onTick) g_onTick();
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

std::wstring BinFolder() {
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path, n);
    return p.substr(0, p.find_last_of(L'\\'));
}

bool IsLoaded(const wchar_t* module) { return ::GetModuleHandleW(module) != nullptr; }

// One plug-in start as the tool layer makes it: a module reference for the start, the record on
// the stack, the record's profile view deleted right after the call.
class Start {
public:
    Start(const wchar_t* file, HostWindow& host, RecordingBoardMain* main, const wchar_t* parameters,
          std::shared_ptr<Section> section = nullptr, DWORD flags = CONTENTS_FLAG_SYSTOOL,
          RECT area = RECT{}) {
        m_module = ::LoadLibraryW((BinFolder() + L"\\" + file).c_str());
        if (!m_module) return;
        auto create = reinterpret_cast<CreateBoardContentsProc>(
            reinterpret_cast<void*>(::GetProcAddress(m_module, kCreateBoardContentsExport)));
        if (!create) return;
        ContentsCreateInfo info;
        info.Init(0, area, main);
        info.pszParameters = parameters;
        info.dwFlags = flags;
        info.hwndParent = host.hwnd();
        info.hModule = m_module;
        std::unique_ptr<BoardContentsInterface::IProfile> view(section ? new MemoryProfile(section)
                                                                       : nullptr);
        info.pProfile = view.get();
        contents = create(7, &info);
        if (!contents) ::FreeLibrary(m_module);
    }
    IBoardContents* contents = nullptr;

private:
    HMODULE m_module = nullptr;
};

HWND FindTopLevel(const wchar_t* cls) {
    std::pair<const wchar_t*, HWND> search{cls, nullptr};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND hwnd, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<std::pair<const wchar_t*, HWND>*>(p);
            wchar_t name[64];
            if (::GetClassNameW(hwnd, name, 64) && ::wcscmp(name, s->first) == 0 && ::IsWindowVisible(hwnd)) {
                s->second = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.second;
}

class GdiplusEnvironment : public ::testing::Environment {
public:
    // The host keeps GDI+ started for its whole life; the plug-ins rely on it.
    void SetUp() override { m_session = std::make_unique<CGdiplusSession>(); }
    void TearDown() override { m_session.reset(); }

private:
    std::unique_ptr<CGdiplusSession> m_session;
};
const auto* const g_gdiplus = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

class PluginsTest : public ::testing::Test {
protected:
    void SetUp() override { m_timer = ::SetTimer(nullptr, 0, 30, &Tick); }
    void TearDown() override {
        ::KillTimer(nullptr, m_timer);
        g_onTick = nullptr;
        PumpUntil([] { return false; }, 50);
    }
    bool WaitClosed(size_t notices, const wchar_t* module) {
        return PumpUntil([&] {
                   return host.notices.size() >= notices && host.freed >= static_cast<int>(notices);
               }) &&
               !IsLoaded(module);
    }
    HostWindow host;
    RecordingBoardMain main;
    UINT_PTR m_timer = 0;
};

// ---- both plug-ins ----

const wchar_t* const kPluginFiles[] = {L"Spotlight.bcn",
#if PLUGINS_TEST_SNAPSHOT
                                       L"SnapShot.bcn"
#endif
};

TEST_F(PluginsTest, RefuseWithoutTheToolLayerFlag) {
    for (const wchar_t* file : kPluginFiles) {
        Start outside(file, host, &main, L"", nullptr, 0);
        EXPECT_EQ(outside.contents, nullptr);
        Start frameFlags(file, host, &main, L"", nullptr, 0x0FFF);
        EXPECT_EQ(frameFlags.contents, nullptr);
        HMODULE m = ::LoadLibraryW((BinFolder() + L"\\" + file).c_str());
        ASSERT_NE(m, nullptr);
        auto create = reinterpret_cast<CreateBoardContentsProc>(
            reinterpret_cast<void*>(::GetProcAddress(m, kCreateBoardContentsExport)));
        ASSERT_NE(create, nullptr);
        EXPECT_EQ(create(0, nullptr), nullptr);
        ::FreeLibrary(m);
        EXPECT_FALSE(IsLoaded(file));
    }
    EXPECT_TRUE(host.notices.empty());
}

TEST_F(PluginsTest, StartCloseThreeTimesUnloadsTheModuleBetween) {
    const struct {
        const wchar_t* file;
        const wchar_t* windowClass;
    } plugins[] = {
        {L"Spotlight.bcn", L"ScriboraSpotlight"},
#if PLUGINS_TEST_SNAPSHOT
        {L"SnapShot.bcn", L"ScriboraSnapShot"}
#endif
    };
    size_t notices = 0;
    for (const auto& p : plugins) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(::testing::Message()
                         << "round " << round << " of " << (p.file[1] == L'p' ? "Spotlight" : "SnapShot"));
            Start start(p.file, host, &main, L"");
            ASSERT_NE(start.contents, nullptr);
            EXPECT_EQ(start.contents->GetHostWnd(), host.hwnd());
            HWND window = FindTopLevel(p.windowClass);
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(::GetWindow(window, GW_OWNER), host.hwnd());
            int done = 0;
            EXPECT_NE(start.contents->Close(&done), 0);
            EXPECT_EQ(done, 1);
            EXPECT_FALSE(::IsWindow(window));
            ASSERT_TRUE(WaitClosed(++notices, p.file));
            EXPECT_EQ(host.notices.back().contents, start.contents);
            // The module of this start came back with the notice.
            EXPECT_NE(host.notices.back().module, nullptr);
        }
    }
}

// ---- spotlight ----

TEST_F(PluginsTest, SpotlightCoversTheMonitorAndAnswersTheHost) {
    const RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    Start start(L"Spotlight.bcn", host, &main, nullptr, nullptr, CONTENTS_FLAG_SYSTOOL, area);
    ASSERT_NE(start.contents, nullptr);
    HWND w = FindTopLevel(L"ScriboraSpotlight");
    ASSERT_NE(w, nullptr);
    RECT r;
    ::GetWindowRect(w, &r);
    EXPECT_EQ(r.left, area.left);
    EXPECT_EQ(r.right, area.right);
    EXPECT_EQ(r.bottom, area.bottom);
    EXPECT_EQ(::GetWindowLongPtrW(w, GWL_EXSTYLE) & 0x80088, 0x80088);
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(::GetPropW(w, L"MicrosoftTabletPenServiceProperty")), 0x190019u);

    EXPECT_EQ(start.contents->Notify(1, nullptr, nullptr), 1);
    EXPECT_EQ(start.contents->Notify(7, nullptr, nullptr), 7);
    start.contents->Notify(0, nullptr, nullptr);
    EXPECT_FALSE(::IsWindowVisible(w));
    EXPECT_EQ(start.contents->Notify(0, nullptr, nullptr), 0);  // was hidden already
    start.contents->Notify(2, nullptr, nullptr);
    EXPECT_TRUE(::IsWindowVisible(w));
    start.contents->OnHostEvent(3, 0);  // reloads the language; the window stays
    EXPECT_TRUE(::IsWindow(w));

    // The menu's exit ends it like the host's close.
    ::PostMessageW(w, WM_COMMAND, 32773, 0);
    ASSERT_TRUE(WaitClosed(1, L"Spotlight.bcn"));
    EXPECT_FALSE(::IsWindow(w));
}

TEST_F(PluginsTest, SpotlightWithoutAToolBarMonitorCoversThePrimaryMonitor) {
    Start start(L"Spotlight.bcn", host, &main, nullptr);  // empty rcMonitor
    ASSERT_NE(start.contents, nullptr);
    HWND w = FindTopLevel(L"ScriboraSpotlight");
    ASSERT_NE(w, nullptr);
    RECT r;
    ::GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom - r.top, ::GetSystemMetrics(SM_CYSCREEN));
    start.contents->Close(nullptr);
    ASSERT_TRUE(WaitClosed(1, L"Spotlight.bcn"));
}

}  // namespace
