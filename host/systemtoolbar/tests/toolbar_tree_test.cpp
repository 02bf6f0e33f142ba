// The tree as its users see it: item texts that name a language text ("lang://KEY"), and the
// host's default tool bar laid out, hidden and driven over real items built from a profile.
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "DefaultSysToolBar_p.h"
#include "FakeItemHost_p.h"
#include "LxBoard/LangManager.h"
#include "LxBoard/LxBoardApp.h"
#include "LxBoard/LxInputCapture.h"
#include "VornBoardProfile.h"

namespace {

using SystemToolbar::CVornBoardProfile;
using namespace BoardManagerInterface;
namespace fs = std::filesystem;

// The tree's host: an 800 x 600 monitor, nothing drawn.
struct QuietHost : FakeItemHost {
    QuietHost() { monitor = RECT{0, 0, 800, 600}; }
};

struct ProfileFixture : ::testing::Test {
    fs::path folder;
    QuietHost host;
    CVornBoardProfile root{&host};
    void SetUp() override {
        folder = fs::temp_directory_path() / ("toolbar_tree_" + std::to_string(::GetCurrentProcessId()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        root.Unload();
        fs::remove_all(folder);
    }
    void Build(const std::string& text) {
        std::ofstream(folder / "board.brd") << text;
        ASSERT_TRUE(root.Open((folder / "board.brd").wstring()));
        ASSERT_TRUE(root.LoadSystemTool());
    }
};

// ---- language references ----

struct LangFixture : ProfileFixture {
    void SetUp() override {
        ProfileFixture::SetUp();
        fs::create_directories(folder / "Language");
        std::ofstream(folder / "Language" / "english.txt")
            << "[SCRIBORA]\r\nMSG_X = Pen\\tcolour\r\nMSG_EMPTY =\r\n[OTHER]\r\nMSG_Y = elsewhere\r\n";
        // The items resolve through this program's manager, the core's program item through the
        // library's own, which the library's start-up points at its own folder first.
        ASSERT_TRUE(LxBoardStartup());
        ASSERT_TRUE(CLangManager::GetInstance()->SetFolder((folder / "Language").c_str()));
        ASSERT_TRUE(CLangManager::GetInstanceFor(LxBoardModule())->SetFolder((folder / "Language").c_str()));
    }
    void TearDown() override {
        CLangManager::GetInstance()->SetFolder(L"\\nonexistent\\");
        CLangManager::GetInstanceFor(LxBoardModule())->SetFolder(L"\\nonexistent\\");
        ProfileFixture::TearDown();
    }
};

TEST_F(LangFixture, ValuesOfTheLangSchemeNameALanguageText) {
    const struct {
        const char* value;
        const wchar_t* shown;
    } cases[] = {
        {"lang://MSG_X", L"Pen\tcolour"},                 // the escape is replaced as well
        {"LANG://MSG_X", L"Pen\tcolour"},                 // the scheme in any case
        {"Lang://msg_x", L"Pen\tcolour"},                 // keys are found in any case too
        {"language://MSG_X", L"language://MSG_X"},        // another scheme
        {"x lang://MSG_X", L"x lang://MSG_X"},            // text before the scheme
        {"http://lang://MSG_X", L"http://lang://MSG_X"},  // only the first "://" counts
        {"lang:/MSG_X", L"lang:/MSG_X"},                  // no separator
        {"lang://MSG_Y", L""},                            // only section SCRIBORA is searched
        {"lang://MISSING", L""},                          // an absent text reads empty
        {"lang://", L""},                                 // no key
        {"Plain text", L"Plain text"},
    };
    std::string text =
        "[SystemTool]\nitem = Group\nitem = Sys.Indicator\nitem = Prog\n[Group]\nitem = Prog\n";
    std::string indicator = "[Sys.Indicator]\n", group,
                program = "[Prog]\naction = C:\\windows\\system32\\cmd.exe\n";
    for (const auto& c : cases) {
        indicator += std::string("description = ") + c.value + "\n";
        group += std::string("parameters = ") + c.value + "\n";
        program += std::string("description = ") + c.value + "\n";
    }
    text += group + indicator + program;
    Build(text);
    ASSERT_EQ(root.GetItemCount(), 3);
    IScriboraMenuItem* grp = root.GetItem(0);
    IScriboraMenuItem* ind = root.GetItem(1);
    IScriboraMenuItem* prog = root.GetItem(2);
    ASSERT_EQ(grp->GetName(), L"Group");
    ASSERT_EQ(ind->GetName(), L"Sys.Indicator");
    ASSERT_EQ(prog->GetName(), L"Prog");
    ASSERT_EQ(grp->GetDataCount(L"parameters"), static_cast<int>(std::size(cases)));
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].value);
        EXPECT_EQ(grp->GetData(L"parameters", i), cases[i].shown);
        EXPECT_EQ(ind->GetData(L"description", i), cases[i].shown);
        EXPECT_EQ(prog->GetData(L"description", i), cases[i].shown);
    }
    // The tooltips read the first value: the indicator and the group through the tree's rule, the
    // program item through the core item's.
    EXPECT_EQ(ind->GetDescription(), L"Pen\tcolour");
    EXPECT_EQ(prog->GetDescription(), L"Pen\tcolour");
    EXPECT_EQ(grp->GetData(L"parameters", -1), L"Pen\tcolour");
    // A reference written is read resolved.
    EXPECT_TRUE(ind->SetData(L"description", L"LANG://MSG_X", 4));
    EXPECT_EQ(ind->GetData(L"description", 4), L"Pen\tcolour");
}

// ---- the default tool bar over real items ----

struct ToolBarFixture : ProfileFixture {
    std::unique_ptr<ScreenLayer::CDefaultSysToolBar> bar;
    void Open() {
        bar = std::make_unique<ScreenLayer::CDefaultSysToolBar>(&root, nullptr);
        ASSERT_TRUE(bar->Create(nullptr));
    }
    void TearDown() override {
        bar.reset();
        ProfileFixture::TearDown();
    }
    SIZE Client() const {
        RECT rc{};
        ::GetClientRect(bar->GetHwnd(), &rc);
        return SIZE{rc.right, rc.bottom};
    }
    // The screen point of cell i of row r (rows of 42 pixels, cells 42 wide, 5 pixels in).
    POINT Cell(int i, int row = 0) const {
        POINT p{5 + 42 * i + 21, 5 + 42 * row + 21};
        ::ClientToScreen(bar->GetHwnd(), &p);
        return p;
    }
    POINT TopLeft() const {
        RECT rc{};
        ::GetWindowRect(bar->GetHwnd(), &rc);
        return POINT{rc.left, rc.top};
    }
};

const std::string kThreePrograms =
    "[SystemTool]\nitem = A\nitem = B\nitem = C\n"
    "[A]\naction = C:\\windows\\system32\\cmd.exe\n[B]\naction = C:\\windows\\system32\\cmd.exe\n"
    "[C]\naction = C:\\windows\\system32\\cmd.exe\n";

TEST_F(ToolBarFixture, ThreeItemsGiveAClientOf136By52) {
    Build(kThreePrograms);
    Open();
    EXPECT_EQ(root.GetSelectedItem(), -1);
    const SIZE c = Client();
    EXPECT_EQ(c.cx, 136);
    EXPECT_EQ(c.cy, 52);
    EXPECT_TRUE(::IsWindowVisible(bar->GetHwnd()));
}

TEST_F(ToolBarFixture, HidingTwiceKeepsTheFirstRememberedPlace) {
    Build(kThreePrograms);
    Open();
    const UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    ::SetWindowPos(bar->GetHwnd(), nullptr, 100, 120, 0, 0, flags);
    ASSERT_EQ(TopLeft().x, 100);
    EXPECT_TRUE(bar->Show(FALSE, FALSE));
    EXPECT_FALSE(::IsWindowVisible(bar->GetHwnd()));
    const POINT parked = TopLeft();
    EXPECT_TRUE(parked.x >= ::GetSystemMetrics(SM_CXSCREEN) - 1 &&
                parked.y >= ::GetSystemMetrics(SM_CYSCREEN) - 1)
        << parked.x << "," << parked.y;
    // The second hide finds the bar hidden in its parking place: the place it remembers stays.
    EXPECT_TRUE(bar->Show(FALSE, FALSE));
    EXPECT_EQ(TopLeft().x, parked.x);
    EXPECT_TRUE(bar->Show(TRUE, FALSE));
    EXPECT_TRUE(::IsWindowVisible(bar->GetHwnd()));
    EXPECT_EQ(TopLeft().x, 100);
    EXPECT_EQ(TopLeft().y, 120);
    // Shown once: the remembered place is spent. Moved and hidden again, the new place returns.
    ::SetWindowPos(bar->GetHwnd(), nullptr, 60, 70, 0, 0, flags);
    EXPECT_TRUE(bar->Show(TRUE, FALSE));
    EXPECT_EQ(TopLeft().x, 60);
    bar->Show(FALSE, FALSE);
    bar->Show(TRUE, FALSE);
    EXPECT_EQ(TopLeft().x, 60);
    EXPECT_EQ(TopLeft().y, 70);
}

TEST_F(ToolBarFixture, AGroupOpensItsRowAndAClickElsewhereClosesIt) {
    Build(
        "[SystemTool]\nitem = G\nitem = A\n[G]\nitem = A\nitem = B\nitem = C\n"
        "[A]\naction = C:\\windows\\system32\\cmd.exe\n[B]\naction = C:\\windows\\system32\\cmd.exe\n"
        "[C]\naction = C:\\windows\\system32\\cmd.exe\n");
    Open();
    EXPECT_EQ(Client().cx, 94);
    EXPECT_EQ(Client().cy, 52);
    const struct {
        int kind;
        bool closes;
    } cases[] = {{BIM_PASSED | BIM_LBUTTONDOWN, true},
                 {BIM_PASSED | BIM_RBUTTONDOWN, true},
                 {BIM_PASSED | BIM_LBUTTONUP, false},
                 {BIM_PASSED | BIM_MOVE, false},
                 {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Pressing and releasing the group selects it: its three children make a row under it.
        bar->OnMouseEvent(BIM_LBUTTONDOWN, Cell(0));
        bar->OnMouseEvent(BIM_LBUTTONUP, Cell(0));
        ASSERT_EQ(root.GetSelectedItem(), 0);
        EXPECT_EQ(Client().cx, 136);
        EXPECT_EQ(Client().cy, 94);
        // Somewhere off the bar.
        bar->OnMouseEvent(c.kind, POINT{700, 500});
        EXPECT_EQ(root.GetSelectedItem(), c.closes ? -1 : 0);
        EXPECT_EQ(Client().cy, c.closes ? 52 : 94);
        if (!c.closes) {
            int none = -1;
            root.SelectItem(&none);
            bar->OnMouseEvent(BIM_PASSED | BIM_LBUTTONDOWN, POINT{700, 500});
        }
    }
    // A press on an item of the open row selects it in that row; a click elsewhere closes every
    // open row, the inner selection included.
    bar->OnMouseEvent(BIM_LBUTTONDOWN, Cell(0));
    bar->OnMouseEvent(BIM_LBUTTONUP, Cell(0));
    IScriboraMenuItem* group = root.GetItem(0);
    ASSERT_EQ(group->GetItemCount(), 3);
    bar->OnMouseEvent(BIM_LBUTTONDOWN, Cell(1, 1));
    EXPECT_EQ(group->GetSelectedItem(), 1);
    EXPECT_EQ(root.GetSelectedItem(), 0);
    bar->OnMouseEvent(BIM_PASSED | BIM_LBUTTONDOWN, POINT{700, 500});
    EXPECT_EQ(root.GetSelectedItem(), -1);
    EXPECT_EQ(Client().cy, 52);
    ::ReleaseCapture();
}

}  // namespace
