#pragma once
// The screen shade's rules that need no window system: the curtain's drag (anchor snap and the
// clamp that keeps 65 pixels on the monitor), the frame's colours and rectangles, the close
// button's place, the fade, and the composition of the ink over the rendered curtain into the
// frame bitmap that the tile overlay shows. Monitor coordinates unless said otherwise; the ink
// lives in curtain coordinates (monitor coordinates minus the curtain offset).

#include <LxBoard/LxBitmap.h>
#include <LxBoard/LxTypes.h>

#include <array>
#include <climits>
#include <vector>

namespace ScreenLayer {

constexpr int kShadeSnap = 50;    // an axis sticks to its target while closer than this
constexpr int kShadeKeep = 65;    // pixels of the curtain always left on the monitor
constexpr int kShadeBorder = 15;  // frame width in curtain mode (1 in drawing mode)
constexpr int kShadeAnchorFree = INT_MAX;

// ---- drag ----------------------------------------------------------------------------------
struct ShadeDrag {
    POINT start{};          // screen point of the press
    POINT offsetAtPress{};  // curtain offset at the press
    int anchorX = kShadeAnchorFree;
    int anchorY = kShadeAnchorFree;

    // A press at point with the curtain at offset: both anchors hold the offset.
    void Press(POINT point, POINT offset) noexcept {
        start = point;
        offsetAtPress = offset;
        anchorX = offset.x;
        anchorY = offset.y;
    }
    // The curtain offset for the pointer at point (screen), the anchors released as they go.
    POINT DragTo(POINT point, SIZE monitor) noexcept;
};

// ---- look ----------------------------------------------------------------------------------
// The frame's shadow and highlight, channel by channel from the curtain colour.
BYTE ShadeDark(BYTE v) noexcept;
BYTE ShadeLight(BYTE v) noexcept;
COLORREF ShadeDarkColour(COLORREF c) noexcept;
COLORREF ShadeLightColour(COLORREF c) noexcept;

struct ShadeFrameRect {
    RECT rect;
    COLORREF colour;
};
// The twelve rectangles of the frame around r, in drawing order.
std::array<ShadeFrameRect, 12> ShadeFrame(const RECT& r, int border, COLORREF curtain) noexcept;
// The 32 x 32 close button of the visible curtain r.
RECT ShadeCloseButton(const RECT& r) noexcept;
// The visible curtain (monitor coordinates): the monitor moved by offset, clipped to it.
RECT ShadeVisibleCurtain(SIZE monitor, POINT offset) noexcept;

// ---- fade ----------------------------------------------------------------------------------
// One tick of the fade timer; running becomes false when the fade ends (level 0).
BYTE ShadeFadeStep(BYTE level, bool& running) noexcept;
// Whether the shade bitmap must be rendered again: while both levels are above 240 (the first
// three seconds) or equal, only a change elsewhere (dirty) asks for it.
bool ShadeNeedsRender(bool dirty, BYTE level, BYTE rendered) noexcept;

// ---- rendering and composition ---------------------------------------------------------------
struct ShadeLook {
    COLORREF colour = 0xC0C0C0;
    BYTE alpha = 144;  // 0 is drawn as 8: the curtain never becomes clear
    bool drawing = false;
    BYTE fade = 255;
    bool closePressed = false;
};
// Renders the curtain at offset into the monitor-sized shade bitmap; closeImage (64 x 32: the
// pressed and the normal button side by side) may be empty. Returns the visible curtain rectangle
// (empty when none is visible) and sets closeButton (empty in drawing mode).
RECT RenderShadeBitmap(CLxBitmap& shade, SIZE monitor, POINT offset, const ShadeLook& look,
                       CLxBitmap& closeImage, RECT& closeButton);

// The rendered curtain as the shade bitmap above would hold it, kept as its distinct rows: every
// row between the curtain's top rows (frame edge, close button) and its bottom rows (frame edge)
// is the same, so one row stands for all of them. Rendering touches a few dozen rows whatever the
// monitor's height, and composing reads rows that stay in the cache.
class CShadeImage {
public:
    // As RenderShadeBitmap on a monitor-sized bitmap: the visible curtain (empty when none is
    // visible) and the close button (empty in drawing mode).
    RECT Render(SIZE monitor, POINT offset, const ShadeLook& look, CLxBitmap& closeImage, RECT& closeButton);
    // Row y of the monitor-sized shade (monitor.cx pixels from column 0); null outside the curtain
    // (clear there) and before the first Render.
    const BYTE* Row(LONG y) const noexcept;
    RECT Curtain() const noexcept { return m_curtain; }
    int Width() const noexcept { return m_rows.GetWidth(); }
    void Destroy();

private:
    CLxBitmap m_rows;
    RECT m_curtain{0, 0, 0, 0};
    LONG m_top = 0;     // rows kept from the curtain's top; the next one stands for the middle
    LONG m_bottom = 0;  // rows kept from the curtain's bottom
    LONG m_kept = 0;    // rows in use in m_rows
};

// Which part of each row of the ink view holds ink (a pixel not all zero), found when a row
// is first asked for and kept until the owner says the row changed: a drag composes the whole
// curtain at every step, and most rows of the ink hold none.
class CInkRows {
public:
    // Rows [top, bottom) of the ink view changed (clipped to it).
    void Changed(LONG top, LONG bottom) noexcept;
    // Every row changed, or the view was made anew.
    void ChangedAll() noexcept { m_first.clear(); }
    // Sizes the kept spans to the view (all unknown when its height changed). Span does it too;
    // callers that ask for rows from several threads at once do it first.
    void Fit(const CLxBitmap& view);
    // Columns [first, last) of row y hold the row's ink; first == last when it holds none.
    void Span(const CLxBitmap& view, LONG y, LONG& first, LONG& last);

private:
    std::vector<LONG> m_first, m_last;  // per row; m_first -1: not known yet
};

// Composing the frame over at least this many pixels is shared out in row bands.
constexpr long long kShadeBandsMinPixels = 4'000'000;

// The frame bitmap over rc: cleared, the ink view copied in from (rc moved by -offset), and over
// every pixel of the visible curtain whose shade pixel is not clear, the ink put over the shade.
void ComposeShadeFrame(CLxBitmap& frame, const CLxBitmap& shade, const CLxBitmap& inkView, const RECT& rc,
                       POINT offset);
// The same from the kept rows, one pass over the frame: each row of it is written once. inkRows,
// when given, must be told of every change of the ink view; rows without ink are then not read.
void ComposeShadeFrame(CLxBitmap& frame, const CShadeImage& shade, const CLxBitmap& inkView, const RECT& rc,
                       POINT offset, CInkRows* inkRows = nullptr);

}  // namespace ScreenLayer
