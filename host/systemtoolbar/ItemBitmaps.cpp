/*
 * Copies bitmap resources into 32-bit bitmaps and paints single 32 x 32 cells from them. A strip
 * that failed to load stays uncreated, and drawing from it does nothing.
 */
#include "ItemBitmaps.h"

#include "lxw/handles.h"

namespace SystemToolbar {

BOOL LoadResourceBitmap(CLxBitmap& out, int id, HINSTANCE module) {
    out.Destroy();
    if (!module) module = ::GetModuleHandleW(nullptr);
    lxw::unique_hbitmap loaded(static_cast<HBITMAP>(::LoadImageW(
        module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_DEFAULTSIZE)));
    if (!loaded) return FALSE;
    BITMAP info{};
    if (!::GetObjectW(loaded.get(), sizeof(info), &info) || !out.Create(info.bmWidth, info.bmHeight, 32))
        return FALSE;
    lxw::unique_hdc dc(::CreateCompatibleDC(out.GetDC()));
    if (!dc) {
        // Destroying the new bitmap keeps a half-made, blank picture from passing the IsCreated
        // test in DrawStripCell.
        out.Destroy();
        return FALSE;
    }
    {
        lxw::SelectGuard select(dc.get(), loaded.get());  // the DC borrows the loaded picture
        ::BitBlt(out.GetDC(), 0, 0, info.bmWidth, info.bmHeight, dc.get(), 0, 0, SRCCOPY);
    }
    ::GdiFlush();
    if (info.bmBitsPixel != 32) out.FillSolidRect(RECT{0, 0, info.bmWidth, info.bmHeight}, 0xFFFFFFFF, 255);
    return TRUE;
}

void DrawStripCell(CLxBitmap* target, int x, int y, CLxBitmap& strip, int cell) {
    if (!target || !strip.IsCreated()) return;
    // Cells lie side by side, so cell 1 is read from x = 32 up to 63.
    target->DrawAlphaBitmap(RECT{x, y, x + 32, y + 32}, strip, POINT{32 * cell, 0}, 255, TRUE);
}

}  // namespace SystemToolbar
