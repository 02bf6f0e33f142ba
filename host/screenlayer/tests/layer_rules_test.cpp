// The captured screen's window-free rules: snapshots, the shared dirty rectangle, the update
// throttle, placement, thumbnails, history names and pruning, and composition of the frozen
// picture, the annotation and a stroke's rows.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "LayerRules.h"

using namespace ScreenLayer;
namespace bci = BoardContentsInterface;

TEST(Snapshots, KeepsTenAndDiscardsUndoneStates) {
    CSnapshotList<int> list;
    EXPECT_EQ(list.Undo(), nullptr);
    for (int i = 0; i < 12; ++i) list.Take(std::make_unique<int>(i));
    EXPECT_EQ(list.Count(), 10);
    EXPECT_EQ(*list.Current(), 11);
    int undos = 0;
    while (list.Undo()) ++undos;
    EXPECT_EQ(undos, 9);
    EXPECT_EQ(*list.Current(), 2);  // the oldest kept state
    EXPECT_FALSE(list.CanUndo());
    ASSERT_NE(list.Redo(), nullptr);
    EXPECT_EQ(*list.Current(), 3);

    // Two undos, then a new state: the undone ones are gone and redo has nothing.
    CSnapshotList<int> b;
    for (int i = 0; i < 4; ++i) b.Take(std::make_unique<int>(i));
    b.Undo();
    b.Undo();
    EXPECT_TRUE(b.CanRedo());
    b.Take(std::make_unique<int>(9));
    EXPECT_FALSE(b.CanRedo());
    EXPECT_EQ(b.Count(), 3);
    EXPECT_EQ(*b.Current(), 9);
    b.Undo();
    EXPECT_EQ(*b.Current(), 1);
    b.Take(nullptr);  // a failed copy changes nothing
    EXPECT_EQ(b.Count(), 3);
    EXPECT_EQ(b.Index(), 1);
}

TEST(DirtyRect, UnionFromManyThreadsIsComplete) {
    CDirtyRect dirty;
    EXPECT_TRUE(IsEmptyRect(dirty.Take()));
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&dirty, t] {
            for (int i = 0; i < 2000; ++i) dirty.Add(RECT{t * 10 + i % 7, i % 50, t * 10 + 20, 60 + t});
        });
    for (auto& w : workers) w.join();
    const RECT r = dirty.Take();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 63);
    EXPECT_TRUE(IsEmptyRect(dirty.Peek()));
}

TEST(StrokeUpdates, PendingUpdatesThrottledAndNeedCapture) {
    const std::uint64_t t0 = 1000000000ull;
    EXPECT_TRUE(ShouldSendStrokeUpdate(0, t0, t0, false));
    EXPECT_FALSE(ShouldSendStrokeUpdate(3, t0 + 3000000, t0, true));
    EXPECT_TRUE(ShouldSendStrokeUpdate(3, t0 + 3000001, t0, true));
    EXPECT_FALSE(ShouldSendStrokeUpdate(3, t0 + 9000000, t0, false));
}

TEST(Placement, BackgroundAndThumbnail) {
    struct Row {
        int tw, th, pw, ph;
        RECT want;
    };
    const Row rows[] = {{1920, 1080, 800, 600, {560, 240, 1360, 840}},
                        {1920, 1080, 3840, 1080, {0, 270, 1920, 810}},
                        {1920, 1080, 1920, 1080, {0, 0, 1920, 1080}},
                        {100, 100, 0, 5, {0, 0, 0, 0}}};
    for (const Row& r : rows) {
        const RECT got = FitCentred(r.tw, r.th, r.pw, r.ph);
        EXPECT_EQ(got.left, r.want.left);
        EXPECT_EQ(got.top, r.want.top);
        EXPECT_EQ(got.right, r.want.right);
        EXPECT_EQ(got.bottom, r.want.bottom);
    }
    EXPECT_EQ(ThumbnailSize(1920, 1080).cx, 150);
    EXPECT_EQ(ThumbnailSize(1920, 1080).cy, 84);
    EXPECT_EQ(ThumbnailSize(100, 50).cx, 100);
    EXPECT_EQ(ThumbnailSize(100, 50).cy, 50);
    EXPECT_EQ(ThumbnailSize(1080, 1920).cx, 84);
    EXPECT_EQ(ThumbnailSize(1080, 1920).cy, 150);
}

TEST(HistoryFiles, NamesAndPruning) {
    const LocalTime t{2026, 3, 4, 5, 6, 7};
    EXPECT_EQ(HistoryFileName(t), L"20260304050607.jpg");
    EXPECT_EQ(HistoryFileName(t, 2), L"20260304050607-2.jpg");
    for (const wchar_t* yes : {L"20260304050607.jpg", L"20260304050607-2.jpg", L"20260304050607.JPG"})
        EXPECT_TRUE(IsHistoryFileName(yes)) << yes;
    for (const wchar_t* no : {L"holiday.jpg", L"2026030405060.jpg", L"20260304050607.jpeg",
                              L"20260304050607-.jpg", L"20260304050607x.jpg", L"x20260304050607.jpg"})
        EXPECT_FALSE(IsHistoryFileName(no)) << no;

    // Listed in this order: a young file in the middle does not end the pruning, and a picture
    // of the user's own in the folder is never touched.
    const std::vector<HistoryFileFact> files = {
        {L"20250101000000.jpg", false, 40},    {L"20250106000000.jpg", false, 35},
        {L"20250205000000.jpg", false, 10},    {L"20250208000000.jpg", false, 2},
        {L"20240101000000-2.jpg", false, 400}, {L"holiday.jpg", false, 900},
        {L"20230101000000.jpg", true, 900},    {L"20230101000001.jpg", false, -1},
        {L"20250107000000.jpg", false, 30}};
    const std::vector<std::wstring> want = {L"20250101000000.jpg", L"20250106000000.jpg",
                                            L"20240101000000-2.jpg", L"20250107000000.jpg"};
    EXPECT_EQ(HistoryFilesToPrune(files, 30), want);
}

namespace {

DWORD Pixel(const CLxBitmap& b, int x, int y) {
    DWORD v;
    std::memcpy(&v, b.GetRow(y) + x * 4, 4);
    return v;
}

void Fill(CLxBitmap& b, DWORD v) {
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x) std::memcpy(b.GetRow(y) + x * 4, &v, 4);
}

}  // namespace

TEST(Composition, FrozenPictureAnnotationAndStroke) {
    CLxBitmap screen, annotation, merged;
    ASSERT_TRUE(screen.Create(64, 48, 32));
    ASSERT_TRUE(annotation.Create(64, 48, 32));
    ASSERT_TRUE(merged.Create(64, 48, 32));
    Fill(screen, 0xFF2040C0);  // opaque blue-ish picture
    Fill(merged, 0x00000000);
    // Half-transparent white ink (premultiplied) at (5, 5).
    const DWORD ink = 0x80808080;
    std::memcpy(annotation.GetRow(5) + 5 * 4, &ink, 4);
    CLayerComposer composer(screen, annotation, merged);
    composer.ComposeAnnotation(composer.Whole());
    EXPECT_EQ(Pixel(merged, 0, 0), 0xFF2040C0u);
    const DWORD mixed = Pixel(merged, 5, 5);
    EXPECT_EQ(mixed >> 24, 0xFFu);
    EXPECT_GT((mixed >> 16) & 0xFF, 0x20u);  // red rose toward white
    EXPECT_LT((mixed >> 16) & 0xFF, 0xFFu);

    // A pen stroke drawn by a drawable: final update writes the annotation and the merged bitmap.
    bci::NormalPenToolInfo pen(0, 1);
    bci::LineInfo line(6, 0xFFFF0000, 0);
    bci::SurfaceInfo surface(0);
    bci::EnvironmentInfo env(-1, 0);
    std::unique_ptr<bci::IDrawable> drawable(
        bci::CreateDrawable(SIZE{64, 48}, nullptr, nullptr, &env, &pen, &line, &surface));
    ASSERT_NE(drawable, nullptr);
    drawable->AddPoint(bci::MousePt(10, 30, bci::MOUSEPT_FIRST, 0));
    drawable->AddPoint(bci::MousePt(50, 30, 0, 20));
    drawable->AddPoint(bci::MousePt(50, 31, bci::MOUSEPT_LAST, 20));
    composer.ComposeDrawable(*drawable, RECT{0, 0, 64, 48}, false);
    EXPECT_EQ(Pixel(annotation, 30, 30), 0u);  // intermediate: annotation untouched
    EXPECT_EQ((Pixel(merged, 30, 30) >> 16) & 0xFF, 0xFFu);
    composer.ComposeDrawable(*drawable, RECT{0, 0, 64, 48}, true);
    EXPECT_EQ(Pixel(annotation, 30, 30) >> 24, 0xFFu);
    EXPECT_EQ(Pixel(merged, 30, 10), 0xFF2040C0u);  // off the path: the frozen picture

    // Clearing the annotation and recomposing shows the frozen picture alone.
    annotation.CleanAll();
    composer.ComposeAnnotation(composer.Whole());
    EXPECT_EQ(Pixel(merged, 30, 30), 0xFF2040C0u);
}
