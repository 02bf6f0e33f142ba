// CLxGrayBitmap: drawing lands in the bitmap's own bottom-up 8-bit rows (with the row stride
// rounded up to four bytes, padding untouched), and a bitmap that does not exist, or is not
// 8-bit, is left alone by every operation.

#include <gtest/gtest.h>

#include <LxBoard/LxGrayBitmap.h>

#include <cstring>
#include <vector>

namespace {

// Calls all five operations with shapes that cover most of a 21 x 13 bitmap.
void DrawEverything(CLxGrayBitmap& b) {
    b.DrawLine(2, 3, 5, 18, 9, 3, 2, 0);
    b.FillQuadrilateral(1, 1, 1, 12, 20, 12, 20, 1);
    b.FillGradationalQuadrilateral(0, 12, 20, 12, 20, 0, 0, 0, 10);
    b.FillCircle(10, 6, 5);
    b.FillGradationalCircle(10, 6, 2, 9);
}

}  // namespace

TEST(GrayBitmap, DrawsIntoBottomUpRowsWithPaddedStride) {
    CLxGrayBitmap b;
    ASSERT_TRUE(b.Create(21, 13, 8));
    ASSERT_EQ(b.GetStride(), 24);
    // The line of the documented example, moved to fit: core rows 5..7, soft rows 4/8 and 3/9.
    b.DrawLine(5, 6, 4, 15, 6, 4, 2.0f, 0);
    const struct {
        int y;
        int value;
    } column10[] = {{2, 0}, {3, 63}, {4, 191}, {5, 255}, {6, 255}, {7, 255}, {8, 191}, {9, 63}, {10, 0}};
    for (const auto& e : column10) {
        // Image row y is stored at bits + (height - 1 - y) * stride.
        const BYTE* row = b.GetBits() + (13 - 1 - e.y) * b.GetStride();
        EXPECT_EQ(row[10], e.value) << "row " << e.y;
        EXPECT_EQ(b.GetRow(e.y)[10], e.value) << "row " << e.y;
    }

    // A fill over everything reaches every column of every row but not the three padding bytes.
    std::memset(b.GetBits(), 0, static_cast<std::size_t>(b.GetStride()) * 13);
    for (int y = 0; y < 13; ++y) std::memset(b.GetRow(y) + 21, 0x5A, 3);
    b.FillQuadrilateral(-50, -50, -50, 50, 50, 50, 50, -50);
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 21; ++x) ASSERT_EQ(b.GetRow(y)[x], 255) << "(" << x << ", " << y << ")";
        for (int x = 21; x < 24; ++x) ASSERT_EQ(b.GetRow(y)[x], 0x5A) << "padding of row " << y;
    }
    b.Destroy();
}

TEST(GrayBitmap, LeavesOtherBitmapsAlone) {
    // Not created, and destroyed again: nothing to draw into, and no crash.
    CLxGrayBitmap none;
    DrawEverything(none);
    EXPECT_FALSE(none.IsCreated());
    CLxGrayBitmap gone;
    ASSERT_TRUE(gone.Create(21, 13, 8));
    gone.Destroy();
    DrawEverything(gone);
    EXPECT_FALSE(gone.IsCreated());

    // A 32-bit bitmap keeps every byte.
    CLxGrayBitmap wide;
    ASSERT_TRUE(wide.Create(21, 13, 32));
    const std::size_t bytes = static_cast<std::size_t>(wide.GetStride()) * 13;
    for (std::size_t i = 0; i < bytes; ++i) wide.GetBits()[i] = static_cast<BYTE>(i * 7 + 3);
    const std::vector<BYTE> before(wide.GetBits(), wide.GetBits() + bytes);
    DrawEverything(wide);
    EXPECT_EQ(std::memcmp(before.data(), wide.GetBits(), bytes), 0);
    wide.Destroy();

    // The same calls do draw on an 8-bit one.
    CLxGrayBitmap grey;
    ASSERT_TRUE(grey.Create(21, 13, 8));
    DrawEverything(grey);
    int covered = 0;
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 21; ++x) covered += grey.GetRow(y)[x] != 0;
    EXPECT_GT(covered, 200);
    grey.Destroy();
}
