/*
 * Keeps one set of state, the hole, its shape and the two drag flags, and redraws the whole window
 * from it. Presses, drags and menu commands change that state and then call Render, which rebuilds
 * the layer bitmap and hands it to UpdateLayeredWindow; WM_PAINT draws nothing. During a drag
 * Render takes a cheap span path, at rest it draws with GDI+. The object deletes itself once its
 * window is gone, and m_end holds that back while a press handler is still on the stack.
 */
#include "SpotLight.h"

#include <lxdraw/DrawingHelpers.h>

#include <algorithm>

#include "BcnModule.h"
#include "LxBoard/LxOverlay.h"
#include "SpotlightMask.h"
#include "spotlight_res.h"

using namespace bcn;

namespace {

constexpr DWORD kSpotlightExStyle = WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;  // 0x80088

// The soft edge inside the ring: pens centred on the hole's outline, widest first.
struct EdgePen {
    float width;
    BYTE alpha;
};
// The strokes overlap, so the darkness builds up towards the outline: a pixel 18.2 from it is
// reached by pens 38 and 37 alone (half widths 19 and 18.5), one within 15.5 by all six, the last
// of them opaque. The ring, half width 15, then covers the middle.
constexpr EdgePen kSoftEdge[] = {{38, 20}, {37, 20}, {36, 20}, {35, 50}, {33, 80}, {31, 255}};
constexpr float kRingWidth = 30;
const Gdiplus::Color kRingAtRest(255, 0, 0, 180);
// Must be changed together with kRingAtRest: 180 is 0xB4, and at alpha 255 premultiplying alters
// nothing.
constexpr std::uint32_t kRingAtRestPixel = 0xFF0000B4u;  // the same, as a premultiplied pixel
const Gdiplus::Color kBlack(255, 0, 0, 0);

}  // namespace

CSpotLight::CSpotLight(BoardContentsInterface::IBoardMain* main) : IBoardContents(main) {
    m_moveCursor.reset(static_cast<HCURSOR>(::LoadImageW(
        ModuleInstance(), MAKEINTRESOURCEW(IDC_SPOTLIGHT_MOVE), IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE)));
}

CSpotLight::~CSpotLight() = default;

BOOL CSpotLight::Create(HWND parent, HMODULE module, const RECT& area) {
    // Stored before CreateEx, because OnCreate runs inside that call and sizes the layer from
    // m_area.
    m_area = area;
    m_host = parent;
    if (!RegisterClass(kClassName, 0, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)),
                       ::LoadCursorW(nullptr, IDC_ARROW), nullptr, nullptr, ModuleInstance())) {
        return FALSE;
    }
    if (!CreateEx(kSpotlightExStyle, kClassName, L"Spotlight", WS_POPUP | WS_VISIBLE, area, parent, nullptr,
                  ModuleInstance())) {
        return FALSE;
    }
    SetTabletPenServiceProperty(m_hWnd, TRUE);
    // Begun only when the window exists. After a failed creation m_end is not live, so
    // PostNcDestroy leaves the object to the caller.
    m_end.Begin(parent, module);
    return TRUE;
}

int CSpotLight::OnCreate(CREATESTRUCTW*) {
    const int w = m_area.right - m_area.left;
    const int h = m_area.bottom - m_area.top;
    // -1 makes the window's creation fail, and Create then returns FALSE.
    if (!m_layer.Create(w, h, 32)) return -1;
    m_menuImage = LoadImageFromResource(ModuleInstance(), L"PNG", IDP_SPOTLIGHT_TORCH);
    // The torch is optional: an image that does not load is dropped, and the later steps test the
    // pointer.
    if (m_menuImage && m_menuImage->GetLastStatus() != Gdiplus::Ok) m_menuImage.reset();
    // The torch's pixels once, premultiplied, for the drag frames.
    if (m_menuImage && m_torch.Create(static_cast<int>(m_menuImage->GetWidth()),
                                      static_cast<int>(m_menuImage->GetHeight()), 32)) {
        Gdiplus::Bitmap target(m_torch.GetWidth(), m_torch.GetHeight(), -m_torch.GetStride(),
                               PixelFormat32bppPARGB, m_torch.GetRow(0));
        Gdiplus::Graphics g(&target);
        // Source and target rectangles of the same pixel size keep the copy 1:1, whatever
        // resolution the image declares.
        g.DrawImage(m_menuImage.get(), Gdiplus::Rect(0, 0, m_torch.GetWidth(), m_torch.GetHeight()), 0, 0,
                    m_torch.GetWidth(), m_torch.GetHeight(), Gdiplus::UnitPixel);
    }
    m_client = RECT{0, 0, w, h};
    m_hole = InitialHole(w, h);
    // A layered window shows nothing until its first UpdateLayeredWindow, so the first frame is
    // made here.
    Render();
    return 0;
}

namespace {
// Row 0 is the top of the picture but the last row in memory, so the step to the next row is
// negative. It counts 32-bit pixels, not bytes: a 1920-pixel row of 7680 bytes gives -1920.
bcn::PixelRows RowsOf(const CLxBitmap& bitmap) {
    return bcn::PixelRows{reinterpret_cast<std::uint32_t*>(bitmap.GetRow(0)), -bitmap.GetStride() / 4,
                          bitmap.GetWidth(), bitmap.GetHeight()};
}
}  // namespace

// Sets the rectangle that is both drawn and tested for presses, 20 pixels right of and below the
// hole's box. A hole of (690,270)-(1230,810) puts the torch's corner at (1250,830). Without an
// image the rectangle is empty, so no press can hit it.
void CSpotLight::PlaceMenuImage() {
    const int hw = (m_hole.right - m_hole.left) / 2;
    const int hh = (m_hole.bottom - m_hole.top) / 2;
    const int cx = (m_hole.left + m_hole.right) / 2;
    const int cy = (m_hole.top + m_hole.bottom) / 2;
    if (!m_menuImage) {
        m_menuRect = RECT{};
        return;
    }
    const int iw = static_cast<int>(m_menuImage->GetWidth());
    const int ih = static_cast<int>(m_menuImage->GetHeight());
    m_menuRect = RECT{cx + hw + 20, cy + hh + 20, cx + hw + 20 + iw, cy + hh + 20 + ih};
}

void CSpotLight::Render() {
    // Also stops a redraw after OnDestroy has released the layer.
    if (!m_layer.IsCreated()) return;
    if (m_moving || m_resizing) {
        // Drag frames: spans straight into the layer, no anti-aliasing and no soft edge.
        const bcn::PixelRows layer = RowsOf(m_layer);
        // Needs no clearing first, since each pixel is written, the hole's included. The ring is
        // black in a move and keeps its resting colour in a resize.
        DrawDragMask(layer, m_hole, m_shape, m_moving ? kOpaqueBlack : kRingAtRestPixel);
        PlaceMenuImage();
        if (m_torch.IsCreated()) BlendOver(layer, RowsOf(m_torch), m_menuRect.left, m_menuRect.top);
    } else {
        // DrawMask leaves the hole unpainted, so without this the previous frame would show there.
        m_layer.FillSolidRect(m_client, RGB(0, 0, 0), 0);
        // GDI+ draws straight into the layer's premultiplied pixels, so the alpha it writes is kept.
        Gdiplus::Bitmap target(m_layer.GetWidth(), m_layer.GetHeight(), -m_layer.GetStride(),
                               PixelFormat32bppPARGB, m_layer.GetRow(0));
        Gdiplus::Graphics g(&target);
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        DrawMask(g);
    }
    POINT dst{m_area.left, m_area.top};
    SIZE size{m_client.right, m_client.bottom};
    POINT src{0, 0};
    // The constant 255 leaves the layer's own alpha in charge. Where that alpha is 0 the system
    // also passes the mouse to whatever lies below, so presses in the clear part of the hole do
    // not arrive here.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::UpdateLayeredWindow(m_hWnd, nullptr, &dst, &size, m_layer.GetDC(), &src, 0, &blend, ULW_ALPHA);
}

void CSpotLight::DrawMask(Gdiplus::Graphics& g) {
    const int W = m_client.right;
    const int H = m_client.bottom;
    // Integer halves: a circle's box from 0 to 101 gives centre 50 and half 50, and is drawn from
    // 0 to 100.
    const int hw = (m_hole.right - m_hole.left) / 2;
    const int hh = (m_hole.bottom - m_hole.top) / 2;
    const int cx = (m_hole.left + m_hole.right) / 2;
    const int cy = (m_hole.top + m_hole.bottom) / 2;
    const bool circle = m_shape == HoleShape::Circle;

    // One figure: the window's outline and the hole joined by a bridge at cy; the alternate fill
    // leaves the hole empty.
    Gdiplus::GraphicsPath mask(Gdiplus::FillModeAlternate);
    mask.AddLine(0, 0, W, 0);
    // AddLine connects the previous end to its start, which supplies the right edge from (W, 0)
    // down to (W, cy).
    mask.AddLine(W, cy, cx + hw, cy);
    if (circle) {
        // Angle 0 is the point (cx + hw, cy), just where the bridge arrives, and the full sweep
        // ends there again.
        mask.AddArc(cx - hw, cy - hh, 2 * hw, 2 * hh, 0.0f, 360.0f);
    } else {
        const INT l = m_hole.left, t = m_hole.top, r = m_hole.right, b = m_hole.bottom;
        mask.AddLine(r, cy, r, t);
        mask.AddLine(r, t, l, t);
        mask.AddLine(l, t, l, b);
        mask.AddLine(l, b, r, b);
    }
    // Returns along the line the bridge came in on, so the bridge encloses no area and leaves no
    // visible cut.
    mask.AddLine(cx + hw, cy, W, cy);
    mask.AddLine(W, cy, W, H);
    mask.AddLine(W, H, 0, H);
    mask.AddLine(0, H, 0, 0);
    mask.CloseFigure();
    Gdiplus::SolidBrush black(kBlack);
    g.FillPath(&black, &mask);
    Gdiplus::Pen outline(kBlack, 1.0f);
    g.DrawRectangle(&outline, 0, 0, W, H);

    auto stroke = [&](const Gdiplus::Pen& pen) {
        if (circle) {
            // A closed ellipse rather than a 360-degree arc: the arc's two ends meet without a
            // join, and a wide pen shows a one-pixel seam there (as Wine's GDI+ draws it).
            g.DrawEllipse(&pen, cx - hw, cy - hh, 2 * hw, 2 * hh);
        } else {
            g.DrawRectangle(&pen, cx - hw, cy - hh, 2 * hw, 2 * hh);
        }
    };
    if (!m_moving && !m_resizing) {
        for (const EdgePen& e : kSoftEdge) stroke(Gdiplus::Pen(Gdiplus::Color(e.alpha, 0, 0, 0), e.width));
    }
    stroke(Gdiplus::Pen(m_moving ? kBlack : kRingAtRest, kRingWidth));

    PlaceMenuImage();
    if (m_menuImage) {
        const int iw = m_menuRect.right - m_menuRect.left;
        const int ih = m_menuRect.bottom - m_menuRect.top;
        g.DrawImage(m_menuImage.get(), Gdiplus::Rect(m_menuRect.left, m_menuRect.top, iw, ih), 0, 0, iw, ih,
                    Gdiplus::UnitPixel);
    }
}

LRESULT CSpotLight::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The halves are signed: during a capture the pointer may be left of or above the window, and
    // 0xFFFF has to read as -1. Only the mouse messages use p.
    const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (msg) {
        case WM_LBUTTONDOWN:
            // The torch's menu runs its loop in here, and the host may close the window from it.
            m_end.Enter();
            OnLButtonDown(p);
            // True when the window ended during the press and its deletion was put off.
            // FinishDestroy deletes this object, so no member and no base handler may be used
            // after it.
            if (m_end.Leave()) {
                FinishDestroy();
                return 0;
            }
            break;
        case WM_MOUSEMOVE:
            if (::GetCapture() == m_hWnd) OnMouseMove(p);
            break;
        case WM_LBUTTONUP: OnLButtonUp(); break;
        // The empty pair validates the window; without it WM_PAINT would keep coming.
        case WM_PAINT: {
            PAINTSTRUCT ps;
            ::BeginPaint(m_hWnd, &ps);
            ::EndPaint(m_hWnd, &ps);
            return 0;
        }
        case WM_SETCURSOR:
            if (::GetCapture() == m_hWnd) {
                ::SetCursor(m_moving ? m_moveCursor.get() : ::LoadCursorW(nullptr, IDC_SIZEALL));
                return TRUE;
            }
            break;
        case WM_COMMAND:
            if (lParam == 0) {
                switch (LOWORD(wParam)) {
                    // Returns at once, as the object may be deleted by the time DestroyWindow
                    // comes back.
                    case ID_SPOTLIGHT_EXIT: DestroyWindow(); return 0;
                    case ID_SPOTLIGHT_CIRCLE: SetShape(HoleShape::Circle); return 0;
                    case ID_SPOTLIGHT_RECTANGLE: SetShape(HoleShape::Rectangle); return 0;
                    default: break;
                }
            }
            break;
        default: break;
    }
    return CLxWnd::WindowProc(msg, wParam, lParam);
}

void CSpotLight::OnLButtonDown(POINT p) {
    // Tested before the capture is taken, so a press on the torch never starts a drag.
    if (p.x >= m_menuRect.left && p.x < m_menuRect.right && p.y >= m_menuRect.top &&
        p.y < m_menuRect.bottom) {
        OpenMenu(p);
        return;
    }
    if (::GetCapture() != m_hWnd) {
        ::SetCapture(m_hWnd);
        // For a circle of radius 270 around (960,540), a press at (1240,540) resizes from the
        // bottom right and one at (1250,540) moves.
        const PressAction a = ClassifyPress(m_hole, m_shape, p);
        if (a.resize) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEALL));
            m_resizing = true;
            m_moving = false;
            m_quadrant = a.quadrant;
        } else {
            ::SetCursor(m_moveCursor.get());
            m_moving = true;
            m_resizing = false;
        }
        Render();
    }
    m_last = p;
}

void CSpotLight::OnMouseMove(POINT p) {
    // Moves still queued are merged into this one: the hole follows the last of them.
    MSG queued;
    while (::PeekMessageW(&queued, m_hWnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
        p = POINT{static_cast<short>(LOWORD(queued.lParam)), static_cast<short>(HIWORD(queued.lParam))};
    }
    // Last minus current, the sign both rules expect: a pointer going from x = 500 to 600 gives dx
    // = -100 and moves the hole 100 to the right.
    const int dx = m_last.x - p.x;
    const int dy = m_last.y - p.y;
    if (m_moving) {
        m_hole = MoveHole(m_hole, dx, dy, m_client.right, m_client.bottom);
    } else if (m_resizing) {
        // Stops at 100 x 100 but takes no window size, so the hole may grow past the window;
        // MoveHole keeps the centre inside.
        m_hole = ResizeHole(m_hole, m_quadrant, dx, dy);
    }
    Render();
    // Updated even when the hole was held at a limit, so it follows at once when the pointer turns
    // back.
    m_last = p;
}

void CSpotLight::OnLButtonUp() {
    if (::GetCapture() != m_hWnd) return;
    ::ReleaseCapture();
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    // Both flags are cleared before Render, which then draws the smooth resting picture.
    m_moving = false;
    m_resizing = false;
    Render();
}

void CSpotLight::OpenMenu(POINT p) {
    lxw::unique_hmenu menu(::LoadMenuW(ModuleInstance(), MAKEINTRESOURCEW(IDM_SPOTLIGHT)));
    HMENU popup = menu ? ::GetSubMenu(menu.get(), 0) : nullptr;
    if (!popup) return;
    const struct {
        UINT position;
        UINT command;
        const wchar_t* key;
    } items[] = {{0, ID_SPOTLIGHT_CIRCLE, L"POPUP_MENU_CIRCLE"},
                 {1, ID_SPOTLIGHT_RECTANGLE, L"POPUP_MENU_RECT"},
                 {3, ID_SPOTLIGHT_EXIT, L"POPUP_MENU_EXIT"}};
    // Texts are looked up at each opening, so a reloaded language shows the next time. Position 2
    // keeps what the resource holds.
    for (const auto& item : items) {
        const std::wstring text = Text(L"BCN_SPOTLIGHT", item.key);
        ::ModifyMenuW(popup, item.position, MF_BYPOSITION | MF_STRING, item.command, text.c_str());
    }
    ::ClientToScreen(m_hWnd, &p);
    // The choice comes back here and is posted: the press that opened the menu is still being
    // handled when an exit destroys the window.
    const UINT chosen = static_cast<UINT>(
        ::TrackPopupMenu(popup, TPM_RIGHTBUTTON | TPM_RIGHTALIGN | TPM_RETURNCMD | TPM_NONOTIFY, p.x, p.y, 0,
                         m_hWnd, nullptr));
    // 0 means nothing was chosen. The handle is tested because the window may have been destroyed
    // while the menu was open.
    if (chosen && m_hWnd) PostMessage(WM_COMMAND, chosen, 0);
}

void CSpotLight::SetShape(HoleShape shape) {
    // The hole's rectangle is kept, so a new shape fills the same box.
    if (m_shape == shape) return;
    m_shape = shape;
    Render();
}

int CSpotLight::Close(int* done) {
    // May delete this object; after it only the caller's done is touched.
    DestroyWindow();
    if (done) *done = 1;
    return 1;
}

// Code 0 hides the window, 2 activates and shows it, and both return ShowWindow's result, whether
// it was visible before. Other codes are handed back unchanged.
int CSpotLight::Notify(int code, const POINT*, const SIZE*) {
    if (code == 0) return ::ShowWindow(m_hWnd, SW_HIDE);
    if (code == 2) {
        ::SetForegroundWindow(m_hWnd);
        ::SetActiveWindow(m_hWnd);
        return ::ShowWindow(m_hWnd, SW_SHOW);
    }
    return code;
}

void CSpotLight::OnHostEvent(int, int) { ReloadLanguage(); }

void CSpotLight::OnDestroy() { m_layer.Destroy(); }

void CSpotLight::PostNcDestroy() {
    if (!m_end.IsLive()) return;  // a failed creation: Create's caller deletes the object
    if (m_end.Defer()) return;    // a press handler is still on the stack
    FinishDestroy();
}

void CSpotLight::FinishDestroy() {
    // The host forgets this contents when told, and frees the module only after the notice's
    // posted follow-up: nothing of the module runs after this function returns.
    m_end.SendNotice(this);
    delete this;
}
