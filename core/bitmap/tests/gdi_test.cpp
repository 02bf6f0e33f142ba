// The Windows side of the bitmaps: the temporary-file backing, the GDI operations (DrawDC,
// FrameDC, the stretching FillAlphaBitmap) and the GDI+ codecs. Runs under Wine.
#include <windows.h>

#include <LxBoard/LxBitmap.h>
#include <LxBoard/LxGdiplusUtil.h>
#include <lxcom/ptr.h>
#include <lxw/handles.h>

#include "LxBitmapSize_p.h"
#include "LxGdiplusLoad_p.h"
#include "PixelTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace pixel_test;

// RGB() leaves the top byte 0, so this value differs from every key built with it; the tests pass
// it where no key is to apply.
const COLORREF kNoKey = 0xFF000000;

// Counts by name pattern in the whole temporary directory, where files of other bitmaps may lie,
// so the figure means something only as a difference from an earlier count.
int CountBackingFiles() {
    wchar_t dir[MAX_PATH + 1];
    GetTempPathW(MAX_PATH, dir);
    std::wstring pattern = std::wstring(dir) + L"LxS*.tmp";
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    // FindFirstFileW has already delivered one match, so the count goes up before the next one is
    // asked for.
    do ++n;
    while (FindNextFileW(h, &fd));
    FindClose(h);
    return n;
}

// Gives full paths, since the find data holds the bare name and the caller opens the file by what
// it gets here.
std::set<std::wstring> BackingFiles() {
    wchar_t dir[MAX_PATH + 1];
    GetTempPathW(MAX_PATH, dir);
    std::set<std::wstring> names;
    WIN32_FIND_DATAW fd;
    lxw::unique_find h(FindFirstFileW((std::wstring(dir) + L"LxS*.tmp").c_str(), &fd));
    if (!h) return names;
    do names.insert(std::wstring(dir) + fd.cFileName);
    while (FindNextFileW(h.get(), &fd));
    return names;
}

// Source pixel (x, y) of the test pattern: distinct opaque colours.
Px Pattern(int x, int y) { return Px{10 + x * 20, 10 + y * 20, 200, 255}; }

}  // namespace

// Each bitmap that is created adds one file, whatever its depth, and each one that goes, by
// Destroy or by its destructor, takes its file away again.
TEST(LxBitmapWin, DibSectionBackedByTemporaryFile) {
    const int before = CountBackingFiles();
    CLxBitmap a, b;
    ASSERT_TRUE(a.Create(16, 8, 32));
    ASSERT_TRUE(b.Create(5, 5, 8));
    EXPECT_NE(a.GetDC(), nullptr);
    EXPECT_NE(a.GetHandle(), nullptr);
    EXPECT_EQ(CountBackingFiles(), before + 2);
    // GDI and the pixel loops share the memory: a GDI fill shows in the bits.
    RECT rc{0, 0, 1, 1};
    const lxw::unique_hbrush brush(CreateSolidBrush(RGB(1, 2, 3)));
    FillRect(a.GetDC(), &rc, brush.get());
    // GDI may hold drawing calls back in a batch; without the flush the reads below could see the
    // pixel as it was before the fill.
    GdiFlush();
    // The red of RGB(1, 2, 3) sits in the lowest byte of a COLORREF but in the third byte of the
    // pixel, so checking both ends catches swapped channels.
    EXPECT_EQ(Get(a, 0, 0).r, 1);
    EXPECT_EQ(Get(a, 0, 0).b, 3);
    // the grey palette draws coverage v as grey v
    b.GetRow(0)[0] = 127;
    EXPECT_EQ(GetPixel(b.GetDC(), 0, 0), RGB(127, 127, 127));
    a.Destroy();
    b.Destroy();
    EXPECT_FALSE(a.IsCreated());
    EXPECT_EQ(a.GetDC(), nullptr);
    EXPECT_EQ(CountBackingFiles(), before);
    // A refused size must leave no file behind either, hence the count after it.
    EXPECT_FALSE(a.Create(0, 5, 32));
    EXPECT_EQ(CountBackingFiles(), before);
    {
        CLxBitmap scoped;
        ASSERT_TRUE(scoped.Create(8, 8, 32));
        EXPECT_EQ(CountBackingFiles(), before + 1);
    }
    EXPECT_EQ(CountBackingFiles(), before);  // the destructor closed (and so deleted) the file
}

TEST(LxBitmapWin, NoOtherProgramOpensTheBackingFile) {
    // The pixels may be a frozen desktop: no other handle, of this process or another, may read
    // or write them while the bitmap lives.
    const std::set<std::wstring> before = BackingFiles();
    CLxBitmap a;
    ASSERT_TRUE(a.Create(16, 8, 32));
    std::vector<std::wstring> mine;
    // Files that were there before the bitmap are left out, so what remains is the file this
    // bitmap made.
    for (const std::wstring& name : BackingFiles()) {
        if (!before.count(name)) mine.push_back(name);
    }
    // Stops the test unless there is exactly one, because mine[0] is opened below.
    ASSERT_EQ(mine.size(), 1u);
    for (DWORD access : {DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE}, DWORD{GENERIC_READ | GENERIC_WRITE}}) {
        // The request itself shares reading, writing and deleting, so a refusal can come only from
        // the way the bitmap holds the file.
        lxw::unique_file other(CreateFileW(mine[0].c_str(), access,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        EXPECT_FALSE(other) << "access " << std::hex << access;
        // The error code tells this refusal from others, such as a file that is not there or one
        // with restricted rights.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
}

// Each case draws the 4x2 pattern on a fresh white 6x3 bitmap and looks at one pixel that tells
// the right mapping from a wrong one.
TEST(LxBitmapWin, DrawDCCopiesKeysBlendsAndMirrors) {
    Bitmap src(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) Put(src, x, y, Pattern(x, y));
    Put(src, 3, 1, Px{255, 0, 255, 255});  // the key colour 0xFF00FF
    // A reversed dst rectangle mirrors: with {4, 0, 0, 2}, destination column 3 shows source
    // column 4 - 1 - 3 = 0. With {-2, -1, 2, 1} the visible pixel (0, 0) is source pixel (0 + 2, 0
    // + 1) = (2, 1). At half opacity a blue of 10 over white gives (1280 + 32385) / 255 = 132,
    // rounded down.
    struct Case {
        const char* name;
        RECT dst, srcRect;
        COLORREF key;
        BYTE a;
        BOOL alphaDst;
        int x, y;  // destination pixel checked
        Px want;
    } cases[] = {
        {"plain copy", {1, 0, 5, 2}, {0, 0, 4, 2}, kNoKey, 255, TRUE, 2, 1, Pattern(1, 1)},
        {"copy keeps alpha of the source",
         {0, 0, 4, 2},
         {0, 0, 4, 2},
         kNoKey,
         255,
         FALSE,
         0,
         0,
         Pattern(0, 0)},
        {"key pixel left alone", {0, 0, 4, 2}, {0, 0, 4, 2}, RGB(255, 0, 255), 255, TRUE, 3, 1, kWhite},
        {"key ignored when disabled",
         {0, 0, 4, 2},
         {0, 0, 4, 2},
         kNoKey,
         255,
         TRUE,
         3,
         1,
         Px{255, 0, 255, 255}},
        {"mirrored horizontally", {4, 0, 0, 2}, {0, 0, 4, 2}, kNoKey, 255, TRUE, 3, 0, Pattern(0, 0)},
        {"mirrored vertically", {0, 2, 4, 0}, {0, 0, 4, 2}, kNoKey, 255, TRUE, 1, 0, Pattern(1, 1)},
        {"half opacity",
         {0, 0, 4, 2},
         {0, 0, 4, 2},
         kNoKey,
         128,
         TRUE,
         0,
         0,
         Px{(10 * 128 + 255 * 127) / 255, (10 * 128 + 255 * 127) / 255, (200 * 128 + 255 * 127) / 255, 255}},
        {"clipped to the bitmap", {-2, -1, 2, 1}, {0, 0, 4, 2}, kNoKey, 255, TRUE, 0, 0, Pattern(2, 1)},
    };
    for (const Case& c : cases) {
        Bitmap dst(6, 3);
        FillAll(dst, kWhite);
        dst.DrawDC(c.dst, src.GetDC(), c.srcRect, c.key, c.a, c.alphaDst);
        EXPECT_EQ(Get(dst, c.x, c.y), c.want) << c.name;
        // Pixel (5, 2) lies outside the destination rectangle of every case, so it shows drawing
        // that runs over the edge.
        EXPECT_EQ(Get(dst, 5, 2), kWhite) << c.name;
    }
}

// The source has a single colour, so the expected pixels do not depend on how the stretch samples
// or smooths.
TEST(LxBitmapWin, DrawDCStretchesAndLeavesUncoveredKeyFill) {
    Bitmap src(2, 2);
    FillAll(src, Px{40, 80, 120, 255});
    Bitmap dst(8, 8);
    FillAll(dst, kWhite);
    dst.DrawDC(RECT{0, 0, 8, 8}, src.GetDC(), RECT{0, 0, 2, 2}, kNoKey, 255, TRUE);
    for (int y = 0; y < 8; y += 3)
        for (int x = 0; x < 8; x += 3) EXPECT_EQ(Get(dst, x, y), (Px{40, 80, 120, 255})) << x << "," << y;
    // A source area larger than the source bitmap copies nothing there: the key fill stays.
    FillAll(dst, kWhite);
    // The 2x2 source covers only columns 0 and 1 of the 4x2 area. The key RGB(1, 2, 3) is no
    // colour of the source, so column 3 can stay white only because nothing was copied there.
    dst.DrawDC(RECT{0, 0, 4, 2}, src.GetDC(), RECT{0, 0, 4, 2}, RGB(1, 2, 3), 255, TRUE);
    EXPECT_EQ(Get(dst, 1, 1), (Px{40, 80, 120, 255}));
    EXPECT_EQ(Get(dst, 3, 1), kWhite);
}

// First a frame of the source's own size, which must come out as an exact copy, then a larger one
// where the edges stretch, without and with the centre.
TEST(LxBitmapWin, FrameDCNineGrid) {
    // 6x6 source: 2-pixel borders around a 2x2 centre, each of the nine pieces one colour.
    Bitmap src(6, 6);
    // Blue tells the column and green the row: 30, 110 or 190 each. A piece that lands in the
    // wrong place therefore shows which one it is.
    auto pieceColour = [](int col, int row) { return Px{30 + 80 * col, 30 + 80 * row, 90, 255}; };
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) Put(src, x, y, pieceColour(x / 2, y / 2));
    const RECT outer{0, 0, 6, 6}, inner{2, 2, 4, 4};
    {
        Bitmap dst(6, 6);
        dst.FrameDC(RECT{0, 0, 6, 6}, src.GetDC(), outer, inner, TRUE, kNoKey, 255, TRUE);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) ASSERT_EQ(Get(dst, x, y), Get(src, x, y)) << x << "," << y;
    }
    // A 10x12 frame: corners keep 2x2, edges and centre stretch; without the centre it is left.
    Bitmap dst(12, 14);
    FillAll(dst, kWhite);
    // The frame covers columns 1 to 10 and rows 1 to 12. The corners take columns 1-2 and 9-10 and
    // rows 1-2 and 11-12, which leaves columns 3-8 and rows 3-10 to be stretched. Several probes
    // sit right at these borders, such as (3, 1) and (8, 2) at both ends of the top edge; the
    // white ones lie in the centre or outside the frame.
    dst.FrameDC(RECT{1, 1, 11, 13}, src.GetDC(), outer, inner, FALSE, kNoKey, 255, TRUE);
    struct Probe {
        int x, y;
        Px want;
    } probes[] = {
        {1, 1, pieceColour(0, 0)},
        {2, 2, pieceColour(0, 0)},
        {3, 1, pieceColour(1, 0)},
        {8, 2, pieceColour(1, 0)},
        {9, 1, pieceColour(2, 0)},
        {10, 2, pieceColour(2, 0)},
        {1, 5, pieceColour(0, 1)},
        {10, 9, pieceColour(2, 1)},
        {1, 12, pieceColour(0, 2)},
        {6, 11, pieceColour(1, 2)},
        {10, 12, pieceColour(2, 2)},
        {6, 6, kWhite},
        {3, 3, kWhite},
        {8, 10, kWhite},
        {0, 0, kWhite},
        {11, 13, kWhite},
    };
    for (const Probe& p : probes) EXPECT_EQ(Get(dst, p.x, p.y), p.want) << p.x << "," << p.y;
    // Drawn over the same bitmap with the centre switched on: the pixel that was white just before
    // must now have the colour of the middle piece.
    dst.FrameDC(RECT{1, 1, 11, 13}, src.GetDC(), outer, inner, TRUE, kNoKey, 255, TRUE);
    EXPECT_EQ(Get(dst, 6, 6), pieceColour(1, 1));
    // A bitmap that was never created; the test is that the call returns.
    CLxBitmap none;
    none.FrameDC(RECT{0, 0, 6, 6}, src.GetDC(), outer, inner, TRUE, kNoKey, 255, TRUE);  // no DC: nothing
}

// The fill replaces the white pixels, alpha included. Had it blended, a colour of 60 with alpha
// 120 over white would come out as 60 + 135 = 195 instead of 60. The square covers 1 to 4 both
// ways, so (0, 0) and (5, 5) stay white.
TEST(LxBitmapWin, FillAlphaBitmapStretchesColourAndAlpha) {
    Bitmap src(2, 2);
    FillAll(src, Px{60, 60, 60, 120});
    Bitmap dst(6, 6);
    FillAll(dst, kWhite);
    dst.FillAlphaBitmap(RECT{1, 1, 5, 5}, src, RECT{0, 0, 2, 2}, 255, TRUE);
    EXPECT_EQ(Get(dst, 2, 3), (Px{60, 60, 60, 120}));
    EXPECT_EQ(Get(dst, 4, 4), (Px{60, 60, 60, 120}));
    EXPECT_EQ(Get(dst, 0, 0), kWhite);
    EXPECT_EQ(Get(dst, 5, 5), kWhite);
}

// ---- codecs -------------------------------------------------------------------------------------

namespace {

// GoogleTest runs SetUp before the first test and TearDown after the last, so GDI+ stays started
// for all the codec tests. They depend on this and do not start it themselves.
class GdiplusEnvironment : public ::testing::Environment {
public:
    void SetUp() override { token = CLxGdiplusUtil::CGdiplus::InitGdiPlus(); }
    void TearDown() override { CLxGdiplusUtil::CGdiplus::ExitGdiPlus(token); }
    void* token = nullptr;
};
// Registered while globals are initialised, ahead of the test run. GoogleTest owns the object and
// deletes it; the pointer is kept only for reading the token.
GdiplusEnvironment* g_gdiplus =
    static_cast<GdiplusEnvironment*>(::testing::AddGlobalTestEnvironment(new GdiplusEnvironment));

// A GUID has no padding bytes, so comparing the raw memory is exact.
bool IsZero(const GUID& g) {
    static const GUID zero{};
    return std::memcmp(&g, &zero, sizeof(GUID)) == 0;
}

// A growing stream in memory. TRUE makes the stream free its memory block when it is released, and
// s is just a borrowed pointer that lives as long as owner.
struct Stream {
    lxcom::ComPtr<IStream> owner;
    IStream* s = nullptr;
    Stream() {
        CreateStreamOnHGlobal(nullptr, TRUE, owner.put());
        s = owner.get();
    }
    void Rewind() {
        LARGE_INTEGER zero{};
        s->Seek(zero, STREAM_SEEK_SET, nullptr);
    }
    // Reads the whole stream whatever its current position and leaves it at the start, ready for a
    // Load.
    std::vector<BYTE> Bytes() {
        STATSTG st{};
        // STATFLAG_NONAME keeps Stat from allocating a name, which would have to be freed here.
        s->Stat(&st, STATFLAG_NONAME);
        std::vector<BYTE> b(static_cast<size_t>(st.cbSize.QuadPart));
        Rewind();
        ULONG got = 0;
        if (!b.empty()) s->Read(b.data(), static_cast<ULONG>(b.size()), &got);
        // Keeps only the bytes that were really read, none if the read fails.
        b.resize(got);
        Rewind();
        return b;
    }
};

// Web-safe colours in large blocks, so that GIF's palette and JPEG's blocks keep them.
Px Block(int x, int y) {
    // A block is 16x16 pixels. Pixel (20, 20) is in block (1, 1), so i = 2 and the colour is b =
    // 0x99, g = 0x33, r = 0xFF. Neighbouring blocks differ, so a shifted or flipped picture shows.
    static const int level[] = {0x00, 0x33, 0x99, 0xFF};
    const int i = (x / 16 + y / 16) % 4;
    return Px{level[i], level[3 - i], level[(i + 1) % 4], 255};
}

}  // namespace

TEST(LxGdiplusUtil, EncodersByMimeType) {
    ASSERT_NE(g_gdiplus->token, nullptr);
    EXPECT_FALSE(IsZero(CLxGdiplusUtil::CGdiplus::GetBmpCodecID()));
    EXPECT_FALSE(IsZero(CLxGdiplusUtil::CGdiplus::GetJpgCodecID()));
    EXPECT_FALSE(IsZero(CLxGdiplusUtil::CGdiplus::GetGifCodecID()));
    EXPECT_FALSE(IsZero(CLxGdiplusUtil::CGdiplus::GetTifCodecID()));
    EXPECT_FALSE(IsZero(CLxGdiplusUtil::CGdiplus::GetPngCodecID()));
    // a second start in the process gives its own token and keeps the identifiers
    const GUID png = CLxGdiplusUtil::CGdiplus::GetPngCodecID();
    void* again = CLxGdiplusUtil::CGdiplus::InitGdiPlus();
    EXPECT_NE(again, nullptr);
    CLxGdiplusUtil::CGdiplus::ExitGdiPlus(again);
    // png is a copy made before the second start and stop, so it would differ if they had changed
    // the stored identifier.
    EXPECT_EQ(std::memcmp(&png, &CLxGdiplusUtil::CGdiplus::GetPngCodecID(), sizeof(GUID)), 0);
}

// Saves one picture in every format, loads it back and compares. The tolerance is the largest
// difference allowed in one colour channel; 0 demands the exact colour.
TEST(LxGdiplusUtil, RoundTrips) {
    struct Case {
        const char* name;
        const GUID& (*id)();
        int tolerance;
    } cases[] = {
        {"bmp", &CLxGdiplusUtil::CGdiplus::GetBmpCodecID, 0},
        {"png", &CLxGdiplusUtil::CGdiplus::GetPngCodecID, 0},
        {"tiff", &CLxGdiplusUtil::CGdiplus::GetTifCodecID, 0},
        {"gif", &CLxGdiplusUtil::CGdiplus::GetGifCodecID, 0},
        {"jpeg", &CLxGdiplusUtil::CGdiplus::GetJpgCodecID, 24},
    };
    // 48x32 pixels make 3x2 blocks, enough for all four values of i in Block.
    Bitmap image(48, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) Put(image, x, y, Block(x, y));
    CLxGdiplusUtil util;
    for (const Case& c : cases) {
        Stream st;
        ASSERT_TRUE(util.Save(st.s, c.id(), image, 90)) << c.name;
        const std::vector<BYTE> bytes = st.Bytes();
        if (std::strcmp(c.name, "gif") == 0) {
            // Wine's GIF encoder writes only the header for a 32-bit image; check what it wrote
            // and decode when there is more.
            ASSERT_GE(bytes.size(), 10u);
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
            // The GIF header holds width and height as 16-bit numbers, low byte first, at offsets
            // 6 and 8. The size check above covers these reads up to byte 9.
            EXPECT_EQ(bytes[6] | (bytes[7] << 8), 48);
            EXPECT_EQ(bytes[8] | (bytes[9] << 8), 32);
            if (bytes.size() < 64) continue;
        }
        st.Rewind();
        CLxBitmap back;
        ASSERT_TRUE(util.Load(st.s, back)) << c.name;
        ASSERT_EQ(back.GetWidth(), 48) << c.name;
        ASSERT_EQ(back.GetHeight(), 32) << c.name;
        ASSERT_EQ(back.GetBitCount(), 32) << c.name;
        int worst = 0;
        // Odd positions only, to keep the loop short. For JPEG that leaves offsets 5, 7, 9 and 11
        // within a block, away from the edges where neighbouring colours bleed into each other.
        for (int y = 1; y < 32; y += 2) {
            for (int x = 1; x < 48; x += 2) {
                // lossy: judge the inner part of each block only
                if (c.tolerance && (x % 16 < 4 || x % 16 > 11 || y % 16 < 4 || y % 16 > 11)) continue;
                const Px want = Block(x, y), got = Get(back, x, y);
                // One maximum over pixels and channels gives a single failure per format instead
                // of hundreds.
                worst = std::max(
                    {worst, std::abs(want.b - got.b), std::abs(want.g - got.g), std::abs(want.r - got.r)});
            }
        }
        EXPECT_LE(worst, c.tolerance) << c.name;
        EXPECT_EQ(Get(back, 20, 20).a, 255) << c.name << ": a loaded image is opaque";
        back.Destroy();
    }
}

// Both streams come from the same picture, so equal bytes mean that 150 was handled as 100.
TEST(LxGdiplusUtil, JpegQualityIsCappedAtOneHundred) {
    Bitmap image(64, 64);
    // Colours change from pixel to pixel, so the quality has detail to act on; a flat picture
    // could encode alike at different settings.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            Put(image, x, y, Px{(x * 37 + y * 11) & 255, (x * y) & 255, (x ^ y) * 4 & 255, 255});
    CLxGdiplusUtil util;
    const GUID& jpg = CLxGdiplusUtil::CGdiplus::GetJpgCodecID();
    Stream q100, q150;
    ASSERT_TRUE(util.Save(q100.s, jpg, image, 100));
    ASSERT_TRUE(util.Save(q150.s, jpg, image, 150));
    // (Wine's encoder ignores the quality; on Windows this compares two real encodings.)
    EXPECT_EQ(q150.Bytes(), q100.Bytes());
}

// The cases sit on both sides of the limit: 16384 pixels still load, 16385 do not, be it in width
// or in height.
TEST(LxGdiplusUtil, PicturesOverTheSizeBoundAreRefused) {
    // A few bytes of a compressed file may declare any size: the bound holds before the pixels
    // are made.
    struct Case {
        int width, height;
        bool loads;
    } cases[] = {{16384, 2, true}, {16385, 1, false}, {1, 16385, false}};
    CLxGdiplusUtil util;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Stream st;
        {
            // Creating and saving must succeed for 16385 pixels too: the limit under test is that
            // of Load, not of the bitmap or the encoder.
            Bitmap image(c.width, c.height);
            ASSERT_TRUE(util.Save(st.s, CLxGdiplusUtil::CGdiplus::GetPngCodecID(), image, 0));
        }
        st.Rewind();
        CLxBitmap back;
        CLxGdiplusUtil::LoadInfo info;
        EXPECT_EQ(util.Load(st.s, back, &info) != FALSE, c.loads);
        EXPECT_EQ(back.IsCreated(), c.loads);
        EXPECT_EQ(info.tooLarge, !c.loads);
        // The declared size is reported for refused pictures as well, so a caller can name it.
        EXPECT_EQ(info.width, static_cast<UINT>(c.width));
        EXPECT_EQ(info.height, static_cast<UINT>(c.height));
    }
    // The pixel count is bounded as well as the sides (256 megapixels).
    EXPECT_TRUE(lxboard::bitmap::AcceptablePictureSize(16384, 15625));
    // 16384 * 15625 is exactly 256,000,000; one more row passes it while both sides are still
    // within 16384, so only the pixel count can refuse this one.
    EXPECT_FALSE(lxboard::bitmap::AcceptablePictureSize(16384, 15626));
    // At 4 bytes a pixel this is 2,147,418,112 bytes, just under 2^31, so a check that looked only
    // for 32-bit overflow would let it through.
    EXPECT_FALSE(lxboard::bitmap::AcceptablePictureSize(16384, 32767));
    EXPECT_FALSE(lxboard::bitmap::AcceptablePictureSize(0, 5));
}

// GDI+ may decode a picture and still fail to draw it (out of memory on a large one, for one):
// the picture is then refused and no bitmap is left, even one drawn in part.
namespace {
// The drawers in the test below capture nothing, so they hand the size they were given out through
// these globals.
INT g_drawWidth = 0, g_drawHeight = 0;
Gdiplus::GpStatus RecordSize(INT width, INT height) {
    g_drawWidth = width;
    g_drawHeight = height;
    return Gdiplus::Ok;
}
}  // namespace

// LoadPicture takes the drawing step as a parameter, which lets the test make it fail at will:
// once before anything is drawn and once after.
TEST(LxGdiplusUtil, APictureThatCannotBeDrawnIsRefused) {
    struct Case {
        const char* name;
        lxboard::bitmap::PictureDrawer draw;
        bool loads;
    } cases[] = {
        {"drawn",
         [](Gdiplus::GpGraphics* g, Gdiplus::GpImage* i, INT w, INT h) {
             RecordSize(w, h);
             return lxboard::bitmap::DrawPicture(g, i, w, h);
         },
         true},
        {"refused",
         [](Gdiplus::GpGraphics*, Gdiplus::GpImage*, INT w, INT h) {
             RecordSize(w, h);
             return Gdiplus::OutOfMemory;
         },
         false},
        {"drawn, then failed",
         [](Gdiplus::GpGraphics* g, Gdiplus::GpImage* i, INT w, INT h) {
             RecordSize(w, h);
             // The result is dropped on purpose of the case: the pixels are already in place when
             // the error is returned, and the bitmap must go all the same.
             lxboard::bitmap::DrawPicture(g, i, w, h);
             return Gdiplus::GenericError;
         },
         false},
    };
    Bitmap image(6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) Put(image, x, y, Pattern(x, y));
    Stream st;
    ASSERT_TRUE(CLxGdiplusUtil().Save(st.s, CLxGdiplusUtil::CGdiplus::GetPngCodecID(), image, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        st.Rewind();
        // Cleared so that the size left by the case before cannot pass for a call in this one.
        g_drawWidth = g_drawHeight = 0;
        CLxBitmap back;
        // back starts with a 2x2 bitmap, so a refusal has to remove what was there, not just avoid
        // making a new one.
        ASSERT_TRUE(back.Create(2, 2, 32));
        CLxGdiplusUtil::LoadInfo info;
        EXPECT_EQ(lxboard::bitmap::LoadPicture(st.s, back, &info, c.draw) != FALSE, c.loads);
        EXPECT_EQ(g_drawWidth, 6);
        EXPECT_EQ(g_drawHeight, 5);
        // A failed drawing must not be reported as a picture over the size limit.
        EXPECT_FALSE(info.tooLarge);
        EXPECT_EQ(back.IsCreated(), c.loads);
        if (c.loads) {
            // Stops here on a wrong width, before pixel (4, 3) is read from a bitmap that may not
            // have it.
            ASSERT_EQ(back.GetWidth(), 6);
            EXPECT_EQ(Get(back, 4, 3).r, Pattern(4, 3).r);
            EXPECT_EQ(Get(back, 4, 3).g, Pattern(4, 3).g);
        }
    }
}

// The first load is given a bitmap that exists, so its failure must also drop the old picture.
// From then on bmp is empty, and the later calls check only that they are refused: an empty
// stream, saving without a bitmap, and a null stream.
TEST(LxGdiplusUtil, FailuresLeaveTheBitmapEmpty) {
    CLxGdiplusUtil util;
    Stream junk;
    const char text[] = "this is not an image at all";
    junk.s->Write(text, sizeof(text), nullptr);
    junk.Rewind();
    CLxBitmap bmp;
    ASSERT_TRUE(bmp.Create(4, 4, 32));
    EXPECT_FALSE(util.Load(junk.s, bmp));
    EXPECT_FALSE(bmp.IsCreated());
    Stream empty;
    EXPECT_FALSE(util.Load(empty.s, bmp));
    EXPECT_FALSE(util.Save(empty.s, CLxGdiplusUtil::CGdiplus::GetPngCodecID(), bmp, 0));  // no bitmap
    EXPECT_FALSE(util.Load(nullptr, bmp));
}
