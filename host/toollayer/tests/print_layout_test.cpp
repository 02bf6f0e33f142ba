#include <gtest/gtest.h>

#include "PrintLayout.h"

using namespace SystoolLayer;

TEST(PrintLayout, PagesOnSquareAndA4SheetsCentredOrArranged) {
    // A4 at 600 dpi: printable 4760 x 6779 with offsets of 100.
    const PrintRect a4{100, 100, 4860, 6879};
    const PrintRect square{0, 0, 100, 100};
    const PreviewSlots onA4 = LayOutPreview(300, 200, a4, 1, 0);
    const PreviewSlots onSquare = LayOutPreview(300, 200, square, 1, 0);
    ASSERT_EQ(onA4.slots, (std::vector<PrintRect>{{86, 10, 213, 190}}));
    ASSERT_EQ(onSquare.slots, (std::vector<PrintRect>{{60, 10, 240, 190}}));
    const SheetLayout sheet = LayOutSheet(4760, 6779, 600);
    EXPECT_EQ(sheet.margin, 85);
    EXPECT_EQ(sheet.band, (PrintRect{0, 85, 4760, 6694}));
    EXPECT_EQ(sheet.header, (PrintRect{0, 0, 4760, 85}));
    EXPECT_EQ(sheet.footer, (PrintRect{0, 6694, 4760, 6779}));

    struct Case {
        PrintRect area;
        float ratio;
        int w, h;
        bool arrange;
        PrintRect f;
    } cases[] = {
        // wide and tall pages in a preview slot of an A4 sheet
        {onA4.slots[0], onA4.sheetRatio, 1280, 720, false, {86, 64, 213, 135}},
        {onA4.slots[0], onA4.sheetRatio, 1280, 720, true, {86, 10, 213, 81}},
        {onA4.slots[0], onA4.sheetRatio, 720, 1280, false, {99, 10, 200, 190}},
        {onA4.slots[0], onA4.sheetRatio, 720, 1280, true, {86, 10, 187, 190}},
        // and of a square sheet
        {onSquare.slots[0], onSquare.sheetRatio, 1280, 720, false, {60, 49, 240, 150}},
        {onSquare.slots[0], onSquare.sheetRatio, 720, 1280, false, {99, 10, 200, 190}},
        {onSquare.slots[0], onSquare.sheetRatio, 720, 1280, true, {60, 10, 161, 190}},
        // the printed band of the A4 sheet
        {sheet.band, sheet.ratio, 1280, 720, false, {0, 2051, 4760, 4728}},
        {sheet.band, sheet.ratio, 1280, 720, true, {0, 85, 4760, 2762}},
        {sheet.band, sheet.ratio, 720, 1280, false, {521, 85, 4238, 6694}},
        // a page without pixels takes nothing
        {sheet.band, sheet.ratio, 0, 720, false, {0, 85, 0, 85}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitPage(c.area, c.ratio, c.w, c.h, c.arrange), c.f)
            << c.w << "x" << c.h << " arrange " << c.arrange << " in " << c.area.left << "," << c.area.top;
    }
}

TEST(PrintLayout, SlotsCentreTheCurrentPageAndSheetsWithoutSizeAreSquare) {
    // Three pages, the third current: it is centred, the first lies left of the preview.
    const PreviewSlots p = LayOutPreview(300, 200, {0, 0, 100, 100}, 3, 2);
    EXPECT_EQ(p.slotWidth, 180);
    EXPECT_EQ(p.slots,
              (std::vector<PrintRect>{{-330, 10, -150, 190}, {-135, 10, 45, 190}, {60, 10, 240, 190}}));
    EXPECT_FALSE(SlotVisible(p.slots[0], 300));
    EXPECT_TRUE(SlotVisible(p.slots[1], 300));
    EXPECT_TRUE(SlotVisible(p.slots[2], 300));
    // The first current instead: the others lie right, the third beyond the preview.
    const PreviewSlots q = LayOutPreview(300, 200, {0, 0, 100, 100}, 3, 0);
    EXPECT_EQ(q.slots[1], (PrintRect{255, 10, 435, 190}));
    EXPECT_FALSE(SlotVisible(q.slots[2], 300));
    // Zero, negative and empty sheets never divide by zero.
    for (PrintRect g : {PrintRect{0, 0, 0, 0}, PrintRect{0, 0, 100, 0}, PrintRect{0, 0, 0, 100},
                        PrintRect{-5, 0, 5, 100}}) {
        const PreviewSlots z = LayOutPreview(300, 200, g, 1, 0);
        EXPECT_EQ(z.sheetRatio, 1.0f);
        EXPECT_EQ(z.slots[0], (PrintRect{60, 10, 240, 190}));
    }
    // A preview too small for a slot gets empty slots, not negative widths.
    EXPECT_EQ(LayOutPreview(15, 15, {0, 0, 100, 100}, 1, 0).slotWidth, 0);
}

TEST(PrintLayout, ScrollCodes) {
    struct Case {
        int code, position, thumb, count;
        std::optional<int> target;
    } cases[] = {
        {0, 2, 0, 3, 1},
        {2, 2, 0, 3, 1},
        {6, 2, 0, 3, 1},  // left by one, SB_LEFT too
        {1, 0, 0, 3, 1},
        {3, 0, 0, 3, 1},
        {7, 0, 0, 3, 1},  // right by one, SB_RIGHT too
        {1, 2, 0, 3, 2},
        {7, 2, 0, 3, 2},             // right on the last page stays
        {0, 0, 0, 3, std::nullopt},  // left of the first: none
        {5, 0, 1, 3, 1},
        {5, 0, 9, 3, 2},  // the thumb, limited
        {4, 0, 1, 3, std::nullopt},
        {8, 0, 1, 3, std::nullopt},
        {42, 0, 1, 3, std::nullopt},
        {1, 0, 0, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollTarget(c.code, c.position, c.thumb, c.count), c.target)
            << "code " << c.code << " pos " << c.position;
}

TEST(PrintLayout, NumberingAndEncoders) {
    using V = std::vector<std::wstring>;
    EXPECT_EQ(NumberedPaths(L"C:\\out\\scan.jpg", 3),
              (V{L"C:\\out\\scan0000.jpg", L"C:\\out\\scan0001.jpg", L"C:\\out\\scan0002.jpg"}));
    EXPECT_EQ(NumberedPaths(L"C:\\out\\scan.jpg", 1), (V{L"C:\\out\\scan.jpg"}));
    EXPECT_EQ(NumberedPaths(L"board", 2), (V{L"board0000", L"board0001"}));
    // A dot in a folder name is not the ending.
    EXPECT_EQ(NumberedPaths(L"C:\\a.b\\scan", 2), (V{L"C:\\a.b\\scan0000", L"C:\\a.b\\scan0001"}));
    EXPECT_EQ(NumberedPaths(L"C:\\a.b\\scan.jpg", 2),
              (V{L"C:\\a.b\\scan0000.jpg", L"C:\\a.b\\scan0001.jpg"}));
    EXPECT_EQ(NumberedPaths(L"C:/a.b/scan.tar.gif", 2)[1], L"C:/a.b/scan.tar0001.gif");
    EXPECT_EQ(NumberedPaths(L"x.png", 10001)[10000], L"x10000.png");

    struct Case {
        const wchar_t* path;
        ImageEncoder encoder;
    } cases[] = {
        {L"a.bmp", ImageEncoder::Bmp},         {L"C:\\A.JPG", ImageEncoder::Jpeg},
        {L"a.jpeg", ImageEncoder::Jpeg},       {L"a.Gif", ImageEncoder::Gif},
        {L"a.tif", ImageEncoder::Tiff},        {L"a.TIFF", ImageEncoder::Tiff},
        {L".jpg", ImageEncoder::None},         {L".jpeg", ImageEncoder::None},
        {L"x.jpeg", ImageEncoder::Jpeg},       {L"a.png", ImageEncoder::None},
        {L"board0000", ImageEncoder::None},    {L"a.jpg.txt", ImageEncoder::None},
        {L"jpg", ImageEncoder::None},          {L"", ImageEncoder::None},
        {L"C:\\a.jpg\\b", ImageEncoder::None},
    };
    for (const Case& c : cases) EXPECT_EQ(EncoderForPath(c.path), c.encoder) << std::wstring(c.path).size();
}
