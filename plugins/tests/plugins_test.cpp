// The two plug-in modules as the host sees them: loaded by path, started through their one export
// with a creation record, driven through IBoardContents and their windows, and ended through the
// close notice that hands the module reference back. The host here is a recording IBoardMain, an
// in-memory item section and a window that frees the module as the tool layer does.

#include <gtest/gtest.h>
#include <windows.h>

#include <objidl.h>
#include <gdiplus.h>
#include <lxdraw/DrawingHelpers.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LxBoard/IBoardMain.h"
#include "LxBoard/IProfile.h"
#include "ScriboraHost/ContentsCreateInfo.h"
#include "lxw/handles.h"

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

// A test window of class cls whose procedure finds its object (self) in the window's user data.
HWND MakeTestWindow(const wchar_t* cls, WNDPROC proc, DWORD style, const RECT& at, HWND owner, void* self) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = cls;
    ::RegisterClassW(&wc);
    return ::CreateWindowExW(0, cls, cls, style, at.left, at.top, at.right - at.left, at.bottom - at.top,
                             owner, nullptr, wc.hInstance, self);
}

template <class T>
T* TestWindowObject(HWND hwnd, UINT msg, LPARAM l) {
    if (msg == WM_NCCREATE) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
    }
    return reinterpret_cast<T*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

class HostWindow {
public:
    // With forwardTo, a window owned by it that hands the notices it takes on to it (the tool
    // layer and the main window).
    explicit HostWindow(HostWindow* forwardTo = nullptr) : m_forwardTo(forwardTo) {
        m_hwnd = MakeTestWindow(L"PluginsTestHost", &HostWindow::Proc, WS_POPUP, RECT{0, 0, 10, 10},
                                forwardTo ? forwardTo->hwnd() : nullptr, this);
    }
    ~HostWindow() {
        if (::IsWindow(m_hwnd)) ::DestroyWindow(m_hwnd);
    }
    HWND hwnd() const { return m_hwnd; }

    std::vector<Notice> notices;
    int freed = 0;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
        auto* self = TestWindowObject<HostWindow>(hwnd, msg, l);
        if (self && msg == UM_CONTENTS_DESTROYED) {
            HostWindow* taker = self->m_forwardTo ? self->m_forwardTo : self;
            taker->notices.push_back({reinterpret_cast<IBoardContents*>(w), reinterpret_cast<HMODULE>(l)});
            ::PostMessageW(taker->hwnd(), kRemoved, w, l);
            return 1;
        }
        if (self && msg == kRemoved) {
            if (l) ::FreeLibrary(reinterpret_cast<HMODULE>(l));
            ++self->freed;
            return 0;
        }
        return ::DefWindowProcW(hwnd, msg, w, l);
    }
    HostWindow* m_forwardTo = nullptr;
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

// The one monitor of the test display, as the host hands it to the plug-ins.
RECT ScreenArea() { return RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)}; }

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
        [](HWND hwnd, LPARAM p) CALLBACK -> BOOL {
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

const wchar_t* const kPluginFiles[] = {L"Spotlight.bcn", L"SnapShot.bcn"};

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
    } plugins[] = {{L"Spotlight.bcn", L"ScriboraSpotlight"}, {L"SnapShot.bcn", L"ScriboraSnapShot"}};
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
    const RECT area = ScreenArea();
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

// ---- snapshot ----

// A modal dialog of this thread as the snapshot command shows them: the Save As dialog (it has an
// edit field for the name) or a message box (its text is a static control).
struct Dialog {
    HWND hwnd = nullptr;
    bool saveAs = false;
    std::wstring text;  // a message box's text
};

Dialog TopDialog() {
    Dialog d;
    d.hwnd = FindTopLevel(L"#32770");
    if (!d.hwnd) return d;
    HWND edit = ::FindWindowExW(d.hwnd, nullptr, L"Edit", nullptr);
    HWND combo = ::FindWindowExW(d.hwnd, nullptr, L"ComboBoxEx32", nullptr);
    if (!edit && combo) edit = ::FindWindowExW(combo, nullptr, nullptr, nullptr);
    d.saveAs =
        edit != nullptr || ::GetDlgItem(d.hwnd, 0x47c) != nullptr || ::GetDlgItem(d.hwnd, 0x480) != nullptr;
    wchar_t text[512] = {};
    ::GetDlgItemTextW(d.hwnd, 0xFFFF, text, 512);
    d.text = text;
    return d;
}

// The file-name field of a Save As dialog (the edit of its name combo box, or its name edit).
HWND NameField(HWND dialog) {
    for (int id : {0x47c, 0x480}) {
        HWND item = ::GetDlgItem(dialog, id);
        if (!item) continue;
        wchar_t cls[32];
        ::GetClassNameW(item, cls, 32);
        if (::wcscmp(cls, L"Edit") == 0) return item;
        if (HWND inner = ::FindWindowExW(item, nullptr, L"Edit", nullptr)) return inner;
        if (HWND box = ::FindWindowExW(item, nullptr, L"ComboBox", nullptr)) {
            if (HWND inner = ::FindWindowExW(box, nullptr, L"Edit", nullptr)) return inner;
        }
    }
    return nullptr;
}

std::wstring TextOf(HWND w) {
    wchar_t text[1024] = {};
    ::GetWindowTextW(w, text, 1024);
    return text;
}

// Answers the command's dialogs in order, one step for each new dialog.
class DialogScript {
public:
    struct Step {
        bool saveAs;         // the kind of dialog expected
        std::wstring name;   // Save As: the name typed (empty: cancel)
        int answer;          // message box: the button
        std::wstring* seen;  // receives the name field's text or the message text
    };
    explicit DialogScript(std::vector<Step> steps) : m_steps(std::move(steps)) {}

    void Tick() {
        const Dialog d = TopDialog();
        if (!d.hwnd || (d.hwnd == m_last && ::IsWindow(m_last))) return;
        if (m_next >= m_steps.size()) {
            // One more than the script expects: cancelled, so that the command can end.
            unexpected = true;
            m_last = d.hwnd;
            ::PostMessageW(d.hwnd, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        Step& step = m_steps[m_next];
        if (d.saveAs != step.saveAs) {
            mismatch = true;
            return;
        }
        m_last = d.hwnd;
        ++m_next;
        if (d.saveAs) {
            HWND field = NameField(d.hwnd);
            if (step.seen) *step.seen = field ? TextOf(field) : L"";
            if (step.name.empty() || !field) {
                ::PostMessageW(d.hwnd, WM_COMMAND, IDCANCEL, 0);
            } else {
                ::SetWindowTextW(field, step.name.c_str());
                ::PostMessageW(d.hwnd, WM_COMMAND, IDOK, 0);
            }
        } else {
            if (step.seen) *step.seen = d.text;
            ::PostMessageW(d.hwnd, WM_COMMAND, step.answer, 0);
        }
    }
    bool Done() const { return m_next >= m_steps.size(); }
    bool mismatch = false;
    bool unexpected = false;

private:
    std::vector<Step> m_steps;
    size_t m_next = 0;
    HWND m_last = nullptr;
};

// Removes a test folder, read-only files included.
void RemoveFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        ::SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    std::filesystem::remove_all(folder);
}

std::filesystem::path TempFolder() {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    auto folder = std::filesystem::path(temp) / L"plugins_test";
    RemoveFolder(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

SIZE ImageSize(const std::filesystem::path& file) {
    Gdiplus::Bitmap image(file.wstring().c_str());
    if (image.GetLastStatus() != Gdiplus::Ok) return SIZE{0, 0};
    return SIZE{static_cast<LONG>(image.GetWidth()), static_cast<LONG>(image.GetHeight())};
}

std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

SIZE ClipboardBitmapSize() {
    SIZE size{0, 0};
    if (!::OpenClipboard(nullptr)) return size;
    if (HBITMAP b = static_cast<HBITMAP>(::GetClipboardData(CF_BITMAP))) {
        BITMAP bm{};
        if (::GetObjectW(b, sizeof(bm), &bm)) size = SIZE{bm.bmWidth, bm.bmHeight};
    }
    ::CloseClipboard();
    return size;
}

void EmptyTheClipboard() {
    if (::OpenClipboard(nullptr)) {
        ::EmptyClipboard();
        ::CloseClipboard();
    }
}

TEST_F(PluginsTest, SnapShotWindowPlacedShownAndSkinned) {
    auto section = std::make_shared<Section>();
    section->values[L"position"] = L"100,50";
    const RECT area = ScreenArea();
    // A trailing blank is no start command: the window shows.
    Start start(L"SnapShot.bcn", host, &main, L"/screen ", section, CONTENTS_FLAG_SYSTOOL, area);
    ASSERT_NE(start.contents, nullptr);
    HWND w = FindTopLevel(L"ScriboraSnapShot");
    ASSERT_NE(w, nullptr);
    RECT client, window;
    ::GetClientRect(w, &client);
    ::GetWindowRect(w, &window);
    EXPECT_EQ(client.right, 158);
    EXPECT_EQ(client.bottom, 55);
    EXPECT_EQ(window.left, 100);
    EXPECT_EQ(window.top, 50);
    EXPECT_EQ(TextOf(w), L"Snapshot");
    EXPECT_TRUE(::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    const POINT corners[] = {{8, 5}, {58, 5}, {108, 5}};
    for (int i = 0; i < 3; ++i) {
        HWND b = ::GetDlgItem(w, 32771 + i);
        ASSERT_NE(b, nullptr);
        RECT r;
        ::GetWindowRect(b, &r);
        ::MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, corners[i].x);
        EXPECT_EQ(r.top, corners[i].y);
        EXPECT_EQ(r.right - r.left, 45);
        EXPECT_EQ(r.bottom - r.top, 45);
    }
    ASSERT_FALSE(main.skinned.empty());
    EXPECT_EQ(main.skinned.front().first, w);
    EXPECT_TRUE(main.skinned.front().second);

    // Closed where it was opened: the stored position is not written again.
    start.contents->Close(nullptr);
    ASSERT_TRUE(WaitClosed(1, L"SnapShot.bcn"));
    EXPECT_EQ(section->writes, 0);
    ASSERT_EQ(main.skinned.size(), 2u);
    EXPECT_FALSE(main.skinned.back().second);
}

TEST_F(PluginsTest, SnapShotParksAndComesBackAndStoresThePlaceItHad) {
    auto section = std::make_shared<Section>();
    section->values[L"position"] = L"200,120";
    Start start(L"SnapShot.bcn", host, &main, L"", section);
    ASSERT_NE(start.contents, nullptr);
    HWND w = FindTopLevel(L"ScriboraSnapShot");
    ASSERT_NE(w, nullptr);
    ::SetWindowPos(w, nullptr, 300, 240, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_NE(start.contents->Notify(0, nullptr, nullptr), 0);
    EXPECT_FALSE(::IsWindowVisible(w));
    RECT r;
    ::GetWindowRect(w, &r);
    const int screenRight = ::GetSystemMetrics(SM_XVIRTUALSCREEN) + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    EXPECT_GE(r.left, screenRight);                             // off every screen
    EXPECT_EQ(start.contents->Notify(0, nullptr, nullptr), 0);  // parked already
    EXPECT_EQ(start.contents->Notify(5, nullptr, nullptr), 5);
    start.contents->Notify(2, nullptr, nullptr);
    EXPECT_TRUE(::IsWindowVisible(w));
    ::GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 240);
    // Closed while parked, it stores where it was before, not the parking place.
    start.contents->Notify(0, nullptr, nullptr);
    start.contents->Close(nullptr);
    ASSERT_TRUE(WaitClosed(1, L"SnapShot.bcn"));
    EXPECT_EQ(section->values[L"position"], L"300,240");
    EXPECT_EQ(section->writes, 1);
}

TEST_F(PluginsTest, SnapShotStartCommandCapturesTheScreenAndCloses) {
    EmptyTheClipboard();
    std::wstring suggested;
    DialogScript script({{true, L"", 0, &suggested}});
    g_onTick = [&] { script.Tick(); };
    // Upper case: the command is compared after lower-casing. One monitor: no overlay.
    Start start(L"SnapShot.bcn", host, &main, L"/SCREEN");
    ASSERT_NE(start.contents, nullptr);
    ASSERT_TRUE(WaitClosed(1, L"SnapShot.bcn"));
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(script.mismatch);
    const SIZE clip = ClipboardBitmapSize();
    EXPECT_EQ(clip.cx, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(clip.cy, ::GetSystemMetrics(SM_CYSCREEN));
    // The default name: month, day, hour, minute, second of now in the language's format.
    ASSERT_EQ(suggested.size(), std::wstring(L"Board_MMDD_hhmmss").size())
        << static_cast<const void*>(suggested.c_str());
    EXPECT_EQ(suggested.substr(0, 6), L"Board_");
    for (size_t i = 6; i < suggested.size(); ++i) {
        if (i != 10) {
            EXPECT_TRUE(std::iswdigit(suggested[i]));
        }
    }
}

TEST_F(PluginsTest, SnapShotSavesAsksBeforeReplacingAndKeepsTheOldFileOnFailure) {
    const auto folder = TempFolder();
    const auto shot = folder / L"shot.png";
    const auto old = folder / L"old.bmp";
    const auto locked = folder / L"locked.png";
    { std::ofstream(old, std::ios::binary) << "old contents"; }
    { std::ofstream(locked, std::ios::binary) << "locked contents"; }
    ::SetFileAttributesW(old.c_str(), FILE_ATTRIBUTE_READONLY);
    ::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY);
    // Held open without sharing: the new file cannot take its place.
    lxw::unique_file lock(::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);

    std::wstring formatText, existText, existText2, writeText;
    DialogScript script({
        {true, (folder / L"shot.jpe").wstring(), 0, nullptr},  // no encoder for that ending
        {false, L"", IDOK, &formatText},
        {true, shot.wstring(), 0, nullptr},  // saved: the command ends
    });
    g_onTick = [&] { script.Tick(); };
    Start first(L"SnapShot.bcn", host, &main, L"/screen");
    ASSERT_NE(first.contents, nullptr);
    ASSERT_TRUE(WaitClosed(1, L"SnapShot.bcn"));
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(script.mismatch);
    EXPECT_EQ(formatText.substr(0, 10), L"This file ");
    const SIZE size = ImageSize(shot);
    EXPECT_EQ(size.cx, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(size.cy, ::GetSystemMetrics(SM_CYSCREEN));

    // Existing files: No reopens the dialog; a failed replacement keeps the old file; Yes over a
    // read-only file replaces it; a bare name takes the default extension.
    DialogScript second({
        {true, old.wstring(), 0, nullptr},
        {false, L"", IDNO, &existText},
        {true, locked.wstring(), 0, nullptr},
        {false, L"", IDYES, &existText2},
        {false, L"", IDOK, &writeText},
        {true, old.wstring(), 0, nullptr},
        {false, L"", IDYES, nullptr},
    });
    g_onTick = [&] { second.Tick(); };
    Start again(L"SnapShot.bcn", host, &main, L"/screen");
    ASSERT_NE(again.contents, nullptr);
    ASSERT_TRUE(WaitClosed(2, L"SnapShot.bcn"));
    lock.reset();
    EXPECT_TRUE(second.Done());
    EXPECT_FALSE(second.mismatch);
    EXPECT_EQ(existText.substr(0, 24), L"The file already exists.");
    EXPECT_EQ(existText2, existText);
    EXPECT_EQ(writeText, L"The file could not be written.");
    EXPECT_EQ(Contents(locked), "locked contents");
    // The replacement that failed left the old file as it was, read-only included.
    EXPECT_TRUE(::GetFileAttributesW(locked.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(ImageSize(old).cx, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_FALSE(::GetFileAttributesW(old.c_str()) & FILE_ATTRIBUTE_READONLY);
    // Nothing of the failed attempts is left behind.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file();
    EXPECT_EQ(files, 3);
    RemoveFolder(folder);
}

TEST_F(PluginsTest, SnapShotSavesIntoAFolderWithALongPath) {
    // A folder path of 248 characters: the file's whole path still fits the classic limit, a
    // name made beside it for the writing does not.
    const auto base = TempFolder();
    auto folder = base;
    while (folder.wstring().size() < 248) {
        const size_t room = 248 - folder.wstring().size() - 1;
        folder /= std::wstring(std::min<size_t>(room, 60), L'd');
    }
    ASSERT_EQ(folder.wstring().size(), 248u);
    std::filesystem::create_directories(folder);
    const auto shot = folder / L"s.png";
    DialogScript script({{true, shot.wstring(), 0, nullptr}});
    g_onTick = [&] { script.Tick(); };
    Start start(L"SnapShot.bcn", host, &main, L"/screen");
    ASSERT_NE(start.contents, nullptr);
    ASSERT_TRUE(WaitClosed(1, L"SnapShot.bcn"));
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(script.unexpected);
    EXPECT_EQ(ImageSize(shot).cx, ::GetSystemMetrics(SM_CXSCREEN));
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
    std::filesystem::remove_all(base);
}

// The colour of the clipboard picture's pixel at (x, y) of the picture; CLR_INVALID without one.
COLORREF ClipboardPixel(int x, int y) {
    COLORREF colour = CLR_INVALID;
    if (!::OpenClipboard(nullptr)) return colour;
    if (HBITMAP b = static_cast<HBITMAP>(::GetClipboardData(CF_BITMAP))) {
        BITMAP bm{};
        if (::GetObjectW(b, sizeof(bm), &bm) && x >= 0 && y >= 0 && x < bm.bmWidth && y < bm.bmHeight) {
            BITMAPINFO bi{};
            bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
            bi.bmiHeader.biWidth = bm.bmWidth;
            bi.bmiHeader.biHeight = -bm.bmHeight;
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = 32;
            std::vector<DWORD> rows(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
            lxw::WindowDC screen(nullptr);
            if (::GetDIBits(screen.get(), b, 0, bm.bmHeight, rows.data(), &bi, DIB_RGB_COLORS)) {
                const DWORD p = rows[static_cast<size_t>(y) * bm.bmWidth + x];
                colour = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
            }
        }
    }
    ::CloseClipboard();
    return colour;
}

COLORREF ScreenPixel(POINT p) {
    lxw::WindowDC screen(nullptr);
    return ::GetPixel(screen.get(), p.x, p.y) & 0xFFFFFF;
}

// A plain window of one colour behind SnapShot, painted only when asked to (no class brush). On
// its own thread it is an application that is slow to repaint.
class ColourWindow {
public:
    ColourWindow(RECT at, COLORREF colour, bool ownThread) : m_at(at), m_colour(colour) {
        if (!ownThread) {
            Make();
            return;
        }
        m_thread = std::thread([this] {
            Make();
            m_made.store(true);
            MSG msg;
            while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
        });
        while (!m_made.load()) std::this_thread::yield();
    }
    ~ColourWindow() {
        if (m_thread.joinable()) {
            ::PostMessageW(m_hwnd, WM_CLOSE, 0, 0);
            m_thread.join();
        } else {
            ::DestroyWindow(m_hwnd);
        }
    }
    // Milliseconds each paint takes on the window's own thread.
    DWORD paintMs = 0;
    // Keeps the window's own thread busy for a while; true once it is.
    void StartBusy(DWORD ms) { ::PostMessageW(m_hwnd, kBusy, ms, 0); }
    bool IsBusy() const { return m_busy.load(); }

private:
    void Make() {
        m_hwnd = MakeTestWindow(L"PluginsTestColour", &ColourWindow::Proc, WS_POPUP | WS_VISIBLE, m_at,
                                nullptr, this);
    }
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
        auto* self = TestWindowObject<ColourWindow>(hwnd, msg, l);
        switch (msg) {
            case WM_ERASEBKGND: return 1;
            case WM_PAINT: {
                PAINTSTRUCT ps;
                HDC dc = ::BeginPaint(hwnd, &ps);
                if (self->paintMs) ::Sleep(self->paintMs);  // a slow application
                lxw::unique_hbrush brush(::CreateSolidBrush(self->m_colour));
                ::FillRect(dc, &ps.rcPaint, brush.get());
                ::EndPaint(hwnd, &ps);
                return 0;
            }
            case kBusy:
                self->m_busy.store(true);
                ::Sleep(static_cast<DWORD>(w));  // an application busy with work of its own
                return 0;
            case WM_CLOSE: ::DestroyWindow(hwnd); return 0;
            case WM_DESTROY:
                if (self->m_thread.joinable()) ::PostQuitMessage(0);
                return 0;
            default: return ::DefWindowProcW(hwnd, msg, w, l);
        }
    }
    static constexpr UINT kBusy = WM_APP + 7;
    RECT m_at;
    COLORREF m_colour;
    HWND m_hwnd = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_made{false};
    std::atomic<bool> m_busy{false};
};

TEST_F(PluginsTest, SnapShotPicturesHoldWhatLiesBehindItsWindowNeverTheWindow) {
    // SnapShot at (200, 150) of the screen, over a green window of this thread (as the host's own
    // frozen screen lies beneath it) or over a window of another thread that is busy when the
    // capture starts and then takes 200 ms to repaint. Each capture's picture holds the green
    // where the window was.
    const RECT behind{100, 100, 700, 500};
    const COLORREF green = RGB(0, 200, 0);
    const struct {
        UINT command;
        bool ownThread;
    } cases[] = {{32771, false}, {32772, false}, {32773, false}, {32771, true}, {32772, true}, {32773, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "command " << c.command << (c.ownThread ? ", slow thread" : ""));
        ColourWindow window(behind, green, c.ownThread);
        window.paintMs = c.ownThread ? 200 : 0;
        ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(POINT{400, 300}) == green; }));
        EmptyTheClipboard();
        auto section = std::make_shared<Section>();
        section->values[L"position"] = L"200,150";
        const RECT area = ScreenArea();
        Start start(L"SnapShot.bcn", host, &main, L"", section, CONTENTS_FLAG_SYSTOOL, area);
        ASSERT_NE(start.contents, nullptr);
        HWND w = FindTopLevel(L"ScriboraSnapShot");
        ASSERT_NE(w, nullptr);
        RECT face;
        ::GetWindowRect(w, &face);
        const POINT probes[] = {{face.left + 2, face.top + 2},
                                {(face.left + face.right) / 2, (face.top + face.bottom) / 2},
                                {face.right - 3, face.bottom - 3}};
        ASSERT_TRUE(PumpUntil([&] {
            return std::none_of(std::begin(probes), std::end(probes),
                                [&](POINT p) { return ScreenPixel(p) == green; });
        })) << "SnapShot's window never showed over the green";

        // The overlays take a click (Window) or a drag (Region) on the green, once their first
        // half second, which drops input, has passed; the Save As dialog is cancelled.
        DialogScript script({{true, L"", 0, nullptr}});
        DWORD overlaySeen = 0;
        int step = 0;
        g_onTick = [&] {
            script.Tick();
            HWND overlay = FindTopLevel(L"ScriboraSnapShotOverlay");
            if (!overlay || step > 0) return;
            if (!overlaySeen) overlaySeen = ::GetTickCount();
            if (::GetTickCount() - overlaySeen < 700) return;
            step = 1;
            if (c.command == 32772) {
                ::PostMessageW(overlay, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 300));
                ::PostMessageW(overlay, WM_LBUTTONUP, 0, MAKELPARAM(400, 300));
            } else {
                ::PostMessageW(overlay, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 130));
                ::PostMessageW(overlay, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(400, 300));
                ::PostMessageW(overlay, WM_LBUTTONUP, 0, MAKELPARAM(600, 450));
            }
        };
        if (c.ownThread) {
            window.StartBusy(300);
            ASSERT_TRUE(PumpUntil([&] { return window.IsBusy(); }));
        }
        ::PostMessageW(w, WM_COMMAND, c.command, 0);
        ASSERT_TRUE(PumpUntil([&] { return script.Done() && ::IsWindowVisible(w); }));
        g_onTick = nullptr;
        // Where the picture starts on the screen: the monitor, the green window, the region.
        const POINT origin = c.command == 32771   ? POINT{0, 0}
                             : c.command == 32772 ? POINT{behind.left, behind.top}
                                                  : POINT{150, 130};
        for (const POINT& p : probes) {
            EXPECT_EQ(ClipboardPixel(p.x - origin.x, p.y - origin.y), green) << "at " << p.x << "," << p.y;
        }
        const size_t notices = host.notices.size() + 1;
        start.contents->Close(nullptr);
        ASSERT_TRUE(WaitClosed(notices, L"SnapShot.bcn"));
    }
}

TEST_F(PluginsTest, SnapShotBareNameTakesTheChosenFiltersExtension) {
    const auto folder = TempFolder();
    DialogScript script({{true, (folder / L"bare").wstring(), 0, nullptr}});
    g_onTick = [&] { script.Tick(); };
    Start start(L"SnapShot.bcn", host, &main, L"/screen");
    ASSERT_NE(start.contents, nullptr);
    ASSERT_TRUE(WaitClosed(1, L"SnapShot.bcn"));
    EXPECT_TRUE(script.Done());
    EXPECT_GT(ImageSize(folder / L"bare.jpg").cx, 0);
    std::filesystem::remove_all(folder);
}

TEST_F(PluginsTest, SnapShotClosedDuringACaptureEndsAfterTheCommand) {
    // Closed from inside the overlay's loop, and from inside the Save As dialog: the close notice
    // (after which the host frees the module) waits until the command has returned.
    const struct {
        const wchar_t* parameters;
        const wchar_t* waitFor;
    } cases[] = {{L"/region", L"ScriboraSnapShotOverlay"}, {L"/screen", L"#32770"}};
    size_t notices = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<const void*>(c.parameters));
        IBoardContents* contents = nullptr;
        size_t noticesInClose = 99;
        int done = 0;
        g_onTick = [&] {
            if (!contents || noticesInClose != 99 || !FindTopLevel(c.waitFor)) return;
            const size_t before = host.notices.size();
            contents->Close(&done);
            noticesInClose = host.notices.size() - before;
        };
        Start start(L"SnapShot.bcn", host, &main, c.parameters);
        ASSERT_NE(start.contents, nullptr);
        contents = start.contents;
        ASSERT_TRUE(WaitClosed(++notices, L"SnapShot.bcn"));
        EXPECT_EQ(done, 1);
        EXPECT_EQ(noticesInClose, 0u);
        EXPECT_EQ(host.notices.back().contents, contents);
        EXPECT_EQ(FindTopLevel(c.waitFor), nullptr);
        g_onTick = nullptr;
    }
}

// ---- the host closing contents from inside their own loops ----

// Faults inside the plug-ins' code are caught by the window procedures' callers under Wine and
// the process runs on: they are counted as they are raised.
LONG g_accessViolations = 0;
LONG CALLBACK CountAccessViolation(EXCEPTION_POINTERS* e) {
    if (e->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION)
        ::InterlockedIncrement(&g_accessViolations);
    return EXCEPTION_CONTINUE_SEARCH;
}

class FaultCounter {
public:
    FaultCounter() : m_handler(::AddVectoredExceptionHandler(1, &CountAccessViolation)) {
        g_accessViolations = 0;
    }
    ~FaultCounter() { ::RemoveVectoredExceptionHandler(m_handler); }
    LONG count() const { return g_accessViolations; }

private:
    void* m_handler;
};

TEST_F(PluginsTest, SpotlightClosedWhileItsTorchMenuIsOpenEndsCleanly) {
    const RECT area = ScreenArea();
    FaultCounter faults;
    Start start(L"Spotlight.bcn", host, &main, nullptr, nullptr, CONTENTS_FLAG_SYSTOOL, area);
    ASSERT_NE(start.contents, nullptr);
    HWND w = FindTopLevel(L"ScriboraSpotlight");
    ASSERT_NE(w, nullptr);
    // The torch lies 20 pixels right of and below the first hole's bounding square.
    const int c = std::min(area.right, area.bottom) / 4;
    const POINT torch{area.right / 2 + c + 30, area.bottom / 2 + c + 30};
    int done = 0;
    bool menuSeen = false;
    g_onTick = [&] {
        if (done || !FindTopLevel(L"#32768")) return;
        menuSeen = true;
        start.contents->Close(&done);
    };
    ::PostMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(torch.x, torch.y));
    ASSERT_TRUE(WaitClosed(1, L"Spotlight.bcn"));
    EXPECT_TRUE(menuSeen);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(::IsWindow(w));
    EXPECT_EQ(host.notices.back().contents, start.contents);
    EXPECT_NE(host.notices.back().module, nullptr);
    EXPECT_EQ(faults.count(), 0);
}

TEST_F(PluginsTest, BoardHiddenDuringACaptureOrTheTorchMenuGivesTheModuleBack) {
    const struct {
        const wchar_t* file;
        const wchar_t* parameters;
        const wchar_t* waitFor;  // the loop the host's close comes from
    } cases[] = {{L"SnapShot.bcn", L"/region", L"ScriboraSnapShotOverlay"},
                 {L"SnapShot.bcn", L"/screen", L"#32770"},
                 {L"Spotlight.bcn", nullptr, L"#32768"}};
    FaultCounter faults;
    const RECT area = ScreenArea();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<const void*>(c.waitFor));
        // The tool layer as the host builds it: a hidden window owned by the main window, which
        // takes close notices too; hiding the board closes the layer's contents and destroys it.
        HostWindow mainWindow;
        HostWindow layer(&mainWindow);
        HMODULE module = ::LoadLibraryW((BinFolder() + L"\\" + c.file).c_str());
        ASSERT_NE(module, nullptr);
        auto create = reinterpret_cast<CreateBoardContentsProc>(
            reinterpret_cast<void*>(::GetProcAddress(module, kCreateBoardContentsExport)));
        ASSERT_NE(create, nullptr);
        ContentsCreateInfo info;
        info.Init(0, area, &main);
        info.pszParameters = c.parameters;
        info.dwFlags = CONTENTS_FLAG_SYSTOOL;
        info.hwndParent = layer.hwnd();
        info.hModule = module;
        IBoardContents* contents = create(0, &info);
        ASSERT_NE(contents, nullptr);
        bool hidden = false;
        g_onTick = [&] {
            if (hidden || !FindTopLevel(c.waitFor)) return;
            hidden = true;
            contents->Close(nullptr);
            ::DestroyWindow(layer.hwnd());
        };
        if (!c.parameters) {
            const int side = std::min(area.right, area.bottom) / 4;
            ::PostMessageW(FindTopLevel(L"ScriboraSpotlight"), WM_LBUTTONDOWN, MK_LBUTTON,
                           MAKELPARAM(area.right / 2 + side + 30, area.bottom / 2 + side + 30));
        }
        EXPECT_TRUE(PumpUntil([&] { return hidden && !IsLoaded(c.file); }));
        EXPECT_EQ(mainWindow.freed, 1);
        g_onTick = nullptr;
    }
    EXPECT_EQ(faults.count(), 0);
}

}  // namespace
