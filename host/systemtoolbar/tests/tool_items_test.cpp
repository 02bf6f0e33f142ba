// The tool items with a recording host: the host service's real rules behind a board that logs
// every call, the item sections as fake views, and stand-in settings panels as test equipment.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AttributeItems.h"
#include "DrawToolItems.h"
#include "FakeItemHost_p.h"
#include "FakeServiceSite_p.h"
#include "FakeSection_p.h"
#include "HostService.h"
#include "ItemBitmaps.h"
#include "NewPageItem.h"
#include "SettingPanels.h"
#include "SystoolLayerWnd.h"
#include "VornBoardProfile.h"
#include "lxw/wnd.h"

using namespace SystemToolbar;
namespace bci = BoardContentsInterface;

namespace {

// The layers behind the host service: commands taken, queries answered from a table.
struct LayerSite : FakeServiceSite {
    // Commands land here in the order the layer received them, so a test can compare the whole
    // history. Nothing clears the list during a test; queries never enter it.
    std::vector<int> executed;
    std::map<int, int> answers;  // query answers; a missing command is not taken
    bool LayerExecute(int command, int, int* result) override {
        // A non-null result marks a query, a null one a command. A query for a command missing
        // from the table returns false and leaves *result alone; a table value of 0 is written out
        // but also returns false, so only a nonzero answer counts as possible.
        if (result) {
            auto it = answers.find(command);
            if (it == answers.end()) return false;
            *result = it->second;
            return it->second != 0;
        }
        // A command is taken whatever the table says about it, even when its query would answer 0.
        executed.push_back(command);
        return true;
    }
};

// The service interface over the real rules, logging the setters in order.
struct RecordingBoard : bci::IBoardMain {
    // The site must stay declared before the service: members are initialised in declaration order
    // and the service is built on a reference to this site.
    LayerSite site;
    ScriboraHost::CHostService service{site};
    // Names of the setters and commands in call order, logged before the service sees them, so a
    // call appears here even if the service refuses it. Tests clear the list after their own setup
    // calls, which are logged as well.
    std::vector<std::string> calls;

    BOOL IsEnabled(int) override { return TRUE; }
    BOOL GetMonitorRect(int*, RECT*, BOOL) override { return FALSE; }
    int GetMonitorIndexFromPoint(int, int) override { return 0; }
    const bci::LineInfo* GetLineInfo() override { return service.GetLineInfo(); }
    BOOL SetLineInfo(const bci::LineInfo* line) override {
        calls.push_back("line");
        return service.SetLineInfo(line);
    }
    const bci::SurfaceInfo* GetSurfaceInfo() override { return service.GetSurfaceInfo(); }
    BOOL SetSurfaceInfo(const bci::SurfaceInfo* surface) override {
        calls.push_back("surface");
        return service.SetSurfaceInfo(surface);
    }
    const bci::ToolInfo* GetToolInfo() override { return service.GetToolInfo(); }
    BOOL SetToolInfo(const bci::ToolInfo* tool) override {
        calls.push_back("tool");
        return service.SetToolInfo(tool);
    }
    const bci::EnvironmentInfo* GetEnvironmentInfo() override { return service.GetEnvironmentInfo(); }
    BOOL SetEnvironmentInfo(const bci::EnvironmentInfo* env) override {
        return service.SetEnvironmentInfo(env);
    }
    void GetLastPenInfo(const bci::ToolInfo** tool, const bci::LineInfo** line) override {
        service.GetLastPenInfo(tool, line);
    }
    BOOL EnableMainWindow(BOOL) override { return TRUE; }
    BOOL SetToolCursor(const bci::ToolInfo*, BOOL) override { return TRUE; }
    BOOL Execute(int command, int arg, int* result) override {
        // Only real commands are logged. Items query the host to learn whether they are enabled,
        // and those queries would otherwise clutter the expected sequences.
        if (!result) calls.push_back("execute " + std::to_string(command));
        return service.Execute(command, arg, result);
    }
    void SkinWindow(HWND, BOOL) override {}
};

// The host an item sees: it hands out the recording board and keeps the shader state as plain
// fields, so a test can set a state directly as well as reach it through an item. The board
// pointer stays null until the fixture's SetUp fills it.
struct ItemHost : FakeItemHost {
    RecordingBoard* board = nullptr;
    bool shaderOn = false;
    // The owning item's address as a number, or -1 when no item owns the shader. StartShader and
    // StopShader change it together with shaderOn.
    INT_PTR shaderOwner = -1;
    int selects = 0, stops = 0;
    std::vector<std::pair<COLORREF, BYTE>> shades;

    // Starts out drawing on a window, the state in which the items can be current. Tests switch
    // drawing off to see them go inactive.
    ItemHost() { drawing = drawOnWindow = true; }
    void OnSelect() override { ++selects; }
    BOOL IsShaderOn() override { return shaderOn; }
    BOOL StartShader(COLORREF colour, BYTE alpha, IScriboraMenuItem* owner) override {
        shades.emplace_back(colour, alpha);
        shaderOwner = reinterpret_cast<INT_PTR>(owner);
        shaderOn = true;
        return TRUE;
    }
    void StopShader() override {
        ++stops;
        shaderOwner = -1;
        shaderOn = false;
    }
    INT_PTR GetShaderOwner() override { return shaderOwner; }
    bci::IBoardMain* GetBoardMain() override { return board; }
};

// ---- stand-in settings panels (test equipment) ----------------------------------------------

struct PanelLog {
    // made counts constructed panels, created the ones whose Create succeeded, closed the first
    // Close of each panel, and deleted the calls of Delete. The plain delete at the end of the
    // setting row test is not counted.
    int made = 0, created = 0, closed = 0, deleted = 0;
    // Set to false to make the next Create fail after the panel object already exists.
    bool createResult = true;
    std::vector<std::wstring> cloneNames;
} g_panels;

// A panel without a window that follows the ownership rules of a real one. It can end in two ways:
// Delete frees it at once, as after a failed Create, while Close only retires it into s_closed,
// where the test frees it later. Either way the cloned profile lives exactly as long as the panel
// that accepted it.
class StandInPanel : public ISettingPanel, public bci::IBoardContents {
public:
    // The slot is only remembered here, not filled; whoever called the factory stores the panel in
    // it.
    StandInPanel(bci::IBoardMain* main, ISettingPanel** slot) : IBoardContents(main), m_slot(slot) {
        ++g_panels.made;
    }
    ~StandInPanel() override {
        // The slot is cleared only if it still points here. When a panel was closed and another
        // opened, the slot already belongs to the newer one by the time the older is freed, and
        // must not be wiped.
        if (*m_slot == this) *m_slot = nullptr;
        delete m_profile;
    }
    BOOL Create(bci::IProfile* profile, HWND parent, const RECT&) override {
        // Failing before m_profile is set leaves the clone with the caller, who must delete it.
        // Taking it first would make the destructor delete it a second time.
        if (!parent || !g_panels.createResult) return FALSE;
        ++g_panels.created;
        m_profile = profile;
        int length = 0;
        // The first call passes no buffer and only asks for the length; the second fills a buffer
        // of that size.
        profile->GetData(nullptr, nullptr, &length, nullptr);
        std::wstring name(static_cast<size_t>(length), L'\0');
        profile->GetData(nullptr, name.data(), &length, nullptr);
        // Going through c_str() cuts the name at its first terminator, so the comparison works
        // whether or not the reported length includes one.
        g_panels.cloneNames.push_back(name.c_str());
        return TRUE;
    }
    bci::IBoardContents* GetContents() override { return this; }
    void Delete() override {
        ++g_panels.deleted;
        delete this;
    }
    HWND GetHostWnd() override { return nullptr; }
    int Close(int* done) override {
        if (done) *done = 1;
        // A repeated Close reports success but does nothing more. Without this guard the panel
        // would enter s_closed twice and be deleted twice at the end of the test.
        if (m_closed) return 1;
        m_closed = true;
        ++g_panels.closed;
        if (*m_slot == this) *m_slot = nullptr;  // the layer keeps its entry; freed at the test's end
        s_closed.push_back(this);
        return 1;
    }
    int Notify(int code, const POINT*, const SIZE*) override { return code; }
    // Closed panels waiting to be freed. The list is shared by all panels and is not reset by
    // SetUp, so the test that closes panels has to empty it.
    static std::vector<StandInPanel*> s_closed;

private:
    ISettingPanel** m_slot;
    bci::IProfile* m_profile = nullptr;
    bool m_closed = false;
};
std::vector<StandInPanel*> StandInPanel::s_closed;

ISettingPanel* MakeStandIn(bci::IBoardMain* main, ISettingPanel** slot, const SettingPanelBitmaps&) {
    return new StandInPanel(main, slot);
}

// A counting view: clones are counted while they live.
struct CountingSection : FakeSection {
    static int s_live;
    CountingSection() { ++s_live; }
    // The copy constructor has to count too: a clone made without it would still be subtracted by
    // the destructor and push the count below zero.
    CountingSection(const CountingSection& o) : FakeSection(o) { ++s_live; }
    ~CountingSection() override { --s_live; }
    // Overridden so that a clone is again a counting section and not a plain FakeSection, which
    // would escape the count.
    IProfile* Clone() override { return new CountingSection(*this); }
};
int CountingSection::s_live = 0;

// Returns a bare pointer that the item built on it takes over and deletes. A test may keep the
// pointer to change values, but only while that item lives.
CountingSection* Section(const wchar_t* name, std::map<std::wstring, std::wstring> values) {
    auto* s = new CountingSection;
    s->name = name;
    s->values = std::move(values);
    return s;
}

// Common ground for the tests: a fresh board and host each time. Items are locals of the test
// bodies, so they are gone before the host and board they point to.
struct Items : ::testing::Test {
    RecordingBoard board;
    ItemHost host;
    void SetUp() override {
        host.board = &board;
        // The panel log is a global and would carry counts, and a createResult of false, from one
        // test into the next.
        g_panels = PanelLog{};
    }
    // Both helpers ask the board again on each call, so they show the tool and line current at
    // that moment.
    const bci::ToolInfo& Tool() { return *board.GetToolInfo(); }
    const bci::LineInfo& Line() { return *board.GetLineInfo(); }
};

TEST_F(Items, TheFactoryBuildsEveryToolItem) {
    struct Expect {
        const wchar_t* name;
        bool (*is)(IScriboraMenuItem*);
    } expected[] = {
        {L"Sys.Select", [](IScriboraMenuItem* i) { return dynamic_cast<CMenuItemSysSelect*>(i) != nullptr; }},
        {L"Sys.DrawNormalPen",
         [](IScriboraMenuItem* i) { return dynamic_cast<CMenuItemSysDrawNormalPen*>(i) != nullptr; }},
        {L"Sys.DrawMarkerPen",
         [](IScriboraMenuItem* i) { return dynamic_cast<CMenuItemSysDrawMarkerPen*>(i) != nullptr; }},
        {L"Sys.DrawWritingBrush",
         [](IScriboraMenuItem* i) { return dynamic_cast<CMenuItemSysDrawWritingBrush*>(i) != nullptr; }},
        {L"Sys.DrawRegularPolygon",
         [](IScriboraMenuItem* i) { return dynamic_cast<CMenuItemSysDrawRegularPolygon*>(i) != nullptr; }},
        {L"Sys.DrawEraser",
         [](IScriboraMenuItem* i) { return dynamic_cast<CMenuItemSysDrawEraser*>(i) != nullptr; }},
        {L"Sys.PenColor",
         [](IScriboraMenuItem* i) { return dynamic_cast<CMenuItemSysPenColor*>(i) != nullptr; }},
        {L"Sys.PenWidth",
         [](IScriboraMenuItem* i) { return dynamic_cast<CMenuItemSysPenWidth*>(i) != nullptr; }},
        {L"Sys.PenOpacity",
         [](IScriboraMenuItem* i) { return dynamic_cast<CMenuItemSysPenOpacity*>(i) != nullptr; }},
        {L"Sys.NewPage",
         [](IScriboraMenuItem* i) { return dynamic_cast<CMenuItemSysNewPage*>(i) != nullptr; }},
        {L"Sys.UndoRedo",
         [](IScriboraMenuItem* i) { return dynamic_cast<CMenuItemSysUndoRedo*>(i) != nullptr; }},
        {L"Sys.Shader", [](IScriboraMenuItem* i) { return dynamic_cast<CMenuItemSysShader*>(i) != nullptr; }},
        {L"Sys.Print", [](IScriboraMenuItem* i) { return dynamic_cast<CMenuItemSysPrint*>(i) != nullptr; }},
    };
    for (const Expect& e : expected) {
        // The lookup gets the name with an instance suffix, as in "Sys.Print:3", and must still
        // find the step of the plain type name.
        const int step = FindToolItemStep(std::wstring(e.name) + L":3");
        // These two checks stop the test before a negative step is used as an index or a null
        // function is called.
        ASSERT_GE(step, 0) << e.name;
        ASSERT_NE(ToolItemSteps()[step].create, nullptr) << e.name;
        // The item dies at the end of each round and takes its section along, which is why the
        // live count can be zero after the loop.
        std::unique_ptr<IScriboraMenuItem> item(ToolItemSteps()[step].create(Section(e.name, {}), &host));
        EXPECT_TRUE(e.is(item.get())) << e.name;
        EXPECT_EQ(item->GetName(), e.name);
    }
    EXPECT_EQ(CountingSection::s_live, 0) << "every item deletes its view";
}

TEST_F(Items, PicturesFromTheResourcesKeepTheirSizeAndAlpha) {
    struct Picture {
        int id, w, h;
    } pictures[] = {{180, 128, 32}, {181, 22, 22},   {182, 64, 32}, {183, 64, 32}, {184, 64, 32},
                    {185, 64, 32},  {186, 64, 32},   {187, 64, 32}, {188, 64, 32}, {189, 148, 120},
                    {190, 64, 32},  {191, 80, 160},  {194, 64, 32}, {195, 64, 32}, {196, 128, 32},
                    {201, 64, 32},  {202, 180, 120}, {203, 64, 32}, {204, 87, 200}};
    for (const Picture& p : pictures) {
        CLxBitmap b;
        ASSERT_TRUE(LoadResourceBitmap(b, p.id)) << p.id;
        EXPECT_EQ(b.GetWidth(), p.w) << p.id;
        EXPECT_EQ(b.GetHeight(), p.h) << p.id;
    }
    // An icon strip is premultiplied 32-bit: its corner is empty, its middle opaque, and a
    // translucent pixel keeps colour no brighter than its alpha.
    CLxBitmap marker;
    ASSERT_TRUE(LoadResourceBitmap(marker, kBmpMarkerPen));
    // Pixels are stored blue, green, red, alpha, so byte 3 of the first pixel is the alpha of the
    // top left corner.
    EXPECT_EQ(marker.GetRow(0)[3], 0);
    int opaque = 0, translucent = 0;
    for (int y = 0; y < 32; ++y) {
        const BYTE* row = marker.GetRow(y);
        // Only the first 32 columns are scanned, which is the first icon cell of the 64-pixel
        // strip.
        for (int x = 0; x < 32; ++x) {
            const BYTE* px = row + 4 * x;
            opaque += px[3] == 255;
            if (px[3] > 0 && px[3] < 255) {
                ++translucent;
                EXPECT_LE(px[2], px[3]);
            }
        }
    }
    EXPECT_GT(opaque, 50);
    EXPECT_GT(translucent, 20) << "the marker's stroke is translucent";
    // The palette's colours sit at its sample pixels, each inside a swatch of one colour.
    CLxBitmap palette;
    ASSERT_TRUE(LoadColorPalette(&palette));
    std::vector<DWORD> seen;
    for (int c = 0; c < 8; ++c) {
        for (int r = -1; r < 9; ++r) {
            // Sample points lie 18 pixels apart across and 10 down, with row -1 set apart at y =
            // 11. The last one, c = 7 and r = 8, is 11 + 126 = 137 and 30 + 80 = 110.
            const int x = 11 + 18 * c, y = r < 0 ? 11 : 30 + 10 * r;
            auto at = [&](int px, int py) {
                const BYTE* p = palette.GetRow(py) + 4 * px;
                // Swaps the stored blue-green-red order into a COLORREF, which keeps red in the
                // lowest byte, and puts alpha on top so that one comparison covers all four
                // channels.
                return RGB(p[2], p[1], p[0]) | (static_cast<DWORD>(p[3]) << 24);
            };
            const DWORD colour = at(x, y);
            EXPECT_EQ(colour >> 24, 255u);
            for (POINT d : {POINT{-1, 0}, POINT{1, 0}, POINT{0, -1}, POINT{0, 1}})
                EXPECT_EQ(at(x + d.x, y + d.y), colour) << c << "," << r;
            // The hit test returns a colour without alpha, hence the mask.
            EXPECT_EQ(HitTestColorPalette(x, y, &palette), colour & 0xFFFFFF);
            seen.push_back(colour);
        }
    }
    // std::unique only notices equal neighbours, so the colours must be sorted first.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "eighty different colours";
}

// A preset reads as width, colour, feather and line style: "7:0x80ff0000:3:straight" gives width
// 7, a half-transparent red and feather 3. A marker with no earlier choice falls back on item1,
// while a polygon accepts the click but sends nothing to the board.
TEST_F(Items, AFreshMarkerClickAppliesItem1AndAFreshPolygonClickNothing) {
    CMenuItemSysDrawMarkerPen marker(Section(L"Sys.DrawMarkerPen:2", {{L"item1", L"7:0x80ff0000:3:straight"},
                                                                      {L"description", L"Marker"}}),
                                     &host);
    EXPECT_EQ(marker.GetDescription(), L"Marker");
    // The marker has a single drop-down, and an index such as 5 still returns it.
    EXPECT_EQ(marker.GetItem(5)->GetName(), L"Sys.DrawMarkerPen:2.Sub");
    EXPECT_TRUE(marker.Action(3, 3));
    EXPECT_EQ(board.calls, (std::vector<std::string>{"tool", "line"}));
    EXPECT_EQ(Tool().type, bci::TOOL_TYPE_MARKER_PEN);
    EXPECT_EQ(Tool().endDelay, 500);
    EXPECT_EQ(static_cast<const bci::MarkerPenToolInfo&>(Tool()).feather, 3);
    EXPECT_EQ(Line().width, 7);
    EXPECT_EQ(Line().color, 0x80FF0000u);
    EXPECT_TRUE(marker.IsActived());
    // The marker is still the board's tool here; leaving drawing mode alone makes the button
    // inactive.
    host.drawing = false;
    EXPECT_FALSE(marker.IsActived());

    board.calls.clear();
    CMenuItemSysDrawRegularPolygon polygon(Section(L"Sys.DrawRegularPolygon", {}), &host);
    EXPECT_TRUE(polygon.Action(3, 3));
    EXPECT_TRUE(board.calls.empty());
    EXPECT_TRUE(polygon.GetItem(0)->Action(50, 150));  // cell 1
    // A polygon preset also sets the surface, after the tool and the line, where a pen preset
    // stops at the line.
    EXPECT_EQ(board.calls, (std::vector<std::string>{"tool", "line", "surface"}));
    EXPECT_EQ(Tool().type, bci::TOOL_TYPE_REGULAR_POLYGON);
    EXPECT_EQ(board.GetSurfaceInfo()->value, 0xFFFFFFFFu);
}

TEST_F(Items, TheButtonReappliesTheLastPresetReadAfresh) {
    auto* section = Section(L"Sys.DrawNormalPen", {{L"item2", L"4:0xff0000ff:1:straight"}});
    CMenuItemSysDrawNormalPen pen(section, &host);
    IScriboraMenuItem* dropDown = pen.GetItem(0);
    // The point (100, 70) falls in the cell from y = 65 to 125, which stands for item2.
    EXPECT_TRUE(dropDown->Action(100, 70));  // the second cell
    EXPECT_EQ(Line().color, 0xFF0000FFu);
    // The pen owns this section and reads it on each click, so the edited text takes effect
    // without choosing the cell again. A cached preset would still give width 4 and blue.
    section->values[L"item2"] = L"9:0xff00ff00:2:straight";
    EXPECT_TRUE(pen.Action(0, 0));
    EXPECT_EQ(Line().width, 9);
    EXPECT_EQ(Line().color, 0xFF00FF00u);
}

TEST_F(Items, DropDownRefusesIndexesOutsideTheListAndPointsOutsideItsCells) {
    CMenuItemSysDrawMarkerPen marker(Section(L"Sys.DrawMarkerPen", {}), &host);
    // The factory is installed so that a panel opened by mistake would show up in the made count
    // below.
    SetSettingPanelFactory(PresetTool::kMarkerPen, &MakeStandIn);
    IScriboraMenuItem* dropDown = marker.GetItem(0);
    // An x of INT_MAX means that y is a zero-based preset index and not a coordinate. The list has
    // four presets, so 4 and -1 both fall outside it.
    EXPECT_FALSE(dropDown->Action(INT_MAX, 4));
    EXPECT_FALSE(dropDown->Action(INT_MAX, -1));
    // Cells are 60 pixels high and start at y = 5, so the fourth ends at 5 + 4 * 60 = 245 and 247
    // hits nothing. The next point misses because the cells begin at x = 5.
    EXPECT_FALSE(dropDown->Action(100, 247));  // between the last cell and the setting row
    EXPECT_FALSE(dropDown->Action(2, 100));
    EXPECT_TRUE(board.calls.empty());
    EXPECT_EQ(g_panels.made, 0);
    SIZE s{};
    EXPECT_TRUE(dropDown->GetSize(nullptr));
    EXPECT_TRUE(dropDown->GetSize(&s));
    EXPECT_EQ(s.cx, 200);
    EXPECT_EQ(s.cy, 285);
    // The button returns FALSE yet still fills in its width, unlike the drop-down, which returns
    // TRUE and also accepts a null size.
    EXPECT_FALSE(marker.GetSize(&s));
    EXPECT_EQ(s.cx, 32);
    SetSettingPanelFactory(PresetTool::kMarkerPen, nullptr);
}

TEST_F(Items, EraseAllBringsBackTheLastPenAndKeepsTheSelection) {
    // Makes the host's query for erasing everything answer yes.
    board.site.answers[bci::HOST_CMD_ERASE_ALL] = 1;
    const bci::NormalPenToolInfo pen(500, 2);
    const bci::LineInfo red(6, 0xFFFF0000, 0);
    board.SetToolInfo(&pen);
    board.SetLineInfo(&red);
    CMenuItemSysDrawEraser eraser(Section(L"Sys.DrawEraser", {{L"item1", L"20"}, {L"item3", L"-1"}}), &host);
    EXPECT_TRUE(eraser.Action(0, 0));
    EXPECT_EQ(Tool().type, bci::TOOL_TYPE_ERASER);
    EXPECT_EQ(static_cast<const bci::EraserToolInfo&>(Tool()).eraserSize, 20);
    // Drops the setup calls and the eraser's own, so that the first entry afterwards is the erase
    // command.
    board.calls.clear();
    // Index 2 is item3, whose value -1 stands for erasing everything instead of an eraser size.
    // The command runs first and the last pen is restored afterwards, its line last.
    EXPECT_TRUE(eraser.GetItem(0)->Action(INT_MAX, 2));
    EXPECT_EQ(board.site.executed, (std::vector<int>{bci::HOST_CMD_ERASE_ALL}));
    EXPECT_EQ(board.calls.front(), "execute 20");
    EXPECT_EQ(board.calls.back(), "line");
    EXPECT_EQ(Tool().type, bci::TOOL_TYPE_NORMAL_PEN);
    EXPECT_EQ(Line().color, 0xFFFF0000u);
    EXPECT_EQ(Line().width, 6);
    // Erasing everything is not remembered as the chosen preset: the next click brings back size
    // 20 and does not erase again.
    EXPECT_TRUE(eraser.Action(0, 0));
    EXPECT_EQ(Tool().type, bci::TOOL_TYPE_ERASER) << "the eraser chosen before";
    EXPECT_EQ(static_cast<const bci::EraserToolInfo&>(Tool()).eraserSize, 20);
}

// Reads one 32-bit pixel as 0xAARRGGBB. Coordinates are not checked, so they must lie inside the
// bitmap.
DWORD Pixel(const CLxBitmap& b, int x, int y) { return reinterpret_cast<const DWORD*>(b.GetRow(y))[x]; }

TEST_F(Items, TheMarkerFramesItem2OnlyWhileTheMarkerIsCurrent) {
    const std::map<std::wstring, std::wstring> values{{L"item1", L"5:0x80000000:2:straight"},
                                                      {L"item2", L"12:0x80ff0000:4:straight"}};
    CMenuItemSysDrawMarkerPen marker(Section(L"Sys.DrawMarkerPen", values), &host);
    auto* dropDown = static_cast<CPresetDropDown*>(marker.GetItem(0));
    EXPECT_EQ(dropDown->FindFramedPreset(), -1) << "a black pen of the default values is current";
    // This pen has the same width, colour and feather as item2 but is no marker, so matching
    // values alone must not produce a frame.
    const bci::NormalPenToolInfo pen(500, 4);
    const bci::LineInfo line(12, 0x80FF0000, 0);
    board.SetToolInfo(&pen);
    board.SetLineInfo(&line);
    EXPECT_EQ(dropDown->FindFramedPreset(), -1);
    dropDown->Action(INT_MAX, 1);
    EXPECT_EQ(dropDown->FindFramedPreset(), 1);

    CLxBitmap target;
    // Larger than the 200 by 285 drop-down, so that it can be drawn at the offset (10, 5). The
    // pixel positions below add that offset to the drop-down's own coordinates.
    ASSERT_TRUE(target.Create(220, 300, 32));
    dropDown->Draw(&target, 10, 5, FALSE, FALSE);
    // The frame's ring lies 1 to 3 pixels inside the second cell (5, 65)-(195, 125).
    EXPECT_EQ(Pixel(target, 10 + 5 + 2, 5 + 95), 0xFFFF8000u);
    EXPECT_EQ(Pixel(target, 10 + 5 + 2, 5 + 35), 0xFFFFFFFFu) << "the first cell is not framed";
    // The marker's red wave in the second cell, the setting row's dotted rule below the cells.
    int reddish = 0;
    for (int y = 5 + 65; y < 5 + 125; ++y) {
        const DWORD p = Pixel(target, 10 + 100, y);
        // Half-transparent red over the white cell keeps red at 255 and lowers green and blue to
        // about 127, which passes the limits of 0xF0 and 0xA0. White fails on its green.
        reddish += (p >> 16 & 0xFF) >= 0xF0 && (p >> 8 & 0xFF) <= 0xA0;
    }
    EXPECT_GE(reddish, 6) << "a 12-pixel red marker wave";
    EXPECT_EQ(Pixel(target, 10 + 7, 5 + 252), 0xFF646464u);
}

TEST_F(Items, TheSettingRowClosesAndReopensAndAFailureDeletesTheClone) {
    lxw::CLxWnd owner;
    // A real window is needed because Create refuses a null parent.
    ASSERT_TRUE(lxw::CLxWnd::RegisterClass(L"ToolItemsTestOwner"));
    ASSERT_TRUE(
        owner.CreateEx(0, L"ToolItemsTestOwner", L"owner", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, nullptr));
    SystoolLayer::CSystoolLayerWnd layer;
    ASSERT_TRUE(layer.Create(owner.GetSafeHwnd()));
    host.layer = &layer;
    SetSettingPanelFactory(PresetTool::kNormalPen, &MakeStandIn);
    SetSettingPanelFactory(PresetTool::kRegularPolygon, &MakeStandIn);
    {
        CMenuItemSysDrawNormalPen pen(Section(L"Sys.DrawNormalPen:7", {}), &host);
        CMenuItemSysDrawRegularPolygon polygon(Section(L"Sys.DrawRegularPolygon", {}), &host);
        // Counts the two items' own sections, so any rise from here on comes from clones.
        const int livesBefore = CountingSection::s_live;
        EXPECT_TRUE(pen.GetItem(0)->Action(100, 260));
        EXPECT_EQ(g_panels.created, 1);
        EXPECT_NE(SettingPanelSlot(PresetTool::kNormalPen), nullptr);
        EXPECT_EQ(layer.GetCount(), 1);
        EXPECT_EQ(g_panels.cloneNames.back(), L"Sys.DrawNormalPen:7");
        EXPECT_EQ(CountingSection::s_live, livesBefore + 1) << "the panel owns the clone";
        EXPECT_EQ(host.updates, 1);

        // The point lies below the drop-down's height of 285 and still counts as the setting row.
        EXPECT_TRUE(pen.GetItem(0)->Action(100, 300));  // a second click: the open one closes first
        EXPECT_EQ(g_panels.closed, 1);
        EXPECT_EQ(g_panels.created, 2);
        // The polygon drop-down has no refused points like the marker's: a click that misses its
        // cells opens the panel.
        EXPECT_TRUE(polygon.GetItem(0)->Action(4, 4));  // a margin of the polygon drop-down
        EXPECT_EQ(g_panels.created, 3) << "panels of different kinds open side by side";
        EXPECT_EQ(g_panels.closed, 1);
        EXPECT_EQ(pen.GetItem(0)->Action(INT_MAX, 4), FALSE) << "an index never opens the panel";

        g_panels.createResult = false;
        // Five sections are alive here: two of the items and three clones, since a closed panel
        // keeps its clone until it is freed. The failed attempt closes the open pen panel, which
        // frees nothing, so a count of five afterwards proves that the new clone was deleted.
        const int livesNow = CountingSection::s_live;
        EXPECT_TRUE(pen.GetItem(0)->Action(100, 260));
        EXPECT_EQ(g_panels.deleted, 1);
        EXPECT_EQ(SettingPanelSlot(PresetTool::kNormalPen), nullptr);
        EXPECT_EQ(CountingSection::s_live, livesNow) << "the clone of the failed panel is deleted";
        // One update for each attempt to open a panel, the failed one included: two pen clicks,
        // the polygon and the failure. The refused index adds none.
        EXPECT_EQ(host.updates, 4);
        EXPECT_TRUE(board.calls.empty()) << "the setting row applies no preset";
    }
    // The layer still holds entries for closed panels, so it must go before the panels are freed.
    layer.Destroy();
    for (StandInPanel* p : StandInPanel::s_closed) delete p;
    StandInPanel::s_closed.clear();
    SettingPanelSlot(PresetTool::kNormalPen) = nullptr;
    SettingPanelSlot(PresetTool::kRegularPolygon) = nullptr;
    SetSettingPanelFactory(PresetTool::kNormalPen, nullptr);
    SetSettingPanelFactory(PresetTool::kRegularPolygon, nullptr);
    owner.DestroyWindow();
}

TEST_F(Items, ColourWidthAndOpacityPickersChangeTheCurrentLine) {
    CMenuItemSysPenColor colour(Section(L"Sys.PenColor", {}), &host);
    // The picked colour replaces only red, green and blue: the alpha 0x80 and the width 3 must
    // survive.
    const bci::LineInfo translucent(3, 0x80123456, 0);
    board.SetLineInfo(&translucent);
    // Pure blue at the last row's last column of a palette with it there.
    auto* palette = static_cast<CMenuItemSysPenColor::CSubMenuItem*>(colour.GetItem(0));
    // The palette item looks up colours in its own bitmap, so painting the single pixel sampled
    // for the last swatch decides what the next click picks.
    palette->Panel().FillSolidRect(RECT{137, 110, 138, 111}, RGB(0, 0, 255), 255);
    // An index far past the end is limited to the last swatch, at (137, 110), and not refused.
    // Pure blue becomes 0x0000FF in the line, whose colour keeps blue in the low byte, unlike a
    // COLORREF.
    EXPECT_TRUE(palette->Action(INT_MAX, INT_MAX));
    EXPECT_EQ(Line().color, 0x800000FFu);
    EXPECT_EQ(Line().width, 3);
    // Drawing stays off for the rest of this test. The width and opacity drop-downs below are
    // called directly and still act.
    host.drawing = false;
    EXPECT_FALSE(colour.IsEnabled());
    EXPECT_FALSE(colour.Action(0, 0));

    CMenuItemSysPenWidth width(Section(L"Sys.PenWidth", {}), &host);
    SIZE s{};
    EXPECT_TRUE(width.GetItem(0)->GetSize(&s));
    EXPECT_EQ(s.cy, 160);
    const bci::WritingBrushToolInfo brush(7, 7, 20, 1, 400, 3);
    board.SetToolInfo(&brush);
    board.calls.clear();
    EXPECT_TRUE(width.GetItem(0)->Action(10, 10));
    // The line comes first, then the tool: a writing brush carries values that depend on the width
    // and has to be set again. Its end delay of 400 and feather of 3 are kept.
    EXPECT_EQ(board.calls, (std::vector<std::string>{"line", "tool"}));
    EXPECT_EQ(Line().width, 30);
    const auto& b = static_cast<const bci::WritingBrushToolInfo&>(Tool());
    EXPECT_EQ((std::vector<int>{b.spreadTime, b.speedThreshold, b.minWidthSpeed, b.minWidth, b.endDelay,
                                b.feather}),
              (std::vector<int>{10, 20, 60, 10, 400, 3}));
    EXPECT_TRUE(width.GetItem(0)->Action(INT_MAX, 3));
    EXPECT_EQ(Line().width, 15);

    CMenuItemSysPenOpacity opacity(Section(L"Sys.PenOpacity", {}), &host);
    const bci::MarkerPenToolInfo marker(500, 2);
    board.SetToolInfo(&marker);
    EXPECT_TRUE(opacity.GetItem(0)->GetSize(&s));
    EXPECT_EQ(s.cy, 160) << "the marker shows four rows";
    // Rows are 40 pixels high, so y = 2 is row 0 with alpha 204, or 80 percent, and y = 150 is row
    // 3 with alpha 51, or 20 percent.
    EXPECT_TRUE(opacity.GetItem(0)->Action(5, 2));
    EXPECT_EQ(Line().color >> 24, 204u);
    EXPECT_TRUE(opacity.GetItem(0)->Action(5, 150));
    EXPECT_EQ(Line().color >> 24, 51u);
    const DWORD before = Line().color;
    // The call returns TRUE although nothing changes, unlike a preset drop-down, which refuses a
    // bad index with FALSE.
    EXPECT_TRUE(opacity.GetItem(0)->Action(INT_MAX, 4));
    EXPECT_EQ(Line().color, before) << "an index out of the marker's list changes nothing";
    const bci::NormalPenToolInfo pen(500, 2);
    board.SetToolInfo(&pen);
    // The same item measures itself anew for the current tool: a normal pen gets a fifth row, and
    // its first row is fully opaque.
    EXPECT_TRUE(opacity.GetItem(0)->GetSize(&s));
    EXPECT_EQ(s.cy, 200);
    EXPECT_TRUE(opacity.GetItem(0)->Action(INT_MAX, 0));
    EXPECT_EQ(Line().color >> 24, 255u);
}

TEST_F(Items, SelectShadeUndoRedoAndPrint) {
    CMenuItemSysSelect select(Section(L"Sys.Select", {}), &host);
    // Selecting only notifies the host and sets no tool on the board, which is why the test sets
    // the select tool itself below.
    EXPECT_TRUE(select.Action(0, 0));
    EXPECT_EQ(host.selects, 1);
    const bci::SelectToolInfo selectTool(100);
    board.SetToolInfo(&selectTool);
    EXPECT_TRUE(select.IsActived());
    CLxBitmap target, strip;
    ASSERT_TRUE(target.Create(32, 32, 32));
    ASSERT_TRUE(LoadResourceBitmap(strip, kBmpSelect));
    // Finds which icon cell an item painted by drawing it alone and comparing all 32 * 32 * 4
    // bytes with each cell of its strip. Returns the first matching cell, or -1 if none matches
    // exactly.
    auto drawnCell = [&](IScriboraMenuItem& item, CLxBitmap& icons, int cells) {
        // The target is reused between calls, and an earlier icon would show through the
        // transparent pixels of the next.
        target.CleanAll();
        item.Draw(&target, 0, 0, FALSE, FALSE);
        for (int c = 0; c < cells; ++c) {
            CLxBitmap expected;
            expected.Create(32, 32, 32);
            expected.DrawAlphaBitmap(RECT{0, 0, 32, 32}, icons, POINT{32 * c, 0}, 255, TRUE);
            if (std::memcmp(expected.GetBits(), target.GetBits(), 32 * 32 * 4) == 0) return c;
        }
        return -1;
    };
    EXPECT_EQ(drawnCell(select, strip, 4), 3) << "drawing on a captured screen";
    host.shaderOn = true;
    EXPECT_EQ(drawnCell(select, strip, 4), 2);
    host.drawing = false;
    EXPECT_EQ(drawnCell(select, strip, 4), 1);
    // The shader part below needs drawing on and the shader off, or its first click would not
    // start from a clean state.
    host.drawing = true;
    host.shaderOn = false;

    CMenuItemSysShader shader(Section(L"Sys.Shader", {{L"parameters", L"0x404040,96"}, {L"icon", L"1"}}),
                              &host);
    EXPECT_FALSE(shader.IsActived());
    EXPECT_TRUE(shader.Action(0, 0));
    ASSERT_EQ(host.shades.size(), 1u);
    // The grey 0x404040 reads the same in either byte order, so this checks the parsing of colour
    // and alpha but not the order of the channels.
    EXPECT_EQ(host.shades[0], (std::pair<COLORREF, BYTE>{0x404040, 96}));
    EXPECT_TRUE(shader.IsActived());
    // A second click on the same item stops the shader that the first one started.
    EXPECT_TRUE(shader.Action(0, 0));
    EXPECT_EQ(host.stops, 1);
    EXPECT_FALSE(shader.IsActived());
    CLxBitmap shaderStrip;
    ASSERT_TRUE(LoadResourceBitmap(shaderStrip, kBmpShader));
    // The icon comes from the setting "1" and is drawn even though the shader is off again.
    EXPECT_EQ(drawnCell(shader, shaderStrip, 2), 1);

    CMenuItemSysUndoRedo both(Section(L"Sys.UndoRedo", {}), &host);
    // Only the part after the slash is filled in, which turns the item into a redo-only button.
    CMenuItemSysUndoRedo redoOnly(Section(L"Sys.UndoRedo:2", {{L"parameters", L"/Redo"}}), &host);
    EXPECT_EQ(redoOnly.Mode(), kRedoOnly);
    board.site.answers[bci::HOST_CMD_UNDO] = 1;
    // An answer of 0 makes the query fail, so the redo-only button is disabled while the combined
    // one stays enabled through undo.
    board.site.answers[bci::HOST_CMD_REDO] = 0;
    EXPECT_TRUE(both.IsEnabled());
    EXPECT_FALSE(redoOnly.IsEnabled());
    CLxBitmap bothStrip;
    ASSERT_TRUE(LoadResourceBitmap(bothStrip, kBmpUndoRedo));
    EXPECT_EQ(drawnCell(both, bothStrip, 4), 1) << "undo possible, redo not";
    EXPECT_TRUE(both.Action(20, 20));
    EXPECT_TRUE(both.Action(30, 30));
    EXPECT_TRUE(both.Action(INT_MAX, 5));
    EXPECT_TRUE(redoOnly.Action(1, 1));
    // Four clicks return TRUE but only three commands reach the layer, so an accepted click need
    // not run anything. Redo gets through although its query answers no, because the site takes
    // commands without consulting the answers.
    EXPECT_EQ(board.site.executed,
              (std::vector<int>{bci::HOST_CMD_UNDO, bci::HOST_CMD_REDO, bci::HOST_CMD_REDO}));

    CMenuItemSysPrint print(Section(L"Sys.Print", {}), &host);
    // With no entry in the answer table the query is not taken at all, and the item treats that as
    // disabled.
    EXPECT_FALSE(print.IsEnabled());
    board.site.answers[bci::HOST_CMD_PRINT] = 1;
    EXPECT_TRUE(print.IsEnabled());
    EXPECT_TRUE(print.Action(0, 0));
    EXPECT_EQ(board.site.executed.back(), bci::HOST_CMD_PRINT);
}

}  // namespace
