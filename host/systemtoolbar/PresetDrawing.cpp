/*
 * Connects the preset painters to real bitmaps and to the board's records, and draws two smaller
 * pieces directly: the polygon tool icon and the setting row. Each preset function puts a DcDecor
 * on the stack, fetches the host's records and passes both to a painter, which calls back into the
 * decor for frames and eraser backgrounds. The bitmaps stay with the caller, and the decor lives
 * only for that one call, so a painter must not keep it.
 */
#include "PresetDrawing.h"

#include "ItemBitmaps.h"
#include "lxw/handles.h"

namespace SystemToolbar {

namespace {

// RGB() leaves the top byte 0, so no colour it makes equals this value.
constexpr COLORREF kNoKey = 0xFFFFFFFF;
constexpr COLORREF kFrameKey = RGB(255, 0, 255);

class DcDecor final : public IPanelDecor {
public:
    DcDecor(CLxBitmap* frame, CLxBitmap* backgrounds) : m_frame(frame), m_backgrounds(backgrounds) {}
    void DrawEraserBackground(CLxBitmap& target, RECT cell, bool eraseAll) override {
        // A missing bitmap skips the decoration and is no error; the pen, brush and polygon
        // functions pass null here.
        if (!m_backgrounds || !m_backgrounds->IsCreated()) return;
        const LONG w = m_backgrounds->GetWidth(), h = m_backgrounds->GetHeight();
        // The bitmap holds two backgrounds, one above the other. At a height of 64, rows 0 to 31
        // serve the ordinary cell and rows 32 to 63 the erase-all cell.
        const RECT half = eraseAll ? RECT{0, h / 2, w, h} : RECT{0, 0, w, h / 2};
        target.DrawDC(cell, m_backgrounds->GetDC(), half, kNoKey, 255, TRUE);
    }
    void DrawFrame(CLxBitmap& target, RECT cell) override {
        if (!m_frame || !m_frame->IsCreated()) return;
        const LONG w = m_frame->GetWidth(), h = m_frame->GetHeight();
        // The inner rectangle lies 6 pixels in from each side: a 48 x 48 frame gives 6, 6, 42, 42.
        target.FrameDC(cell, m_frame->GetDC(), RECT{0, 0, w, h}, RECT{6, 6, w - 6, h - 6}, FALSE, kFrameKey,
                       255, TRUE);
    }

private:
    CLxBitmap* m_frame;
    CLxBitmap* m_backgrounds;
};

// Without a board the records keep their initial values, so the painters still get a valid object.
PreviewRecords HostRecords(bci::IBoardMain* main, bool withSurface) {
    PreviewRecords r;
    if (main) {
        r.env = main->GetEnvironmentInfo();
        if (withSurface) r.surface = main->GetSurfaceInfo();
    }
    return r;
}

}  // namespace

void DrawEraserPresets(CLxBitmap* target, RECT area, int framed, const EraserPresets& presets,
                       CLxBitmap* icons, CLxBitmap* frame, CLxBitmap* backgrounds, bci::IBoardMain* main) {
    DcDecor decor(frame, backgrounds);
    PaintEraserPresets(target, area, framed, presets, icons, HostRecords(main, true), &decor);
}

void DrawNormalPenPresets(CLxBitmap* target, RECT area, int framed, const PenPresets& presets,
                          CLxBitmap* icons, CLxBitmap* frame, bci::IBoardMain* main) {
    DcDecor decor(frame, nullptr);
    PaintPenPresets(PresetTool::kNormalPen, target, area, framed, presets, icons, HostRecords(main, true),
                    &decor);
}

void DrawMarkerPenPresets(CLxBitmap* target, RECT area, int framed, const PenPresets& presets,
                          CLxBitmap* icons, CLxBitmap* frame, bci::IBoardMain* main) {
    DcDecor decor(frame, nullptr);
    PaintPenPresets(PresetTool::kMarkerPen, target, area, framed, presets, icons, HostRecords(main, true),
                    &decor);
}

void DrawWritingBrushPresets(CLxBitmap* target, RECT area, int framed, const BrushPresets& presets,
                             CLxBitmap* icons, CLxBitmap* frame, bci::IBoardMain* main) {
    DcDecor decor(frame, nullptr);
    PaintBrushPresets(target, area, framed, presets, icons, HostRecords(main, true), &decor);
}

void DrawRegularPolygonPresets(CLxBitmap* target, RECT area, int framed, const PolygonPresets& presets,
                               CLxBitmap* frame, BOOL settingRow, bci::IBoardMain* main) {
    DcDecor decor(frame, nullptr);
    // Polygon previews are painted without the surface record, so it is not asked for.
    PaintPolygonPresets(target, area, framed, presets, settingRow, HostRecords(main, false), &decor);
}

void DrawPolygonToolIcon(CLxBitmap* target) {
    if (!target) return;
    CLxBitmap icon;
    if (!LoadResourceBitmap(icon, kBmpRegularPolygon)) return;
    // The bitmap is two cells wide and the left one is drawn: a 64-pixel width gives a 32-pixel
    // icon.
    const int w = icon.GetWidth() / 2, h = icon.GetHeight();
    target->DrawAlphaBitmap(RECT{0, 0, w, h}, icon, POINT{0, 0}, 255, TRUE);
    icon.Destroy();
}

void DrawSettingRow(CLxBitmap* target, RECT row, const wchar_t* text) {
    if (!target) return;
    const int w = row.right - row.left;
    constexpr int h = kSettingRowHeight;
    CLxBitmap scratch;
    // An empty or reversed row, or a failed bitmap, leaves the target untouched.
    if (w <= 0 || !scratch.Create(w, h, 32)) return;
    scratch.FillSolidRect(RECT{0, 0, w, h}, RGB(255, 255, 255), 255);
    // A dotted rule of 3 x 3 raised squares: top and left edges dark, bottom and right light.
    const COLORREF dark = RGB(0x64, 0x64, 0x64), light = RGB(0xC8, 0xC8, 0xC8);
    // The squares repeat every 7 pixels, 3 wide with a gap of 4. For x = 2 the dark edges take the
    // top and left, the light ones column 4 and row 9, and the centre pixel at 3, 8 stays white.
    for (int x = 2; x < w; x += 7) {
        scratch.FillSolidRect(RECT{x, 7, x + 2, 8}, dark, 255);
        scratch.FillSolidRect(RECT{x, 7, x + 1, 9}, dark, 255);
        scratch.FillSolidRect(RECT{x + 2, 7, x + 3, 10}, light, 255);
        scratch.FillSolidRect(RECT{x, 9, x + 2, 10}, light, 255);
    }
    if (text && *text) {
        HDC dc = scratch.GetDC();
        lxw::unique_hfont font(::CreateFontW(14, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                             DEFAULT_PITCH | FF_SWISS, L"Arial"));
        // Declared after the font, so it is destroyed first and the font is no longer selected
        // when its holder deletes it.
        lxw::SelectGuard select(dc, font.get());  // the font stays owned by its holder
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, RGB(0x32, 0x32, 0x32));
        // Starts below the rule, which ends at row 9, with 10 pixels free on either side: a
        // 200-pixel row gives the text 10 to 190.
        RECT textRect{10, 14, w - 10, h};
        ::DrawTextW(dc, text, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
        ::GdiFlush();
    }
    // The strip was built at 0, 0, so the coordinates above are relative to the row; this copy
    // puts it in place.
    target->DrawDC(row, scratch.GetDC(), RECT{0, 0, w, h}, kNoKey, 255, TRUE);
    scratch.Destroy();
}

}  // namespace SystemToolbar
