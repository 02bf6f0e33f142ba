/*
 * Loads the icon, cursor, bitmap and custom resources of the test program and checks what Win32
 * hands back. Lookups go through the running executable's module handle, so the resources must be
 * linked into it. Loaded images go straight into owners from handles.h, so a failed assertion,
 * which returns from the test, still frees them.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "lxres_test.h"
#include "lxw/handles.h"

namespace {

struct IconFacts {
    int width = 0, height = 0;
    DWORD hotX = 0, hotY = 0;
};

// Serves cursors too, since GetIconInfo accepts both kinds of handle. If it fails, the facts stay
// zero and the callers' size checks fail.
IconFacts Inspect(HICON icon) {
    IconFacts facts;
    ICONINFO info{};
    if (!::GetIconInfo(icon, &info)) return facts;
    // GetIconInfo hands out copies of the icon's bitmaps for the caller to free.
    const lxw::unique_hbitmap color(info.hbmColor);
    const lxw::unique_hbitmap mask(info.hbmMask);
    BITMAP bm{};
    ::GetObjectW(color ? color.get() : mask.get(), sizeof bm, &bm);
    facts.width = bm.bmWidth;
    // Without a color bitmap the mask stacks two pictures, the AND half above the XOR half: a mask
    // of 64 rows means an icon 32 high.
    facts.height = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
    facts.hotX = info.xHotspot;
    facts.hotY = info.yHotspot;
    return facts;
}

TEST(LxResources, IconsAndCursorsLoadAtEveryDrawnSize) {
    HINSTANCE self = ::GetModuleHandleW(nullptr);
    for (int size : {16, 32, 48}) {
        const lxw::unique_hicon icon(
            static_cast<HICON>(::LoadImageW(self, MAKEINTRESOURCEW(IDI_CORNER), IMAGE_ICON, size, size, 0)));
        ASSERT_TRUE(icon) << size;
        IconFacts facts = Inspect(icon.get());
        EXPECT_EQ(facts.width, size);
        EXPECT_EQ(facts.height, size);
    }
    // The pen's tip is its bottom-left corner at each size.
    for (int size : {32, 48}) {
        const lxw::unique_hcursor cursor(
            static_cast<HCURSOR>(::LoadImageW(self, MAKEINTRESOURCEW(IDC_PEN), IMAGE_CURSOR, size, size, 0)));
        ASSERT_TRUE(cursor) << size;
        IconFacts facts = Inspect(cursor.get());
        EXPECT_EQ(facts.width, size);
        EXPECT_EQ(facts.hotX, 0u) << size;
        EXPECT_EQ(facts.hotY, static_cast<DWORD>(size - 1)) << size;
    }
}

TEST(LxResources, BitmapsLoadWithSizeAndOrientation) {
    HINSTANCE self = ::GetModuleHandleW(nullptr);
    lxw::unique_hbitmap bitmap(static_cast<HBITMAP>(
        ::LoadImageW(self, MAKEINTRESOURCEW(IDB_SPLIT24), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    ASSERT_TRUE(bitmap);
    BITMAP bm{};
    ASSERT_EQ(::GetObjectW(bitmap.get(), sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 7);
    EXPECT_EQ(bm.bmHeight, 6);
    {
        // The inner scope deselects the bitmap and then deletes the DC, as locals die in reverse
        // order. Both must happen before the reset below, because DeleteObject fails on a bitmap
        // still selected into a DC.
        const lxw::unique_hdc dc(::CreateCompatibleDC(nullptr));
        // The DC borrows the bitmap while the guard lives; bitmap keeps owning it.
        const lxw::SelectGuard select(dc.get(), bitmap.get());
        EXPECT_EQ(::GetPixel(dc.get(), 0, 0), RGB(255, 0, 0));  // red on top
        EXPECT_EQ(::GetPixel(dc.get(), 6, 5), RGB(0, 0, 255));
    }

    bitmap.reset(static_cast<HBITMAP>(
        ::LoadImageW(self, MAKEINTRESOURCEW(IDB_CORNER32), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    ASSERT_TRUE(bitmap);
    DIBSECTION dib{};
    // GetObjectW fills a whole DIBSECTION only for a DIB section, which is why the load passes
    // LR_CREATEDIBSECTION; for another bitmap it returns the smaller size of BITMAP.
    ASSERT_EQ(::GetObjectW(bitmap.get(), sizeof dib, &dib), static_cast<int>(sizeof dib));
    EXPECT_EQ(dib.dsBm.bmBitsPixel, 32);
    ASSERT_NE(dib.dsBm.bmBits, nullptr);
    const auto* pixels = static_cast<const DWORD*>(dib.dsBm.bmBits);  // bottom-up rows of 8
    // Index 24 starts the fourth row in memory, the top one of a picture four rows high. Each
    // DWORD reads as 0xAARRGGBB.
    EXPECT_EQ(pixels[3 * 8 + 0], 0xFF00FF00u);                        // top-left: opaque green
    EXPECT_EQ(pixels[0 * 8 + 7], 0u);                                 // bottom-right: transparent
}

TEST(LxResources, PngAndSoundAreFoundByIdAndType) {
    HINSTANCE self = ::GetModuleHandleW(nullptr);
    struct Case {
        int id;
        const wchar_t* type;
        const char* magic;
        size_t magicLength;
    };
    for (const Case& c :
         {Case{IDP_SPLIT, L"PNG", "\x89PNG\r\n\x1a\n", 8}, Case{IDW_CLICK, L"WAVE", "RIFF", 4}}) {
        HRSRC found = ::FindResourceW(self, MAKEINTRESOURCEW(c.id), c.type);
        ASSERT_NE(found, nullptr) << c.id;
        const void* data = ::LockResource(::LoadResource(self, found));
        ASSERT_NE(data, nullptr);
        // Keeps memcmp inside the resource, and being strict also demands content after the
        // signature.
        ASSERT_GT(::SizeofResource(self, found), c.magicLength);
        EXPECT_EQ(std::memcmp(data, c.magic, c.magicLength), 0) << c.id;
    }
}

}  // namespace
