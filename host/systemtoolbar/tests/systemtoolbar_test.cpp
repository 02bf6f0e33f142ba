// The tool-bar tree from temporary profiles with a recording host: the name rule, the tree with
// its cycle check and bounds, groups, the plug-in item's "method", and plug-ins started with
// testcontents.bcn in the tool layer and in frames, with the module counting.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "BcnFrame.h"
#include "ContentsModules.h"
#include "FakeItemHost_p.h"
#include "HostPaths.h"
#include "MenuItemContentsDll.h"
#include "ScriboraHost/HostMessages.h"
#include "SystoolLayerWnd.h"
#include "VornBoardProfile.h"
#include "lxw/handles.h"
#include "lxw/wnd.h"

// Freed blocks kept back from the heap while a test asks (see the frame test below): each keeps
// its contents but its first word, which points at a table of functions that count calls, so a
// virtual call on a freed object (a second delete among them) is counted instead of run.
namespace {
std::atomic<bool> g_keepFreed{false};
std::mutex g_keptLock;
std::array<void*, 4096> g_kept{};
std::size_t g_keptCount = 0;
std::atomic<int> g_callsOnFreed{0};
void CalledOnFreed() { ++g_callsOnFreed; }
using Slot = void (*)();
const std::array<Slot, 64> g_freedTable = [] {
    std::array<Slot, 64> t{};
    t.fill(&CalledOnFreed);
    return t;
}();

void KeepFreedBlocks(bool keep) {
    if (keep) {
        g_callsOnFreed = 0;
        g_keepFreed = true;
        return;
    }
    g_keepFreed = false;
    std::lock_guard<std::mutex> hold(g_keptLock);
    for (std::size_t i = 0; i < g_keptCount; ++i) std::free(g_kept[i]);
    g_keptCount = 0;
}

void Release(void* p) noexcept {
    if (!p) return;
    if (g_keepFreed && ::_msize(p) >= sizeof(void*)) {
        std::lock_guard<std::mutex> hold(g_keptLock);
        if (g_keptCount < g_kept.size()) {
            const void* table = g_freedTable.data();
            std::memcpy(p, &table, sizeof table);
            g_kept[g_keptCount++] = p;
            return;
        }
    }
    std::free(p);
}
}  // namespace

void* operator new(std::size_t n) {
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace {

using SystemToolbar::CVornBoardProfile;
namespace fs = std::filesystem;

// Runs the message loop until the condition holds (or 10 s pass).
bool PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

// The main window's part: the list of open contents (frames) and the module references.
class TestMain : public lxw::CLxWnd {
public:
    ScriboraHost::CContentsModules modules;
    struct Entry {
        BoardContentsInterface::IBoardContents* contents;
        unsigned serial;
    };
    std::vector<Entry> contents;
    unsigned lastSerial = 0;
    int removed = 0;
    int refused = 0;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == UM_CONTENTS_DESTROYED) {
            auto* c = reinterpret_cast<BoardContentsInterface::IBoardContents*>(wParam);
            contents.erase(std::remove_if(contents.begin(), contents.end(),
                                          [c](const Entry& e) { return e.contents == c; }),
                           contents.end());
            PostMessage(UM_CONTENTS_REMOVED, wParam, lParam);
            return 1;
        }
        if (msg == UM_CONTENTS_REMOVED) {
            ++removed;
            if (lParam && !modules.Release(reinterpret_cast<HMODULE>(lParam))) ++refused;
            return 0;
        }
        return CLxWnd::WindowProc(msg, wParam, lParam);
    }
};

struct RecordingHost : FakeItemHost {
    std::vector<std::pair<std::wstring, int>> lines;
    TestMain* main = nullptr;

    RecordingHost() { monitor = RECT{0, 0, 800, 600}; }
    void SplashShowText(const wchar_t* text, int level) override { lines.emplace_back(text, level); }
    HWND GetMainWindow() override { return main ? main->GetSafeHwnd() : nullptr; }
    unsigned AddContents(BoardContentsInterface::IBoardContents* c) override {
        main->contents.push_back({c, ++main->lastSerial});
        return main->lastSerial;
    }
    BOOL IsContentsOpen(BoardContentsInterface::IBoardContents* c, unsigned serial) override {
        return std::any_of(main->contents.begin(), main->contents.end(),
                           [&](const TestMain::Entry& e) { return e.contents == c && e.serial == serial; });
    }
    HMODULE HandOutContentsModule(HMODULE module) override { return main->modules.HandOut(module); }
    void TakeBackContentsModule(HMODULE reference) override { main->modules.Release(reference); }

    std::vector<std::wstring> Texts() const {
        std::vector<std::wstring> out;
        for (const auto& l : lines) out.push_back(l.first);
        return out;
    }
};

struct TreeFixture : ::testing::Test {
    fs::path folder;
    RecordingHost host;
    CVornBoardProfile root{&host};
    void SetUp() override {
        folder = fs::temp_directory_path() / ("systemtoolbar_" + std::to_string(::GetCurrentProcessId()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        root.Unload();
        fs::remove_all(folder);
    }
    // Opens a profile of the given text and builds the tree; the log starts after the opening.
    BOOL Build(const std::string& text) {
        std::ofstream(folder / "board.brd") << text;
        EXPECT_TRUE(root.Open((folder / "board.brd").wstring()));
        host.lines.clear();
        return root.LoadSystemTool();
    }
    int Count(const wchar_t* text) const {
        const auto t = host.Texts();
        return static_cast<int>(std::count(t.begin(), t.end(), std::wstring(text)));
    }
};

constexpr wchar_t kRecursive[] = L"recursive contents loading error !";
constexpr wchar_t kEmptyPopup[] = L" - loading error ! - empty popup";
const std::string kProgram = "action = C:\\windows\\system32\\cmd.exe\n";

TEST(ToolItemSteps, NameRule) {
    const struct {
        const wchar_t* name;
        int step;
    } cases[] = {{L"Sys.PenColor:2", 7}, {L"sys.pencolor", 7},    {L":Sys.PenColor", -1},
                 {L"Sys.PenColour", -1}, {L"Sys.Indicator", 1},   {L"Sys.Select:x:y", 0},
                 {L"Sys.Print", 13},     {L"Sys.DrawEraser:", 6}, {L"", -1}};
    for (const auto& c : cases) EXPECT_EQ(SystemToolbar::FindToolItemStep(c.name), c.step) << c.name;
    EXPECT_STREQ(SystemToolbar::ToolItemSteps()[2].name, L"Sys.DrawNormalPen");
}

TEST(ContentsMethod, ParsedAsTheItemReadsIt) {
    const struct {
        const wchar_t* text;
        int method, layer;
    } cases[] = {{L"systoollayer", 0, CONTENTS_LAYER_SYSTOOL},
                 {L"3,  SYSTOOLLAYER", 0, CONTENTS_LAYER_SYSTOOL},
                 {L"2", 2, CONTENTS_LAYER_NONE},
                 {L"0x10", 16, CONTENTS_LAYER_NONE},
                 {L"7, contents", 0, CONTENTS_LAYER_CONTENTS},
                 {L"ScreenLayer", 0, CONTENTS_LAYER_SCREEN},
                 {L"", 0, CONTENTS_LAYER_NONE},
                 {L"contents,", 0, CONTENTS_LAYER_NONE}};
    for (const auto& c : cases) {
        const auto m = SystemToolbar::ParseContentsMethod(c.text);
        EXPECT_EQ(m.method, c.method) << c.text;
        EXPECT_EQ(m.layer, c.layer) << c.text;
    }
}

TEST_F(TreeFixture, OpenReportsAndCreatesMissingProfiles) {
    EXPECT_FALSE(root.Open((folder / "no-such-folder" / "x.brd").wstring()));
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(host.lines.back(), std::make_pair(std::wstring(L"profile opening error !"), 1));
    const auto created = folder / "new.brd";
    EXPECT_TRUE(root.Open(created.wstring()));
    EXPECT_EQ(host.lines.back(), std::make_pair(std::wstring(L" - loading contents"), 0));
    EXPECT_TRUE(fs::exists(created));
    EXPECT_EQ(fs::file_size(created), 0u);
    EXPECT_FALSE(root.LoadSystemTool());  // no "SystemTool" section: an empty root
    std::ofstream(folder / "board.brd") << "skin = none.dll\n[:Sys.PenColor]\n" << kProgram;
    ASSERT_TRUE(root.Open((folder / "board.brd").wstring()));
    EXPECT_EQ(root.GetString(L"", L"skin"), L"none.dll");
    EXPECT_EQ(root.MakeProfilePath(L"..\\other.brd"), (folder.parent_path() / "other.brd").wstring());
    EXPECT_EQ(root.GetName(), L"SystemTool");
    EXPECT_EQ(root.GetItemCount(), 0);
    int seven = 7;
    EXPECT_EQ(root.SelectItem(&seven), -1);
    EXPECT_EQ(root.SelectItem(nullptr), -1);
    SIZE size{1, 1};
    EXPECT_FALSE(root.GetSize(&size));
    EXPECT_EQ(size.cx, 0);
    // A colon first leaves the name whole: not a tool name, so its action makes a program item.
    std::unique_ptr<IScriboraMenuItem> program(root.CreateMenuItem(L":Sys.PenColor"));
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->GetName(), L":Sys.PenColor");
    EXPECT_TRUE(program->IsEnabled());
    EXPECT_FALSE(program->IsActived());
    EXPECT_EQ(program->GetDataCount(L"action"), 1);
    EXPECT_EQ(root.CreateMenuItem(L"Missing"), nullptr);
}

TEST_F(TreeFixture, ItemsGroupsAndTheirLogTexts) {
    ASSERT_TRUE(
        Build("[SystemTool]\nitem = Ind\nitem = Prog\nitem = Group\nitem = Nothing\nitem = Missing\n"
              "[Ind]\ndescription = here\n[Prog]\n" +
              kProgram +
              "[Group]\ndescription = grouped\nitem = Prog\nitem = Group\nitem = Prog\n"
              "[Nothing]\ndescription = no item\n"));
    // Sys.Indicator is only its kind's name: here "Ind" makes nothing by that step.
    EXPECT_EQ(root.GetItemCount(), 2);
    EXPECT_EQ(root.GetItem(0)->GetName(), L"Prog");
    IScriboraMenuItem* group = root.GetItem(1);
    EXPECT_EQ(group->GetName(), L"Group");
    EXPECT_EQ(group->GetDescription(), L"grouped");
    EXPECT_EQ(group->GetItemCount(), 2);  // the self-listing entry is skipped, its siblings load
    EXPECT_EQ(Count(kRecursive), 1);
    const auto t = host.Texts();
    EXPECT_NE(std::find(t.begin(), t.end(), L" - loading error ! - [Ind]"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), L" - loading error ! - [Nothing]"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), L" - loading error ! - [Missing]"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), L" - loading [Group] contents"), t.end());
    // Selection of a group of two: clamped, each call answers the index held before it.
    int seven = 7, minusFive = -5;
    EXPECT_EQ(group->SelectItem(&seven), -1);
    EXPECT_EQ(group->SelectItem(nullptr), 1);
    EXPECT_EQ(group->SelectItem(&minusFive), 1);
    EXPECT_EQ(group->SelectItem(nullptr), -1);
    SIZE size{};
    EXPECT_FALSE(group->GetSize(&size));
    EXPECT_EQ(size.cx, 32);
}

TEST_F(TreeFixture, CyclesAndTheirVariants) {
    // Two groups that list only each other: the inner is left empty and deleted, then the outer.
    EXPECT_FALSE(Build("[SystemTool]\nitem = A\n[A]\nitem = B\n[B]\nitem = A\n"));
    EXPECT_EQ(root.GetItemCount(), 0);
    EXPECT_EQ(host.Texts(), (std::vector<std::wstring>{kRecursive, kEmptyPopup, kEmptyPopup}));

    // A name in another letter case passes once and is caught one level deeper.
    EXPECT_TRUE(Build("[SystemTool]\nitem = G\n[G]\nitem = g\nitem = P\n[P]\n" + kProgram));
    ASSERT_EQ(root.GetItemCount(), 1);
    IScriboraMenuItem* g = root.GetItem(0);
    ASSERT_EQ(g->GetItemCount(), 2);
    EXPECT_EQ(g->GetItem(0)->GetName(), L"g");
    EXPECT_EQ(g->GetItem(0)->GetItemCount(), 1);  // its own "g" is caught, "P" loads
    EXPECT_EQ(Count(kRecursive), 1);

    // "SystemTool" inside itself: one nested group with the root's items.
    EXPECT_TRUE(Build("[SystemTool]\nitem = P\nitem = SystemTool\n[P]\n" + kProgram));
    ASSERT_EQ(root.GetItemCount(), 2);
    EXPECT_EQ(root.GetItem(1)->GetName(), L"SystemTool");
    EXPECT_EQ(root.GetItem(1)->GetItemCount(), 1);
    EXPECT_EQ(Count(kRecursive), 1);
}

TEST_F(TreeFixture, DoublingAndDeepProfilesAreBounded) {
    // Every level lists the next twice: 2^30 items without a bound.
    std::string doubling = "[SystemTool]\nitem = D0\n";
    for (int i = 0; i < 30; ++i) {
        const std::string next = "D" + std::to_string(i + 1);
        doubling += "[D" + std::to_string(i) + "]\nitem = " + next + "\nitem = " + next + "\n";
    }
    doubling += "[D30]\n" + kProgram;
    Build(doubling);
    EXPECT_GE(Count(kRecursive), 1);
    std::function<int(IScriboraMenuItem*)> total = [&](IScriboraMenuItem* item) {
        int n = 1;
        for (int i = 0; i < item->GetItemCount(); ++i) n += total(item->GetItem(i));
        return n;
    };
    EXPECT_LE(total(&root) - 1, SystemToolbar::kMaxTreeItems);

    // A chain deeper than the bound: the entries past it are refused.
    std::string deep = "[SystemTool]\nitem = C0\n";
    for (int i = 0; i < 40; ++i)
        deep += "[C" + std::to_string(i) + "]\nitem = C" + std::to_string(i + 1) + "\nitem = P\n";
    deep += "[P]\n" + kProgram;
    EXPECT_TRUE(Build(deep));
    size_t depth = 0;
    for (IScriboraMenuItem* item = &root; item && item->GetItemCount() > 0; item = item->GetItem(0)) ++depth;
    EXPECT_LE(depth, SystemToolbar::kMaxTreeDepth + 1);
    EXPECT_GE(Count(kRecursive), 1);
}

// ---- plug-in items with testcontents.bcn ----

std::wstring RecordPath() {
    return (fs::temp_directory_path() / "systemtoolbar_test_contents.txt").wstring();
}
std::vector<std::string> Calls() {
    std::ifstream in{fs::path(RecordPath())};
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
bool PluginLoaded() { return ::GetModuleHandleW(L"testcontents.bcn") != nullptr; }
// The test's own reference on the plug-in beside the test program.
lxw::unique_hmodule LoadPlugin() {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path path = fs::path(self).parent_path() / "testcontents.bcn";
    return lxw::unique_hmodule(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

struct PluginFixture : TreeFixture {
    TestMain main;
    SystoolLayer::CSystoolLayerWnd layer;
    void SetUp() override {
        TreeFixture::SetUp();
        ::DeleteFileW(RecordPath().c_str());
        ::SetEnvironmentVariableW(L"SCRIBORA_TESTCONTENTS_LOG", RecordPath().c_str());
        ASSERT_TRUE(lxw::CLxWnd::RegisterClass(L"SystemToolbarTestMain"));
        ASSERT_TRUE(main.CreateEx(0, L"SystemToolbarTestMain", L"main", WS_POPUP, RECT{0, 0, 10, 10}, nullptr,
                                  nullptr));
        ASSERT_TRUE(layer.Create(main.GetSafeHwnd()));
        host.main = &main;
        host.layer = &layer;
    }
    void TearDown() override {
        if (layer.GetSafeHwnd()) layer.Destroy();
        while (!main.contents.empty()) main.contents.back().contents->Close(nullptr);
        // The posted notices of what closed above.
        PumpUntil([this] {
            MSG msg;
            return !::PeekMessageW(&msg, main.GetSafeHwnd(), 0, 0, PM_NOREMOVE);
        });
        root.Unload();
        main.DestroyWindow();
        ::SetEnvironmentVariableW(L"SCRIBORA_TESTCONTENTS_LOG", nullptr);
        ::DeleteFileW(RecordPath().c_str());
        TreeFixture::TearDown();
    }
    // A profile of plug-in items on testcontents.bcn, which lies in the program's folder only.
    IScriboraMenuItem* Item(const std::string& sections, const wchar_t* name) {
        std::ofstream(folder / "board.brd") << sections;
        EXPECT_TRUE(root.Open((folder / "board.brd").wstring()));
        return root.CreateMenuItem(name);
    }
};

TEST_F(PluginFixture, FactoryMakesPluginItemsOfBcnModules) {
    const std::string sections =
        "[Plain]\naction = testcontents.bcn\nmethod = systoollayer\n"
        "[Quoted]\naction = \"TESTCONTENTS.BCN\"\n[Short]\naction = .bcn\n[Gone]\naction = gone.bcn\n";
    std::ofstream(folder / "board.brd") << sections;
    ASSERT_TRUE(root.Open((folder / "board.brd").wstring()));
    for (const wchar_t* name : {L"Plain", L"Quoted"}) {
        IScriboraMenuItem* item = root.CreateMenuItem(name);
        auto* plugin = dynamic_cast<SystemToolbar::CMenuItemContentsDll*>(item);
        EXPECT_NE(plugin, nullptr) << name;
        EXPECT_TRUE(PluginLoaded());
        delete item;
    }
    EXPECT_FALSE(PluginLoaded());
    // Four characters: a program item, as any other action.
    IScriboraMenuItem* item = root.CreateMenuItem(L"Short");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(dynamic_cast<SystemToolbar::CMenuItemContentsDll*>(item), nullptr);
    delete item;
    // A module that does not load makes no item: a program item would start the module itself.
    EXPECT_EQ(root.CreateMenuItem(L"Gone"), nullptr);
}

// A plug-in beside a profile on a drive that is not local is never loaded from there: the one in
// the program's folder is.
std::wstring g_remoteFolder;
bool NotInRemoteFolder(const std::wstring& path) {
    return path.rfind(g_remoteFolder, 0) != 0 && ScriboraHost::IsLocalFullPath(path);
}

TEST_F(PluginFixture, APluginBesideARemoteProfileComesFromTheProgramFolder) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path programCopy = fs::path(self).parent_path() / "testcontents.bcn";
    ASSERT_TRUE(::CopyFileW(programCopy.c_str(), (folder / "testcontents.bcn").c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW(programCopy.c_str(), (folder / "remoteonly.bcn").c_str(), FALSE));
    std::ofstream(folder / "board.brd") << "[Beside]\naction = testcontents.bcn\nmethod = systoollayer\n"
                                           "[Remote]\naction = remoteonly.bcn\nmethod = systoollayer\n";
    ASSERT_TRUE(root.Open((folder / "board.brd").wstring()));
    g_remoteFolder = folder.wstring();
    const auto previous = SystemToolbar::SetContentsPathCheck(&NotInRemoteFolder);
    std::unique_ptr<IScriboraMenuItem> beside(root.CreateMenuItem(L"Beside"));
    std::unique_ptr<IScriboraMenuItem> remote(root.CreateMenuItem(L"Remote"));
    SystemToolbar::SetContentsPathCheck(previous);
    auto* plugin = dynamic_cast<SystemToolbar::CMenuItemContentsDll*>(beside.get());
    ASSERT_NE(plugin, nullptr) << "the program folder's copy was not tried";
    wchar_t loaded[MAX_PATH] = {};
    ::GetModuleFileNameW(plugin->GetModule(), loaded, MAX_PATH);
    EXPECT_EQ(fs::path(loaded), programCopy);
    EXPECT_EQ(remote, nullptr) << "found only beside the remote profile: no item, no program item";
    EXPECT_EQ(::GetModuleHandleW(L"remoteonly.bcn"), nullptr);
}

TEST_F(PluginFixture, ToolLayerStartAndSecondClickWithModuleCounting) {
    IScriboraMenuItem* item = Item(
        "[Snap]\naction = testcontents.bcn\nmethod = systoollayer\naction_type = run/stop\nparameters = "
        "one\n",
        L"Snap");
    ASSERT_NE(item, nullptr);
    const HMODULE module = ::GetModuleHandleW(L"testcontents.bcn");
    ASSERT_NE(module, nullptr);
    EXPECT_FALSE(item->IsActived());
    EXPECT_TRUE(item->Action(5, 5));
    EXPECT_TRUE(item->IsActived());
    EXPECT_EQ(layer.GetCount(), 1);
    EXPECT_EQ(main.modules.Outstanding(module), 1);
    EXPECT_EQ(host.updates, 1);
    ASSERT_GE(Calls().size(), 2u);
    EXPECT_EQ(Calls()[1], "Create method=0 flags=0x1000 profile=1 main=0 module=1");

    // The second click ("run/stop") closes it; the reference comes back through the main window.
    EXPECT_TRUE(item->Action(5, 5));
    EXPECT_FALSE(item->IsActived());
    EXPECT_EQ(layer.GetCount(), 0);
    ASSERT_TRUE(PumpUntil([&] { return main.removed == 1; }));
    EXPECT_EQ(main.modules.Outstanding(module), 0);
    EXPECT_EQ(main.refused, 0);

    // The contents outlives its item: the module stays until both are gone.
    EXPECT_TRUE(item->Action(5, 5));
    delete item;
    EXPECT_TRUE(PluginLoaded());
    layer.Destroy();
    ASSERT_TRUE(PumpUntil([&] { return main.removed == 2; }));
    EXPECT_FALSE(PluginLoaded());
    const auto calls = Calls();
    EXPECT_EQ(calls.back(), "Unload");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Destroyed"), 2);
}

TEST_F(PluginFixture, RefusalsSelfClosingAndRunRun) {
    std::ofstream(folder / "board.brd")
        << "[Refuse]\naction = testcontents.bcn\nmethod = systoollayer\nparameters = refuse\n"
           "[Self]\naction = testcontents.bcn\nmethod = systoollayer\nparameters = close-itself\n"
           "[Stay]\naction = testcontents.bcn\nmethod = systoollayer\naction_type = run/stop\n"
           "parameters = refuse-close\n"
           "[Many]\naction = testcontents.bcn\nmethod = systoollayer\naction_type = run/run\n"
           "[Screen]\naction = testcontents.bcn\nmethod = screenlayer\n";
    ASSERT_TRUE(root.Open((folder / "board.brd").wstring()));
    const lxw::unique_hmodule own = LoadPlugin();
    const HMODULE module = own.get();
    ASSERT_NE(module, nullptr);

    std::unique_ptr<IScriboraMenuItem> refuse(root.CreateMenuItem(L"Refuse"));
    EXPECT_FALSE(refuse->Action(0, 0));
    EXPECT_EQ(main.modules.Outstanding(module), 0);  // the start's reference went back at once
    std::unique_ptr<IScriboraMenuItem> screen(root.CreateMenuItem(L"Screen"));
    EXPECT_FALSE(screen->Action(0, 0));

    std::unique_ptr<IScriboraMenuItem> self(root.CreateMenuItem(L"Self"));
    EXPECT_TRUE(self->Action(0, 0));
    EXPECT_TRUE(self->IsActived());
    ASSERT_TRUE(PumpUntil([&] { return main.removed == 1; }));
    EXPECT_FALSE(self->IsActived());
    EXPECT_EQ(main.modules.Outstanding(module), 0);

    std::unique_ptr<IScriboraMenuItem> stay(root.CreateMenuItem(L"Stay"));
    EXPECT_TRUE(stay->Action(0, 0));
    EXPECT_FALSE(stay->Action(0, 0));  // refused to close
    EXPECT_TRUE(stay->IsActived());

    std::unique_ptr<IScriboraMenuItem> many(root.CreateMenuItem(L"Many"));
    EXPECT_TRUE(many->Action(0, 0));
    EXPECT_TRUE(many->Action(0, 0));
    EXPECT_FALSE(many->IsActived());
    EXPECT_EQ(layer.GetCount(), 3);
    EXPECT_EQ(main.modules.Outstanding(module), 3);
}

TEST_F(PluginFixture, DestroyingTheToolLayerClosesTheLastFirst) {
    std::ofstream(folder / "board.brd") << "[One]\naction = testcontents.bcn\nmethod = systoollayer\n"
                                           "parameters = one\n"
                                           "[Two]\naction = testcontents.bcn\nmethod = systoollayer\n"
                                           "parameters = two\n"
                                           "[Three]\naction = testcontents.bcn\nmethod = systoollayer\n"
                                           "parameters = three\n";
    ASSERT_TRUE(root.Open((folder / "board.brd").wstring()));
    std::vector<std::unique_ptr<IScriboraMenuItem>> items;
    for (const wchar_t* name : {L"One", L"Two", L"Three"}) {
        items.emplace_back(root.CreateMenuItem(name));
        ASSERT_TRUE(items.back()->Action(0, 0));
    }
    ::DeleteFileW(RecordPath().c_str());
    layer.Destroy();
    ASSERT_TRUE(PumpUntil([&] { return main.removed == 3; }));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Close three", "Destroyed", "Close two", "Destroyed",
                                                 "Close one", "Destroyed"}));
    EXPECT_EQ(main.refused, 0);
}

TEST_F(PluginFixture, FramesOfTheContentsLayer) {
    std::ofstream(folder / "board.brd")
        << "[Frame]\naction = testcontents.bcn\nmethod = 0, contents\naction_type = run/stop\nparameters = "
           "placement\n"
           "[Insist]\naction = testcontents.bcn\nmethod = contents\nparameters = systool-only\n";
    ASSERT_TRUE(root.Open((folder / "board.brd").wstring()));
    const lxw::unique_hmodule own = LoadPlugin();
    const HMODULE module = own.get();
    ASSERT_NE(module, nullptr);

    // A plug-in that insists on the tool layer refuses a frame: the frame goes, nothing is kept.
    std::unique_ptr<IScriboraMenuItem> insist(root.CreateMenuItem(L"Insist"));
    EXPECT_FALSE(insist->Action(0, 0));
    EXPECT_TRUE(main.contents.empty());
    EXPECT_EQ(main.modules.Outstanding(module), 0);
    EXPECT_EQ(::FindWindowW(nullptr, L"BoardFrame"), nullptr);

    std::unique_ptr<IScriboraMenuItem> item(root.CreateMenuItem(L"Frame"));
    ASSERT_TRUE(item->Action(0, 0));
    ASSERT_EQ(main.contents.size(), 1u);
    EXPECT_TRUE(item->IsActived());
    HWND frame = ::FindWindowW(nullptr, L"BoardFrame");
    ASSERT_NE(frame, nullptr);
    RECT rc{};
    ::GetWindowRect(frame, &rc);
    EXPECT_EQ(rc.left, 40);  // the plug-in's placement request
    EXPECT_EQ(rc.top, 30);
    EXPECT_EQ(rc.right - rc.left, 300);
    EXPECT_EQ(rc.bottom - rc.top, 200);
    // Sizing below the minimum track size the plug-in asked for is refused; a resize is notified.
    ::SetWindowPos(frame, nullptr, 0, 0, 260, 180, SWP_NOMOVE | SWP_NOZORDER);
    RECT client{};
    ::GetClientRect(frame, &client);
    const std::string resized =
        "Notify 1 " + std::to_string(client.right) + "x" + std::to_string(client.bottom);
    const auto calls = Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), resized), calls.end());
    // The close box: the plug-in closes, the frame goes, the reference comes back.
    ::SendMessageW(frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(frame));
    ASSERT_TRUE(PumpUntil([&] { return main.contents.empty() && main.modules.Outstanding(module) == 0; }));
    EXPECT_FALSE(item->IsActived());
}

// A frame window refused after its first message (a hook makes its creation fail): the frame
// is freed exactly once, by its own last message, and the start reports the failure. While the
// start runs, freed blocks are kept as they were instead of going back to the heap, so a read of
// the freed frame sees it whole and a second delete of it shows in the count of live frames.
HHOOK g_frameHook = nullptr;
WNDPROC g_frameProc = nullptr;
LRESULT CALLBACK FailCreate(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) return -1;
    return ::CallWindowProcW(g_frameProc, hwnd, msg, wParam, lParam);
}
LRESULT CALLBACK RefuseFrames(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTW* cs = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
        if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && std::wstring(cs->lpszName) == L"BoardFrame")
            g_frameProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
                reinterpret_cast<HWND>(wParam), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FailCreate)));
    }
    return ::CallNextHookEx(g_frameHook, code, wParam, lParam);
}

TEST_F(PluginFixture, AFrameRefusedAfterItsFirstMessageIsFreedOnce) {
    std::ofstream(folder / "board.brd") << "[Frame]\naction = testcontents.bcn\nmethod = contents\n";
    ASSERT_TRUE(root.Open((folder / "board.brd").wstring()));
    const lxw::unique_hmodule own = LoadPlugin();
    ASSERT_NE(own.get(), nullptr);
    std::unique_ptr<IScriboraMenuItem> item(root.CreateMenuItem(L"Frame"));
    ASSERT_NE(item, nullptr);
    const int frames = ContentsLayer::CBcnFrame::LiveFrames();
    g_frameHook = ::SetWindowsHookExW(WH_CBT, &RefuseFrames, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(g_frameHook, nullptr);
    KeepFreedBlocks(true);
    const BOOL started = item->Action(0, 0);
    KeepFreedBlocks(false);
    ::UnhookWindowsHookEx(g_frameHook);
    ASSERT_NE(g_frameProc, nullptr) << "the hook saw no frame";
    EXPECT_FALSE(started);
    EXPECT_EQ(ContentsLayer::CBcnFrame::LiveFrames(), frames) << "the frame is freed";
    EXPECT_EQ(g_callsOnFreed, 0) << "the freed frame was deleted again";
    EXPECT_TRUE(main.contents.empty());
    EXPECT_EQ(main.modules.Outstanding(own.get()), 0) << "the start's reference went back";
    EXPECT_FALSE(item->IsActived());
}

TEST(BcnFrame, RectangleIsTheMiddleThreeQuartersOfTheMonitor) {
    const RECT r = ContentsLayer::FrameRectOnMonitor(RECT{1280, 0, 1280 + 1024, 768});
    EXPECT_EQ(r.left, 1280 + 128);
    EXPECT_EQ(r.top, 96);
    EXPECT_EQ(r.right, 1280 + 1024 - 128);
    EXPECT_EQ(r.bottom, 768 - 96);
}

}  // namespace
