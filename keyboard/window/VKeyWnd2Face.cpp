// The keyboard window's face: size, composition into the layered window, frame, title bar,
// title buttons, mini face, key grid, extension block and key faces.

#include "VKeyWnd2.h"

#include <lxdraw/DrawingHelpers.h>
#include <lxw/handles.h>

#include <cmath>

using namespace Gdiplus;
using namespace tastiq;

namespace {

RectF ToRectF(const FRect& r) { return RectF(r.x, r.y, r.width, r.height); }
FRect FromRectF(const RectF& r) { return {r.X, r.Y, r.Width, r.Height}; }
IRect FromRect(const Rect& r) { return {r.X, r.Y, r.Width, r.Height}; }
Rect ToRect(const IRect& r) { return Rect(r.x, r.y, r.width, r.height); }

// VkKeyScanW answers -1 for a character the current layout cannot type; after the cast that is
// 0xFFFF, not a negative number.
std::uint16_t SystemKeyScan(wchar_t ch) { return static_cast<std::uint16_t>(::VkKeyScanW(ch)); }

// A vertical gradient over [top, bottom] whose ends stay put on the first and last rows.
void FillVertical(Graphics& g, const GraphicsPath& path, float top, float bottom, ARGB from, ARGB to) {
    LinearGradientBrush brush(PointF(0, top), PointF(0, bottom), Color(from), Color(to));
    // With the default tiling a pixel on or past the bottom edge would start the gradient again
    // with the first colour; flipping mirrors it there instead.
    brush.SetWrapMode(WrapModeTileFlipXY);
    g.FillPath(&brush, &path);
}

}  // namespace

// The title buttons' glyphs, built at the first drawing and kept by the window object: GDI+
// objects never outlive the program's GDI+ session, which ends right after the keyboard.
struct CVKeyWnd2::GlyphPaths {
    // The pin and the chevrons lie within -0.5 to 0.5 around the origin, so DrawTitleButton can
    // place them with one translation and one scale.
    GraphicsPath cross, pin, pinHead, chevron1, chevron2, wrench;
    GlyphPaths() {
        // Shared by both polygons, since AddPolygon copies the points into the path; an outline
        // may therefore hold at most 20 points.
        PointF points[20];
        const auto crossOutline = CrossOutline();
        for (std::size_t i = 0; i < crossOutline.size(); ++i)
            points[i] = PointF(crossOutline[i].x, crossOutline[i].y);
        cross.AddPolygon(points, static_cast<INT>(crossOutline.size()));
        // Two lines in one open figure, so they are joined; then the pin's body.
        pin.AddLine(-0.5f, 0.0f, -0.2f, 0.0f);
        pin.AddLine(-0.2f, -0.5f, -0.2f, 0.5f);
        pin.AddRectangle(RectF(-0.2f, -0.2f, 0.7f, 0.4f));
        // Only the lower half of the pin's body, from 0 to 0.2 of its -0.2 to 0.2; it is filled
        // while the whole pin is only outlined.
        pinHead.AddRectangle(RectF(-0.2f, 0.0f, 0.7f, 0.2f));
        const PointF c1[3] = {PointF(-0.5f, -0.5f), PointF(0, 0), PointF(-0.5f, 0.5f)};
        const PointF c2[3] = {PointF(0, -0.5f), PointF(0.5f, 0), PointF(0, 0.5f)};
        // Two open ">" shapes, the second half a unit to the right of the first; turned by 180
        // degrees they read "<<".
        chevron1.AddLines(c1, 3);
        chevron2.AddLines(c2, 3);
        const auto wrenchOutline = WrenchOutline();
        for (std::size_t i = 0; i < wrenchOutline.size(); ++i)
            points[i] = PointF(wrenchOutline[i].x, wrenchOutline[i].y);
        wrench.AddPolygon(points, static_cast<INT>(wrenchOutline.size()));
    }
};

namespace {

// GDI+ drawing straight onto a 32-bit buffer's pixels (premultiplied, rows bottom-up).
class BufferCanvas {
public:
    // The bitmap wraps the buffer's own pixels and copies nothing, so the buffer must stay alive
    // and must not be created anew while a canvas exists. The negative stride makes GDI+ step
    // backwards through memory from row 0.
    explicit BufferCanvas(CLxBitmap& buffer)
        : m_bitmap(buffer.GetWidth(), buffer.GetHeight(), -buffer.GetStride(), PixelFormat32bppPARGB,
                   buffer.GetRow(0)),
          m_graphics(&m_bitmap) {
        m_graphics.SetSmoothingMode(SmoothingModeAntiAlias);
        // Greyscale smoothing, because ClearType text needs an opaque background and the buffer
        // starts out transparent.
        m_graphics.SetTextRenderingHint(TextRenderingHintAntiAlias);
    }
    Graphics& Get() { return m_graphics; }

private:
    // Declared before the graphics object that draws on it: members are built in this order and
    // destroyed in reverse, so the graphics object never refers to a dead bitmap.
    Bitmap m_bitmap;
    Graphics m_graphics;
};

}  // namespace

CVKeyWnd2::CVKeyWnd2() : m_tables(CKeyTables::Shared(&SystemKeyScan)) {}

// The window may still be open: the base destroys it without reaching this class, so the hooks
// go before their library and the device before its listener.
CVKeyWnd2::~CVKeyWnd2() { ReleaseHookAndDevice(); }

WORD CVKeyWnd2::GetVirtualKey(short column, short row) const { return m_tables.VirtualKey(column, row); }
BOOL CVKeyWnd2::IsToggleKey(short column, short row) const { return IsToggleVk(GetVirtualKey(column, row)); }
BOOL CVKeyWnd2::IsInternalKey(short column, short row) const {
    return IsInternalVk(GetVirtualKey(column, row));
}
BOOL CVKeyWnd2::IsStickyModifier(short column, short row) const {
    return IsStickyModifierVk(GetVirtualKey(column, row));
}
BOOL CVKeyWnd2::IsNonCharacterKey(short column, short row) const {
    return IsNonCharacterVk(GetVirtualKey(column, row));
}
// FALSE means the key has no latch state, and then the caller's variable is left as it was; check
// the result before reading it.
BOOL CVKeyWnd2::GetModifierLatch(short column, short row, BOOL& latched) const {
    bool value = false;
    if (!GetModifierLatchVk(m_keys, GetVirtualKey(column, row), value)) return FALSE;
    latched = value ? TRUE : FALSE;
    return TRUE;
}

// Creates both buffers anew, so a RenderFace has to follow before the next paint. It also drops
// the fonts, which ends the life of references obtained from FontsFor.
void CVKeyWnd2::RecalcSize() {
    const FaceSize size = RecalcFaceSize(m_miniMode != FALSE, m_zoom, m_extentShown != FALSE);
    // The origin is always 0, so the right and bottom members double as the face's width and
    // height elsewhere.
    m_faceRect = {0, 0, size.width, size.height};
    // The key fonts follow the size: those of another zoom are not used again.
    m_keyFonts.clear();
    m_drawBuffer.Create(size.width, size.height, 32);
    m_showBuffer.Create(size.width, size.height, 32);
}

// Draws in two stages: GDI+ paints the face on a transparent draw buffer, which is then blended
// onto the cleared show buffer. OnPaint copies only the second one.
void CVKeyWnd2::RenderFace() {
    if (!m_drawBuffer.IsCreated() || !m_showBuffer.IsCreated()) return;
    m_drawBuffer.FillSolidRect(m_faceRect, 0, 0);
    {
        // The inner scope destroys the canvas before the buffer is blended, so GDI+ has finished
        // with the pixels by then.
        BufferCanvas canvas(m_drawBuffer);
        if (m_miniMode) {
            DrawMiniFace(canvas.Get());
        } else {
            DrawFullFace(canvas.Get());
        }
    }
    m_showBuffer.FillSolidRect(m_faceRect, 0, 0);
    m_showBuffer.FillAlphaBitmap(m_faceRect, m_drawBuffer, POINT{0, 0}, 255, TRUE);
}

// The one place that brings buffers, position and opacity together. A resize implies a redraw;
// with both flags false, as MoveTo calls it, the window is only moved and its opacity brought up
// to date.
void CVKeyWnd2::Relayout(BOOL resize, BOOL repaint) {
    if (resize) RecalcSize();
    if (resize || repaint) RenderFace();
    const int alpha = LayerAlpha(m_fadeState, m_fadePercent, m_halfFaded != FALSE, m_relayoutHidden != FALSE);
    if (!m_hWnd) return;
    // The keyboard never takes the activation: the application being typed into keeps the focus.
    ::SetWindowPos(m_hWnd, HWND_TOP, m_position.x, m_position.y, m_faceRect.right + 1, m_faceRect.bottom + 1,
                   SWP_NOACTIVATE);
    // The last alpha is remembered to spare a system call on each move. Without a window the
    // method has already returned and the cache is untouched, so the value is still applied once a
    // window exists.
    if (alpha != m_cachedAlpha) {
        ::SetLayeredWindowAttributes(m_hWnd, 0, static_cast<BYTE>(alpha), LWA_ALPHA);
        m_cachedAlpha = alpha;
    }
    if (resize || repaint)
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CVKeyWnd2::OnPaint(HDC hdc, const PAINTSTRUCT&) {
    if (!m_showBuffer.IsCreated()) return;
    ::BitBlt(hdc, 0, 0, m_showBuffer.GetWidth(), m_showBuffer.GetHeight(), m_showBuffer.GetDC(), 0, 0,
             SRCCOPY);
    // The window is a pixel wider and taller than the face: the outline closes it on all four sides.
    RECT client;
    // Falls back to the size Relayout gives the window, one pixel more than the face each way.
    if (!::GetClientRect(m_hWnd, &client) || ::IsRectEmpty(&client))
        client = {0, 0, m_showBuffer.GetWidth() + 1, m_showBuffer.GetHeight() + 1};
    // The hollow brush keeps Rectangle from filling over the face just copied. Rectangle leaves
    // out its right and bottom coordinates: for a face 100 wide the client is 101 wide and the
    // right edge lands on column 100, just beyond the copied pixels.
    const lxw::SelectGuard pen(hdc, ::GetStockObject(BLACK_PEN));
    const lxw::SelectGuard brush(hdc, ::GetStockObject(HOLLOW_BRUSH));
    ::Rectangle(hdc, client.left, client.top, client.right, client.bottom);
}

// Besides drawing, this refreshes the areas the pointer code tests against, so hit testing matches
// the last full face rendered.
void CVKeyWnd2::DrawFullFace(Graphics& g) {
    const FaceSize size{m_faceRect.right, m_faceRect.bottom};
    DrawFrame(g, ToRect(FrameRect(size)));
    DrawTitleBar(g);
    const int extent = ExtentWidth(m_zoom, m_extentShown != FALSE);
    // These two lists run in parallel, one entry per drawn key, and DrawKey appends to both.
    // Without the clearing each redraw would add the whole keyboard again, with outdated
    // rectangles among the new ones.
    m_keyRects.clear();
    m_keyIds.clear();
    const IRect grid = GridRect(size, extent);
    DrawKeyGrid(g, ToRect(grid));
    if (m_extentShown) DrawExtentKeys(g, ToRect(ExtentRect(grid, size, extent)));
}

void CVKeyWnd2::DrawMiniFace(Graphics& g) {
    // The layout gets the icon's height, or 0 when there is no icon to make room for.
    const MiniLayout m = LayoutMiniFace(m_keyboardIcon != nullptr,
                                        m_keyboardIcon ? static_cast<int>(m_keyboardIcon->GetHeight()) : 0);
    GraphicsPath face;
    face.AddRectangle(ToRectF(m.face));
    FillVertical(g, face, m.face.y, m.face.Bottom(), colour::kFace, colour::kFace2);
    Pen outline(Color(colour::kFaceOutline), 1);
    g.DrawPath(&outline, &face);
    if (m_keyboardIcon) g.DrawImage(m_keyboardIcon.get(), ToRectF(m.icon));
    FontFamily arial(L"Arial");
    Font font(&arial, 10, FontStyleBold, UnitPixel);
    StringFormat format;
    format.SetAlignment(StringAlignmentCenter);
    format.SetTrimming(StringTrimmingEllipsisWord);
    SolidBrush text(Color(colour::kTitleText));
    g.DrawString(L"Virtual Keyboard", -1, &font, ToRectF(m.textBox), &format, &text);
}

void CVKeyWnd2::DrawFrame(Graphics& g, const Rect& rect) {
    GraphicsPath path;
    path.AddRectangle(rect);
    FillVertical(g, path, static_cast<float>(rect.Y), static_cast<float>(rect.GetBottom()), colour::kFace,
                 colour::kFace);
    Pen outline(Color(colour::kFaceOutline), 1);
    g.DrawPath(&outline, &path);
}

// Stores the title area, slider track and button boxes as it draws them; OnPointerDown and
// OnPointerUp decide by these what was hit. A change of layout must therefore be rendered before
// the next click is judged.
void CVKeyWnd2::DrawTitleBar(Graphics& g) {
    const TitleLayout t = LayoutTitleBar(m_faceRect.right, m_keyboardIcon != nullptr, m_zoom);
    m_titleArea = ToRect(t.titleArea);
    if (m_keyboardIcon) {
        g.DrawImage(m_keyboardIcon.get(), ToRectF(t.iconBox));
        m_iconArea = ToRectF(t.iconArea);
    }
    FontFamily arial(L"Arial");
    Font font(&arial, 13, FontStyleBold, UnitPixel);
    StringFormat format;
    format.SetAlignment(StringAlignmentNear);
    format.SetLineAlignment(StringAlignmentCenter);
    format.SetTrimming(StringTrimmingEllipsisWord);
    SolidBrush text(Color(colour::kTitleText));
    g.DrawString(L"Virtual Keyboard", -1, &font, ToRectF(t.textBox), &format, &text);

    if (m_deviceLamp && m_deviceConnected) {
        // Only the left half of the lamp picture is used: from an image 32 pixels wide, columns 0
        // to 15 are scaled into the lamp box.
        const REAL w = static_cast<REAL>(m_deviceLamp->GetWidth()),
                   h = static_cast<REAL>(m_deviceLamp->GetHeight());
        g.DrawImage(m_deviceLamp.get(), ToRectF(t.lampBox), 0, 0, w / 2, h, UnitPixel);
    }

    m_sliderTrack = ToRectF(t.sliderTrack);
    Pen track(Color(colour::kTitleText), 2);
    g.DrawLine(&track, t.trackBox.x, 25.0f, t.trackBox.Right(), 25.0f);
    const ARGB thumbColour = m_sliderDrag ? colour::kGlyphPressed : colour::kGlyph;
    // The colour is taken apart to force full opacity whatever alpha the constant carries:
    // 0x80102030 would be drawn as opaque 0x10, 0x20, 0x30.
    SolidBrush thumb(Color(255, (thumbColour >> 16) & 0xFF, (thumbColour >> 8) & 0xFF, thumbColour & 0xFF));
    g.FillEllipse(&thumb, ToRectF(t.thumb));
    g.DrawEllipse(&track, ToRectF(t.thumb));

    m_pinButton = ToRectF(t.pin);
    m_settingsButton = ToRectF(t.settings);
    m_extentButton = ToRectF(t.extent);
    m_closeButton = ToRectF(t.close);
    // The pin looks pressed both while it is held and for as long as the window stays pinned; the
    // other three only while held.
    DrawTitleButton(g, m_pinButton, m_pinPressed || m_pinned, L'P');
    DrawTitleButton(g, m_settingsButton, m_settingsPressed, L'S');
    DrawTitleButton(g, m_extentButton, m_extentPressed, L'E');
    DrawTitleButton(g, m_closeButton, m_closePressed, L'X');

    Pen light(Color(colour::kSeparatorLight), 1);
    Pen dark(Color(colour::kSeparatorDark), 1);
    g.DrawLine(&light, 10.0f, 45.0f, t.separatorRight, 45.0f);
    g.DrawLine(&dark, 10.0f, 46.0f, t.separatorRight, 46.0f);
}

// The letter selects the glyph and is not drawn itself. Pressing swaps the gradient's ends and the
// two edge colours, which turns the raised button into a sunken one.
void CVKeyWnd2::DrawTitleButton(Graphics& g, const RectF& box, BOOL pressed, WCHAR letter) {
    const TitleButtonLayout b = LayoutTitleButton(FromRectF(box));
    {
        auto outer = CreateRoundRectPath(ToRectF(b.outer), 3.0f);
        auto inner = CreateRoundRectPath(ToRectF(b.inner), 3.0f);
        FillVertical(g, *outer, b.outer.y, b.outer.Bottom(),
                     pressed ? colour::kButtonDark : colour::kButtonLight,
                     pressed ? colour::kButtonLight : colour::kButtonDark);
        Pen highlight(Color(colour::kHighlight), 1);
        Pen shadow(Color(colour::kShadow), 1);
        g.DrawPath(pressed ? &shadow : &highlight, inner.get());
        g.DrawPath(pressed ? &highlight : &shadow, outer.get());
    }
    const Color glyph(pressed ? colour::kGlyphPressed : colour::kGlyph);
    const float s = b.scale;
    // Leaves before the transform is touched; further down the pen widths are divided by this
    // scale.
    if (s <= 0) return;
    if (!m_glyphPaths) m_glyphPaths = std::make_unique<GlyphPaths>();
    const GlyphPaths& paths = *m_glyphPaths;
    // GDI+ puts each new transform in front of the earlier ones, so a glyph point is rotated
    // first, then scaled, then moved to the button's centre. That is why the rotations below turn
    // the glyph about its own middle.
    g.TranslateTransform(b.centre.x, b.centre.y);
    g.ScaleTransform(s, s);
    SolidBrush fill(glyph);
    switch (letter) {
        case L'X':
        case L'S': {
            const GraphicsPath& path = letter == L'X' ? paths.cross : paths.wrench;
            // The scale also multiplies pen widths, so dividing by it gives a constant line: at
            // scale 12 the pen is 1/12 wide and comes out one pixel thick.
            Pen outline(Color(colour::kGlyphOutline), 1 / s);
            g.FillPath(&fill, &path);
            g.DrawPath(&outline, &path);
            break;
        }
        case L'P': {
            // The needle points left in the path; a quarter turn anticlockwise makes it point down
            // while the window is pinned.
            if (m_pinned) g.RotateTransform(-90);
            Pen pen(glyph, 1 / s);
            g.FillPath(&fill, &paths.pinHead);
            g.DrawPath(&pen, &paths.pin);
            break;
        }
        case L'E': {
            if (m_extentShown) g.RotateTransform(180);
            // The shade is four pixels wide under a two-pixel line, which leaves one pixel showing
            // on either side. Both shades go first so that neither covers the other chevron's
            // bright line.
            Pen shade(Color(colour::kGlyphShadow), 4 / s);
            Pen pen(glyph, 2 / s);
            g.DrawPath(&shade, &paths.chevron1);
            g.DrawPath(&shade, &paths.chevron2);
            g.DrawPath(&pen, &paths.chevron1);
            g.DrawPath(&pen, &paths.chevron2);
            break;
        }
        default: break;
    }
    // The same graphics object draws the rest of the face in plain face coordinates, so the
    // glyph's transform must not remain. This clears the whole matrix, including one a caller
    // might have set.
    g.ResetTransform();
}

void CVKeyWnd2::DrawKeyGrid(Graphics& g, const Rect& grid) {
    for (const KeyPlacement& k : PlanKeyGrid(FromRect(grid), m_keys, m_tables)) {
        DrawKey(g, ToRectF(k.cell), k.column, k.row, k.pressed);
    }
}

void CVKeyWnd2::DrawExtentKeys(Graphics& g, const Rect& block) {
    for (const KeyPlacement& k : PlanExtentKeys(FromRect(block), m_keys)) {
        DrawKey(g, ToRectF(k.cell), k.column, k.row, k.pressed);
    }
}

// Used for full renders only, because it registers the key for hit testing; a single key is
// refreshed through RedrawKey, which adds no entry.
void CVKeyWnd2::DrawKey(Graphics& g, const RectF& cell, short column, short row, BOOL pressed) {
    KeyPlacement k;
    k.cell = FromRectF(cell);
    k.column = column;
    k.row = row;
    k.pressed = pressed != FALSE;
    // The recorded rectangle is the reduced one, so a point in the margin between neighbouring
    // keys hits neither. Both pushes must stay together to keep the indexes equal.
    m_keyRects.push_back(ToRectF(Inflate(k.cell, -2)));
    m_keyIds.push_back(k.Id());
    DrawKeyFace(g, k);
}

void CVKeyWnd2::DrawLed(Graphics& g, const RectF& lamp, BOOL lit) {
    GraphicsPath path;
    path.AddEllipse(lamp);
    FillVertical(g, path, lamp.Y, lamp.GetBottom(), lit ? colour::kLampLitTop : colour::kLampUnlitTop,
                 lit ? colour::kLampLitBottom : colour::kLampUnlitBottom);
    Pen outline(Color(colour::kLampOutline), 1);
    g.DrawPath(&outline, &path);
}

// Returns the four fonts for a size, making them on first use. The reference holds until
// RecalcSize empties the cache, so do not keep it beyond the current drawing.
const CVKeyWnd2::KeyFonts& CVKeyWnd2::FontsFor(float size) {
    // A rounded whole number serves as the key because floats that should be equal may differ
    // slightly: 12.5 becomes 1250, and so does 12.501.
    const int key = static_cast<int>(std::lround(size * 100));
    auto it = m_keyFonts.find(key);
    if (it != m_keyFonts.end()) return it->second;
    const auto make = [](const wchar_t* family, float pixels) {
        return KeyFont{family, pixels, std::make_unique<Font>(family, pixels, FontStyleBold, UnitPixel)};
    };
    // The small variants are 0.7 of the size, so 20 gives 14. The initialisers rely on the order
    // of the members in KeyFonts.
    KeyFonts fonts{make(L"Arial", size), make(L"Wingdings 3", size), make(L"Wingdings 3", 0.7f * size),
                   make(L"Arial", 0.7f * size)};
    return m_keyFonts.emplace(key, std::move(fonts)).first->second;
}

// Text and glyph legends pass through here, so the watcher hears of each one before it is drawn;
// pictures do not. The length is passed explicitly, as the view need not end in a null.
void CVKeyWnd2::DrawLegend(Graphics& g, DWORD key, std::wstring_view text, const KeyFont& font,
                           const RectF& box, const StringFormat& format, const Brush& brush) {
    if (m_legendWatcher) m_legendWatcher(LegendRequest{key, font.family, font.size, std::wstring(text)});
    g.DrawString(text.data(), static_cast<INT>(text.size()), font.font.get(), box, &format, &brush);
}

// Shared by full renders and RedrawKey. It draws in layers: the key body, the lamp, then up to
// four legends, in the order main, second, Hangul and shifted Hangul.
void CVKeyWnd2::DrawKeyFace(Graphics& g, const KeyPlacement& key) {
    const KeyFace f = LayoutKeyFace(key, m_keys, m_tables);
    {
        auto outer = CreateRoundRectPath(ToRectF(f.face), 3.0f);
        auto inner = CreateRoundRectPath(ToRectF(f.inner), 3.0f);
        FillVertical(g, *outer, f.face.y, f.face.Bottom(), key.pressed ? colour::kKeyDark : colour::kKeyLight,
                     key.pressed ? colour::kKeyLight : colour::kKeyDark);
        Pen highlight(Color(colour::kHighlight), 1);
        Pen shadow(Color(colour::kShadow), 1);
        g.DrawPath(key.pressed ? &shadow : &highlight, inner.get());
        g.DrawPath(key.pressed ? &highlight : &shadow, outer.get());
    }
    if (f.hasLamp) DrawLed(g, ToRectF(f.lamp), f.lampLit);

    const KeyFonts& fonts = FontsFor(f.fontSize);
    const auto font = [&](FontRole role) -> const KeyFont& {
        switch (role) {
            case FontRole::Main: return fonts.main;
            case FontRole::Small: return fonts.small;
            case FontRole::Glyph: return fonts.glyph;
            case FontRole::SmallGlyph: return fonts.smallGlyph;
        }
        return fonts.main;
    };
    const DWORD id = key.Id();
    StringFormat formatA;
    formatA.SetTrimming(StringTrimmingEllipsisWord);
    formatA.SetAlignment(StringAlignmentNear);
    // The main legend may sit at the bottom of the text box, which leaves the top free for the
    // second legend.
    formatA.SetLineAlignment(f.mainVerticalFar ? StringAlignmentFar : StringAlignmentNear);
    StringFormat formatB;
    formatB.SetTrimming(StringTrimmingEllipsisWord);
    formatB.SetAlignment(StringAlignmentFar);
    formatB.SetLineAlignment(StringAlignmentFar);
    const RectF text = ToRectF(f.text);

    const std::wstring_view main = f.legends[0];
    if (!main.empty()) {
        const int glyph = GlyphIndexOf(main);
        if (glyph >= 0) {
            const wchar_t ch = GlyphChar(glyph);
            SolidBrush brush(Color(f.mainColour));
            DrawLegend(g, id, std::wstring_view(&ch, 1), font(f.mainGlyph), text, formatA, brush);
        } else if (IsPictureLegend(main)) {
            // A picture legend is never written as text: if its image is not loaded or not one of
            // these two, the key stays blank here. A loaded one fills the top left quarter, 15 by
            // 10 in a box of 30 by 20.
            const LegendPicture which = PictureOf(main);
            Image* picture = which == LegendPicture::WinLogo ? m_winLogoPicture.get()
                             : which == LegendPicture::Menu  ? m_menuPicture.get()
                                                             : nullptr;
            if (picture) g.DrawImage(picture, RectF(text.X, text.Y, text.Width / 2, text.Height / 2));
        } else {
            const std::wstring cased = CasedLegend(main, f.upper);
            SolidBrush brush(Color(f.spare ? colour::kSpareText : f.mainColour));
            DrawLegend(g, id, cased, font(f.mainText), text, formatA, brush);
        }
    }
    const std::wstring_view second = f.legends[1];
    if (!second.empty()) {
        formatA.SetAlignment(StringAlignmentNear);
        // Undoes the bottom alignment the main legend may have set on the same format object;
        // otherwise the second legend would be written over the first.
        formatA.SetLineAlignment(StringAlignmentNear);
        SolidBrush brush(Color(f.secondColour));
        const int glyph = GlyphIndexOf(second);
        if (glyph >= 0) {
            const wchar_t ch = GlyphChar(glyph);
            DrawLegend(g, id, std::wstring_view(&ch, 1), font(f.secondGlyph), text, formatA, brush);
        } else {
            DrawLegend(g, id, second, font(f.secondText), text, formatA, brush);
        }
    }
    if (!IsExtentKey(key.column)) {
        formatB.SetAlignment(StringAlignmentFar);
        RectF hangul = ToRectF(f.hangul);
        if (!f.legends[2].empty()) {
            SolidBrush brush(Color(f.hangulColour));
            DrawLegend(g, id, f.legends[2], font(f.hangulFont), hangul, formatB, brush);
        }
        if (!f.legends[3].empty()) {
            // Moved only after the plain Hangul letter has been drawn in the same box; together
            // with the top alignment this puts the shifted letter above it.
            hangul.Offset(2, 1);
            formatB.SetLineAlignment(StringAlignmentNear);
            SolidBrush brush(Color(f.shiftedHangulColour));
            DrawLegend(g, id, f.legends[3], font(f.shiftedHangulFont), hangul, formatB, brush);
        }
    }
}

// Redraws one key in place, using the rectangle stored by the last full render; a key that is not
// on the face is ignored. It changes the draw buffer alone, not the show buffer that OnPaint
// copies.
void CVKeyWnd2::RedrawKey(short column, short row, BOOL pressed) {
    if (!m_drawBuffer.IsCreated()) return;
    const DWORD id = MakeKeyId(column, row);
    for (std::size_t i = 0; i < m_keyIds.size(); ++i) {
        if (m_keyIds[i] != id) continue;
        BufferCanvas canvas(m_drawBuffer);
        // The old key is painted over first, since the smoothed round corners would otherwise
        // blend with the previous picture and grow darker or lighter.
        SolidBrush face(Color(colour::kFace));
        canvas.Get().FillRectangle(&face, m_keyRects[i]);
        DrawKeyFace(canvas.Get(),
                    PlanRedrawKey(FromRectF(m_keyRects[i]), column, row, pressed != FALSE, m_keys, m_tables));
        return;
    }
}

void CVKeyWnd2::ApplyZoom(float zoom) {
    // A slider drag often reports the same value again, for instance at the end of the track;
    // without this test each move would rebuild the buffers and fonts.
    if (zoom == m_zoom) return;
    const int oldWidth = m_faceRect.right;
    m_zoom = zoom;
    // Run here and not through Relayout, because the new width is needed to shift the window
    // before it is placed. Relayout is then told only to repaint, which avoids creating the
    // buffers twice.
    RecalcSize();
    m_position.x += CentredShiftX(oldWidth, m_faceRect.right);
    Relayout(FALSE, TRUE);
}

void CVKeyWnd2::SetZoomFromSlider(const PointF& point) {
    ApplyZoom(ZoomFromSliderX(point.X, m_sliderTrack.X));
}

// The pointer is captured and may run past the track, so its X is limited first, and the caller's
// point is changed with it. The zoom is worked out before ApplyZoom renders and stores a new track
// position.
void CVKeyWnd2::DragZoomSlider(PointF& point) {
    point.X = ClampToTrack(point.X, FromRectF(m_sliderTrack));
    ApplyZoom(ZoomFromSliderX(point.X, m_sliderTrack.X));
}
