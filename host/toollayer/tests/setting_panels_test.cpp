// The tool-settings panels under Wine: opened as the drop-downs open them (the registered
// constructors, a clone of a section view, the tool layer as owner), with a board that refuses
// every change of its records and a section whose clones share one store, so what OK writes and
// what a close leaves are seen after the panel is gone.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cwchar>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AttributeItems.h"
#include "Bcn_Setting.h"
#include "DrawToolItems.h"
#include "FakeItemHost_p.h"
#include "ItemBitmaps.h"
#include "ItemHost.h"
#include "SettingPanels.h"
#include "SystoolLayerWnd.h"
#include "ToolPresets.h"
#include "lxw/wnd.h"

using namespace SystoolLayer;
using namespace SystemToolbar;
namespace bci = BoardContentsInterface;

namespace {

// The section's keys and values, shared by a view and all its clones.
struct Store {
    // Keyed by item name, counted from 1 ("item1"), while the panels' preset arrays count from 0.
    std::map<std::wstring, std::wstring> values;
    // Counts calls, so writing a value that is already stored counts too.
    int writes = 0;
    // Raised by the constructor and lowered by the destructor of each view; TearDown expects 0,
    // which catches a clone that is leaked.
    int liveViews = 0;
};

// One view of the store under a section name. The views hold the store by shared_ptr, so a clone
// keeps working after the view it came from is gone.
class SharedSection : public bci::IProfile {
public:
    SharedSection(std::shared_ptr<Store> store, std::wstring name)
        : m_store(std::move(store)), m_name(std::move(name)) {
        ++m_store->liveViews;
    }
    ~SharedSection() override { --m_store->liveViews; }
    // The caller gets a raw pointer it must delete or hand on to an owner.
    IProfile* Clone() override { return new SharedSection(m_store, m_name); }
    const wchar_t* GetFolder() override { return L""; }
    // One call serves several questions: a null key reads the section's name, a negative index
    // asks for the number of values, a null buffer asks for the length, and otherwise the text is
    // copied.
    BOOL GetData(const wchar_t* key, wchar_t* buffer, int* length, int* index) override {
        const std::wstring* value = &m_name;
        if (key) {
            auto it = m_store->values.find(key);
            // Comes before the test for a missing key, because asking for the count succeeds there
            // as well and answers 0.
            if (index && *index < 0) {
                *index = it == m_store->values.end() ? 0 : 1;
                return TRUE;
            }
            // A key holds a single value, so 0 is the only index that can be read.
            if (it == m_store->values.end() || (index && *index > 0)) return FALSE;
            value = &it->second;
        }
        if (!length) return FALSE;
        // The length includes the terminating null: "20" needs 3.
        const int needed = static_cast<int>(value->size()) + 1;
        if (!buffer) {
            *length = needed;
            return TRUE;
        }
        // A buffer that is too small fails with nothing copied and the caller's length unchanged.
        if (*length < needed) return FALSE;
        std::wmemcpy(buffer, value->c_str(), value->size() + 1);
        return TRUE;
    }
    // Both pointers are turned into strings, so neither may be null; the index is ignored and the
    // key's one value is replaced.
    BOOL SetData(const wchar_t* key, const wchar_t* value, int) override {
        m_store->values[key] = value;
        ++m_store->writes;
        return TRUE;
    }

private:
    std::shared_ptr<Store> m_store;
    std::wstring m_name;
};

// The panels never change the host's records: every setter counts and refuses.
struct StrictBoard : bci::IBoardMain {
    // Raised by the setters and by Execute; TearDown expects it to be still 0.
    int changes = 0;
    BOOL IsEnabled(int) override { return TRUE; }
    BOOL GetMonitorRect(int*, RECT*, BOOL) override { return FALSE; }
    int GetMonitorIndexFromPoint(int, int) override { return 0; }
    const bci::LineInfo* GetLineInfo() override { return nullptr; }
    // The comma operator counts the attempt first and then returns FALSE.
    BOOL SetLineInfo(const bci::LineInfo*) override { return ++changes, FALSE; }
    const bci::SurfaceInfo* GetSurfaceInfo() override { return nullptr; }
    BOOL SetSurfaceInfo(const bci::SurfaceInfo*) override { return ++changes, FALSE; }
    const bci::ToolInfo* GetToolInfo() override { return nullptr; }
    BOOL SetToolInfo(const bci::ToolInfo*) override { return ++changes, FALSE; }
    const bci::EnvironmentInfo* GetEnvironmentInfo() override { return nullptr; }
    BOOL SetEnvironmentInfo(const bci::EnvironmentInfo*) override { return ++changes, FALSE; }
    // Clears what the caller passed, so it never reads an uninitialised pointer.
    void GetLastPenInfo(const bci::ToolInfo** tool, const bci::LineInfo** line) override {
        if (tool) *tool = nullptr;
        if (line) *line = nullptr;
    }
    BOOL EnableMainWindow(BOOL) override { return TRUE; }
    BOOL SetToolCursor(const bci::ToolInfo*, BOOL) override { return TRUE; }
    BOOL Execute(int, int, int*) override { return ++changes, FALSE; }
    void SkinWindow(HWND, BOOL) override {}
};

// What a drop-down needs of the host: the board, the tool layer and a monitor.
struct PanelHost : FakeItemHost {
    // Null until SetUp points it at the fixture's board.
    StrictBoard* board = nullptr;
    PanelHost() { drawing = drawOnWindow = true; }
    bci::IBoardMain* GetBoardMain() override { return board; }
};

// Takes what is queued and returns without waiting. Tests need it after OK, whose WM_CLOSE is
// posted and does nothing until the queue is drained.
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// A click as the mouse gives it: press and release inside the button.
void ClickButton(lxw::CnButton* button) {
    // A failed assertion leaves only this helper; the calling test goes on, so a following use of
    // the editor can still meet a null pointer.
    ASSERT_NE(button, nullptr);
    ::SendMessageW(button->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageW(button->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

// Takes client coordinates of the window. The messages are sent, not posted, so the effect of the
// click can be checked on the next line.
void ClickAt(HWND window, int x, int y) {
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// In screen coordinates; the rectangle stays empty if the window no longer exists.
RECT WindowRect(HWND w) {
    RECT r{};
    ::GetWindowRect(w, &r);
    return r;
}

// The rectangle of a child in its parent's client coordinates.
RECT ChildRect(HWND child) {
    // A RECT is mapped as two points, top-left and bottom-right, from the screen (the null source
    // window) to the parent.
    RECT r = WindowRect(child);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Reads a 32-bit pixel and checks neither coordinate, so callers must stay inside the bitmap.
DWORD Pixel(const CLxBitmap& b, int x, int y) { return reinterpret_cast<const DWORD*>(b.GetRow(y))[x]; }

// AdjustWindowRect moves the left and top edges below zero, hence the differences. The styles must
// be those the panels are created with, or each expected position is off by the frame.
SIZE OuterSizeFor(SIZE client) {
    RECT r{0, 0, client.cx, client.cy};
    ::AdjustWindowRect(&r, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// A global because the right-to-left query is a plain function pointer and cannot reach the
// fixture.
bool g_rtl = false;
bool Rtl() { return g_rtl; }

class Panels : public ::testing::Test {
protected:
    // The order matters: the tool layer needs its owner window, and Open needs the layer, the two
    // shared bitmaps and the registered factories.
    void SetUp() override {
        ASSERT_TRUE(lxw::CLxWnd::RegisterClass(L"SettingPanelsTestOwner"));
        ASSERT_TRUE(m_owner.CreateEx(0, L"SettingPanelsTestOwner", L"owner", WS_POPUP, RECT{0, 0, 10, 10},
                                     nullptr, nullptr));
        ASSERT_TRUE(m_layer.Create(m_owner.GetSafeHwnd()));
        ASSERT_TRUE(LoadResourceBitmap(m_frame, kBmpPresetFrame));
        ASSERT_TRUE(LoadResourceBitmap(m_backgrounds, kBmpEraserBackgrounds));
        RegisterSettingPanels();
        m_host.board = &m_board;
        m_host.layer = &m_layer;
        // The global outlives a test, so one that switched to right-to-left must not affect the
        // next.
        g_rtl = false;
        CSettingPanel::SetRightToLeftQuery(&Rtl);
        CPadWindow::SetRightToLeftQuery(&Rtl);
    }
    void TearDown() override {
        // The layer goes first: it owns the panel windows, and Windows destroys owned windows with
        // their owner, so a panel a test left open is gone before the slots and counters are
        // checked.
        m_layer.Destroy();
        Pump();
        // Walks the tools by number and therefore relies on PresetTool running from 0 to 4.
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(SettingPanelSlot(static_cast<PresetTool>(k)), nullptr)
                << "the destructor clears the slot";
            // Takes the registration back, so each test depends on its own SetUp for the
            // factories.
            SetSettingPanelFactory(static_cast<PresetTool>(k), nullptr);
        }
        EXPECT_EQ(m_store->liveViews, 0) << "every clone is deleted";
        EXPECT_EQ(m_board.changes, 0) << "the panels never touch the host's records";
        CSettingPanel::SetRightToLeftQuery(nullptr);
        CPadWindow::SetRightToLeftQuery(nullptr);
        m_owner.DestroyWindow();
    }

    // Gives the resource that Open loads as the icons of the tool. The 0 at the end is reached
    // only for a value outside the five tools.
    int IconBitmapOf(PresetTool tool) {
        switch (tool) {
            case PresetTool::kEraser: return kBmpEraser;
            case PresetTool::kNormalPen: return kBmpNormalPen;
            case PresetTool::kMarkerPen: return kBmpMarkerPen;
            case PresetTool::kWritingBrush: return kBmpWritingBrush;
            case PresetTool::kRegularPolygon: return kBmpRegularPolygon;
        }
        return 0;
    }

    // Opens the panel of a tool as its drop-down does; the panel's clone shares m_store.
    CSettingPanel* Open(PresetTool tool, RECT monitor = RECT{0, 0, 1024, 768}) {
        // All openings load into this one member and pass its address on, so a test closes one
        // panel before it opens the next through here.
        m_icons.Destroy();
        LoadResourceBitmap(m_icons, IconBitmapOf(tool));
        SettingPanelBitmaps pictures;
        pictures.frame = &m_frame;
        // The polygon panel gets no icon bitmap, and only the eraser gets the backgrounds.
        if (tool != PresetTool::kRegularPolygon) pictures.icons = &m_icons;
        if (tool == PresetTool::kEraser) pictures.backgrounds = &m_backgrounds;
        // Held by reference because the factory receives the slot's address; this is how the
        // panel's destructor can empty the slot later.
        ISettingPanel*& slot = SettingPanelSlot(tool);
        SettingPanelFactory factory = GetSettingPanelFactory(tool);
        if (!factory) return nullptr;
        ISettingPanel* panel = factory(&m_board, &slot, pictures);
        if (!panel) return nullptr;
        slot = panel;
        // The view lives only until the end of this function; the clone has its own hold on the
        // store.
        SharedSection view(m_store, L"Sys.Tool");
        bci::IProfile* clone = view.Clone();
        // A successful Create takes over the clone. After a failure both objects still belong to
        // this function, so it deletes the clone and then the panel.
        if (!panel->Create(clone, m_layer.GetSafeHwnd(), monitor)) {
            delete clone;
            panel->Delete();
            return nullptr;
        }
        // Done only after the window exists. The layer's count and its ShowAll then include the
        // panel, and closing takes it out again.
        m_layer.Add(panel->GetContents());
        return static_cast<CSettingPanel*>(panel);
    }

    // Takes client coordinates of the panel, the same ones PresetCellRect gives. A point outside
    // the cells is allowed and closes the open editor.
    void Select(CSettingPanel* panel, int x, int y) { ClickAt(panel->GetSafeHwnd(), x, y); }

    lxw::CLxWnd m_owner;
    CSystoolLayerWnd m_layer;
    StrictBoard m_board;
    PanelHost m_host;
    CLxBitmap m_icons, m_frame, m_backgrounds;
    // Every test runs on a new fixture object and so starts with an empty store and zero counters.
    std::shared_ptr<Store> m_store = std::make_shared<Store>();
};

// Opens every panel twice, once on a monitor with room and once on one smaller than any of them,
// and checks the window and its strip both times.
TEST_F(Panels, SizePlaceAndStripOfEachPanelOnAWideAndANarrowMonitor) {
    struct Case {
        PresetTool tool;
        SIZE client;
        std::vector<std::pair<int, int>> buttons;  // command, top
    };
    const Case cases[] = {
        {PresetTool::kEraser, {242, 250}, {{kCmdLineWidth, 0}}},
        {PresetTool::kMarkerPen,
         {247, 250},
         {{kCmdLineColor, 0}, {kCmdLineWidth, 44}, {kCmdLineOpacity, 88}}},
        {PresetTool::kNormalPen,
         {247, 250},
         {{kCmdLineColor, 0}, {kCmdLineWidth, 44}, {kCmdLineOpacity, 88}}},
        {PresetTool::kRegularPolygon,
         {257, 410},
         {{kCmdLineColor, 0}, {kCmdLineWidth, 44}, {kCmdFeature, 132}}},
        {PresetTool::kWritingBrush,
         {277, 190},
         {{kCmdLineColor, 0}, {kCmdLineWidth, 44}, {kCmdLineOpacity, 88}}},
    };
    // The wide monitor is 1280 by 1024 and starts at x = 1024; the narrow one is too small in both
    // directions, so both far edges get aligned.
    const RECT wide{1024, 0, 2304, 1024}, narrow{0, 0, 200, 150};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tool));
        const SIZE outer = OuterSizeFor(c.client);
        for (const bool isWide : {true, false}) {
            const RECT monitor = isWide ? wide : narrow;
            CSettingPanel* panel = Open(c.tool, monitor);
            ASSERT_NE(panel, nullptr);
            HWND w = panel->GetSafeHwnd();
            EXPECT_TRUE(::IsWindowVisible(w));
            EXPECT_EQ(::GetWindow(w, GW_OWNER), m_layer.GetSafeHwnd());
            EXPECT_EQ(panel->GetHostWnd(), m_layer.GetSafeHwnd());
            wchar_t cls[64] = {};
            ::GetClassNameW(w, cls, 64);
            EXPECT_STREQ(cls, PanelTraits(c.tool).className);
            RECT client{};
            ::GetClientRect(w, &client);
            EXPECT_EQ(client.right, c.client.cx);
            EXPECT_EQ(client.bottom, c.client.cy);
            const RECT wr = WindowRect(w);
            if (isWide) {
                // With an outer width of 255, for example, this is 1024 + 1025 / 2 = 1536; the
                // monitor's own left edge must be included.
                EXPECT_EQ(wr.left, 1024 + (1280 - outer.cx) / 2);
                EXPECT_EQ(wr.top, (1024 - outer.cy) / 2);
            } else {
                // The origin turns negative and the left part hangs off the monitor, which keeps
                // the strip on the right and OK at its bottom within it.
                EXPECT_EQ(wr.left, 200 - outer.cx) << "right edges aligned";
                EXPECT_EQ(wr.top, 150 - outer.cy) << "bottom edges aligned";
            }
            const LONG_PTR ex = ::GetWindowLongPtrW(w, GWL_EXSTYLE);
            EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
            EXPECT_FALSE(ex & WS_EX_LAYOUTRTL);
            const LONG_PTR style = ::GetWindowLongPtrW(w, GWL_STYLE);
            EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), WS_POPUP | WS_CAPTION | WS_SYSMENU);

            // The strip takes the right end of the client area, so its buttons move with each
            // panel's width.
            const int stripLeft = c.client.cx - kStripWidth + kStripInset;
            for (const auto& [command, top] : c.buttons) {
                lxw::CnButton* b = panel->Button(command);
                ASSERT_NE(b, nullptr) << command;
                const RECT r = ChildRect(b->GetSafeHwnd());
                EXPECT_EQ(r.left, stripLeft) << command;
                EXPECT_EQ(r.top, top) << command;
                EXPECT_EQ(r.right - r.left, 44);
                EXPECT_EQ(r.bottom - r.top, 44);
                EXPECT_EQ(b->GetExtendedStyle(), 0x910000u);
                EXPECT_EQ(b->GetCheck(), 0);
                EXPECT_GE(b->ImageIndexFor(0), 0) << "an icon";
            }
            // Checks absence as well: a command that is not listed for this panel must have no
            // button at all.
            for (int command : {kCmdLineColor, kCmdLineWidth, kCmdLineOpacity, kCmdFeature}) {
                const bool listed = std::any_of(c.buttons.begin(), c.buttons.end(),
                                                [&](const auto& b) { return b.first == command; });
                EXPECT_EQ(panel->Button(command) != nullptr, listed) << command;
            }
            lxw::CnButton* ok = panel->Button(kCmdOk);
            ASSERT_NE(ok, nullptr);
            const RECT okRect = ChildRect(ok->GetSafeHwnd());
            EXPECT_EQ(okRect.left, stripLeft);
            // OK is placed from the bottom edge: 250 - 29 = 221 on the eraser's panel, 410 - 29 =
            // 381 on the polygon's.
            EXPECT_EQ(okRect.top, c.client.cy - 29);
            EXPECT_EQ(okRect.bottom - okRect.top, 29);
            EXPECT_EQ(ok->GetExtendedStyle(), 0x100000u);
            lxw::CnButton* star = panel->Button(kCmdStar);
            EXPECT_EQ(star != nullptr, c.tool == PresetTool::kRegularPolygon);
            if (star) {
                const RECT sr = ChildRect(star->GetSafeHwnd());
                EXPECT_EQ(sr.left, stripLeft);
                // Directly under the shape button, which starts at 132 and is 44 high.
                EXPECT_EQ(sr.top, 176);
                EXPECT_EQ(star->GetExtendedStyle(), 0xB10000u);
            }
            EXPECT_EQ(panel->GetSelection(), 0);
            EXPECT_EQ(panel->GetEditorKind(), kEditorNone);
            EXPECT_EQ(m_layer.GetCount(), 1);
            // A direct Close takes effect at once, so the layer's count can be checked without
            // pumping messages.
            EXPECT_EQ(panel->Close(nullptr), 1);
            EXPECT_EQ(m_layer.GetCount(), 0) << "the close notice reached the tool layer";
        }
    }
    // Ten openings and closings without OK must leave the store alone.
    EXPECT_EQ(m_store->writes, 0);
}

// The language query answers true for all three tools, so what differs in the result comes from
// the panel's own mirrorsForRtl.
TEST_F(Panels, OnlyThePolygonPanelMirrorsInARightToLeftLanguage) {
    g_rtl = true;
    for (PresetTool tool : {PresetTool::kRegularPolygon, PresetTool::kNormalPen, PresetTool::kEraser}) {
        CSettingPanel* panel = Open(tool);
        ASSERT_NE(panel, nullptr);
        const bool mirrored = ::GetWindowLongPtrW(panel->GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL;
        EXPECT_EQ(mirrored, tool == PresetTool::kRegularPolygon) << static_cast<int>(tool);
        panel->Close(nullptr);
    }
}

// Follows one panel through opening, switching, moving and closing its editors; the check mark
// must always be on the button of the open editor.
TEST_F(Panels, EditorsSwitchAndCarryTheCheckMarkAndMoveWithThePanel) {
    CSettingPanel* panel = Open(PresetTool::kNormalPen);
    ASSERT_NE(panel, nullptr);
    lxw::CnButton* colour = panel->Button(kCmdLineColor);
    lxw::CnButton* width = panel->Button(kCmdLineWidth);
    lxw::CnButton* opacity = panel->Button(kCmdLineOpacity);

    ClickButton(colour);
    EXPECT_EQ(panel->GetEditorKind(), kEditorColor);
    CSettingPanel::CEditor* editor = panel->GetEditor();
    ASSERT_NE(editor, nullptr);
    // Kept as a bare handle so that IsWindow can still be asked once the editor object is gone.
    HWND pad = editor->GetSafeHwnd();
    EXPECT_TRUE(::IsWindowVisible(pad));
    EXPECT_EQ(::GetWindow(pad, GW_OWNER), panel->GetSafeHwnd());
    RECT client{};
    ::GetClientRect(pad, &client);
    EXPECT_EQ(client.right, 148);
    EXPECT_EQ(client.bottom, 120);
    // Beside the button: the pad's top-left at the button's top-right.
    const RECT button = WindowRect(colour->GetSafeHwnd());
    RECT at = WindowRect(pad);
    EXPECT_EQ(at.left, button.right);
    EXPECT_EQ(at.top, button.top);
    EXPECT_EQ(colour->GetCheck(), 1);

    ClickButton(colour);  // the open editor's button: stays open and checked
    // The same pointer shows that the editor was kept and not closed and made anew.
    EXPECT_EQ(panel->GetEditor(), editor);
    EXPECT_EQ(colour->GetCheck(), 1);

    ClickButton(width);
    EXPECT_EQ(panel->GetEditorKind(), kEditorWidth);
    EXPECT_FALSE(::IsWindow(pad)) << "the colour pad is gone";
    EXPECT_EQ(colour->GetCheck(), 0);
    EXPECT_EQ(width->GetCheck(), 1);
    EXPECT_EQ(opacity->GetCheck(), 0);
    // Each editor has its own window, so the handle must be fetched again after a switch.
    pad = panel->GetEditor()->GetSafeHwnd();
    ::GetClientRect(pad, &client);
    EXPECT_EQ(client.right, 80);
    EXPECT_EQ(client.bottom, 160);
    EXPECT_EQ(WindowRect(pad).top, WindowRect(width->GetSafeHwnd()).top);

    // Moving the panel takes the editor along.
    const RECT before = WindowRect(pad);
    // The move is relative to the current place; the editor must shift by the same 50 and 30 to
    // stay beside its button.
    const RECT panelRect = WindowRect(panel->GetSafeHwnd());
    ::SetWindowPos(panel->GetSafeHwnd(), nullptr, panelRect.left + 50, panelRect.top + 30, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT after = WindowRect(pad);
    EXPECT_EQ(after.left - before.left, 50);
    EXPECT_EQ(after.top - before.top, 30);

    panel->ShowEditor(kEditorNone);
    EXPECT_EQ(panel->GetEditor(), nullptr);
    EXPECT_EQ(width->GetCheck(), 0);
    EXPECT_FALSE(::IsWindow(pad));

    // The eraser has only its width editor; a kind it lacks opens nothing.
    panel->Close(nullptr);
    CSettingPanel* eraser = Open(PresetTool::kEraser);
    ASSERT_NE(eraser, nullptr);
    // Asks directly, since the eraser has no colour button to click.
    eraser->ShowEditor(kEditorColor);
    EXPECT_EQ(eraser->GetEditor(), nullptr);
    EXPECT_EQ(eraser->GetEditorKind(), kEditorNone);
    ClickButton(eraser->Button(kCmdLineWidth));
    ASSERT_NE(eraser->GetEditor(), nullptr);
    ::GetClientRect(eraser->GetEditor()->GetSafeHwnd(), &client);
    EXPECT_EQ(client.right, 80);
    EXPECT_EQ(client.bottom, 192) << "the width picker below the Clean All strip";
}

// Edits go to the selected preset only, and an open editor follows the selection. Later steps
// build on the values left by earlier ones.
TEST_F(Panels, SelectionGapsAndEditingTheNewSelection) {
    // The first field is the width and the second the colour with the alpha in its top byte, so
    // item1 is a pen of width 5 with alpha 0x80.
    m_store->values[L"item1"] = L"5:0x80102030:2:straight";
    m_store->values[L"item2"] = L"8:0xff405060:2:straight";
    CSettingPanel* panel = Open(PresetTool::kNormalPen);
    ASSERT_NE(panel, nullptr);
    HWND w = panel->GetSafeHwnd();
    const RECT cell1 = PresetCellRect(PresetTool::kNormalPen, 1);
    const RECT cell0 = PresetCellRect(PresetTool::kNormalPen, 0);

    ClickButton(panel->Button(kCmdLineOpacity));
    ASSERT_EQ(panel->GetEditorKind(), kEditorOpacity);
    CLxBitmap unmarked;  // 0x80 is no row of the pen list
    // The picture without any mark, as the baseline for the comparison further down.
    ASSERT_TRUE(panel->GetEditor()->Render(unmarked));
    Select(panel, (cell1.left + cell1.right) / 2, (cell1.top + cell1.bottom) / 2);
    EXPECT_EQ(panel->GetSelection(), 1);
    ASSERT_EQ(panel->GetEditorKind(), kEditorOpacity) << "the editor stays open under a new selection";
    // Row 4 of the pen list: 51. The new selection takes it, keeping its red, green and blue.
    ClickAt(panel->GetEditor()->GetSafeHwnd(), 40, 4 * 40 + 20);
    // 51 is 0x33, so only the top byte of 0xff405060 changes.
    EXPECT_EQ(panel->Pens()[1].color, 0x33405060u);
    EXPECT_EQ(panel->Pens()[0].color, 0x80102030u) << "the first preset is untouched";
    // The editor marks the new value: the focus rectangle's upper edge above row 4, none above row 3.
    CLxBitmap marked;
    ASSERT_TRUE(panel->GetEditor()->Render(marked));
    // Counts the pixels of one line that differ between the two pictures. Both must have the same
    // size, as the loop runs over the width of the marked one.
    auto differing = [&](int y) {
        int n = 0;
        for (int x = 0; x < marked.GetWidth(); ++x) n += Pixel(marked, x, y) != Pixel(unmarked, x, y);
        return n;
    };
    EXPECT_GT(differing(4 * 40 - 1), 10);
    EXPECT_EQ(differing(3 * 40 - 1), 0);
    marked.Destroy();
    unmarked.Destroy();

    // A click between the cells closes the editor and keeps the selection.
    Select(panel, cell0.left - 2, (cell0.top + cell0.bottom) / 2);
    EXPECT_EQ(panel->GetEditor(), nullptr);
    EXPECT_EQ(panel->GetSelection(), 1);
    EXPECT_EQ(panel->Button(kCmdLineOpacity)->GetCheck(), 0);
    // A click on the strip's face, below the buttons, does the same.
    ClickButton(panel->Button(kCmdLineColor));
    ASSERT_NE(panel->GetEditor(), nullptr);
    // Below the last strip button, which ends at 88 + 44 = 132, and above OK, which starts at 250
    // - 29 = 221.
    Select(panel, 220, 180);
    EXPECT_EQ(panel->GetEditor(), nullptr);
    EXPECT_EQ(panel->GetSelection(), 1);

    // Colour keeps the alpha: the palette's colour under the preset's 0x33.
    Select(panel, (cell0.left + cell0.right) / 2, (cell0.top + cell0.bottom) / 2);
    ClickButton(panel->Button(kCmdLineColor));
    CLxBitmap palette;
    ASSERT_TRUE(LoadColorPalette(&palette));
    // Reads the expected colour from the palette at the very point that is clicked below, so no
    // colour value is fixed in the test.
    const COLORREF blue = HitTestColorPalette(11 + 18 * 6, 11, &palette);
    ASSERT_NE(blue, 0u);
    ClickAt(panel->GetEditor()->GetSafeHwnd(), 11 + 18 * 6, 11);
    // The first preset is selected again, so its own alpha 0x80 stays. A COLORREF has red in its
    // lowest byte while the preset has blue there, hence the shifts.
    EXPECT_EQ(panel->Pens()[0].color,
              0x80000000u | GetRValue(blue) << 16 | GetGValue(blue) << 8 | GetBValue(blue));
    palette.Destroy();

    // Width.
    ClickButton(panel->Button(kCmdLineWidth));
    ClickAt(panel->GetEditor()->GetSafeHwnd(), 40, 10);
    // A pen's width editor has no Clean All strip, so y = 10 falls in the topmost band, 30,
    // without an offset.
    EXPECT_EQ(panel->Pens()[0].width, 30);
    EXPECT_EQ(panel->Pens()[1].width, 8);
    ::UpdateWindow(w);
    EXPECT_EQ(m_store->writes, 0) << "editing writes nothing";
}

// The rows of the shape editor's picture that carry the focus rectangle's upper edge (the
// dotted line 3 pixels above the row, left of the row's centred text).
std::vector<int> FocusedShapeRows(CSettingPanel::CEditor* editor) {
    CLxBitmap picture;
    std::vector<int> rows;
    // A failed drawing gives an empty list, which matches none of the expected rows.
    if (!editor->Render(picture)) return rows;
    // Starts at 1 because the line above row 0 would be outside the picture; a mark on the first
    // row is therefore not reported.
    for (int row = 1; row < kShapeRows; ++row) {
        int dark = 0;
        // Any pixel that is not white counts; the mask drops the top byte, which holds no colour.
        for (int x = 0; x < 10; ++x)
            dark += (Pixel(picture, x, row * kShapeRowHeight - 3) & 0xFFFFFF) != 0xFFFFFF;
        if (dark) rows.push_back(row);
    }
    picture.Destroy();
    return rows;
}

// One long session with three presets; the selection, the star button and the open shape editor
// must agree after each step, and OK must save the result.
TEST_F(Panels, PolygonShapesAndTheStar) {
    m_store->values[L"item1"] = L"8:0:0:0:5:0x80ff0000:straight:0xffffffff";  // read as code 0
    m_store->values[L"item2"] = L"5:0:0:0:5:0xff0000ff:straight:0xffffffff";
    // The first field is the shape and the second the star flag: a shape that allows no star, with
    // its flag set all the same.
    m_store->values[L"item3"] = L"1:1:0:0:5:0xff0000ff:straight:0xffffffff";
    CSettingPanel* panel = Open(PresetTool::kRegularPolygon);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->Polygons()[0].shape, 0);
    HWND w = panel->GetSafeHwnd();
    lxw::CnButton* star = panel->Button(kCmdStar);
    ASSERT_NE(star, nullptr);
    auto cellCentre = [](int i) {
        const RECT c = PresetCellRect(PresetTool::kRegularPolygon, i);
        return POINT{(c.left + c.right) / 2, (c.top + c.bottom) / 2};
    };
    // Gives enabled and checked as a pair. The panel is repainted at once before the button is
    // read, so a state brought up to date while painting is included.
    auto starShown = [&]() {
        ::InvalidateRect(w, nullptr, FALSE);
        ::UpdateWindow(w);
        return std::pair<bool, int>(::IsWindowEnabled(star->GetSafeHwnd()) != FALSE, star->GetCheck());
    };

    ClickButton(panel->Button(kCmdFeature));
    ASSERT_EQ(panel->GetEditorKind(), kEditorShape);
    RECT client{};
    ::GetClientRect(panel->GetEditor()->GetSafeHwnd(), &client);
    EXPECT_EQ(client.right, 100);
    EXPECT_EQ(client.bottom, 160);
    EXPECT_EQ(FocusedShapeRows(panel->GetEditor()), std::vector<int>{7}) << "code 0 marks the eighth row";
    // 150 / 20 is row 7, the last one. The code changes from 0 to 8 and the marked row stays the
    // same.
    ClickAt(panel->GetEditor()->GetSafeHwnd(), 50, 150);
    EXPECT_EQ(panel->Polygons()[0].shape, 8) << "the last row stores 8";
    EXPECT_EQ(FocusedShapeRows(panel->GetEditor()), std::vector<int>{7});
    ClickAt(panel->GetEditor()->GetSafeHwnd(), 50, 45);
    EXPECT_EQ(panel->Polygons()[0].shape, 3);
    EXPECT_EQ(FocusedShapeRows(panel->GetEditor()), std::vector<int>{2});

    // Star enabled for 0 and 5 to 8 only.
    for (int y = 0; y < 160; y += 20) {
        // Clicks the middle of each row, from y = 10 for code 1 to y = 150 for code 8. The first
        // preset therefore ends with shape 8, which the checks below rely on.
        ClickAt(panel->GetEditor()->GetSafeHwnd(), 50, y + 10);
        const int code = y / 20 + 1;
        EXPECT_EQ(panel->Polygons()[0].shape, code);
        EXPECT_EQ(starShown().first, code >= 5) << code;
    }
    // The second preset (a pentagon): star on, then the shape becomes a triangle.
    const POINT c1 = cellCentre(1);
    Select(panel, c1.x, c1.y);
    ASSERT_EQ(panel->GetSelection(), 1);
    EXPECT_EQ(FocusedShapeRows(panel->GetEditor()), std::vector<int>{4})
        << "the editor shows the new selection";
    EXPECT_EQ(starShown(), std::make_pair(true, 0));
    ClickButton(star);
    EXPECT_EQ(panel->Polygons()[1].star, 1);
    // Row 2 gives shape 3, which allows no star; the button is disabled but the flag must survive.
    ClickAt(panel->GetEditor()->GetSafeHwnd(), 50, 45);
    EXPECT_EQ(panel->Polygons()[1].shape, 3);
    EXPECT_EQ(panel->Polygons()[1].star, 1) << "the star stays stored";
    EXPECT_EQ(starShown(), std::make_pair(false, 1)) << "disabled and checked";
    // The third preset, a circle with its star flag: the button follows the preset.
    const POINT c2 = cellCentre(2);
    Select(panel, c2.x, c2.y);
    EXPECT_EQ(starShown(), std::make_pair(false, 1));
    const POINT c0 = cellCentre(0);
    Select(panel, c0.x, c0.y);
    // The first preset has kept shape 8 from the loop above, and its star was never set.
    EXPECT_EQ(starShown(), std::make_pair(true, 0));

    // The colour keeps the alpha; the polygon has no opacity editor.
    const DWORD alpha0 = panel->Polygons()[0].lineColor & 0xFF000000;
    ClickButton(panel->Button(kCmdLineColor));
    ClickAt(panel->GetEditor()->GetSafeHwnd(), 11, 11);
    EXPECT_EQ(panel->Polygons()[0].lineColor & 0xFF000000, alpha0);
    // The colour editor is open at this point, so asking for a kind the panel lacks also closes
    // what was there.
    panel->ShowEditor(kEditorOpacity);
    EXPECT_EQ(panel->GetEditor(), nullptr);

    ClickButton(panel->Button(kCmdOk));
    // Runs the posted WM_CLOSE. The panel is deleted by it, so from here on only the slot and the
    // store may be looked at.
    Pump();
    EXPECT_EQ(SettingPanelSlot(PresetTool::kRegularPolygon), nullptr) << "OK closes";
    // Only three items were stored at first; the other five are written with the values the panel
    // showed for them.
    EXPECT_EQ(m_store->writes, 8) << "every preset is written";
    PolygonPreset saved;
    // Reads the saved text back through the parser, so that writing and reading are checked
    // together.
    ReadPolygonPreset(m_store->values[L"item2"].c_str(), saved);
    EXPECT_EQ(saved.shape, 3);
    EXPECT_EQ(saved.star, 1);
    EXPECT_EQ(m_store->values[L"item2"].substr(0, 4), L"3:1:");
    EXPECT_EQ(m_store->values[L"item1"].substr(0, 2), L"8:") << "eight corners are written as 8";
}

TEST_F(Panels, EraserCleanAllAndWidths) {
    m_store->values[L"item1"] = L"20";
    CSettingPanel* panel = Open(PresetTool::kEraser);
    ASSERT_NE(panel, nullptr);
    CLxBitmap before;
    ASSERT_TRUE(panel->RenderPresets(before));
    ClickButton(panel->Button(kCmdLineWidth));
    HWND pad = panel->GetEditor()->GetSafeHwnd();
    // y = 10 lies inside the 32-pixel strip, so the size becomes -1 and not a width.
    ClickAt(pad, 40, 10);
    EXPECT_EQ(panel->Erasers()[0].size, -1) << "Clean All";
    // The erase-all background now fills the first cell.
    CLxBitmap after;
    ASSERT_TRUE(panel->RenderPresets(after));
    const RECT cell = PresetCellRect(PresetTool::kEraser, 0);
    int changed = 0;
    // Samples one column near the cell's left edge on every third line, with a margin of 4 at both
    // ends to stay clear of the frame.
    for (int y = cell.top + 4; y < cell.bottom - 4; y += 3)
        changed += Pixel(before, cell.left + 6, y) != Pixel(after, cell.left + 6, y);
    EXPECT_GT(changed, 3);
    before.Destroy();
    after.Destroy();
    const int ys[] = {10, 45, 70, 95, 110, 122, 133, 144, 155};
    const int widths[] = {30, 25, 20, 15, 8, 5, 3, 2, 1};
    for (int i = 0; i < 9; ++i) {
        // The editor stays open after a click, so the same handle serves all nine. The last click
        // leaves width 1, the value saved below.
        ClickAt(pad, 40, 32 + ys[i]);
        EXPECT_EQ(panel->Erasers()[0].size, widths[i]);
    }
    ClickButton(panel->Button(kCmdOk));
    Pump();
    EXPECT_EQ(m_store->writes, 4);
    EXPECT_EQ(m_store->values[L"item1"], L"1");
}

// Choosing a width must also renew the values that SetBrushWidthParams derives from it; changing
// the width alone would leave the preset inconsistent.
TEST_F(Panels, ABrushWidthRecomputesItsParameters) {
    CSettingPanel* panel = Open(PresetTool::kWritingBrush);
    ASSERT_NE(panel, nullptr);
    // A copy, because the preset in the panel is changed by the next clicks.
    const BrushPreset original = panel->Brushes()[0];
    ClickButton(panel->Button(kCmdLineWidth));
    ClickAt(panel->GetEditor()->GetSafeHwnd(), 40, 10);  // 30
    BrushPreset expected = original;
    expected.width = 30;
    SetBrushWidthParams(expected);
    // Packs the four values into one number to compare them at once. If they were equal for both
    // widths, the comparison below could not tell whether they had been recomputed.
    ASSERT_NE(expected.param1 + expected.param2 * 256 + expected.param3 * 65536 + expected.step * 16777216,
              original.param1 + original.param2 * 256 + original.param3 * 65536 + original.step * 16777216)
        << "a width whose parameters differ";
    EXPECT_EQ(panel->Brushes()[0], expected);
    ClickButton(panel->Button(kCmdLineOpacity));
    // 60 / 40 is row 1 of the opacity list; only the top byte of the colour may change.
    ClickAt(panel->GetEditor()->GetSafeHwnd(), 40, 60);  // 204
    EXPECT_EQ(panel->Brushes()[0].color >> 24, 204u);
    EXPECT_EQ(panel->Brushes()[0].color & 0xFFFFFF, original.color & 0xFFFFFF);
}

// First closes an edited panel in two ways that must discard the edit, then opens it once more and
// saves with OK.
TEST_F(Panels, TheCloseBoxWritesNothingAndOkWritesEveryPreset) {
    m_store->values[L"item1"] = L"5:0xff000000:2:straight";
    // 0 sends the close box's command, which is complete on return; 1 posts WM_CLOSE, which needs
    // the pump.
    for (UINT how : {0u, 1u}) {
        CSettingPanel* panel = Open(PresetTool::kMarkerPen);
        ASSERT_NE(panel, nullptr);
        HWND w = panel->GetSafeHwnd();
        ClickButton(panel->Button(kCmdLineColor));
        HWND pad = panel->GetEditor()->GetSafeHwnd();
        // Changes a colour first, so that there is an edit to lose.
        ClickAt(pad, 11, 11);
        if (how == 0) {
            ::SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else {
            ::PostMessageW(w, WM_CLOSE, 0, 0);
            Pump();
        }
        EXPECT_FALSE(::IsWindow(w));
        EXPECT_FALSE(::IsWindow(pad)) << "the editor goes with the panel";
        EXPECT_EQ(SettingPanelSlot(PresetTool::kMarkerPen), nullptr);
        EXPECT_EQ(m_layer.GetCount(), 0);
        EXPECT_EQ(m_store->writes, 0);
        // Still the one item from the start: the presets shown for the missing keys were not
        // stored either.
        EXPECT_EQ(m_store->values.size(), 1u);
    }
    CSettingPanel* panel = Open(PresetTool::kMarkerPen);
    ASSERT_NE(panel, nullptr);
    ClickButton(panel->Button(kCmdOk));
    EXPECT_TRUE(::IsWindow(panel->GetSafeHwnd())) << "OK closes by a posted WM_CLOSE";
    Pump();
    EXPECT_EQ(SettingPanelSlot(PresetTool::kMarkerPen), nullptr);
    EXPECT_EQ(m_store->writes, 4);
    // Neither earlier edit has reached this panel, and an untouched preset is written back as the
    // same text.
    EXPECT_EQ(m_store->values[L"item1"], L"5:0xff000000:2:straight");
    // Uses count because operator[] would insert the missing key and hide the failure.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(m_store->values.count(L"item" + std::to_wstring(i)), 1u) << i;
}

TEST_F(Panels, TheSettingRowOpensThePanelAndAReopeningDiscardsTheEdits) {
    m_store->values[L"item1"] = L"5:0xff000000:2:straight";
    // The pen item is a local object and gone before TearDown counts the views, so the section it
    // was given must be deleted by then.
    CMenuItemSysDrawNormalPen pen(new SharedSection(m_store, L"Sys.DrawNormalPen"), &m_host);
    IScriboraMenuItem* dropDown = pen.GetItem(0);
    SIZE size{};
    dropDown->GetSize(&size);
    // 10 pixels above the bottom of the drop-down lies its last row, the one that opens the
    // settings.
    ASSERT_TRUE(dropDown->Action(100, size.cy - 10));
    auto* panel = static_cast<CSettingPanel*>(SettingPanelSlot(PresetTool::kNormalPen));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(m_layer.GetCount(), 1);
    const RECT wr = WindowRect(panel->GetSafeHwnd());
    const SIZE outer = OuterSizeFor(SIZE{247, 250});
    EXPECT_EQ(wr.left, (1024 - outer.cx) / 2) << "centred on the tool bar's monitor";
    EXPECT_EQ(wr.top, (768 - outer.cy) / 2);
    ClickButton(panel->Button(kCmdLineWidth));
    ClickAt(panel->GetEditor()->GetSafeHwnd(), 40, 10);
    EXPECT_EQ(panel->Pens()[0].width, 30);
    HWND first = panel->GetSafeHwnd();

    ASSERT_TRUE(dropDown->Action(100, size.cy - 10));
    EXPECT_FALSE(::IsWindow(first)) << "the open panel closed";
    // The slot must be read again: the earlier pointer belongs to the closed panel.
    panel = static_cast<CSettingPanel*>(SettingPanelSlot(PresetTool::kNormalPen));
    ASSERT_NE(panel, nullptr);
    // 5 is the width in the stored item1; the 30 chosen before was lost with the first panel.
    EXPECT_EQ(panel->Pens()[0].width, 5) << "a fresh panel with the profile's presets";
    EXPECT_EQ(m_layer.GetCount(), 1);
    EXPECT_EQ(m_store->writes, 0);
}

// Refuses the creation of windows of one class, as a failing window creation would.
HHOOK g_refuseHook = nullptr;
LRESULT CALLBACK RefusePanels(int code, WPARAM wParam, LPARAM lParam) {
    // This code arrives before a window's creation is completed, and any non-zero return cancels
    // it. The handle in wParam can already be asked for its class.
    if (code == HCBT_CREATEWND) {
        wchar_t cls[64] = {};
        ::GetClassNameW(reinterpret_cast<HWND>(wParam), cls, 64);
        // Refuses just this class, so other windows made on the thread in the meantime are let
        // through.
        if (std::wstring(cls) == L"Bcn_SettingEraser") return 1;
    }
    return ::CallNextHookEx(g_refuseHook, code, wParam, lParam);
}

TEST_F(Panels, AWindowThatCannotBeMadeLeavesThePanelToItsCreator) {
    // A hook on the current thread needs no module handle. It is removed right after the opening,
    // before any assertion could leave the test with it still set.
    g_refuseHook = ::SetWindowsHookExW(WH_CBT, &RefusePanels, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(g_refuseHook, nullptr);
    CSettingPanel* panel = Open(PresetTool::kEraser);  // Create fails: the clone and the panel deleted
    ::UnhookWindowsHookEx(g_refuseHook);
    g_refuseHook = nullptr;
    EXPECT_EQ(panel, nullptr);
    // The slot was filled before Create was tried, so deleting the panel must have emptied it.
    EXPECT_EQ(SettingPanelSlot(PresetTool::kEraser), nullptr);
    EXPECT_EQ(m_store->liveViews, 0);
    // Open returns before it reaches the layer's Add.
    EXPECT_EQ(m_layer.GetCount(), 0);
    panel = Open(PresetTool::kEraser);
    ASSERT_NE(panel, nullptr) << "the next opening works";
    panel->Close(nullptr);
}

// Notify 0 hides and parks, Notify 2 shows and brings back; between them the panel remembers its
// old place. The second round goes through the layer's ShowAll.
TEST_F(Panels, HidingParksAndShowingReturnsToTheOldPlace) {
    CSettingPanel* panel = Open(PresetTool::kNormalPen);
    ASSERT_NE(panel, nullptr);
    HWND w = panel->GetSafeHwnd();
    const RECT home = WindowRect(w);
    EXPECT_EQ(panel->Notify(2, nullptr, nullptr), 2) << "no remembered place: only shows";
    EXPECT_EQ(WindowRect(w).left, home.left);
    EXPECT_TRUE(::IsWindowVisible(w));

    ClickButton(panel->Button(kCmdLineColor));
    ASSERT_NE(panel->GetEditor(), nullptr);
    HWND pad = panel->GetEditor()->GetSafeHwnd();
    const RECT padHome = WindowRect(pad);
    EXPECT_EQ(panel->Notify(0, nullptr, nullptr), 0);
    EXPECT_FALSE(::IsWindowVisible(w));
    EXPECT_FALSE(::IsWindowVisible(pad)) << "the editor hides with the panel";
    const RECT parked = WindowRect(w);
    EXPECT_NE(parked.left, home.left);
    // Parked at the shell window's corner, or without one (Wine's virtual desktop has none) at the
    // virtual screen's.
    RECT corner{};
    if (HWND shell = ::GetShellWindow()) {
        ::GetWindowRect(shell, &corner);
    } else {
        // The far corner is origin plus size; the origin can be negative when a monitor stands
        // left of the primary one.
        corner.right = ::GetSystemMetrics(SM_XVIRTUALSCREEN) + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
        corner.bottom = ::GetSystemMetrics(SM_YVIRTUALSCREEN) + ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    }
    EXPECT_EQ(parked.left, corner.right);
    EXPECT_EQ(parked.top, corner.bottom);
    EXPECT_EQ(panel->GetRememberedPosition().x, home.left);
    EXPECT_EQ(panel->GetRememberedPosition().y, home.top);
    m_layer.ShowAll(FALSE);  // a second hide keeps the first place
    EXPECT_EQ(panel->GetRememberedPosition().x, home.left);
    // If the second hide had stored the current place, the parking corner would be remembered and
    // the panel could not return.
    EXPECT_EQ(WindowRect(w).left, parked.left);
    m_layer.ShowAll(TRUE);
    EXPECT_TRUE(::IsWindowVisible(w));
    EXPECT_EQ(WindowRect(w).left, home.left);
    EXPECT_EQ(WindowRect(w).top, home.top);
    EXPECT_TRUE(::IsWindowVisible(pad)) << "and comes back beside its button";
    EXPECT_EQ(WindowRect(pad).left, padHome.left);
    EXPECT_EQ(WindowRect(pad).top, padHome.top);
    // INT_MAX stands for no remembered place, so the next hide stores a new one.
    EXPECT_EQ(panel->GetRememberedPosition().x, INT_MAX);
    EXPECT_EQ(panel->Notify(1, nullptr, nullptr), 1) << "other codes are returned unchanged";
    EXPECT_EQ(WindowRect(w).left, home.left);
}

}  // namespace
