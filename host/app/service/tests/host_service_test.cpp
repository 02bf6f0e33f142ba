// The host's record rules, command table and queries, against a fake site that records what the
// rules ask of the windows, the layers and the device.

#include <gtest/gtest.h>

#include <cstring>

#include "HostService.h"

using namespace ScriboraHost;
namespace bci = BoardContentsInterface;

namespace {

// The public flags are the answers a test sets up beforehand, and the vectors and counters are
// what it checks afterwards. Nothing feeds back: PostToggleBoard counts a call but leaves shown as
// it was, so a test has to change the flags itself.
struct FakeSite : IHostServiceSite {
    bool captured = false, shade = false, contents = false, enabled = true, shown = true, device = false;
    bool layerTakes = false;  // the screen layer takes layer commands
    int layerAnswer = 1;
    int historyCount = 0;
    std::vector<std::string> deviceCommands, debugLines;
    std::vector<std::pair<int, std::intptr_t>> notices;
    std::vector<int> cursorTypes;
    std::vector<std::pair<int, int>> layerCommands;  // command, argument of executed ones
    int toggles = 0, quits = 0, boardToggles = 0;
    std::vector<PageRequest> pages;

    bool HasCapturedScreen() override { return captured; }
    bool HasShadeOnToolBarMonitor() override { return shade; }
    bool HasOpenContents() override { return contents; }
    bool IsMainWindowEnabled() override { return enabled; }
    bool IsBoardShown() override { return shown; }
    bool IsDeviceConnected() override { return device; }
    void SendDeviceCommand(const std::string& t) override { deviceCommands.push_back(t); }
    void DebugLine(const std::string& t) override { debugLines.push_back(t); }
    void NotifyLayers(int code, std::intptr_t data) override { notices.emplace_back(code, data); }
    void ApplyToolCursor(const bci::ToolInfo* tool) override { cursorTypes.push_back(tool->type); }
    void ToggleDrawOnWindow() override { ++toggles; }
    bool LayerExecute(int command, int arg, int* result) override {
        if (!layerTakes) return false;
        // A query writes the answer and is not recorded, so layerCommands stays empty unless a
        // command was really executed. With layerAnswer 0 the return is false although the answer
        // was written, which lets a test tell a layer's "no" from a command that no layer took.
        if (result) {
            *result = layerAnswer;
            return layerAnswer != 0;
        }
        layerCommands.emplace_back(command, arg);
        return true;
    }
    void PostQuit() override { ++quits; }
    void PostToggleBoard() override { ++boardToggles; }
    int GetHistoryCount() override { return historyCount; }
    void OpenPage(const PageRequest& p) override { pages.push_back(p); }
};

// The site is declared before the host because the host keeps a reference to it and may call it
// from its constructor on. Google Test builds a new fixture for each test, so counts and records
// start fresh.
struct Service : ::testing::Test {
    FakeSite site;
    CHostService host{site};
};

}  // namespace

TEST_F(Service, DefaultsAreBlackLinePenAndEnvironment) {
    EXPECT_EQ(host.GetLineInfo()->width, 5);
    EXPECT_EQ(host.GetLineInfo()->color, 0xFF000000u);
    EXPECT_EQ(host.GetToolInfo()->type, bci::TOOL_TYPE_NORMAL_PEN);
    EXPECT_EQ(host.GetToolInfo()->endDelay, 500);
    // The environment starts at -1 and 0, and these are later replaced together by
    // SetEnvironmentInfo.
    EXPECT_EQ(host.GetEnvironmentInfo()->longValue, -1);
    EXPECT_EQ(host.GetEnvironmentInfo()->shortValue, 0);
    const bci::ToolInfo* t = nullptr;
    const bci::LineInfo* l = nullptr;
    host.GetLastPenInfo(&t, &l);
    EXPECT_EQ(t->type, bci::TOOL_TYPE_NORMAL_PEN);
    EXPECT_EQ(l->width, 5);
    EXPECT_NE(t, host.GetToolInfo());  // copies, not the current records
}

// Each record breaks one rule of the head check. A refusal must come before any effect, so the
// test compares the stored pointers as well as the results: an unchanged address shows that no new
// copy was put in place, and the empty lists show that no layer, cursor or debug line was touched.
TEST_F(Service, RefusedRecordsChangeNothing) {
    // The third argument is the reserved word, which has to be 0 for a line to be accepted.
    bci::LineInfo reserved(9, 0xFF0000FF, 1);
    bci::LineInfo wrongType(9, 0xFF0000FF, 0);
    wrongType.type = 3;
    bci::SurfaceInfo badSurface(0x80FF0000);
    badSurface.size = 12;
    bci::NormalPenToolInfo pen201(500, 1);
    // 201 lies in the normal-pen range, but the range tests are for choosing behaviour; storing a
    // record takes the exact type 200.
    pen201.type = 201;
    bci::EraserToolInfo shortEraser(10);
    shortEraser.size = 12;
    // A head claiming a larger size than its type's must not be read past the record.
    bci::NormalPenToolInfo bigPen(500, 1);
    bigPen.size = 4000;
    bci::WritingBrushToolInfo brushAsPen(1, 2, 3, 4, 500, 1);
    // The brush's minWidth sits at offset 20, so a brush record of 16 bytes would end before it
    // and later reads would run past the copy.
    brushAsPen.size = 16;

    const auto* line = host.GetLineInfo();
    const auto* tool = host.GetToolInfo();
    EXPECT_FALSE(host.SetLineInfo(nullptr));
    EXPECT_FALSE(host.SetLineInfo(&reserved));
    EXPECT_FALSE(host.SetLineInfo(&wrongType));
    EXPECT_FALSE(host.SetSurfaceInfo(&badSurface));
    EXPECT_FALSE(host.SetToolInfo(nullptr));
    EXPECT_FALSE(host.SetToolInfo(&pen201));
    EXPECT_FALSE(host.SetToolInfo(&shortEraser));
    EXPECT_FALSE(host.SetToolInfo(&bigPen));
    EXPECT_FALSE(host.SetToolInfo(&brushAsPen));
    EXPECT_EQ(host.GetLineInfo(), line);
    EXPECT_EQ(host.GetToolInfo(), tool);
    EXPECT_TRUE(site.notices.empty());
    EXPECT_TRUE(site.cursorTypes.empty());
    EXPECT_TRUE(site.debugLines.empty());
}

TEST_F(Service, LineNoticeCarriesAddressOfCurrentPointer) {
    bci::LineInfo red(7, 0xFFFF0000, 0);
    ASSERT_TRUE(host.SetLineInfo(&red));
    ASSERT_EQ(site.notices.size(), 1u);
    EXPECT_EQ(site.notices[0].first, 11);
    // The notice carries the address of the host's pointer member, not of the record, hence the
    // pointer to pointer. A receiver that dereferences it once gets whichever record is current at
    // that moment, even after a later change has replaced the copy.
    const auto* const* through = reinterpret_cast<const bci::LineInfo* const*>(site.notices[0].second);
    EXPECT_EQ((*through)->width, 7);
    EXPECT_NE(*through, &red);  // a copy
}

// Follows the remembered pen through five changes. The eraser and the blue line of width 3 leave
// it at the normal pen with width 5; the marker then takes over both the tool and the current
// width 3; green moves it to 11 because a pen is in use; the polygon leaves the marker remembered.
TEST_F(Service, LastPenFollowsPenToolsOnly) {
    bci::EraserToolInfo eraser(20);
    bci::LineInfo blue(3, 0xFF0000FF, 0);
    bci::LineInfo green(11, 0xFF00FF00, 0);
    bci::MarkerPenToolInfo marker(300, 2);
    ASSERT_TRUE(host.SetToolInfo(&eraser));
    ASSERT_TRUE(host.SetLineInfo(&blue));  // eraser current: last-pen line unchanged
    const bci::ToolInfo* t;
    const bci::LineInfo* l;
    host.GetLastPenInfo(&t, &l);
    EXPECT_EQ(l->width, 5);
    EXPECT_EQ(t->type, bci::TOOL_TYPE_NORMAL_PEN);
    ASSERT_TRUE(host.SetToolInfo(&marker));  // picks up the current line
    host.GetLastPenInfo(&t, &l);
    EXPECT_EQ(t->type, bci::TOOL_TYPE_MARKER_PEN);
    EXPECT_EQ(l->width, 3);
    ASSERT_TRUE(host.SetLineInfo(&green));  // marker current: follows
    host.GetLastPenInfo(&t, &l);
    EXPECT_EQ(l->width, 11);
    bci::RegularPolygonToolInfo polygon(3, 0, 0, 0, 0, 0);
    ASSERT_TRUE(host.SetToolInfo(&polygon));  // not a pen
    host.GetLastPenInfo(&t, &l);
    EXPECT_EQ(t->type, bci::TOOL_TYPE_MARKER_PEN);
}

// Each row sets the site's state, applies one tool and lists the effects. With nothing captured,
// shaded or open, drawing types 200 and 350 toggle Draw on Window once; a captured screen, a shade
// or open contents stops that for drawing types. Select type 0 toggles once to leave a captured
// screen. Device commands are expected just in the rows where the device is connected, while the
// debug line comes in all of them.
TEST_F(Service, ToolChangeTogglesCursorDeviceAndNotice) {
    struct Row {
        bool captured, shade, contents, device;
        int type;
        int toggles;
        std::vector<std::string> commands;
        const char* debug;
    };
    const std::vector<Row> rows = {
        {false, false, false, false, 200, 1, {}, "enter Drawing\r\n"},
        {true,
         false,
         false,
         true,
         300,
         0,
         {"instant_mode=CT,5000,0x00000000", "app=scribora_mode=2"},
         "enter Drawing\r\n"},
        {false, true, false, false, 100, 0, {}, "enter Drawing\r\n"},
        {false, false, true, false, 400, 0, {}, "enter Drawing\r\n"},
        {true,
         false,
         false,
         true,
         0,
         1,
         {"instant_mode=C,5000,0x00", "app=scribora_mode=0"},
         "exit Drawing\r\n"},
        {true, true, false, false, 1, 0, {}, "exit Drawing\r\n"},  // shade open: no toggle
        {false,
         false,
         false,
         true,
         350,
         1,
         {"instant_mode=CT,5000,0x00000000", "app=scribora_mode=3"},
         "enter Drawing\r\n"},
    };
    for (const Row& r : rows) {
        // A new site and host per row keep one row's toggles and texts out of the next row's
        // counts.
        FakeSite s;
        s.captured = r.captured;
        s.shade = r.shade;
        s.contents = r.contents;
        s.device = r.device;
        CHostService h(s);
        // A record big enough for every type, its head set to the row's type and size.
        bci::WritingBrushToolInfo rec(1, 2, 3, 4, 500, 1);
        rec.type = static_cast<WORD>(r.type);
        // The size has to match the type exactly, so it is taken from the same function the check
        // uses; the buffer is the brush record, whose remaining bytes are simply not copied for
        // shorter types.
        rec.size = static_cast<WORD>(RequiredToolSize(r.type));
        ASSERT_TRUE(h.SetToolInfo(&rec)) << r.type;
        EXPECT_EQ(s.toggles, r.toggles) << r.type;
        EXPECT_EQ(s.deviceCommands, r.commands) << r.type;
        ASSERT_EQ(s.debugLines.size(), 1u);
        EXPECT_EQ(s.debugLines[0], r.debug);
        ASSERT_EQ(s.cursorTypes.size(), 1u);
        EXPECT_EQ(s.cursorTypes[0], r.type);
        ASSERT_FALSE(s.notices.empty());
        // The last notice is the one compared, so the check still holds if a tool change sends
        // other notices before code 13.
        EXPECT_EQ(s.notices.back().first, 13);
    }
}

// The values sit on both sides of each range edge: 99 is still select and 100 already eraser, 349
// marker and 350 brush. 60000 shows that the polygon range has no upper end.
TEST(ServiceRules, DeviceModesByRange) {
    const int table[][2] = {{0, 0},   {1, 0},   {99, 0},  {100, 4}, {199, 4}, {200, 1},  {299, 1},
                            {300, 2}, {349, 2}, {350, 3}, {399, 3}, {400, 5}, {60000, 5}};
    for (const auto& r : table) EXPECT_EQ(DeviceModeOfType(r[0]), r[1]) << r[0];
}

// Sets up a remembered pen that differs from the current records: marker with width 12, then
// eraser with width 2. The thin line must not overwrite the remembered one, because an eraser is
// current when it is set. Executing the command then has to bring back marker and 12, while the
// query beforehand must leave eraser, notices and layer commands as they were.
TEST_F(Service, EraseAllReappliesLastPenAndQueryChangesNothing) {
    site.layerTakes = true;
    bci::LineInfo thick(12, 0xFF00FF00, 0);
    bci::MarkerPenToolInfo marker(300, 2);
    ASSERT_TRUE(host.SetToolInfo(&marker));
    ASSERT_TRUE(host.SetLineInfo(&thick));
    bci::EraserToolInfo eraser(20);
    bci::LineInfo thin(2, 0xFF000000, 0);
    ASSERT_TRUE(host.SetToolInfo(&eraser));
    ASSERT_TRUE(host.SetLineInfo(&thin));
    const size_t noticesBefore = site.notices.size();

    // -7 is neither answer the layer gives, so a 1 afterwards proves that the query wrote it.
    int answer = -7;
    EXPECT_TRUE(host.Execute(bci::HOST_CMD_ERASE_ALL, 0, &answer));
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(host.GetToolInfo()->type, bci::TOOL_TYPE_ERASER);
    EXPECT_EQ(site.notices.size(), noticesBefore);
    EXPECT_TRUE(site.layerCommands.empty());

    EXPECT_TRUE(host.Execute(bci::HOST_CMD_ERASE_ALL, 0, nullptr));
    ASSERT_EQ(site.layerCommands.size(), 1u);
    EXPECT_EQ(host.GetToolInfo()->type, bci::TOOL_TYPE_MARKER_PEN);
    EXPECT_EQ(host.GetLineInfo()->width, 12);
    EXPECT_EQ(host.GetLineInfo()->color, 0xFF00FF00u);
}

// With no layer taking the command, Execute returns false and must leave the caller's variable
// alone, so 42 survives and QueryCommand hands back its default -5. The numbers 32 and 99 go the
// same way as the named commands.
TEST_F(Service, LayerCommandsWithoutLayerAreUnhandled) {
    for (int command : {int(bci::HOST_CMD_UNDO), int(bci::HOST_CMD_REDO), int(bci::HOST_CMD_ERASE_ALL),
                        int(bci::HOST_CMD_PRINT), 32, 99}) {
        int answer = 42;
        EXPECT_FALSE(host.Execute(command, 0, &answer)) << command;
        EXPECT_EQ(answer, 42);
        EXPECT_EQ(host.QueryCommand(command, 0, -5), -5);
    }
    site.layerTakes = true;
    site.layerAnswer = 0;  // the layer cannot undo
    // The layer took the query and answered 0, so the default 9 must not replace it, even though
    // the fake returns false here.
    EXPECT_EQ(host.QueryCommand(bci::HOST_CMD_UNDO, 0, 9), 0);
    site.layerAnswer = 1;
    EXPECT_EQ(host.QueryCommand(bci::HOST_CMD_UNDO, 0, 9), 1);
}

TEST_F(Service, HostCommandsQueryAndExecute) {
    EXPECT_EQ(host.QueryCommand(bci::HOST_CMD_QUIT, 0, 0), 1);
    EXPECT_EQ(site.quits, 0);
    // The device is connected after the query, so the mode 0 text can come only from the executed
    // quit.
    site.device = true;
    EXPECT_TRUE(host.Execute(bci::HOST_CMD_QUIT, 0, nullptr));
    EXPECT_EQ(site.quits, 1);
    EXPECT_EQ(site.deviceCommands, std::vector<std::string>{"app=scribora_mode=0"});

    site.shown = true;
    EXPECT_EQ(host.QueryCommand(bci::HOST_CMD_HIDE_BOARD, 0, 5), 1);
    EXPECT_EQ(host.QueryCommand(bci::HOST_CMD_SHOW_BOARD, 0, 5), 0);
    // Disabling the main window turns the hide query to 0, yet the hide executed below still posts
    // its toggle: the enabled state affects the answer, not the execution.
    site.enabled = false;
    EXPECT_EQ(host.QueryCommand(bci::HOST_CMD_HIDE_BOARD, 0, 5), 0);
    // The site offers just a toggle, so a show command on a shown board has to be dropped or it
    // would hide the board.
    host.Execute(bci::HOST_CMD_SHOW_BOARD, 0, nullptr);  // shown already: nothing
    EXPECT_EQ(site.boardToggles, 0);
    host.Execute(bci::HOST_CMD_HIDE_BOARD, 0, nullptr);
    EXPECT_EQ(site.boardToggles, 1);

    EXPECT_EQ(host.QueryCommand(bci::HOST_CMD_PAGE, 0, 5), 1);
    // An open shade makes the page query answer 0, and neither query may open a page.
    site.shade = true;
    EXPECT_EQ(host.QueryCommand(bci::HOST_CMD_PAGE, 0, 5), 0);
    EXPECT_TRUE(site.pages.empty());
}

// A width change on a brush also recomputes its speed and width fields. In the rows minWidth is a
// third of the width but at least 1: 30 gives 10, 300 gives 100, and 0, 2 and 3 give 1. The other
// fields have floors and ceilings too, which the smallest and largest rows pin down.
TEST_F(Service, SetLineWidthOnBrushAndPen) {
    struct Row {
        int width;
        int spread, threshold, minSpeed, minWidth;
    };
    // The last row keeps just the low 16 bits, so 0x10000 + 30 behaves as 30.
    const Row rows[] = {{2, 7, 2, 6, 1}, {30, 10, 20, 60, 10},    {0, 7, 2, 6, 1},
                        {3, 7, 2, 6, 1}, {300, 40, 200, 88, 100}, {0x10000 + 30, 10, 20, 60, 10}};
    // The 9s match none of the expected values, so a field left unset would show. The delay of 400
    // is not derived from the width and must survive each change.
    bci::WritingBrushToolInfo brush(9, 9, 9, 9, 400, 2);
    ASSERT_TRUE(host.SetToolInfo(&brush));
    for (const Row& r : rows) {
        int q = 0;
        EXPECT_TRUE(host.Execute(bci::HOST_CMD_SET_LINE_WIDTH, r.width, &q));
        EXPECT_EQ(q, 1);
        ASSERT_TRUE(host.Execute(bci::HOST_CMD_SET_LINE_WIDTH, r.width, nullptr));
        const auto* b = reinterpret_cast<const bci::WritingBrushToolInfo*>(host.GetToolInfo());
        EXPECT_EQ(b->spreadTime, r.spread) << r.width;
        EXPECT_EQ(b->speedThreshold, r.threshold) << r.width;
        EXPECT_EQ(b->minWidthSpeed, r.minSpeed) << r.width;
        EXPECT_EQ(b->minWidth, r.minWidth) << r.width;
        EXPECT_EQ(b->endDelay, 400);
        // The line keeps the width as asked, even 0, although the brush fields are computed as for
        // a small width.
        EXPECT_EQ(host.GetLineInfo()->width, r.width & 0xFFFF);
    }
    bci::NormalPenToolInfo pen(500, 1);
    ASSERT_TRUE(host.SetToolInfo(&pen));
    const auto* toolBefore = host.GetToolInfo();
    ASSERT_TRUE(host.Execute(bci::HOST_CMD_SET_LINE_WIDTH, 17, nullptr));
    // The same address means the pen record was not stored again, so a width change on a pen goes
    // through the line alone.
    EXPECT_EQ(host.GetToolInfo(), toolBefore);  // only the brush's tool changes
    EXPECT_EQ(host.GetLineInfo()->width, 17);
}

// The argument is cut to 16 bits. 0 and 0xFFFF are taken as whole values; otherwise the top bit
// asks for the background alone and the low 15 bits count history entries from 1. So 0x8001 gives
// index 0 with backgroundOnly, while 0x8000 would give index -1 and is refused. With two entries,
// 3 would be index 2 and is refused as well.
TEST_F(Service, PageArgumentsReachTheSiteBoundsChecked) {
    site.historyCount = 2;
    struct Row {
        int arg;
        bool handled;
        PageRequest::Kind kind;
        int index;
        bool backgroundOnly;
    };
    const Row rows[] = {
        {0, true, PageRequest::kFresh, -1, false},
        {0xFFFF, true, PageRequest::kPicture, -1, false},
        {1, true, PageRequest::kHistory, 0, false},
        {0x8001, true, PageRequest::kHistory, 0, true},
        {2, true, PageRequest::kHistory, 1, false},
        {3, false, PageRequest::kInvalid, -1, false},       // beyond the history
        {0x8000, false, PageRequest::kInvalid, -1, false},  // names no entry
        {0x7FFF, false, PageRequest::kInvalid, -1, false},
        {0x10001, true, PageRequest::kHistory, 0, false},  // high bits of the argument ignored
    };
    for (const Row& r : rows) {
        site.pages.clear();
        EXPECT_EQ(host.Execute(bci::HOST_CMD_PAGE, r.arg, nullptr), r.handled ? TRUE : FALSE) << r.arg;
        // A refused argument must stop before OpenPage, which is promised a valid page; the loop
        // then moves on because there is no page to inspect.
        if (!r.handled) {
            EXPECT_TRUE(site.pages.empty()) << r.arg;
            continue;
        }
        ASSERT_EQ(site.pages.size(), 1u) << r.arg;
        EXPECT_EQ(site.pages[0].kind, r.kind) << r.arg;
        EXPECT_EQ(site.pages[0].historyIndex, r.index) << r.arg;
        EXPECT_EQ(site.pages[0].backgroundOnly, r.backgroundOnly) << r.arg;
    }
    EXPECT_EQ(DecodePageArgument(1, 0).kind, PageRequest::kInvalid);  // empty history
}

// Unlike a line or tool change, storing the environment tells the layers nothing.
TEST_F(Service, EnvironmentCopiesBothWords) {
    bci::EnvironmentInfo env(0x00FF00FF, 12);
    EXPECT_TRUE(host.SetEnvironmentInfo(&env));
    EXPECT_EQ(host.GetEnvironmentInfo()->longValue, 0x00FF00FF);
    EXPECT_EQ(host.GetEnvironmentInfo()->shortValue, 12);
    EXPECT_NE(host.GetEnvironmentInfo(), &env);
    EXPECT_TRUE(site.notices.empty());
}

// Select cursors go by single type, with 4 and 99 falling back to the same cursor as 0; the other
// families go by range. The sized flag matters just for erasers: 150 with it gives the marker
// value for a built cursor, while 99, 200 and 999 ignore it.
TEST(ServiceRules, CursorChoiceAndEraserClamp) {
    const int table[][3] = {
        {0, 0, 137},   {1, 0, 135},   {2, 0, 148},   {3, 0, 149},   {4, 0, 137},
        {6, 0, 150},   {7, 0, 151},   {99, 1, 137},  {100, 0, 147}, {150, 1, kSizedEraserCursor},
        {200, 1, 134}, {300, 0, 133}, {349, 0, 133}, {350, 0, 138}, {400, 0, 136},
        {999, 1, 136}};
    for (const auto& r : table) EXPECT_EQ(ToolCursorResource(r[0], r[1] != 0), r[2]) << r[0];
    EXPECT_EQ(ClampEraserCursorSize(0), 1);
    EXPECT_EQ(ClampEraserCursorSize(10), 10);
    EXPECT_EQ(ClampEraserCursorSize(128), 128);
    // 65535 is the largest value the record's size word can hold; unclamped it would ask for a
    // bitmap 131070 pixels wide.
    EXPECT_EQ(ClampEraserCursorSize(65535), 128);
}

TEST(ServiceRules, MonitorQueries) {
    // Enumeration order: a secondary monitor left of the primary one, a third above.
    const std::vector<MonitorEntry> monitors = {
        {{-1280, 0, 0, 1024}, {-1280, 0, 0, 984}, false},
        {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true},
        {{0, -768, 1024, 0}, {0, -768, 1024, 0}, false},
    };
    // A negative index is both a request and an output: the primary is second in the list, so 1 is
    // written back.
    int index = -1;
    RECT r{};
    EXPECT_TRUE(QueryMonitorRect(monitors, &index, &r, FALSE));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(r.right, 1920);
    EXPECT_EQ(r.bottom, 1080);
    index = 0;
    EXPECT_TRUE(QueryMonitorRect(monitors, &index, &r, TRUE));
    // 984 is the bottom of the work area, where the full monitor ends at 1024.
    EXPECT_EQ(r.bottom, 984);
    index = 5;
    EXPECT_FALSE(QueryMonitorRect(monitors, &index, &r, FALSE));
    EXPECT_FALSE(QueryMonitorRect(monitors, nullptr, &r, FALSE));
    // With no rectangle the index is not looked up, so 7 succeeds here where 5 failed above, and
    // it comes back as 0.
    index = 7;
    EXPECT_TRUE(QueryMonitorRect(monitors, &index, nullptr, FALSE));
    EXPECT_EQ(index, 0);
    index = -1;
    // An empty list has no primary to find, so the request fails.
    EXPECT_FALSE(QueryMonitorRect({}, &index, &r, FALSE));

    EXPECT_EQ(QueryMonitorIndexFromPoint(monitors, 100, 100), 1);
    EXPECT_EQ(QueryMonitorIndexFromPoint(monitors, -1, 500), 0);
    EXPECT_EQ(QueryMonitorIndexFromPoint(monitors, 500, 1060), -1);  // the task bar
    EXPECT_EQ(QueryMonitorIndexFromPoint(monitors, 1920, 5), -1);    // right edge excluded
    // The third monitor spans y from -768 up to but not including 0, so -1 is its last row.
    EXPECT_EQ(QueryMonitorIndexFromPoint(monitors, 10, -1), 2);
}

// Pairs a value inside each family with one just outside it or in the next family, so an edge that
// moved would check two menu items or none. For example 349 still marks the marker and 350 does
// not, while 399 is not yet a polygon.
TEST(HostService, ToolCommandCheckMarksFollowTheToolFamily) {
    using ScriboraHost::ToolCommand;
    const struct {
        ToolCommand command;
        int checkedFor, notFor;
    } cases[] = {{ToolCommand::kSelect, 1, 100},         {ToolCommand::kEraser, 100, 200},
                 {ToolCommand::kNormalPen, 200, 300},    {ToolCommand::kMarker, 349, 350},
                 {ToolCommand::kWritingBrush, 350, 400}, {ToolCommand::kRegularPolygon, 400, 399}};
    for (const auto& c : cases) {
        EXPECT_TRUE(ScriboraHost::ToolCommandChecked(c.command, c.checkedFor)) << c.checkedFor;
        EXPECT_FALSE(ScriboraHost::ToolCommandChecked(c.command, c.notFor)) << c.notFor;
    }
}
