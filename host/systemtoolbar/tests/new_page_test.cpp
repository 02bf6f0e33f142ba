// The new-page item with real files and a recording host: the background list from a profile
// section (colours, pictures, a wildcard, an unreadable and an undecodable file), thumbnails with
// their labels, the panel's size and drawing over a history, and clicks through the host service's
// real page rules.

#include <gtest/gtest.h>
#include <windows.h>
#include <objidl.h>
#include <shlwapi.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BoardProfile.h"
#include "FakeItemHost_p.h"
#include "FakeServiceSite_p.h"
#include "HostService.h"
#include "LxBoard/LxGdiplusUtil.h"
#include "NewPageItem.h"
#include "NewPageRules.h"
#include "lxcom/ptr.h"
#include "lxw/handles.h"

using namespace SystemToolbar;
namespace bci = BoardContentsInterface;
namespace fs = std::filesystem;

namespace {

// The layers behind the host service: a shade on the tool bar's monitor or not, the pages opened.
using PageSite = FakeServiceSite;

// Stands in for the main board. Most of the info getters and setters and Execute go to a real
// CHostService, so a click in the panel passes through its page rules and arrives as a request in
// site.pages. The remaining answers are fixed.
struct Board : bci::IBoardMain {
    PageSite site;
    // The service is built from a reference to the site, so site has to stay declared before it.
    ScriboraHost::CHostService service{site};
    BOOL IsEnabled(int) override { return TRUE; }
    BOOL GetMonitorRect(int*, RECT*, BOOL) override { return FALSE; }
    int GetMonitorIndexFromPoint(int, int) override { return 0; }
    const bci::LineInfo* GetLineInfo() override { return service.GetLineInfo(); }
    BOOL SetLineInfo(const bci::LineInfo* line) override { return service.SetLineInfo(line); }
    const bci::SurfaceInfo* GetSurfaceInfo() override { return service.GetSurfaceInfo(); }
    BOOL SetSurfaceInfo(const bci::SurfaceInfo* s) override { return service.SetSurfaceInfo(s); }
    const bci::ToolInfo* GetToolInfo() override { return service.GetToolInfo(); }
    BOOL SetToolInfo(const bci::ToolInfo* tool) override { return service.SetToolInfo(tool); }
    const bci::EnvironmentInfo* GetEnvironmentInfo() override { return service.GetEnvironmentInfo(); }
    BOOL SetEnvironmentInfo(const bci::EnvironmentInfo* env) override {
        return service.SetEnvironmentInfo(env);
    }
    void GetLastPenInfo(const bci::ToolInfo** tool, const bci::LineInfo** line) override {
        service.GetLastPenInfo(tool, line);
    }
    BOOL EnableMainWindow(BOOL) override { return TRUE; }
    BOOL SetToolCursor(const bci::ToolInfo*, BOOL) override { return TRUE; }
    BOOL Execute(int command, int arg, int* result) override { return service.Execute(command, arg, result); }
    void SkinWindow(HWND, BOOL) override {}
};

// A page without a picture has a null thumbnail, and the panel then has only the value to paint
// with.
struct HistoryPage {
    int value;
    std::unique_ptr<CLxBitmap> thumbnail;
};

// The main window's part: log lines, the page background and a history of pages.
struct PageHost : FakeItemHost {
    // Not owned; the fixture's SetUp points it at its own board before an item is built.
    Board* board = nullptr;
    std::vector<std::pair<std::wstring, int>> log;
    // The start value differs from both "(null)" and an empty text, so a test can tell no call, a
    // null file and an empty file apart.
    std::wstring background = L"(unset)";
    COLORREF backgroundColour = 0;
    std::vector<HistoryPage> history;

    PageHost() { drawing = drawOnWindow = true; }
    void SplashShowText(const wchar_t* text, int level) override { log.emplace_back(text, level); }
    bci::IBoardMain* GetBoardMain() override { return board; }
    void SetPageBackground(const wchar_t* file, COLORREF colour) override {
        background = file ? file : L"(null)";
        backgroundColour = colour;
    }
    int GetHistoryCount() override { return static_cast<int>(history.size()); }
    // The bitmap handed out still belongs to the history and may be null. It dies with its entry,
    // so it must not be kept across RemoveHistory.
    BOOL GetHistoryPage(int index, int* value, CLxBitmap** thumbnail) override {
        if (index < 0 || index >= GetHistoryCount()) return FALSE;
        *value = history[static_cast<size_t>(index)].value;
        *thumbnail = history[static_cast<size_t>(index)].thumbnail.get();
        return TRUE;
    }
    // An index out of range is ignored. Erasing moves the later pages down by one: after removing
    // page 1, the old page 2 answers to index 1.
    void RemoveHistory(int index) override {
        if (index >= 0 && index < GetHistoryCount()) history.erase(history.begin() + index);
    }
    // With w at 0 or below the page gets no thumbnail, and h and colour have no effect.
    void AddPage(int value, int w, int h, COLORREF colour) {
        HistoryPage page{value, nullptr};
        if (w > 0) {
            page.thumbnail = std::make_unique<CLxBitmap>();
            page.thumbnail->Create(w, h, 32);
            page.thumbnail->FillSolidRect(RECT{0, 0, w, h}, colour, 255);
        }
        history.push_back(std::move(page));
    }
};

// A pixel of a 32-bit bitmap as 0xAARRGGBB.
std::uint32_t Pixel(const CLxBitmap& b, int x, int y) {
    // The bytes lie in memory as blue, green, red, alpha. The alpha is widened to unsigned before
    // the shift, because a set top bit would not fit in an int.
    const BYTE* p = b.GetRow(y) + 4 * x;
    return (static_cast<std::uint32_t>(p[3]) << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
}
// COLORREF keeps red in its lowest byte, so red and blue change places to match Pixel: 0x1E140A
// becomes 0xFF0A141E.
std::uint32_t Opaque(COLORREF c) {
    return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// A border of 0xFFFFFFFF means none, which RGB() can't produce because it leaves the top byte
// zero. Otherwise the whole picture is painted in the border colour first and the fill goes over
// it two pixels in from each side.
bool SavePng(const fs::path& path, int w, int h, COLORREF fill, COLORREF border = 0xFFFFFFFF) {
    CLxBitmap picture;
    if (!picture.Create(w, h, 32)) return false;
    picture.FillSolidRect(RECT{0, 0, w, h}, border == 0xFFFFFFFF ? fill : border, 255);
    if (border != 0xFFFFFFFF) picture.FillSolidRect(RECT{2, 2, w - 2, h - 2}, fill, 255);
    // The smart pointer lets go of the stream on return, so the file is closed before a test reads
    // it.
    lxcom::ComPtr<IStream> stream;
    if (FAILED(::SHCreateStreamOnFileEx(path.c_str(), STGM_CREATE | STGM_WRITE, FILE_ATTRIBUTE_NORMAL, TRUE,
                                        nullptr, stream.put())))
        return false;
    CLxGdiplusUtil util;
    return util.Save(stream.get(), CLxGdiplusUtil::CGdiplus::GetPngCodecID(), picture, 100) != FALSE;
}

class NewPage : public ::testing::Test {
protected:
    // GDI+ is started once for the whole suite, since SavePng needs its codecs. The returned token
    // is what the shutdown call takes.
    static void SetUpTestSuite() { s_gdiplus = CLxGdiplusUtil::CGdiplus::InitGdiPlus(); }
    static void TearDownTestSuite() { CLxGdiplusUtil::CGdiplus::ExitGdiPlus(s_gdiplus); }

    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        // The process id keeps test programs that run side by side out of each other's folder.
        // Removing it first clears what an interrupted run with the same id may have left.
        folder = fs::path(temp) / (L"newpage-" + std::to_wstring(::GetCurrentProcessId()));
        fs::remove_all(folder);
        fs::create_directories(folder / "pics");
        host.board = &board;
    }
    // The item goes before the profile whose entry data it was made from, and the folder goes
    // last. The error_code form of remove_all reports a failed deletion there instead of throwing
    // out of the teardown.
    void TearDown() override {
        item.reset();
        profile.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Builds the item from a section with these "item" values.
    void Build(const std::vector<std::wstring>& values) {
        std::wofstream out(folder / "board.brd");
        out << L"[Sys.NewPage]\ndescription = New page\n";
        for (const std::wstring& v : values) out << L"item = " << v << L"\n";
        // The profile is opened by name right below, so the buffered text has to reach the disk
        // first.
        out.close();
        profile = std::make_unique<CBoardProfile>();
        ASSERT_TRUE(profile->Open((folder / "board.brd").wstring(), FALSE));
        // The last argument is the folder that relative picture names start from: "small.png" is
        // found as folder\small.png.
        item = std::make_unique<CMenuItemSysNewPage>(profile->CreateEntryData(L"Sys.NewPage"), &host,
                                                     folder.wstring());
        // Borrowed from the item, so it is valid only until the next Build or TearDown.
        panel = static_cast<CMenuItemSysNewPage::CSubMenuItem*>(item->GetItem(0));
    }

    static void* s_gdiplus;
    fs::path folder;
    Board board;
    PageHost host;
    // Declared after board and host, so the profile and the item are destroyed before the objects
    // they were given.
    std::unique_ptr<CBoardProfile> profile;
    std::unique_ptr<CMenuItemSysNewPage> item;
    CMenuItemSysNewPage::CSubMenuItem* panel = nullptr;
};
void* NewPage::s_gdiplus = nullptr;

TEST_F(NewPage, TheBackgroundListFromColoursPicturesAndAPattern) {
    // Exactly half of the 110 x 90 thumbnail in both directions, so the enlarged picture fills it
    // without bands at the edges.
    ASSERT_TRUE(SavePng(folder / "small.png", 55, 45, RGB(0, 0, 160)));
    // The 2-pixel border gives the edge colour that the wildcard entry must pick up: RGB(10, 20,
    // 30) is 0x1E140A as a COLORREF.
    ASSERT_TRUE(SavePng(folder / "pics" / "a.png", 300, 100, RGB(200, 200, 200), RGB(10, 20, 30)));
    ASSERT_TRUE(SavePng(folder / "pics" / "b.png", 40, 200, RGB(90, 90, 90), RGB(250, 240, 230)));
    ASSERT_TRUE(SavePng(folder / "locked.png", 20, 20, RGB(0, 255, 0)));
    fs::create_directories(folder / "pics" / "folder.png");  // a folder that matches: skipped
    { std::ofstream(folder / "pics" / "c.png") << "not a picture"; }
    { std::ofstream(folder / "bad.png") << "not a picture either"; }
    // Someone writing the file: it cannot be opened without letting writers in.
    lxw::unique_file writer(::CreateFileW((folder / "locked.png").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    // The handle has to stay open until Build has read the list. It closes at the end of the test,
    // before TearDown removes the folder.
    ASSERT_TRUE(writer);

    Build({L"0x202020", L"0xffffff, small.png", L",small.png", L"0x00ff00, \"locked.png\"", L"5, bad.png",
           L"0x123456, pics\\*.png", (folder / "small.png").wstring().insert(0, L"0x0000ff, ")});
    // Seven values make six entries: the plain colour, small.png, colour 0 without a file for
    // ",small.png", nothing for locked.png or bad.png, two for the pattern and one for the
    // absolute path.
    ASSERT_EQ(panel->GetBackgroundCount(), 6);
    // The pattern's matches come in the file system's order.
    const bool aFirst = panel->GetBackground(3)->path == (folder / "pics" / "a.png").wstring();
    struct Expect {
        COLORREF colour;
        const wchar_t* file;  // relative to the folder; null for a plain colour
    } expected[] = {
        {0x202020, nullptr},
        {0xFFFFFF, L"small.png"},
        {0, nullptr},
        // wildcard matches take their picture's edge colour
        {aFirst ? 0x1E140Au : 0xE6F0FAu, aFirst ? L"pics\\a.png" : L"pics\\b.png"},
        {aFirst ? 0xE6F0FAu : 0x1E140Au, aFirst ? L"pics\\b.png" : L"pics\\a.png"},
        {0x0000FF, L"small.png"},  // an absolute path
    };
    for (int i = 0; i < 6; ++i) {
        const auto* entry = panel->GetBackground(i);
        EXPECT_EQ(entry->colour, expected[i].colour) << i;
        EXPECT_EQ(entry->path, expected[i].file ? (folder / expected[i].file).wstring() : std::wstring())
            << i;
        // A thumbnail exists exactly where a file was taken; plain colours have none.
        EXPECT_EQ(entry->thumbnail.IsCreated(), expected[i].file != nullptr) << i;
    }
    // Only the file that can't be opened is reported. The undecodable bad.png and c.png and the
    // folder named like a picture are passed over without a line.
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_EQ(host.log[0].first, L" - can't open background file\n  'locked.png'");
    EXPECT_EQ(host.log[0].second, 1);

    // The small picture fills its thumbnail (enlarged); its name is written white over it near
    // the top left, and nowhere near the bottom.
    const CLxBitmap& small = panel->GetBackground(1)->thumbnail;
    ASSERT_EQ(small.GetWidth(), 110);
    ASSERT_EQ(small.GetHeight(), 90);
    EXPECT_EQ(Pixel(small, 1, 45), Opaque(RGB(0, 0, 160)));
    EXPECT_EQ(Pixel(small, 108, 88), Opaque(RGB(0, 0, 160)));
    // Text rendering varies between machines, so the label is checked by pixel counts in a region
    // around it rather than by exact positions.
    int white = 0, dark = 0;
    for (int y = 3; y < 18; ++y) {
        for (int x = 3; x < 80; ++x) {
            const std::uint32_t p = Pixel(small, x, y);
            // The picture has no red at all, so a red above 200 can only come from the label.
            if ((p & 0xFFFFFF) == 0xFFFFFF || ((p >> 16) & 0xFF) > 200) ++white;
            // The picture's blue is 160, so a blue under 100 can only be the outline.
            if ((p & 0xFF) < 100) ++dark;  // the outline darkens the blue
        }
    }
    EXPECT_GT(white, 20) << "the label";
    EXPECT_GT(dark, 20) << "the label's outline";
    for (int x = 0; x < 110; ++x) EXPECT_EQ(Pixel(small, x, 80), Opaque(RGB(0, 0, 160))) << x;
    // Counts the pixels whose alpha is not 255. The shift binds tighter than the comparison, so
    // the alpha byte is compared and each miss adds one.
    int clear = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 110; ++x) clear += Pixel(small, x, y) >> 24 != 0xFF;
    EXPECT_EQ(clear, 0) << "the thumbnail is opaque, its label too";

    // The wide picture is centred in its edge colour: bands above and below.
    const CLxBitmap& wide = panel->GetBackground(aFirst ? 3 : 4)->thumbnail;
    // 300 x 100 shrinks to about 110 x 37 and is centred, so it covers roughly rows 26 to 63: row
    // 2 lies in the upper band and row 45 in the picture.
    EXPECT_EQ(Pixel(wide, 55, 2), Opaque(0x1E140A));
    EXPECT_EQ(Pixel(wide, 55, 45), Opaque(RGB(200, 200, 200)));
}

TEST_F(NewPage, APatternAddsFilesOnlyUpToTwentyCells) {
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(SavePng(folder / "pics" / ("p" + std::to_string(10 + i) + ".png"), 8, 8, RGB(i, 0, 0)));
    Build({L"1", L"2", L"3", L"0, pics\\p*.png", L"4"});
    // The three colours leave 17 of the twenty cells, so 13 of the 30 matches are dropped. The
    // limit holds for the pattern only: the plain colour after it is still added, as entry 20.
    EXPECT_EQ(panel->GetBackgroundCount(), 3 + 17 + 1);
    EXPECT_EQ(panel->GetBackground(20)->colour, 4u);
    EXPECT_TRUE(host.log.empty());
}

TEST_F(NewPage, TheItemFollowsThePageCommand) {
    Build({L"0xffffff"});
    EXPECT_EQ(item->GetName(), L"Sys.NewPage");
    EXPECT_EQ(panel->GetName(), L"Sys.NewPage.Sub");
    EXPECT_EQ(item->GetDescription(), L"New page");
    // The index makes no difference here: 7 gives the same panel as 0.
    EXPECT_EQ(item->GetItem(7), panel);
    SIZE size{};
    // The size is filled in although the answer is FALSE, so the result can't be read as "no
    // size".
    EXPECT_FALSE(item->GetSize(&size));
    EXPECT_EQ(size.cx, 32);
    EXPECT_TRUE(panel->GetSize(&size));

    CLxBitmap target;
    ASSERT_TRUE(target.Create(32, 32, 32));
    for (bool shade : {false, true}) {
        // The item asks through the board's service, so changing the site's flag is enough to
        // switch it between enabled and disabled.
        board.site.shade = shade;
        EXPECT_EQ(item->IsEnabled(), shade ? FALSE : TRUE);
        // Cleared to full transparency before each pass, so that opaque pixels can only come from
        // this Draw.
        target.FillSolidRect(RECT{0, 0, 32, 32}, 0, 0);
        item->Draw(&target, 0, 0, FALSE, FALSE);
        int drawn = 0, green = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const std::uint32_t p = Pixel(target, x, y);
                drawn += p >> 24 == 0xFF;
                // Green must exceed red by more than 60. In a grey pixel the two are equal, so the
                // disabled cell counts none.
                green += ((p >> 8) & 0xFF) > ((p >> 16) & 0xFF) + 60;
            }
        }
        EXPECT_GT(drawn, 200) << shade;
        // The enabled cell's plus is green; the disabled one is grey.
        if (shade)
            EXPECT_EQ(green, 0);
        else
            EXPECT_GT(green, 40);
    }
}

TEST_F(NewPage, ThePanelOverAHistory) {
    Build({L"0x00ff00", L"0x0000ff", L"0xff0000"});
    // As a COLORREF 0x00FFFF is yellow, which stands out from the black thumbnail on it.
    host.AddPage(0x00FFFF, 50, 40, RGB(0, 0, 0));  // small: drawn at its own size
    host.AddPage(-1, 150, 100, RGB(90, 90, 90));   // a desktop page: its value leaves the colours
    for (int i = 0; i < 5; ++i) host.AddPage(0x808080, 0, 0, 0);  // no thumbnail
    SIZE size{};
    ASSERT_TRUE(panel->GetSize(&size));
    // One column of 120 for the backgrounds and two for the history, as seven pages fill five rows
    // and two more. The height is five rows of 100.
    EXPECT_EQ(size.cx, 360);
    EXPECT_EQ(size.cy, 500);

    // Larger than the panel, which is drawn at 20, 30, so a position that forgets the offset shows
    // up in the pixel checks.
    CLxBitmap target;
    ASSERT_TRUE(target.Create(400, 540, 32));
    target.FillSolidRect(RECT{0, 0, 400, 540}, RGB(1, 2, 3), 255);
    target.FillSolidRect(RECT{0, 0, 400, 540}, 0xFFFFFFFF, 0);  // the colours stay, the alpha goes
    panel->Draw(&target, 20, 30, FALSE, FALSE);
    const std::uint32_t ground = Opaque(kNewPageBackgroundGround);
    // Three backgrounds in rows of 100 make a part 120 x 300. These two points lie in the margins
    // at its opposite corners, and the next one just below it.
    EXPECT_EQ(Pixel(target, 20 + 2, 30 + 2), ground);
    EXPECT_EQ(Pixel(target, 20 + 117, 30 + 297), ground);
    EXPECT_EQ(Pixel(target, 20 + 60, 30 + 302) >> 24, 0u) << "below the background part";
    // The middle of the second cell, which holds entry 1.
    EXPECT_EQ(Pixel(target, 20 + 60, 30 + 150), Opaque(0x0000FF));
    // Page 0: value fill around its small thumbnail, centred.
    const int px = 20 + 125, py = 30 + 5;
    // In the 110 x 90 cell a 50 x 40 thumbnail covers x 30 to 79 and y 25 to 64. The centre is
    // therefore black, while x 27 and y 24 just miss it and show the page's value.
    EXPECT_EQ(Pixel(target, px + 55, py + 45), Opaque(RGB(0, 0, 0)));
    EXPECT_EQ(Pixel(target, px + 27, py + 45), Opaque(0x00FFFF)) << "left of the thumbnail: not enlarged";
    EXPECT_EQ(Pixel(target, px + 55, py + 24), Opaque(0x00FFFF));
    // Its corner buttons: delete at the top right, background only at the bottom right.
    const std::uint32_t button = Pixel(target, px + 100, py + 3);
    // Checked as a range of reds, so shading in the button's picture does not matter.
    EXPECT_TRUE(((button >> 16) & 0xFF) > 0xB0 && ((button >> 8) & 0xFF) < 0x60 && (button & 0xFF) < 0x60)
        << std::hex << button;
    // Row 80 is below the small thumbnail, so without a button both points would have the same
    // fill.
    EXPECT_NE(Pixel(target, px + 100, py + 80), Pixel(target, px + 50, py + 80));
    // Page 1 (a desktop page): the thumbnail shrunk to fit (110 x 73), the band above keeps the
    // colours and is made opaque.
    const int qx = 20 + 125, qy = 30 + 105;
    // 150 x 100 shrinks to 110 x 73, which leaves bands of about 8 rows. Row 3 lies in the upper
    // one and shows the target's own 1, 2, 3 with the alpha raised to 255.
    EXPECT_EQ(Pixel(target, qx + 50, qy + 3), 0xFF010203u);
    EXPECT_EQ(Pixel(target, qx + 50, qy + 45), Opaque(RGB(90, 90, 90)));
    // Page 5 starts the third column.
    EXPECT_EQ(Pixel(target, 20 + 245 + 40, 30 + 5 + 40), Opaque(0x808080));
    // An eighth page would be the third cell of this column, from y 200; its place keeps alpha 0.
    EXPECT_EQ(Pixel(target, 20 + 245 + 40, 30 + 205) >> 24, 0u) << "no eighth page";
}

TEST_F(NewPage, ClicksOpenBackgroundsAndHistoryPagesOrDeleteThem) {
    ASSERT_TRUE(SavePng(folder / "grid.png", 30, 30, RGB(9, 9, 9)));
    Build({L"0x112233", L"0x445566, grid.png", L"0xffffff"});
    for (int i = 0; i < 7; ++i) host.AddPage(0x10 + i, 0, 0, 0);
    // The site keeps its own count, apart from the host's list, so both have to be set to seven.
    board.site.historyCount = 7;

    EXPECT_TRUE(panel->Action(60, 150));
    EXPECT_EQ(host.background, (folder / "grid.png").wstring());
    EXPECT_EQ(host.backgroundColour, 0x445566u);
    // With INT_MAX as x, y is an entry index instead of a position, so this picks the first
    // background. Its missing file arrives as an empty text, not as null.
    EXPECT_TRUE(panel->Action(INT_MAX, 0));
    EXPECT_EQ(host.background, L"");
    EXPECT_EQ(host.backgroundColour, 0x112233u);
    ASSERT_EQ(board.site.pages.size(), 2u);
    // A plain colour is also requested as a picture page.
    EXPECT_EQ(board.site.pages[1].kind, ScriboraHost::PageRequest::kPicture);

    // The history cells start at x 120 and are 120 x 100, so page 1 covers x 120 to 239 and y 100
    // to 199. Entry indexes count the three backgrounds first, which makes 3 + 2 the third page.
    struct Case {
        int x, y;
        int historyIndex;
        bool backgroundOnly;
    } opens[] = {
        {180, 150, 1, false},  // the centre of page 1's cell
        {240 - 10, 200 - 10, 1, true},
        {240 - 2, 100 + 2, 1, false},  // the margin beside the delete button
        {INT_MAX, 3 + 2, 2, false},    // the entry index form: the third page
    };
    for (const Case& c : opens) {
        // Emptied for each click, so the single request checked below belongs to this case.
        board.site.pages.clear();
        EXPECT_TRUE(panel->Action(c.x, c.y)) << c.x << "," << c.y;
        ASSERT_EQ(board.site.pages.size(), 1u) << c.x << "," << c.y;
        EXPECT_EQ(board.site.pages[0].kind, ScriboraHost::PageRequest::kHistory);
        EXPECT_EQ(board.site.pages[0].historyIndex, c.historyIndex) << c.x << "," << c.y;
        EXPECT_EQ(board.site.pages[0].backgroundOnly, c.backgroundOnly) << c.x << "," << c.y;
    }
    EXPECT_EQ(host.GetHistoryCount(), 7);

    board.site.pages.clear();
    // Deleting answers FALSE, unlike the clicks that open a page, and sends no page request.
    EXPECT_FALSE(panel->Action(240 - 10, 100 + 10));  // page 1's delete button
    EXPECT_TRUE(board.site.pages.empty());
    ASSERT_EQ(host.GetHistoryCount(), 6);
    EXPECT_EQ(host.history[1].value, 0x12) << "page 1 is gone";
    // Third column, third row is page 7, past the six that are left; the next click is in the
    // fourth background row, where only three are filled. Both answer TRUE and change nothing.
    EXPECT_TRUE(panel->Action(300, 250));  // no cell
    EXPECT_TRUE(panel->Action(60, 350));
    EXPECT_TRUE(board.site.pages.empty());
    EXPECT_EQ(host.GetHistoryCount(), 6);
}

}  // namespace
