// The screen layers through their real windows: a test host (the service rules behind the
// service interface, the history) opens the layer host, freezes a window showing a known
// picture, and draws by posting the captured-mouse messages the core library's hook posts.

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include <LxBoard/LxGdiplusUtil.h>
#include <LxBoard/LxInputCapture.h>

#include "CapturedScreen_p.h"
#include "Shader_p.h"
#include "History.h"
#include "HostServiceWin.h"
#include "LayerUpkeep.h"
#include "ScreenLayerWnd.h"
#include "ScriboraHost/IScriboraSkin.h"
#include "lxcom/ptr.h"
#include "lxw/handles.h"

using namespace ScreenLayer;
using namespace ScriboraHost;
namespace bci = BoardContentsInterface;
namespace bmi = BoardManagerInterface;

namespace {

constexpr COLORREF kPicture = RGB(0, 128, 255);
constexpr COLORREF kChanged = RGB(255, 255, 0);

// A plain window that paints one colour: the "application" the user annotates.
class PictureWindow : public lxw::CLxWnd {
public:
    COLORREF colour = kPicture;
    bool Open(const RECT& r) {
        RegisterClass(L"ScriboraTestPicture", 0);
        if (!CreateEx(WS_EX_TOPMOST, L"ScriboraTestPicture", L"Picture", WS_POPUP | WS_VISIBLE, r, nullptr,
                      nullptr))
            return false;
        ::UpdateWindow(m_hWnd);
        return true;
    }
    void Recolour(COLORREF c) {
        colour = c;
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        ::UpdateWindow(m_hWnd);
    }

protected:
    bool HasPaintHandler() const override { return true; }
    void OnPaint(HDC hdc, const PAINTSTRUCT& ps) override {
        const lxw::unique_hbrush b(::CreateSolidBrush(colour));
        ::FillRect(hdc, &ps.rcPaint, b.get());
    }
};

class MainWindow : public lxw::CLxWnd {
public:
    bool Open() {
        RegisterClass(L"ScriboraTestMain", 0);
        return CreateEx(0, L"ScriboraTestMain", L"Main", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, nullptr);
    }
};

void Pump(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(2);
    }
}

bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        Pump(5);
    }
    return done();
}

// The test host: what the main window is to the layers, with the service rules behind the
// service interface.
class TestHost : public IHostServiceSite, public ILayerOwner, public bmi::IBoardManagerMain {
public:
    TestHost() : service(*this) { cursors.Load(nullptr); }
    ~TestHost() override { layers.reset(); }

    bool Start(HWND mainWindow) {
        main = mainWindow;
        layers = std::make_unique<CScreenLayerWnd>(*this);
        return layers->Create(mainWindow, nullptr, nullptr) != FALSE;
    }
    CCapturedScreen* Screen() {
        return layers ? static_cast<CCapturedScreen*>(layers->GetCapturedScreen()) : nullptr;
    }
    HWND LayerHost() { return layers ? layers->GetSafeHwnd() : nullptr; }

    // Posts what the hook posts for one pointer event.
    void Mouse(int kind, int x, int y) {
        ::PostMessageW(LayerHost(), UM_CAPTURE_MOUSE, static_cast<WPARAM>(kind | (100 << 8)),
                       MAKELPARAM(static_cast<short>(x), static_cast<short>(y)));
    }
    // A drag from a to b in steps; waits for the stroke's final picture (one snapshot more,
    // or the list full and the picture changed).
    void Drag(POINT a, POINT b, int steps = 12) {
        const int before = finals;
        Mouse(bmi::BIM_LBUTTONDOWN, a.x, a.y);
        for (int i = 1; i <= steps; ++i)
            Mouse(bmi::BIM_MOVE, a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps);
        Mouse(bmi::BIM_LBUTTONUP, b.x, b.y);
        EXPECT_TRUE(PumpUntil([&] { return finals > before; })) << "no final picture of the stroke";
    }

    // ---- IHostServiceSite
    bool HasCapturedScreen() override { return layers && layers->HasCapturedScreen(); }
    bool HasShadeOnToolBarMonitor() override { return layers && layers->HasShaderOnToolBarMonitor(); }
    bool HasOpenContents() override { return false; }
    bool IsMainWindowEnabled() override { return ::IsWindowEnabled(main) != FALSE; }
    bool IsBoardShown() override { return true; }
    bool IsDeviceConnected() override { return false; }
    void SendDeviceCommand(const std::string&) override {}
    void DebugLine(const std::string& t) override { ::OutputDebugStringA(t.c_str()); }
    void NotifyLayers(int code, std::intptr_t data) override {
        if (layers) layers->NotifyLayers(code, static_cast<LPARAM>(data));
    }
    void ApplyToolCursor(const bci::ToolInfo* tool) override { SetToolCursor(tool, FALSE); }
    void ToggleDrawOnWindow() override { toggles++; }
    bool LayerExecute(int command, int arg, int* result) override {
        return layers && layers->Execute(command, arg, result);
    }
    void PostQuit() override {}
    void PostToggleBoard() override {}
    int GetHistoryCount() override { return history.GetCount(); }
    void OpenPage(const PageRequest&) override {}

    // ---- ILayerOwner
    bmi::IBoardManagerMain* GetBoardMain() override { return this; }
    IScriboraMenuItem* GetToolBarRoot() override { return nullptr; }
    HINSTANCE GetResourceModule() override { return ::GetModuleHandleW(nullptr); }
    LayerSettings GetLayerSettings() override { return settings; }
    BOOL StopDrawOnWindow() override { return layers ? layers->StopDrawOnWindow() : FALSE; }
    BOOL StopShader() override { return layers ? layers->StopShader() : FALSE; }
    void RequestUpdateData() override { ++finals; }
    bool IsDeviceTouching() override { return touching; }
    void SetDeviceTargetMonitor(int) override {}
    void AddHistory(CLxBitmap* annotation, CLxBitmap* background, int value) override {
        history.Add(annotation, background, value);
    }
    HWND GetToolLayerWindow() override { return toolLayer; }
    BOOL PrintPage(CLxBitmap*) override { return ++prints, TRUE; }
    // A layer put itself on top: the main window's own upkeep, at once.
    void KeepLayersOnTop() override {
        ++upkeeps;
        IdlePass();
    }
    // What the main window's idle pass runs.
    void IdlePass() {
        if (layers) upkeep.Run(*layers, toolLayer);
    }

    // ---- IBoardMain
    BOOL IsEnabled(int what) override {
        if (what == bci::BOARD_QUERY_WINDOW_ENABLED) return ::IsWindowEnabled(main);
        if (what == bci::BOARD_QUERY_DRAWING_ACTIVE) return HasCapturedScreen();
        return FALSE;
    }
    BOOL GetMonitorRect(int* index, RECT* rect, BOOL workArea) override {
        return QueryMonitorRect(EnumerateMonitors(), index, rect, workArea);
    }
    int GetMonitorIndexFromPoint(int x, int y) override {
        return QueryMonitorIndexFromPoint(EnumerateMonitors(), x, y);
    }
    const bci::LineInfo* GetLineInfo() override { return service.GetLineInfo(); }
    BOOL SetLineInfo(const bci::LineInfo* l) override { return service.SetLineInfo(l); }
    const bci::SurfaceInfo* GetSurfaceInfo() override { return service.GetSurfaceInfo(); }
    BOOL SetSurfaceInfo(const bci::SurfaceInfo* s) override { return service.SetSurfaceInfo(s); }
    const bci::ToolInfo* GetToolInfo() override { return service.GetToolInfo(); }
    BOOL SetToolInfo(const bci::ToolInfo* t) override { return service.SetToolInfo(t); }
    const bci::EnvironmentInfo* GetEnvironmentInfo() override { return service.GetEnvironmentInfo(); }
    BOOL SetEnvironmentInfo(const bci::EnvironmentInfo* e) override { return service.SetEnvironmentInfo(e); }
    void GetLastPenInfo(const bci::ToolInfo** t, const bci::LineInfo** l) override {
        service.GetLastPenInfo(t, l);
    }
    BOOL EnableMainWindow(BOOL enable) override { return ::EnableWindow(main, enable); }
    BOOL SetToolCursor(const bci::ToolInfo* tool, BOOL sized) override {
        if (!main || !tool) return FALSE;
        ::SetCursor(cursors.Choose(tool, sized));
        return TRUE;
    }
    BOOL Execute(int command, int arg, int* result) override { return service.Execute(command, arg, result); }
    void SkinWindow(HWND, BOOL) override {}

    CHostService service;
    CHostHistory history;
    CToolCursors cursors;
    LayerSettings settings;
    std::unique_ptr<CScreenLayerWnd> layers;
    HWND main = nullptr;
    HWND toolLayer = nullptr;
    CLayerUpkeep upkeep;
    int finals = 0, toggles = 0, prints = 0, upkeeps = 0;
    bool touching = false;
};

DWORD MergedPixel(CCapturedScreen* s, int screenX, int screenY) {
    const RECT& r = s->LayerRect();
    DWORD v = 0;
    std::memcpy(&v, s->MergedBitmap().GetRow(screenY - r.top) + (screenX - r.left) * 4, 4);
    return v & 0x00FFFFFF;
}
DWORD AnnotationAlpha(CCapturedScreen* s, int screenX, int screenY) {
    const RECT& r = s->LayerRect();
    return s->AnnotationBitmap().GetRow(screenY - r.top)[(screenX - r.left) * 4 + 3];
}
// COLORREF to the bitmap's 0x00RRGGBB word.
DWORD Word(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
int Red(DWORD w) { return (w >> 16) & 0xFF; }
int Blue(DWORD w) { return w & 0xFF; }

class Layers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        gdiplus = CLxGdiplusUtil::CGdiplus::InitGdiPlus();
    }
    static void TearDownTestSuite() { CLxGdiplusUtil::CGdiplus::ExitGdiPlus(gdiplus); }

    void SetUp() override {
        ASSERT_TRUE(mainWindow.Open());
        ASSERT_TRUE(picture.Open(RECT{40, 40, 640, 440}));
        Pump(200);
        ASSERT_TRUE(host.Start(mainWindow));
        const bci::LineInfo red(6, 0xFFFF0000, 0);
        host.SetLineInfo(&red);
    }
    void TearDown() override {
        host.layers.reset();
        picture.DestroyWindow();
        mainWindow.DestroyWindow();
        Pump(50);
    }
    CCapturedScreen* Freeze() {
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_TRUE(host.layers->StartDrawOnWindow(nullptr, nullptr, nullptr, -1));
        CCapturedScreen* s = host.Screen();
        EXPECT_NE(s, nullptr);
        if (s) PumpUntil([&] { return ::IsWindowVisible(s->GetHwnd()) != FALSE; }, 2000);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::printf("draw command to frozen screen shown: %.1f ms\n", ms);
        Pump(30);
        return s;
    }

    static void* gdiplus;
    MainWindow mainWindow;
    PictureWindow picture;
    TestHost host;
};
void* Layers::gdiplus = nullptr;

}  // namespace

TEST_F(Layers, FrozenPictureTakesInkAndIgnoresTheWindowBehind) {
    CCapturedScreen* s = Freeze();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(MergedPixel(s, 300, 300), Word(kPicture)) << "the grab shows the picture window";
    ASSERT_EQ(s->SnapshotCount(), 1);

    // The window behind changes; the frozen picture does not, and neither does the screen.
    picture.Recolour(kChanged);
    Pump(50);
    EXPECT_EQ(MergedPixel(s, 300, 300), Word(kPicture));
    const COLORREF shown = ::GetPixel(lxw::WindowDC(nullptr).get(), 300, 300);
    EXPECT_EQ(shown, kPicture) << "the layer covers the changed window";

    host.Drag(POINT{100, 200}, POINT{500, 200});
    for (int x = 120; x <= 480; x += 40) {
        const DWORD p = MergedPixel(s, x, 200);
        EXPECT_GT(Red(p), 200) << x;
        EXPECT_LT(Blue(p), 60) << x;
        EXPECT_EQ(AnnotationAlpha(s, x, 200), 255u) << x;
    }
    EXPECT_EQ(MergedPixel(s, 300, 320), Word(kPicture));
    EXPECT_EQ(s->SnapshotCount(), 2);
    EXPECT_TRUE(s->IsDrawn());

    // The mouse's lift is handled after the pointer has gone on: the cursor stays where the
    // pointer is, also once the cursor is chosen again half a second after the lift. The pointer
    // is left where it rests: under Wine a cursor set from here is the X pointer's place only
    // once the warp has gone through, and on a busy display the cursor reads the old place again
    // a moment later, as if something had moved it.
    auto cursor = [] {
        POINT c{-1, -1};
        ::GetCursorPos(&c);
        return std::make_pair(c.x, c.y);
    };
    const std::pair<long, long> pointer = cursor();
    // The stroke keeps well away from the pointer, so that a cursor brought to its end shows.
    const int row = std::abs(pointer.second - 260) < 60 ? 420 : 260;
    ASSERT_GT(std::abs(pointer.second - row), 50);
    host.Drag(POINT{100, row}, POINT{500, row});
    // The drag set the pen down: once it reads up again, the lift's timer has chosen the cursor.
    ASSERT_TRUE(PumpUntil([&] { return !s->IsPenDown(); }, 5000)) << "the cursor was never chosen again";
    const auto after = cursor();
    EXPECT_EQ(after, pointer) << "the cursor moved from the pointer's place to (" << after.first << ", "
                              << after.second << ")";
}

TEST_F(Layers, EachToolLeavesItsMark) {
    CCapturedScreen* s = Freeze();
    ASSERT_NE(s, nullptr);
    // Marker: translucent, the picture shows through.
    const bci::MarkerPenToolInfo marker(0, 1);
    const bci::LineInfo yellow(14, 0x80FF0000, 0);
    ASSERT_TRUE(host.SetToolInfo(&marker));
    ASSERT_TRUE(host.SetLineInfo(&yellow));
    host.Drag(POINT{100, 100}, POINT{500, 100});
    const DWORD m = MergedPixel(s, 300, 100);
    EXPECT_GT(Red(m), 60);
    EXPECT_GT(Blue(m), 40) << "the marker lets the picture through";
    EXPECT_LT(Blue(m), 250);

    // Pen over it, then the eraser clears the pen's ink back to the frozen picture.
    const bci::NormalPenToolInfo pen(0, 1);
    const bci::LineInfo black(8, 0xFF000000, 0);
    ASSERT_TRUE(host.SetToolInfo(&pen));
    ASSERT_TRUE(host.SetLineInfo(&black));
    host.Drag(POINT{100, 250}, POINT{500, 250});
    EXPECT_LT(Blue(MergedPixel(s, 300, 250)), 40);
    const bci::EraserToolInfo eraser(20);
    ASSERT_TRUE(host.SetToolInfo(&eraser));
    host.Drag(POINT{150, 250}, POINT{450, 250});
    EXPECT_EQ(MergedPixel(s, 300, 250), Word(kPicture)) << "the eraser clears ink";
    EXPECT_EQ(AnnotationAlpha(s, 300, 250), 0u);

    // Brush and polygon leave ink of their colour in their area.
    const bci::WritingBrushToolInfo brush(7, 2, 6, 1, 0, 1);
    ASSERT_TRUE(host.SetToolInfo(&brush));
    ASSERT_TRUE(host.SetLineInfo(&black));
    host.Drag(POINT{100, 330}, POINT{500, 330});
    int inked = 0;
    for (int x = 120; x <= 480; x += 10) {
        bool any = false;
        for (int y = 322; y <= 338; ++y) any = any || AnnotationAlpha(s, x, y) > 0;
        inked += any ? 1 : 0;
    }
    EXPECT_GT(inked, 30) << "brush ink along the path";
    EXPECT_EQ(AnnotationAlpha(s, 300, 380), 0u);

    const bci::RegularPolygonToolInfo polygon(0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(host.SetToolInfo(&polygon));
    host.Drag(POINT{200, 150}, POINT{260, 210});
    int marks = 0;
    for (int y = 130; y <= 230; y += 2)
        for (int x = 130; x <= 330; x += 2) marks += AnnotationAlpha(s, x, y) > 0 ? 1 : 0;
    EXPECT_GT(marks, 10) << "the polygon draws its shape";
}

TEST_F(Layers, UndoRedoLimitAndEraseAll) {
    CCapturedScreen* s = Freeze();
    ASSERT_NE(s, nullptr);
    const bci::NormalPenToolInfo pen(0, 1);
    ASSERT_TRUE(host.SetToolInfo(&pen));
    EXPECT_EQ(host.service.QueryCommand(bci::HOST_CMD_UNDO, 0, -1), 0);
    host.Drag(POINT{100, 120}, POINT{500, 120});
    EXPECT_EQ(host.service.QueryCommand(bci::HOST_CMD_UNDO, 0, -1), 1);
    EXPECT_EQ(host.service.QueryCommand(bci::HOST_CMD_REDO, 0, -1), 0);

    ASSERT_TRUE(host.Execute(bci::HOST_CMD_UNDO, 0, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return MergedPixel(s, 300, 120) == Word(kPicture); }));
    EXPECT_EQ(host.service.QueryCommand(bci::HOST_CMD_REDO, 0, -1), 1);
    ASSERT_TRUE(host.Execute(bci::HOST_CMD_REDO, 0, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return Red(MergedPixel(s, 300, 120)) > 200; }));

    // Twelve strokes in all: ten states kept, nine undos, then none.
    for (int i = 1; i < 12; ++i) host.Drag(POINT{100, 140 + 20 * i}, POINT{500, 140 + 20 * i}, 4);
    EXPECT_EQ(s->SnapshotCount(), 10);
    int undos = 0;
    while (host.service.QueryCommand(bci::HOST_CMD_UNDO, 0, 0) == 1 && undos < 20) {
        host.Execute(bci::HOST_CMD_UNDO, 0, nullptr);
        const int index = s->SnapshotIndex();
        PumpUntil([&] { return s->SnapshotIndex() < index; }, 2000);
        ++undos;
    }
    EXPECT_EQ(undos, 9);

    // A new stroke after undos drops the undone states.
    host.Drag(POINT{100, 420}, POINT{500, 420}, 4);
    EXPECT_EQ(host.service.QueryCommand(bci::HOST_CMD_REDO, 0, -1), 0);

    // Erase all: the picture alone, and the last pen again.
    const bci::EraserToolInfo eraser(10);
    ASSERT_TRUE(host.SetToolInfo(&eraser));
    ASSERT_TRUE(host.Execute(bci::HOST_CMD_ERASE_ALL, 0, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return MergedPixel(s, 300, 420) == Word(kPicture); }));
    EXPECT_EQ(host.GetToolInfo()->type, bci::TOOL_TYPE_NORMAL_PEN);
    EXPECT_EQ(AnnotationAlpha(s, 300, 180), 0u);
}

TEST_F(Layers, UndoDuringEndDelayUndoesThatStroke) {
    CCapturedScreen* s = Freeze();
    ASSERT_NE(s, nullptr);
    const bci::NormalPenToolInfo quick(0, 1);
    ASSERT_TRUE(host.SetToolInfo(&quick));
    host.Drag(POINT{100, 120}, POINT{500, 120});  // first stroke, finished
    const bci::NormalPenToolInfo slow(800, 1);
    ASSERT_TRUE(host.SetToolInfo(&slow));
    // The second stroke waits 800 ms after the pen goes up; undo comes at once.
    host.Mouse(bmi::BIM_LBUTTONDOWN, 100, 300);
    for (int i = 1; i <= 8; ++i) host.Mouse(bmi::BIM_MOVE, 100 + 50 * i, 300);
    host.Mouse(bmi::BIM_LBUTTONUP, 500, 300);
    Pump(60);
    ASSERT_TRUE(host.Execute(bci::HOST_CMD_UNDO, 0, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return s->SnapshotCount() == 3 && s->SnapshotIndex() == 1; }, 3000));
    EXPECT_EQ(AnnotationAlpha(s, 300, 300), 0u) << "the stroke in its delay is the one undone";
    EXPECT_EQ(AnnotationAlpha(s, 300, 120), 255u) << "the earlier stroke stays";
    EXPECT_EQ(host.service.QueryCommand(bci::HOST_CMD_REDO, 0, -1), 1);
}

TEST_F(Layers, ClosingKeepsHistoryAndWritesOnePicturePerClose) {
    host.settings.annotationHistories = true;
    host.settings.days = 30;
    const std::wstring folder = HistoryFolder();
    ASSERT_FALSE(folder.empty());

    // Closing a layer with nothing drawn keeps nothing.
    ASSERT_NE(Freeze(), nullptr);
    ASSERT_TRUE(host.layers->StopDrawOnWindow());
    EXPECT_EQ(host.history.GetCount(), 0);

    std::vector<std::wstring> written;
    for (int round = 0; round < 2; ++round) {
        CCapturedScreen* s = Freeze();
        ASSERT_NE(s, nullptr);
        host.Drag(POINT{100, 150 + 100 * round}, POINT{500, 150 + 100 * round}, 6);
        const auto t0 = std::chrono::steady_clock::now();
        // Closed right away (the second within the same second as the first, usually).
        ::SendMessageW(s->GetHwnd(), WM_CLOSE, 0, 0);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        written.push_back(s->HistoryFileWritten());
        std::printf("close to history file written: %.1f ms (%ls)\n", ms, written.back().c_str());
        ASSERT_TRUE(host.layers->StopDrawOnWindow());
    }
    EXPECT_EQ(host.history.GetCount(), 2);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_NE(written[0], written[1]);
    for (const std::wstring& path : written) {
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.rfind(folder + L"\\", 0), 0u);
        const std::wstring name = path.substr(folder.size() + 1);
        EXPECT_TRUE(IsHistoryFileName(name)) << name.c_str();
        EXPECT_NE(::GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    // The history entry holds the ink over the picture; its thumbnail is at most 150 wide.
    CHistoryEntry* newest = host.history.Get(0);
    ASSERT_NE(newest, nullptr);
    EXPECT_LE(newest->thumbnail.GetWidth(), 150);
    EXPECT_EQ(newest->value, 0xFFFFFF);
    EXPECT_EQ(host.history.Get(2), nullptr);

    // The written picture decodes and shows the ink.
    lxcom::ComPtr<IStream> stream;
    ASSERT_TRUE(SUCCEEDED(::SHCreateStreamOnFileEx(written[1].c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, 0,
                                                   FALSE, nullptr, stream.put())));
    CLxBitmap decoded;
    CLxGdiplusUtil util;
    EXPECT_TRUE(util.Load(stream.get(), decoded));
    stream.Reset();
    EXPECT_GT(decoded.GetWidth(), 500);
    for (const std::wstring& path : written) ::DeleteFileW(path.c_str());
}

TEST(HistoryFile, PruningDeletesOnlyOldHistoryPictures) {
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    void* token = CLxGdiplusUtil::CGdiplus::InitGdiPlus();
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"ScriboraHistoryTest";
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    SYSTEMTIME st;
    ::GetSystemTime(&st);
    FILETIME now;
    ::SystemTimeToFileTime(&st, &now);
    auto make = [&](const wchar_t* name, int daysOld) {
        const std::wstring path = folder + L"\\" + name;
        const lxw::unique_file f(
            ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ULARGE_INTEGER t;
        t.LowPart = now.dwLowDateTime;
        t.HighPart = now.dwHighDateTime;
        t.QuadPart -= static_cast<ULONGLONG>(daysOld) * 864000000000ull;
        FILETIME ft{t.LowPart, t.HighPart};
        ::SetFileTime(f.get(), &ft, &ft, &ft);
        return path;
    };
    // Listed in any order: a young picture does not end the pruning.
    const std::wstring young = make(L"20990101000000.jpg", 2);
    const std::wstring old1 = make(L"20000101000000.jpg", 40);
    const std::wstring own = make(L"holiday.jpg", 400);
    const std::wstring old2 = make(L"20000102000000-2.jpg", 35);

    CLxBitmap picture;
    ASSERT_TRUE(picture.Create(64, 48, 32));
    picture.FillSolidRect(RECT{0, 0, 64, 48}, RGB(10, 200, 30), 255);
    const std::wstring first = WriteHistoryFile(picture, 30, folder);
    const std::wstring second = WriteHistoryFile(picture, 30, folder);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty()) << "a second picture in the same second is kept";
    EXPECT_NE(first, second);
    EXPECT_EQ(::GetFileAttributesW(old1.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(::GetFileAttributesW(old2.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(::GetFileAttributesW(young.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(::GetFileAttributesW(own.c_str()), INVALID_FILE_ATTRIBUTES) << "not a history picture";
    for (const std::wstring& p : {young, own, first, second}) ::DeleteFileW(p.c_str());
    ::RemoveDirectoryW(folder.c_str());
    CLxGdiplusUtil::CGdiplus::ExitGdiPlus(token);
}

TEST(ToolCursors, SizedEraserCursorIsClampedAndReused) {
    CToolCursors cursors;
    cursors.Load(nullptr);
    const bci::EraserToolInfo ten(10);
    HCURSOR a = cursors.Choose(&ten, TRUE);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cursors.SizedEraserSize(), 10);
    EXPECT_EQ(cursors.Choose(&ten, TRUE), a) << "reused for the same size";
    ICONINFO ii{};
    ASSERT_TRUE(::GetIconInfo(a, &ii));
    EXPECT_EQ(ii.xHotspot, 10u);
    EXPECT_EQ(ii.yHotspot, 10u);
    const lxw::unique_hbitmap mask(ii.hbmMask), colour(ii.hbmColor);
    BITMAP bm{};
    ::GetObjectW(mask.get(), sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 20);
    const bci::EraserToolInfo huge(60000);
    ASSERT_NE(cursors.Choose(&huge, TRUE), nullptr);
    EXPECT_EQ(cursors.SizedEraserSize(), 128);
    EXPECT_NE(cursors.Choose(&ten, FALSE), nullptr);
    EXPECT_EQ(cursors.Choose(nullptr, TRUE), nullptr);
}

TEST_F(Layers, CommandsAndNoticesReachTheCapturedScreen) {
    int answer = 7;
    EXPECT_FALSE(host.layers->Execute(bci::HOST_CMD_UNDO, 0, &answer)) << "no captured screen";
    EXPECT_EQ(answer, 7);
    CCapturedScreen* s = Freeze();
    ASSERT_NE(s, nullptr);
    answer = 7;
    EXPECT_TRUE(host.layers->Execute(bci::HOST_CMD_PRINT, 0, &answer));
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(host.prints, 0) << "a query does nothing";
    answer = 7;
    EXPECT_FALSE(host.layers->Execute(bci::HOST_CMD_PAGE, 0, &answer));
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(host.layers->Execute(bci::HOST_CMD_PRINT, 0, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return host.prints == 1; }));

    // A line change while the pen is down ends the stroke at once: its picture and snapshot come.
    const bci::NormalPenToolInfo slow(5000, 1);
    ASSERT_TRUE(host.SetToolInfo(&slow));
    const int before = host.finals;
    host.Mouse(bmi::BIM_LBUTTONDOWN, 100, 200);
    for (int i = 1; i <= 8; ++i) host.Mouse(bmi::BIM_MOVE, 100 + 40 * i, 200);
    Pump(50);
    const bci::LineInfo blue(4, 0xFF0000FF, 0);
    ASSERT_TRUE(host.SetLineInfo(&blue));
    ASSERT_TRUE(PumpUntil([&] { return host.finals > before; }, 2000)) << "the live stroke was ended";
    EXPECT_EQ(AnnotationAlpha(s, 300, 200), 255u);
    host.Mouse(bmi::BIM_LBUTTONUP, 420, 200);
    Pump(50);

    // A display change closes the captured screen (its drawing goes to the history).
    host.layers->NotifyLayers(LAYER_NOTIFY_DISPLAY_CHANGED, 0);
    EXPECT_FALSE(host.layers->HasCapturedScreen());
    EXPECT_EQ(host.history.GetCount(), 1);
}

namespace {

// A skin's tool bar as the layer host sees it: a rectangle that records the events it gets.
class FakeToolBar : public bmi::CBoardChildLayer {
public:
    RECT rect{900, 0, 1000, 60};
    int monitor = 0;
    int monitorAfterPassed = -1;  // the skin's tool bar follows a click on another monitor
    std::vector<std::pair<int, POINT>> events;
    int GetMonitor(RECT*) override { return monitor; }
    BOOL HitTest(POINT p) override { return ::PtInRect(&rect, p); }
    BOOL Show(BOOL, BOOL) override { return TRUE; }
    int OnMouseEvent(int kind, POINT p) override {
        events.emplace_back(kind, p);
        if ((kind & 0x80) && monitorAfterPassed >= 0) monitor = monitorAfterPassed;
        return 0;
    }
    HWND GetHwnd() override { return nullptr; }
    COLORREF GetNextColor(BOOL) override { return 0; }
    int GetNextWidth(BOOL thicker) override { return thicker ? 0xFFFF : 0; }
    std::vector<int> Kinds() const {
        std::vector<int> k;
        for (const auto& e : events) k.push_back(e.first);
        return k;
    }
};

class FakeSkin : public IScriboraSkin {
public:
    FakeToolBar* bar = nullptr;
    void Release() override {}
    ISkinSplash* CreateSplash(HWND, const RECT*) override { return nullptr; }
    bmi::CBoardChildLayer* CreateToolBar(IScriboraMenuItem*, bmi::IBoardManagerMain*, HWND) override {
        bar = new FakeToolBar;
        return bar;
    }
    void SkinWindow(HWND, BOOL) override {}
    void ShowTrayIcon() override {}
};

}  // namespace

TEST_F(Layers, RoutingHoldsTheCaptureAndTellsTheToolBarOfClicksElsewhere) {
    // The layer host again, now with a skin's tool bar.
    host.layers.reset();
    FakeSkin skin;
    host.layers = std::make_unique<CScreenLayerWnd>(host);
    ASSERT_TRUE(host.layers->Create(mainWindow, &skin, nullptr));
    ASSERT_NE(skin.bar, nullptr);
    FakeToolBar& bar = *skin.bar;
    CCapturedScreen* s = Freeze();
    ASSERT_NE(s, nullptr);
    const bci::NormalPenToolInfo pen(0, 1);
    ASSERT_TRUE(host.SetToolInfo(&pen));

    // Down on the tool bar, drag onto the captured screen, up there: all of it is the tool
    // bar's, then it hears that the pointer left; the captured screen draws nothing.
    int start = LAYER_INDEX_NONE;
    host.layers->RouteMouseEvent(bmi::BIM_LBUTTONDOWN, POINT{950, 30}, start);
    host.layers->RouteMouseEvent(bmi::BIM_MOVE, POINT{700, 200}, start);
    host.layers->RouteMouseEvent(bmi::BIM_MOVE, POINT{500, 200}, start);
    host.layers->RouteMouseEvent(bmi::BIM_LBUTTONUP, POINT{500, 200}, start);
    EXPECT_EQ(start, LAYER_INDEX_TOOLBAR);
    const std::vector<int> want = {2, 1, 1, 3, 0x81};
    EXPECT_EQ(bar.Kinds(), want);
    Pump(100);
    EXPECT_EQ(s->SnapshotCount(), 1);
    EXPECT_EQ(AnnotationAlpha(s, 500, 200), 0u);

    // A move from the captured screen onto the tool bar with no button held.
    bar.events.clear();
    host.layers->RouteMouseEvent(bmi::BIM_MOVE, POINT{500, 300}, start);
    host.layers->RouteMouseEvent(bmi::BIM_MOVE, POINT{960, 20}, start);
    EXPECT_EQ(bar.Kinds(), (std::vector<int>{0x81, 1})) << "left by the earlier hover, then entered";

    // A click on the captured screen: the tool bar hears of it as a passed click.
    bar.events.clear();
    host.Drag(POINT{100, 150}, POINT{400, 150}, 4);
    ASSERT_FALSE(bar.events.empty());
    EXPECT_EQ(bar.events.front().first, 0x82);
    EXPECT_EQ(AnnotationAlpha(s, 250, 150), 255u);

    // A click on the desktop outside every layer (passed by the hook): the tool bar and the
    // layer that held the capture hear it, then the end of the batch.
    bar.events.clear();
    start = LAYER_INDEX_TOOLBAR;
    host.layers->RouteMouseEvent(bmi::BIM_PASSED | bmi::BIM_LBUTTONDOWN, POINT{5, 1000}, start);
    EXPECT_EQ(start, LAYER_INDEX_NONE);
    EXPECT_EQ(bar.Kinds(), (std::vector<int>{0x82, 0}));

    // The tool bar moves to another monitor while it handles a passed event: drawing closes.
    bar.monitorAfterPassed = 1;
    host.layers->RouteMouseEvent(bmi::BIM_PASSED | bmi::BIM_MOVE, POINT{5, 1000}, start);
    EXPECT_FALSE(host.layers->HasCapturedScreen());
    EXPECT_EQ(host.history.GetCount(), 1);
}

// The frozen screen's start timer puts it in front of every window and activates it. The screen
// asks for the main window's upkeep (the real one) at once: from then on the tool bar is the
// window under its own point, also once the activation's later effects have come, and a press
// there never inks the screen. This host has no idle pass of its own that could mend it later.
// (Within the timer's own work, before the upkeep, the screen does lie over the bar for a moment,
// as another thread's WindowFromPoint shows: the end-to-end tests wait that moment out.)
TEST_F(Layers, ToolBarTakesClicksAgainAtOnceWhenTheScreenComesToTheFront) {
    CCapturedScreen* s = Freeze();
    ASSERT_NE(s, nullptr);
    const bci::NormalPenToolInfo pen(0, 1);
    ASSERT_TRUE(host.SetToolInfo(&pen));
    bmi::CBoardChildLayer* bar = host.layers->GetToolBar();
    ASSERT_NE(bar, nullptr);
    RECT r{};
    ::GetWindowRect(bar->GetHwnd(), &r);
    const POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The main window's idle pass over a new frozen screen, when it comes before the start timer
    // (on a busy machine the timer can come first, while the screen is being shown).
    if (host.upkeeps == 0) {
        host.IdlePass();
        ASSERT_EQ(::WindowFromPoint(p), bar->GetHwnd()) << "the tool bar at " << r.left << "," << r.top;
    }

    const bool asked = PumpUntil([&] { return host.upkeeps > 0; }, 5000);
    ASSERT_TRUE(asked) << "the screen never asked for the upkeep";
    // Every look for a second after the upkeep: the bar, never the screen.
    int looks = 0;
    HWND covering = nullptr;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < until && !covering) {
        if (HWND w = ::WindowFromPoint(p); w != bar->GetHwnd()) covering = w;
        ++looks;
        Pump(5);
    }
    EXPECT_EQ(covering, nullptr) << "at look " << looks
                                 << " after the upkeep the window under the tool bar's point was "
                                 << (covering == s->GetHwnd() ? "the frozen screen" : "another window");
    host.Mouse(bmi::BIM_LBUTTONDOWN, p.x - 3, p.y);
    host.Mouse(bmi::BIM_MOVE, p.x + 3, p.y);
    host.Mouse(bmi::BIM_LBUTTONUP, p.x + 3, p.y);
    Pump(100);
    EXPECT_EQ(AnnotationAlpha(s, p.x, p.y), 0u) << "a press on the tool bar inked the screen under it";
}

TEST_F(Layers, StylusStrokeFromAnotherThreadDraws) {
    CCapturedScreen* s = Freeze();
    ASSERT_NE(s, nullptr);
    const bci::NormalPenToolInfo pen(0, 1);
    ASSERT_TRUE(host.SetToolInfo(&pen));
    Pump(600);  // past the layer's start timer, which brings it to the front
    const int before = host.finals;
    // The real-time stylus calls on its own thread: pen down, moves and up from there, while
    // the window's thread keeps its timers and cursor.
    std::thread stylus([s] {
        s->OnStylusDown(7, 100, 380);
        for (int i = 1; i <= 10; ++i) s->OnStylusMove(7, 100 + 40 * i, 380);
        s->OnStylusMove(9, 300, 100);  // another contact is ignored
        s->OnStylusUp(7, 500, 380);
    });
    // The stylus thread never waits on the window's thread (its hand-overs are posted).
    stylus.join();
    ASSERT_TRUE(PumpUntil([&] { return host.finals > before; }, 3000));
    EXPECT_EQ(AnnotationAlpha(s, 300, 380), 255u);
    EXPECT_EQ(AnnotationAlpha(s, 300, 100), 0u);
    EXPECT_EQ(s->SnapshotCount(), 2);
}

// The touch-sensor frame's reports through the layer host: the cursor rests where the contact
// lifted, a report of entry 0 alone draws nothing, a contact draws like the mouse, the hooked mouse
// is ignored while the frame is touching, a touch-down over a titled window is left to it, and a
// shorter report ends the contact where it was last seen.
TEST_F(Layers, TouchReportsDrawOnTheCapturedScreen) {
    CCapturedScreen* s = Freeze();
    ASSERT_NE(s, nullptr);
    const bci::NormalPenToolInfo pen(0, 1);
    ASSERT_TRUE(host.SetToolInfo(&pen));
    Pump(600);  // past the layer's start timer, which brings it to the front
    Kv70TouchPoint points[3] = {};
    Kv70TouchPoints report{1, points};
    auto touch = [&](int count, int entry, int x, int y, int flag) {
        report.count = static_cast<uint16_t>(count);
        points[0] = {x, y, 4, 4, flag};
        if (entry > 0) points[entry] = {x, y, 4, 4, flag};
        host.layers->OnTouchPoints("frame", 1, 1, &report);
    };

    touch(1, 0, 100, 150, Kv70TouchDown);
    touch(1, 0, 300, 150, Kv70TouchMove);
    touch(1, 0, 300, 150, Kv70TouchUp);
    Pump(100);
    EXPECT_FALSE(s->IsDrawn()) << "entry 0 alone starts no stroke";

    int before = host.finals;
    // The cursor away from the stroke first, settled (the display reports the move back later).
    auto cursorAt = [](int x, int y) {
        POINT c{};
        return ::GetCursorPos(&c) && c.x == x && c.y == y;
    };
    ::SetCursorPos(700, 700);
    EXPECT_TRUE(PumpUntil([&] { return cursorAt(700, 700); }, 2000));
    Pump(100);
    touch(2, 1, 100, 150, Kv70TouchDown);
    for (int i = 1; i <= 10; ++i) touch(2, 1, 100 + 40 * i, 150, Kv70TouchMove);
    touch(2, 1, 500, 150, Kv70TouchUp);
    EXPECT_TRUE(PumpUntil([&] { return cursorAt(500, 150); }, 2000))
        << "the cursor rests where the contact lifted";
    ASSERT_TRUE(PumpUntil([&] { return host.finals > before; }, 3000));
    EXPECT_EQ(AnnotationAlpha(s, 300, 150), 255u);
    EXPECT_EQ(AnnotationAlpha(s, 300, 190), 0u);

    // The mouse is ignored while the frame touches.
    host.touching = true;
    const int snapshots = s->SnapshotCount();
    host.Mouse(bmi::BIM_LBUTTONDOWN, 100, 250);
    for (int x = 140; x <= 500; x += 40) host.Mouse(bmi::BIM_MOVE, x, 250);
    host.Mouse(bmi::BIM_LBUTTONUP, 500, 250);
    Pump(700);
    EXPECT_EQ(s->SnapshotCount(), snapshots);
    EXPECT_EQ(AnnotationAlpha(s, 300, 250), 0u);
    host.touching = false;

    // A titled window above the layer keeps its touch; the next down on the layer draws.
    PictureWindow titled;
    ASSERT_TRUE(titled.Open(RECT{250, 300, 350, 360}));
    ::SetWindowPos(titled.GetSafeHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Pump(50);
    touch(2, 1, 300, 330, Kv70TouchDown);
    touch(2, 1, 500, 330, Kv70TouchMove);
    touch(2, 1, 500, 330, Kv70TouchUp);
    Pump(300);
    EXPECT_EQ(s->SnapshotCount(), snapshots);
    EXPECT_EQ(AnnotationAlpha(s, 450, 330), 0u);
    titled.DestroyWindow();
    Pump(50);

    // A contact at entry 2, then a report of two entries: it ends at its last point.
    before = host.finals;
    touch(3, 2, 100, 400, Kv70TouchDown);
    for (int i = 1; i <= 8; ++i) touch(3, 2, 100 + 50 * i, 400, Kv70TouchMove);
    touch(2, 0, 0, 0, Kv70TouchUp);
    ASSERT_TRUE(PumpUntil([&] { return host.finals > before; }, 3000));
    EXPECT_EQ(AnnotationAlpha(s, 300, 400), 255u);
    EXPECT_EQ(s->SnapshotCount(), snapshots + 1);
}

TEST_F(Layers, HistoryEntryReopensWithAndWithoutItsInk) {
    CCapturedScreen* s = Freeze();
    ASSERT_NE(s, nullptr);
    const bci::NormalPenToolInfo pen(0, 1);
    ASSERT_TRUE(host.SetToolInfo(&pen));
    host.Drag(POINT{100, 200}, POINT{500, 200}, 6);
    ASSERT_TRUE(host.layers->StopDrawOnWindow());
    ASSERT_EQ(host.history.GetCount(), 1);
    picture.Recolour(kChanged);  // the desktop now differs from the kept page
    Pump(50);

    for (const bool withInk : {true, false}) {
        CLxBitmap annotation, background;
        CHistoryEntry* entry = host.history.Get(0);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->annotation.Clone(annotation));
        ASSERT_TRUE(entry->background.Clone(background));
        ASSERT_TRUE(host.layers->StartDrawOnWindow(nullptr, withInk ? &annotation : nullptr, &background,
                                                   entry->value));
        CCapturedScreen* page = host.Screen();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(MergedPixel(page, 300, 320), Word(kPicture)) << "the kept picture, not the desktop";
        if (withInk) {
            EXPECT_GT(Red(MergedPixel(page, 300, 200)), 200);
            EXPECT_EQ(AnnotationAlpha(page, 300, 200), 255u) << "the ink can be erased and undone again";
        } else
            EXPECT_EQ(MergedPixel(page, 300, 200), Word(kPicture));
        ASSERT_TRUE(host.layers->StopDrawOnWindow());
        EXPECT_EQ(host.history.GetCount(), 1) << "nothing drawn: no new entry";
    }
}

namespace {

// A stroke that was never made by the core library: it counts every call it gets.
class CountingStroke : public bci::IStroke {
public:
    int calls = 0;
    int Abort() override { return ++calls, 0; }
    int End(BOOL) override { return ++calls, 0; }
    CLxBitmap* GetBitmap() override { return ++calls, nullptr; }
    BOOL PenDown(int, int) override { return ++calls, FALSE; }
    BOOL PenMove(int, int) override { return ++calls, FALSE; }
    BOOL PenUp(int, int) override { return ++calls, FALSE; }
    BOOL Draw(RECT, bci::ScanlineProc, void*) override { return ++calls, FALSE; }
    bci::DrawingObject* GetDrawingObject(bci::DrawingObject*) override { return ++calls, nullptr; }
    bci::DrawingObjectArray* GetDrawingObjectArray(bci::DrawingObjectArray*) override {
        return ++calls, nullptr;
    }
};

}  // namespace

// The layer's message numbers are open to every process: a result pointer, an action or a
// stroke that the layer host and the layer's own strokes did not hand over is refused, and
// nothing is written, run or touched.
TEST_F(Layers, CommandsAndStrokesFromElsewhereAreRefused) {
    CCapturedScreen* s = Freeze();
    ASSERT_NE(s, nullptr);
    const HWND w = s->GetHwnd();
    const bci::NormalPenToolInfo pen(0, 1);
    ASSERT_TRUE(host.SetToolInfo(&pen));
    host.Drag(POINT{100, 200}, POINT{500, 200}, 6);
    ASSERT_EQ(s->SnapshotCount(), 2);

    int answer = 7;
    const WPARAM erase = bci::HOST_CMD_ERASE_ALL, print = bci::HOST_CMD_PRINT, undo = bci::HOST_CMD_UNDO;
    ::SendMessageW(w, UM_LAYER_COMMAND, erase, reinterpret_cast<LPARAM>(&answer));
    bool sent = false;
    std::thread other([&] {
        ::SendMessageW(w, UM_LAYER_COMMAND, print, reinterpret_cast<LPARAM>(&answer));
        sent = true;
    });
    PumpUntil([&] { return sent; });
    other.join();
    ::PostMessageW(w, UM_LAYER_COMMAND, undo, reinterpret_cast<LPARAM>(&answer));
    // Actions posted by anyone but the layer host.
    ::PostMessageW(w, UM_LAYER_COMMAND, undo, 0);
    ::PostMessageW(w, UM_LAYER_COMMAND, print, 0);
    ::PostMessageW(w, UM_LAYER_COMMAND, erase, 0);
    Pump(200);
    EXPECT_EQ(answer, 7) << "no result written through a foreign pointer";
    EXPECT_EQ(host.prints, 0);
    EXPECT_EQ(s->SnapshotIndex(), 1) << "no foreign undo or erase";
    EXPECT_EQ(AnnotationAlpha(s, 300, 200), 255u);

    CountingStroke fake;
    ::SendMessageW(w, UM_STROKE_UPDATE, reinterpret_cast<WPARAM>(&fake), 0);
    ::SendMessageW(w, UM_STROKE_UPDATE, reinterpret_cast<WPARAM>(&fake), 1);
    ::PostMessageW(w, UM_STROKE_UPDATE, 0x12345678, 1);
    Pump(100);
    EXPECT_EQ(fake.calls, 0) << "a foreign value is never called as a stroke";
    EXPECT_EQ(s->SnapshotCount(), 2) << "no final picture taken from it";

    // The layer host's own query and action still reach the layer.
    EXPECT_TRUE(host.layers->Execute(bci::HOST_CMD_ERASE_ALL, 0, &answer));
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(host.layers->Execute(bci::HOST_CMD_UNDO, 0, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return s->SnapshotIndex() == 0; }));
}

// ---- the screen shade ------------------------------------------------------------------------

namespace {

CShader* OpenShade(TestHost& host) {
    EXPECT_TRUE(host.layers->StartShader(RGB(0xC0, 0xC0, 0xC0), 144, nullptr));
    auto* shade = static_cast<CShader*>(host.layers->GetShaderOnToolBarMonitor());
    EXPECT_NE(shade, nullptr);
    Pump(50);
    return shade;
}

DWORD FramePixel(CShader* s, int screenX, int screenY) {
    const RECT& m = s->MonitorRect();
    DWORD v = 0;
    std::memcpy(&v, s->FrameBitmap().GetRow(screenY - m.top) + (screenX - m.left) * 4, 4);
    return v;
}
BYTE InkAlpha(CShader* s, int curtainX, int curtainY) {
    return s->InkBitmap().GetRow(curtainY)[curtainX * 4 + 3];
}
int Query(TestHost& host, int command) {
    int answer = 7;
    host.layers->Execute(command, 0, &answer);
    return answer;
}
void Stylus(CShader* s, int what, int id, int x, int y) {
    ::SendMessageW(s->GetHwnd(), UM_TILE_STYLUS, MAKEWPARAM(id, what),
                   MAKELPARAM(static_cast<short>(x), static_cast<short>(y)));
}

}  // namespace

// Curtain mode: a press anywhere grabs the curtain, small moves stick to the anchors, a long drag
// moves the edge, a far one leaves 65 pixels; a release on the button after a curtain press closes
// the shade, a release elsewhere after pressing the button does not.
TEST_F(Layers, ShadeSlidesAndClosesByItsButton) {
    const bci::SelectToolInfo select(0);
    ASSERT_TRUE(host.SetToolInfo(&select));
    // The tool layer (hidden, owned by the main window) takes the activation when the shade opens.
    lxw::unique_hwnd toolLayer(::CreateWindowExW(0, L"Static", L"Tool layer", WS_POPUP, 100, 0, 100, 50,
                                                 mainWindow.GetSafeHwnd(), nullptr, nullptr, nullptr));
    ASSERT_TRUE(toolLayer);
    host.toolLayer = toolLayer.get();
    CShader* s = OpenShade(host);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(::GetActiveWindow(), toolLayer.get());
    host.toolLayer = nullptr;
    EXPECT_FALSE(s->IsDrawingMode());
    const RECT m = s->MonitorRect();
    const DWORD middle = FramePixel(s, m.left + 600, m.top + 500);
    EXPECT_EQ(middle >> 24, 144u) << "the curtain's alpha in the frame bitmap";
    EXPECT_EQ((middle >> 16) & 0xFF, 0xC0u * 144 / 255) << "grey, premultiplied";
    EXPECT_EQ(host.layers->GetShaderOwner(), 0);

    host.Mouse(bmi::BIM_LBUTTONDOWN, m.left + 600, m.top + 500);
    host.Mouse(bmi::BIM_MOVE, m.left + 630, m.top + 505);
    ASSERT_TRUE(PumpUntil([&] { return s->Grabbed() == CShader::Part::Curtain; }));
    Pump(50);
    EXPECT_EQ(s->CurtainOffset().x, 0) << "a 30-pixel drag leaves the curtain in place";
    host.Mouse(bmi::BIM_MOVE, m.left + 900, m.top + 505);
    host.Mouse(bmi::BIM_LBUTTONUP, m.left + 900, m.top + 505);
    ASSERT_TRUE(PumpUntil([&] { return s->Grabbed() == CShader::Part::None; }));
    EXPECT_EQ(s->CurtainOffset().x, 300);
    EXPECT_EQ(s->CurtainOffset().y, 0);
    EXPECT_EQ(FramePixel(s, m.left + 200, m.top + 500), 0u) << "uncovered";

    // A press beside the visible curtain grabs it as well; far left leaves 65 pixels.
    host.Mouse(bmi::BIM_LBUTTONDOWN, m.left + 100, m.top + 500);
    host.Mouse(bmi::BIM_MOVE, m.left + 10, m.top + 500);
    host.Mouse(bmi::BIM_MOVE, m.left - 3000, m.top + 500);
    host.Mouse(bmi::BIM_LBUTTONUP, m.left - 3000, m.top + 500);
    ASSERT_TRUE(PumpUntil([&] { return s->CurtainOffset().x == 65 - (m.right - m.left); }));
    Pump(50);
    EXPECT_EQ(FramePixel(s, m.left + 600, m.top + 500), 0u) << "the uncovered part is clear";
    EXPECT_EQ(FramePixel(s, m.left + 1250, m.top + 30), 0u) << "no old frame or button is left";

    // The button of the 65-pixel strip: pressed, then released elsewhere: the shade stays.
    const RECT b = s->CloseButtonRect();
    ASSERT_EQ(b.right - b.left, 32);
    const POINT button{m.left + (b.left + b.right) / 2, m.top + (b.top + b.bottom) / 2};
    host.Mouse(bmi::BIM_LBUTTONDOWN, button.x, button.y);
    ASSERT_TRUE(PumpUntil([&] { return s->Grabbed() == CShader::Part::CloseButton; }));
    host.Mouse(bmi::BIM_LBUTTONUP, m.left + 30, m.top + 600);
    Pump(150);
    ASSERT_TRUE(host.layers->HasShaderOnToolBarMonitor());
    EXPECT_EQ(s->CurtainOffset().x, 65 - (m.right - m.left)) << "the button does not drag";

    // A curtain press released on the button closes (32780 reaches the layer host).
    host.Mouse(bmi::BIM_LBUTTONDOWN, m.left + 30, m.top + 600);
    host.Mouse(bmi::BIM_LBUTTONUP, button.x, button.y);
    EXPECT_TRUE(PumpUntil([&] { return !host.layers->HasShaderOnToolBarMonitor(); }));
}

// Drawing mode: ink in curtain coordinates, ten undo states, erase all and undo, the redo cut by
// a pen-down, the queries, and the middle button moving curtain and ink together.
TEST_F(Layers, ShadeTakesInkWithUndo) {
    const bci::SelectToolInfo select(0);
    ASSERT_TRUE(host.SetToolInfo(&select));
    CShader* s = OpenShade(host);
    ASSERT_NE(s, nullptr);
    const bci::NormalPenToolInfo pen(0, 1);
    ASSERT_TRUE(host.SetToolInfo(&pen));
    ASSERT_TRUE(PumpUntil([&] { return s->IsDrawingMode(); })) << "LAYER_NOTIFY_TOOL_INFO switches the mode";
    const RECT m = s->MonitorRect();
    ASSERT_EQ(s->SnapshotCount(), 1);

    EXPECT_EQ(Query(host, bci::HOST_CMD_PAGE), 0);
    EXPECT_EQ(Query(host, bci::HOST_CMD_PRINT), 0);
    EXPECT_EQ(Query(host, bci::HOST_CMD_ERASE_ALL), 1);
    EXPECT_EQ(Query(host, bci::HOST_CMD_UNDO), 0);

    for (int i = 0; i < 12; ++i)
        host.Drag(POINT{m.left + 100, m.top + 100 + 30 * i}, POINT{m.left + 500, m.top + 100 + 30 * i}, 4);
    EXPECT_GT(InkAlpha(s, 300, 100), 0);
    EXPECT_EQ(s->SnapshotCount(), 10);
    int undos = 0;
    while (Query(host, bci::HOST_CMD_UNDO) == 1 && undos < 20) {
        const int index = s->SnapshotIndex();
        host.layers->Execute(bci::HOST_CMD_UNDO, 0, nullptr);
        PumpUntil([&] { return s->SnapshotIndex() < index; }, 2000);
        ++undos;
    }
    EXPECT_EQ(s->SnapshotIndex(), 0);
    EXPECT_EQ(undos, 9);
    EXPECT_EQ(Query(host, bci::HOST_CMD_UNDO), 0) << "the tenth undo has nothing";
    EXPECT_GT(InkAlpha(s, 300, 100 + 30 * 2), 0) << "the third stroke is the oldest kept";
    EXPECT_EQ(InkAlpha(s, 300, 100 + 30 * 3), 0);

    // Undo, then a pen-down: the redo state goes at once.
    EXPECT_EQ(Query(host, bci::HOST_CMD_REDO), 1);
    host.Mouse(bmi::BIM_LBUTTONDOWN, m.left + 700, m.top + 700);
    ASSERT_TRUE(PumpUntil([&] { return s->SnapshotCount() == 1; }));
    host.Mouse(bmi::BIM_MOVE, m.left + 800, m.top + 700);
    host.Mouse(bmi::BIM_LBUTTONUP, m.left + 800, m.top + 700);
    ASSERT_TRUE(PumpUntil([&] { return s->SnapshotCount() == 2; }));

    // Erase all, then undo brings the ink back.
    host.layers->Execute(bci::HOST_CMD_ERASE_ALL, 0, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return InkAlpha(s, 750, 700) == 0; }));
    host.layers->Execute(bci::HOST_CMD_UNDO, 0, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return InkAlpha(s, 750, 700) > 0; }));

    // The middle button drags curtain and ink together.
    const DWORD before = FramePixel(s, m.left + 750, m.top + 700);
    EXPECT_GT(before >> 24, 200u);
    host.Mouse(bmi::BIM_MBUTTONDOWN, m.left + 600, m.top + 200);
    host.Mouse(bmi::BIM_MOVE, m.left + 640, m.top + 200);
    host.Mouse(bmi::BIM_MOVE, m.left + 700, m.top + 200);
    host.Mouse(bmi::BIM_MBUTTONUP, m.left + 700, m.top + 200);
    ASSERT_TRUE(PumpUntil([&] { return s->CurtainOffset().x == 100; }));
    EXPECT_GT(InkAlpha(s, 750, 700), 0) << "the ink stays in curtain coordinates";
    EXPECT_EQ(FramePixel(s, m.left + 850, m.top + 700), before) << "and shows moved with the curtain";
    ASSERT_TRUE(host.layers->StopShader());
}

// The stylus of the tiles and the touch device: stylus points only in drawing mode (negative x
// arrives negative), touch reports of one entry ignored, a titled window takes the touch, and a
// shorter report ends the contact without reading past it.
TEST_F(Layers, ShadeFollowsStylusAndTouch) {
    const bci::SelectToolInfo select(0);
    ASSERT_TRUE(host.SetToolInfo(&select));
    CShader* s = OpenShade(host);
    ASSERT_NE(s, nullptr);
    const RECT m = s->MonitorRect();

    Stylus(s, 0, 3, m.left - 5, m.top + 300);
    Stylus(s, 1, 3, m.left + 300, m.top + 300);
    Stylus(s, 2, 3, m.left + 300, m.top + 300);
    Pump(100);
    EXPECT_EQ(s->SnapshotCount(), 1) << "no stylus strokes in curtain mode";

    // Drawing mode: the stylus draws, from a point left of the monitor.
    const bci::NormalPenToolInfo pen(0, 1);
    ASSERT_TRUE(host.SetToolInfo(&pen));
    ASSERT_TRUE(PumpUntil([&] { return s->IsDrawingMode(); }));
    const int finals = host.finals;
    Stylus(s, 0, 7, m.left - 5, m.top + 300);
    Stylus(s, 1, 9, m.left + 400, m.top + 100);  // another contact is ignored
    Stylus(s, 1, 7, m.left + 200, m.top + 300);
    Stylus(s, 2, 7, m.left + 200, m.top + 300);
    ASSERT_TRUE(PumpUntil([&] { return host.finals > finals && s->SnapshotCount() == 2; }));
    EXPECT_GT(InkAlpha(s, 100, 300), 0) << "a negative x stays negative";
    EXPECT_EQ(InkAlpha(s, 300, 100), 0);

    ASSERT_TRUE(host.SetToolInfo(&select));
    ASSERT_TRUE(PumpUntil([&] { return !s->IsDrawingMode(); }));

    Kv70TouchPoint points[3] = {};
    Kv70TouchPoints report{1, points};
    points[0] = {m.left + 600, m.top + 500, 0, 0, 2};
    host.layers->OnTouchPoints("dev", 1, 0, &report);
    EXPECT_EQ(s->Grabbed(), CShader::Part::None) << "entry 0 is never tracked";
    report.count = 2;
    points[1] = {m.left + 600, m.top + 500, 0, 0, 2};
    host.layers->OnTouchPoints("dev", 2, 0, &report);
    EXPECT_EQ(s->Grabbed(), CShader::Part::Curtain);
    points[1] = {m.left + 900, m.top + 500, 0, 0, 1};
    host.layers->OnTouchPoints("dev", 3, 0, &report);
    EXPECT_EQ(s->CurtainOffset().x, 300);
    report.count = 1;  // shorter than the tracked entry: the contact ends
    host.layers->OnTouchPoints("dev", 4, 0, &report);
    EXPECT_EQ(s->Grabbed(), CShader::Part::None);

    // A titled window above the curtain takes the touch.
    PictureWindow titled;
    ASSERT_TRUE(titled.Open(RECT{m.left + 1000, m.top + 800, m.left + 1100, m.top + 900}));
    ::SetWindowPos(titled.GetSafeHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Pump(50);
    report.count = 2;
    points[1] = {m.left + 1050, m.top + 850, 0, 0, 2};
    host.layers->OnTouchPoints("dev", 5, 0, &report);
    EXPECT_EQ(s->Grabbed(), CShader::Part::None);
    titled.DestroyWindow();
    points[1] = {m.left + 1050, m.top + 850, 0, 0, 4};
    host.layers->OnTouchPoints("dev", 6, 0, &report);

    // Cursor choices: the pen's own cursor while drawing; over the curtain in curtain mode
    // the host's cursor for type 1, over the button the one for type 0.
    ASSERT_TRUE(host.SetToolInfo(&pen));
    ASSERT_TRUE(PumpUntil([&] { return s->IsDrawingMode(); }));
    ::SetCursorPos(m.left + 640, m.top + 500);
    s->UpdateCursor();
    EXPECT_EQ(::GetCursor(), host.cursors.Choose(&pen, FALSE));
    ASSERT_TRUE(host.SetToolInfo(&select));
    ASSERT_TRUE(PumpUntil([&] { return !s->IsDrawingMode(); }));
    bci::ToolInfo curtain;
    curtain.size = sizeof curtain;
    curtain.type = 1;
    s->UpdateCursor();
    EXPECT_EQ(::GetCursor(), host.cursors.Choose(&curtain, FALSE));
}

namespace {

// The frame bitmap's word at a point is the bare curtain's (no ink, no frame there).
bool BareCurtain(CShader* s, int screenX, int screenY) {
    const RECT& m = s->MonitorRect();
    return FramePixel(s, screenX, screenY) == FramePixel(s, m.left + 1000, m.top + 900);
}
// Premultiplied ink of one colour over the curtain: that channel well above the others.
bool RedInk(DWORD px) { return ((px >> 16) & 0xFF) > 200 && (px & 0xFF) < 60; }
bool BlueInk(DWORD px) { return (px & 0xFF) > 200 && ((px >> 16) & 0xFF) < 60; }

}  // namespace

// A tool change in the middle of a gesture ends what the gesture was doing: the pen's stroke
// (released after the change, it never joins the next one), a held curtain (a pen stroke after it
// draws instead of dragging), and the stylus contact (lifted while the curtain ignored it).
TEST_F(Layers, ShadeToolChangeMidGestureEndsStrokeCurtainAndStylus) {
    const bci::SelectToolInfo select(0);
    const bci::NormalPenToolInfo pen(0, 1);
    const bci::LineInfo red(6, 0xFFFF0000, 0), blue(6, 0xFF0000FF, 0);
    ASSERT_TRUE(host.SetToolInfo(&select));
    CShader* s = OpenShade(host);
    ASSERT_NE(s, nullptr);
    const RECT m = s->MonitorRect();
    auto toTool = [&](const bci::ToolInfo& tool, bool drawing) {
        ASSERT_TRUE(host.SetToolInfo(&tool));
        ASSERT_TRUE(PumpUntil([&] { return s->IsDrawingMode() == drawing; }));
    };

    // Pen down and along, Select, release; then the pen again in blue elsewhere.
    toTool(pen, true);
    host.Mouse(bmi::BIM_LBUTTONDOWN, m.left + 100, m.top + 100);
    for (int i = 1; i <= 4; ++i) host.Mouse(bmi::BIM_MOVE, m.left + 100 + 50 * i, m.top + 100);
    ASSERT_TRUE(PumpUntil([&] { return RedInk(FramePixel(s, m.left + 200, m.top + 100)); }));
    toTool(select, false);
    EXPECT_TRUE(PumpUntil([&] { return s->SnapshotCount() == 2; })) << "the stroke ended with the tool";
    host.Mouse(bmi::BIM_LBUTTONUP, m.left + 300, m.top + 100);
    toTool(pen, true);
    ASSERT_TRUE(host.SetLineInfo(&blue));
    host.Drag(POINT{m.left + 300, m.top + 400}, POINT{m.left + 500, m.top + 400}, 4);
    EXPECT_TRUE(PumpUntil([&] { return s->SnapshotCount() == 3; }));
    EXPECT_TRUE(RedInk(FramePixel(s, m.left + 200, m.top + 100)));
    EXPECT_TRUE(BlueInk(FramePixel(s, m.left + 400, m.top + 400))) << "the new stroke has the new colour";
    for (int y = 150; y <= 350; y += 50)
        EXPECT_TRUE(BareCurtain(s, m.left + 300, m.top + y)) << "ink where nobody drew, y " << y;

    // The curtain held, the pen taken, the release: the next pen stroke draws, the curtain stays.
    toTool(select, false);
    host.Mouse(bmi::BIM_LBUTTONDOWN, m.left + 600, m.top + 600);
    ASSERT_TRUE(PumpUntil([&] { return s->Grabbed() == CShader::Part::Curtain; }));
    toTool(pen, true);
    host.Mouse(bmi::BIM_LBUTTONUP, m.left + 600, m.top + 600);
    ASSERT_TRUE(host.SetLineInfo(&red));
    host.Drag(POINT{m.left + 200, m.top + 700}, POINT{m.left + 500, m.top + 700}, 6);
    EXPECT_EQ(s->CurtainOffset().x, 0);
    EXPECT_EQ(s->CurtainOffset().y, 0);
    EXPECT_TRUE(RedInk(FramePixel(s, m.left + 350, m.top + 700))) << "the pen drew";

    // A stylus lifted while the curtain ignored it no longer blocks the next contact.
    Stylus(s, 0, 7, m.left + 100, m.top + 800);
    Stylus(s, 1, 7, m.left + 150, m.top + 800);
    toTool(select, false);
    Stylus(s, 2, 7, m.left + 150, m.top + 800);
    toTool(pen, true);
    const int snapshots = s->SnapshotCount();
    Stylus(s, 0, 8, m.left + 400, m.top + 850);
    Stylus(s, 1, 8, m.left + 600, m.top + 850);
    Stylus(s, 2, 8, m.left + 600, m.top + 850);
    ASSERT_TRUE(PumpUntil([&] { return s->SnapshotCount() > snapshots; }));
    EXPECT_TRUE(RedInk(FramePixel(s, m.left + 500, m.top + 850))) << "the second contact drew";
    ASSERT_TRUE(host.layers->StopShader());
}

// A query goes to the shade on the tool bar's monitor first and, when it answers 0, to the
// captured screen; a command without a result reaches the shade alone. A display change closes
// the shades there and the captured screen.
TEST_F(Layers, UndoQueryFallsBackToTheCapturedScreenAndDisplayChangeClosesShades) {
    CCapturedScreen* screen = Freeze();
    ASSERT_NE(screen, nullptr);
    host.Drag(POINT{100, 200}, POINT{400, 200});
    ASSERT_EQ(screen->SnapshotIndex(), 1);
    CShader* s = OpenShade(host);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return s->IsDrawingMode(); })) << "the pen is current";
    EXPECT_EQ(Query(host, bci::HOST_CMD_UNDO), 1) << "the shade has none: the captured screen answers";
    EXPECT_EQ(Query(host, bci::HOST_CMD_PRINT), 1) << "the shade answers 0: the captured screen prints";
    host.layers->Execute(bci::HOST_CMD_UNDO, 0, nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        MSG msg;
        return !::PeekMessageW(&msg, s->GetHwnd(), UM_LAYER_COMMAND, UM_LAYER_COMMAND, PM_NOREMOVE);
    })) << "the shade took the command";
    EXPECT_EQ(screen->SnapshotIndex(), 1) << "a command without a result reaches the shade only";
    EXPECT_GT(AnnotationAlpha(screen, 250, 200), 0u);

    const HWND shadeWindow = s->GetHwnd();
    host.layers->NotifyLayers(LAYER_NOTIFY_DISPLAY_CHANGED, 0);
    EXPECT_FALSE(host.layers->HasShaderOnToolBarMonitor());
    EXPECT_FALSE(::IsWindow(shadeWindow));
    EXPECT_FALSE(host.layers->HasCapturedScreen());
    EXPECT_EQ(host.history.GetCount(), 1);
}

// A shade closed while its strokes render the points just fed, many times over: each closes at
// once, and the next one still takes ink.
TEST_F(Layers, ShadeClosedWhileStrokesRenderManyTimes) {
    const bci::NormalPenToolInfo pen(1000, 1);
    ASSERT_TRUE(host.SetToolInfo(&pen));
    for (int i = 0; i < 20; ++i) {
        CShader* s = OpenShade(host);
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return s->IsDrawingMode(); }));
        const RECT m = s->MonitorRect();
        const HWND window = s->GetHwnd();
        host.Mouse(bmi::BIM_LBUTTONDOWN, m.left + 100, m.top + 100 + 20 * i);
        for (int p = 1; p <= 40; ++p) host.Mouse(bmi::BIM_MOVE, m.left + 100 + 10 * p, m.top + 100 + 20 * i);
        ASSERT_TRUE(PumpUntil([&] { return RedInk(FramePixel(s, m.left + 120, m.top + 100 + 20 * i)); }));
        for (int p = 1; p <= 40; ++p) host.Mouse(bmi::BIM_MOVE, m.left + 500, m.top + 100 + 20 * i + p);
        ASSERT_TRUE(host.layers->StopShader());
        EXPECT_FALSE(::IsWindow(window));
        EXPECT_FALSE(host.layers->HasShaderOnToolBarMonitor());
    }
    CShader* s = OpenShade(host);
    ASSERT_NE(s, nullptr);
    const RECT m = s->MonitorRect();
    host.Drag(POINT{m.left + 200, m.top + 700}, POINT{m.left + 500, m.top + 700}, 6);
    EXPECT_TRUE(RedInk(FramePixel(s, m.left + 350, m.top + 700)));
}
