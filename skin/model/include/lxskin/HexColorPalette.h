#pragma once
// The hexagonal colour palette that the line-info picker opens beside a colour preset: a white
// centre, six rings of full-saturation hues (lighter inside, darker outside) and a row of 15
// greys. This is its model: layout, cells, hit tests and colours. The window side draws the
// cells (CHexColorCell::GetVertices, GetColor) with GDI+.

#include <LxBoard/LxTypes.h>
#include <lxskin/Geometry.h>

#include <array>

class CHexColorCell {
public:
    CHexColorCell() = default;

    // A hexagon with vertical left and right sides, size wide and size + 2 high.
    void SetHexagon(float x, float y, float size) noexcept;
    // The four corners, then the first twice more.
    void SetRectangle(const lxskin::RectFXYWH& rect) noexcept;
    // As a GDI region of the vertices truncated towards zero (alternate fill) answers it.
    BOOL Contains(int x, int y) const noexcept;

    DWORD GetColor() const noexcept { return m_color; }
    void SetColor(DWORD argb) noexcept { m_color = argb; }
    const std::array<lxskin::PointF, 6>& GetVertices() const noexcept { return m_vertices; }
    // A cell without geometry (all vertices at the origin) covers nothing and is not drawn.
    bool HasGeometry() const noexcept { return m_hasGeometry; }

private:
    void Prepare() noexcept;

    DWORD m_color = 0xFF000000;
    std::array<lxskin::PointF, 6> m_vertices{};
    // The truncated vertices and their bounds, made once per layout for the hit tests.
    std::array<POINT, 6> m_points{};
    RECT m_bounds{};
    bool m_hasGeometry = false;
};

class CHexColorPalette {
public:
    static constexpr int kCellCount = 144;
    static constexpr int kButtonFaceCell = 127;
    static constexpr int kFirstGrey = 128;
    static constexpr int kLastCell = 143;

    // buttonFace: the system's button-face colour (GetSysColor(COLOR_BTNFACE)), a COLORREF.
    explicit CHexColorPalette(COLORREF buttonFace) noexcept;

    void Layout(const lxskin::RectXYWH& rect) noexcept;
    // What drawing does first: a layout when the rectangle differs from the stored one.
    void PrepareDraw(const lxskin::RectXYWH& rect) noexcept;

    BOOL HitTest(int x, int y) noexcept;
    BOOL TrackPoint(int x, int y) noexcept;
    BOOL PickAt(int x, int y) noexcept;
    void SelectColor(const DWORD* argb) noexcept;
    DWORD GetColor() const noexcept { return m_color; }

    void Open() noexcept { m_bOpen = TRUE; }
    void Close() noexcept { m_bOpen = FALSE; }
    BOOL IsOpen() const noexcept { return m_bOpen; }
    void SetTargetIndex(int index) noexcept { m_nTargetIndex = index; }
    int GetTargetIndex() const noexcept { return m_nTargetIndex; }

    int GetMarkedIndex() const noexcept { return m_nMarkedIndex; }
    const lxskin::RectXYWH& GetRect() const noexcept { return m_rect; }
    const CHexColorCell& GetCell(int index) const noexcept { return m_cells[index]; }
    // The grey row's band height b of the last layout; the separator line runs at R.bottom - b.
    int GetGreyBand() const noexcept { return m_rect.height * 10 / 100; }
    // The honeycomb's centre and cell size of the last layout.
    lxskin::PointF GetCentre() const noexcept { return m_centre; }
    float GetCellSize() const noexcept { return m_cellSize; }
    // The honeycomb's square area of the last layout.
    lxskin::RectXYWH GetHoneycombArea() const noexcept { return m_area; }

    static COLORREF HslToRgb(float hue, float lightness, float saturation) noexcept;
    static BYTE HueToComponent(float p, float q, float hue) noexcept;
    static float PointAngle(float dx, float dy) noexcept;

private:
    int CellAt(int x, int y) const noexcept;

    std::array<CHexColorCell, kCellCount> m_cells;
    lxskin::RectXYWH m_rect{};
    BOOL m_bOpen = FALSE;
    int m_nMarkedIndex = -1;
    DWORD m_color = 0xFF000000;
    int m_nTargetIndex = -1;
    DWORD m_buttonFace;
    lxskin::RectXYWH m_area{};
    lxskin::PointF m_centre{};
    float m_cellSize = 0.0f;
};
