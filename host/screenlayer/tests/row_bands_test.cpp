// Whole frames composed in row bands on a few threads: every row once, small and nested jobs on
// the caller's thread, jobs from two threads at once, and banded compositions equal to the ones
// made a strip at a time on one thread.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "LayerRules.h"
#include "RowBands.h"
#include "ShadeRules.h"

using namespace ScreenLayer;

namespace {

// How often each row of [0, rows) was worked on, and whether any band ran off the calling thread.
struct RowCounts {
    explicit RowCounts(long rows) : counts(static_cast<std::size_t>(rows)) {}
    std::vector<std::atomic<int>> counts;
    std::atomic<bool> elsewhere{false};
    std::thread::id caller = std::this_thread::get_id();

    void Band(long top, long bottom) {
        if (std::this_thread::get_id() != caller) elsewhere = true;
        for (long y = top; y < bottom; ++y) counts[static_cast<std::size_t>(y)]++;
    }
    bool EachOnceIn(long top, long bottom) const {
        for (long y = 0; y < static_cast<long>(counts.size()); ++y)
            if (counts[static_cast<std::size_t>(y)] != (y >= top && y < bottom ? 1 : 0)) return false;
        return true;
    }
};

DWORD Pixel(const CLxBitmap& b, int x, int y) {
    DWORD v;
    std::memcpy(&v, b.GetRow(y) + x * 4, 4);
    return v;
}

// Premultiplied ink on some rows, random spans and alphas.
void Scatter(CLxBitmap& b, unsigned seed) {
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int y = 0; y < b.GetHeight(); ++y) {
        if (next() % 3 != 0) continue;
        const int from = static_cast<int>(next() % static_cast<unsigned>(b.GetWidth()));
        const int to = from + static_cast<int>(next() % static_cast<unsigned>(b.GetWidth() - from));
        auto* row = reinterpret_cast<DWORD*>(b.GetRow(y));
        for (int x = from; x < to; ++x) {
            const unsigned a = next() & 0xFF;
            row[x] = (a << 24) | ((next() % (a + 1)) << 16) | ((next() % (a + 1)) << 8) | (next() % (a + 1));
        }
    }
}

bool SameBits(const CLxBitmap& a, const CLxBitmap& b) {
    for (int y = 0; y < a.GetHeight(); ++y)
        if (std::memcmp(a.GetRow(y), b.GetRow(y), static_cast<std::size_t>(a.GetWidth()) * 4) != 0)
            return false;
    return true;
}

}  // namespace

TEST(RowBands, EveryRowOnceWhateverTheSplit) {
    ASSERT_GE(RowBandThreads(), 1);
    struct Case {
        long top, bottom, width;
        long long minPixels;
        bool callerOnly;  // too small to share out
    } cases[] = {
        {0, 1000, 1000, kBandsMinPixels, false},  // large
        {7, 1006, 997, kBandsMinPixels, false},   // odd edges
        {0, 3, 200000, kBandsMinPixels, false},   // fewer rows than threads may take
        {5, 6, 1000000, kBandsMinPixels, true},   // one row: nothing to share
        {0, 100, 100, kBandsMinPixels, true},     // small
        {0, 1000, 1000, 2'000'000, true},         // below the caller's own threshold
        {10, 10, 1000, 0, true},                  // empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.top << ".." << c.bottom << " x " << c.width);
        RowCounts rows(c.bottom + 1);
        ForRowBands(
            c.top, c.bottom, c.width, [&](long t, long b) { rows.Band(t, b); }, c.minPixels);
        EXPECT_TRUE(rows.EachOnceIn(c.top, c.bottom));
        if (c.callerOnly) {
            EXPECT_FALSE(rows.elsewhere);
        }
    }
}

TEST(RowBands, JobsFromTwoThreadsAndFromInsideABandAllFinish) {
    constexpr long kRows = 2000, kWidth = 1000;
    RowCounts a(kRows), b(kRows), nested(kRows);
    std::atomic<bool> nestedOnBandThread{true};
    auto job = [&](RowCounts& rows) {
        for (int round = 0; round < 20; ++round) {
            for (auto& c : rows.counts) c = 0;
            ForRowBands(0, kRows, kWidth, [&](long t, long bt) { rows.Band(t, bt); });
            if (!rows.EachOnceIn(0, kRows)) return false;
        }
        return true;
    };
    bool okA = false, okB = false;
    std::thread other([&] {
        b.caller = std::this_thread::get_id();
        okB = job(b);
    });
    okA = job(a);
    other.join();
    EXPECT_TRUE(okA);
    EXPECT_TRUE(okB);

    // A band that asks for bands itself gets its rows done on its own thread.
    ForRowBands(0, 4, 1'000'000, [&](long t, long bt) {
        const auto self = std::this_thread::get_id();
        ForRowBands(t * 500, bt * 500, kWidth, [&](long nt, long nb) {
            if (std::this_thread::get_id() != self) nestedOnBandThread = false;
            nested.Band(nt, nb);
        });
    });
    EXPECT_TRUE(nested.EachOnceIn(0, kRows));
    EXPECT_TRUE(nestedOnBandThread);
}

// The frozen picture under the annotation over a whole frame large enough to be shared out, and
// the same a few rows at a time (each strip too small to share): the same bytes.
TEST(RowBands, BandedCompositionsEqualStripsOnOneThread) {
    {
        constexpr int W = 701, H = 480;
        ASSERT_GE(static_cast<long long>(W) * H, kBandsMinPixels);
        CLxBitmap screen, annotation, whole, strips;
        for (CLxBitmap* b : {&screen, &annotation, &whole, &strips}) ASSERT_TRUE(b->Create(W, H, 32));
        for (int y = 0; y < H; ++y) {
            auto* row = reinterpret_cast<DWORD*>(screen.GetRow(y));
            for (int x = 0; x < W; ++x) row[x] = 0xFF000000u | static_cast<DWORD>(x * 7 + y * 13);
        }
        Scatter(annotation, 99);
        CLayerComposer banded(screen, annotation, whole);
        banded.ComposeAnnotation(banded.Whole());
        CLayerComposer single(screen, annotation, strips);
        for (int y = 0; y < H; y += 16) single.ComposeAnnotation(RECT{0, y, W, y + 16});
        EXPECT_TRUE(SameBits(whole, strips));
        EXPECT_NE(Pixel(whole, 0, 0), 0u);
    }
    {
        constexpr int W = 2048, H = 1960;
        ASSERT_GE(static_cast<long long>(W) * H, kShadeBandsMinPixels);
        CLxBitmap ink, button, whole, strips;
        for (CLxBitmap* b : {&ink, &whole, &strips}) ASSERT_TRUE(b->Create(W, H, 32));
        ASSERT_TRUE(button.Create(64, 32, 32));
        Scatter(ink, 4242);
        CShadeImage image;
        ShadeLook look;
        look.drawing = true;
        RECT closeButton;
        const POINT offset{-300, 120};
        image.Render(SIZE{W, H}, offset, look, button, closeButton);
        CInkRows spansWhole, spansStrips;
        ComposeShadeFrame(whole, image, ink, RECT{0, 0, W, H}, offset, &spansWhole);
        for (int y = 0; y < H; y += 64)
            ComposeShadeFrame(strips, image, ink, RECT{0, y, W, y + 64}, offset, &spansStrips);
        EXPECT_TRUE(SameBits(whole, strips));
    }
}
