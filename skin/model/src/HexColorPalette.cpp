/*
 * Computes a colour palette of hexagonal cells, six rings around a white centre with a strip of
 * fifteen greys below, and turns screen points into colours. Layout places and colours the cells
 * for one rectangle, and PrepareDraw repeats it when the rectangle changes, so hit tests answer
 * for the last rectangle prepared. Pointer calls share one marked index: HitTest, TrackPoint and
 * SelectColor move the mark, and PickAt takes the marked cell's colour and clears it.
 */
#include "lxskin/HexColorPalette.h"

#include <lxskin/PolygonRegion.h>

#include <algorithm>
#include <cmath>

using lxskin::PointF;
using lxskin::RectXYWH;

namespace {

// A COLORREF holds red in its lowest byte and the cells hold it in bits 16 to 23, so red and blue
// change places: RGB(255, 128, 0), which is 0x000080FF, becomes 0xFFFF8000.
DWORD OpaqueFromColorRef(COLORREF c) noexcept {
    return 0xFF000000u | (static_cast<DWORD>(GetRValue(c)) << 16) | (static_cast<DWORD>(GetGValue(c)) << 8) |
           GetBValue(c);
}

// The six directions of a ring walk, clockwise on the screen from the rightmost cell.
constexpr PointF kSides[6] = {{-0.5f, 0.8660254f}, {-1.0f, 0.0f}, {-0.5f, -0.8660254f},
                              {0.5f, -0.8660254f}, {1.0f, 0.0f},  {0.5f, 0.8660254f}};

}  // namespace

// The hexagon stands on a point, and its tips reach one unit further than its straight sides. With
// size 20 at (100, 100) the upper corners are (90, 93.2), (100, 89) and (110, 93.2).
void CHexColorCell::SetHexagon(float x, float y, float size) noexcept {
    const float d = size / 2.0f;
    const float f = size * 0.57735026f / 2.0f;  // tan 30 degrees
    m_vertices = {PointF{x - d, y - f - 1.0f}, PointF{x, y - d - 1.0f}, PointF{x + d, y - f - 1.0f},
                  PointF{x + d, y + f + 1.0f}, PointF{x, y + d + 1.0f}, PointF{x - d, y + f + 1.0f}};
    Prepare();
}

void CHexColorCell::SetRectangle(const lxskin::RectFXYWH& r) noexcept {
    m_vertices = {PointF{r.x, r.y},
                  PointF{r.x + r.width, r.y},
                  PointF{r.x + r.width, r.y + r.height},
                  PointF{r.x, r.y + r.height},
                  PointF{r.x, r.y},
                  PointF{r.x, r.y}};
    Prepare();
}

// Derives the integer polygon and its bounds from the float corners; both setters end here so that
// the three agree. Corners that are all (0, 0) count as no geometry.
void CHexColorCell::Prepare() noexcept {
    m_hasGeometry = false;
    m_bounds = RECT{0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        // Truncation towards zero, as a float-to-int conversion does; values beyond the int
        // range are pinned instead of being undefined.
        auto trunc = [](float v) -> LONG {
            // Written as a negated comparison so that NaN also lands here and becomes 0.
            if (!(v > -2.0e9f)) return v != v ? 0 : -2000000000;
            if (v > 2.0e9f) return 2000000000;
            return static_cast<LONG>(v);
        };
        m_points[i] = POINT{trunc(m_vertices[i].x), trunc(m_vertices[i].y)};
        if (m_vertices[i].x != 0.0f || m_vertices[i].y != 0.0f) m_hasGeometry = true;
        if (i == 0) {
            m_bounds = RECT{m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y};
        } else {
            m_bounds.left = std::min(m_bounds.left, m_points[i].x);
            m_bounds.top = std::min(m_bounds.top, m_points[i].y);
            m_bounds.right = std::max(m_bounds.right, m_points[i].x);
            m_bounds.bottom = std::max(m_bounds.bottom, m_points[i].y);
        }
    }
}

BOOL CHexColorCell::Contains(int x, int y) const noexcept {
    // The region never reaches its right or bottom bound.
    if (x < m_bounds.left || x >= m_bounds.right || y < m_bounds.top || y >= m_bounds.bottom) return FALSE;
    return lxskin::PolygonRegionContains(m_points.data(), 6, x, y) ? TRUE : FALSE;
}

CHexColorPalette::CHexColorPalette(COLORREF buttonFace) noexcept
    : m_buttonFace(OpaqueFromColorRef(buttonFace)) {
    Layout(RectXYWH{0, 0, 100, 100});
}

void CHexColorPalette::Layout(const RectXYWH& r) noexcept {
    m_rect = r;
    const int b = r.height * 10 / 100;
    RectXYWH a{r.x, r.y, r.width, r.height - b};
    // Square about its centre (Rect::Inflate by a possibly negative amount, truncated).
    if (a.height < a.width) {
        // dx is negative here: 100 by 90 gives -5, so x moves right by 5 and the width drops to
        // 90. An odd difference is truncated and leaves the width one larger than the height.
        const int dx = (a.height - a.width) / 2;
        a.x -= dx;
        a.width += 2 * dx;
    } else {
        const int dy = (a.width - a.height) / 2;
        a.y -= dy;
        a.height += 2 * dy;
    }
    m_area = a;
    // Float sums throughout: integer division here would shrink the cells and darken every ring.
    const PointF c{static_cast<float>(a.x) + static_cast<float>(a.width) / 2.0f,
                   static_cast<float>(a.y) + static_cast<float>(a.height) / 2.0f};
    const float o = static_cast<float>(a.height) / 13.0f + 1.5f;
    m_centre = c;
    m_cellSize = o;

    m_cells[0].SetColor(0xFFFFFFFF);
    m_cells[0].SetHexagon(c.x, c.y, o);
    int index = 1;
    // Ring j starts j cells right of the centre and takes j steps in each of the six directions,
    // giving 6 * j cells; with the centre that fills indices 0 to 126. Lightness falls from about
    // 0.96 in the first ring to 0.24 in the sixth.
    for (int j = 1; j <= 6; ++j) {
        float u = c.x + static_cast<float>(j) * o;
        float v = c.y;
        const float lightness = static_cast<float>(7 - j) / 7.0f + 0.1f;
        for (const PointF& side : kSides) {
            for (int k = 0; k < j; ++k) {
                CHexColorCell& cell = m_cells[index++];
                cell.SetColor(OpaqueFromColorRef(HslToRgb(PointAngle(u - c.x, v - c.y), lightness, 1.0f)));
                cell.SetHexagon(u, v, o);
                u += o * side.x;
                v += o * side.y;
            }
        }
    }
    m_cells[kButtonFaceCell].SetColor(m_buttonFace);

    const RectXYWH g{r.x + 5, r.y + r.height - b + 5, r.width - 10, b - 10};
    const float w = static_cast<float>(g.width) / 15.0f;
    for (int k = 0; k < 15; ++k) {
        const DWORD grey = static_cast<DWORD>(238 - 17 * k);
        CHexColorCell& cell = m_cells[kFirstGrey + k];
        cell.SetColor(0xFF000000u | grey << 16 | grey << 8 | grey);
        cell.SetRectangle(lxskin::RectFXYWH{static_cast<float>(g.x) + static_cast<float>(k) * w,
                                            static_cast<float>(g.y), w, static_cast<float>(g.height)});
    }
    m_cells[kLastCell].SetColor(0xFF000000);
}

void CHexColorPalette::PrepareDraw(const RectXYWH& r) noexcept {
    if (!(r == m_rect)) Layout(r);
}

// Neighbouring outlines can overlap, so the lowest index wins.
int CHexColorPalette::CellAt(int x, int y) const noexcept {
    for (int i = 0; i < kCellCount; ++i)
        if (m_cells[i].Contains(x, y)) return i;
    return -1;
}

BOOL CHexColorPalette::HitTest(int x, int y) noexcept {
    const int i = CellAt(x, y);
    if (i < 0) return FALSE;
    m_nMarkedIndex = i;
    return TRUE;
}

// Inside the palette's rectangle but between cells the result is still TRUE, and the earlier mark
// stays.
BOOL CHexColorPalette::TrackPoint(int x, int y) noexcept {
    if (HitTest(x, y)) return TRUE;
    return lxskin::RectContains(lxskin::RectFromXYWH(m_rect), x, y) ? TRUE : FALSE;
}

BOOL CHexColorPalette::PickAt(int x, int y) noexcept {
    const int i = CellAt(x, y);
    if (i >= 0) m_nMarkedIndex = i;
    if (m_nMarkedIndex < 0 || !m_cells[m_nMarkedIndex].Contains(x, y)) return FALSE;
    m_color = m_cells[m_nMarkedIndex].GetColor();
    m_nMarkedIndex = -1;
    return TRUE;
}

// Compares all 32 bits, so a value without the opaque top byte, such as 0x00FF0000, matches none
// of the cells Layout colours. Null or an unmatched value clears the mark and leaves m_color
// alone.
void CHexColorPalette::SelectColor(const DWORD* argb) noexcept {
    m_nMarkedIndex = -1;
    if (!argb) return;
    for (int i = 0; i < kCellCount; ++i) {
        if (m_cells[i].GetColor() == *argb) {
            m_nMarkedIndex = i;
            m_color = *argb;
            return;
        }
    }
}

BYTE CHexColorPalette::HueToComponent(float p, float q, float h) noexcept {
    // One turn is enough: PointAngle gives -180 to 180 and HslToRgb adds or takes away 120, so h
    // lies between -300 and 300.
    if (h > 360.0f)
        h -= 360.0f;
    else if (h < 0.0f)
        h += 360.0f;
    float value;
    if (h < 60.0f)
        value = p + (q - p) * h / 60.0f;
    else if (h < 180.0f)
        value = q;
    else if (h < 240.0f)
        value = p + (q - p) * (240.0f - h) / 60.0f;
    else
        value = p;
    const float scaled = value * 255.0f + 0.5f;
    // Lightness above 1 (the centre rings) would leave the byte's range.
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<BYTE>(scaled);
}

COLORREF CHexColorPalette::HslToRgb(float h, float l, float s) noexcept {
    if (s == 0.0f) {
        const float v = l * 255.0f;
        const BYTE g = !(v > 0.0f) ? 0 : v >= 255.0f ? 255 : static_cast<BYTE>(v);
        return RGB(g, g, g);
    }
    // For pure red, h 0, l 0.5 and s 1 give q = 1 and p = 0, and the three hues 120, 0 and -120
    // yield 255, 0 and 0.
    const float q = l <= 0.5f ? l + s * l : l + s - s * l;
    const float p = 2.0f * l - q;
    return RGB(HueToComponent(p, q, h + 120.0f), HueToComponent(p, q, h), HueToComponent(p, q, h - 120.0f));
}

float CHexColorPalette::PointAngle(float dx, float dy) noexcept {
    return static_cast<float>(std::atan2(dy, dx) * 180.0 / 3.14159265358979323846);
}
