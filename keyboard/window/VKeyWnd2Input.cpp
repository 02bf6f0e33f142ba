// The input half of the keyboard window: pointer and hook messages, key presses and their
// sending, repeat timers and mirrored physical keys. The key logic itself is tastiq::CKeyInput.

#include "HookRules.h"
#include "KeySender.h"
#include "VKeyWnd2.h"

namespace {
// The signed screen coordinates of a point parameter (as PointX and PointY).
int PointX(LPARAM p) { return static_cast<short>(LOWORD(p)); }
// The cast to short matters on monitors left of or above the primary one, where coordinates are
// negative: the word 0xFFF6 must read as -10, not 65526.
int PointY(LPARAM p) { return static_cast<short>(HIWORD(p)); }
}  // namespace

using namespace Gdiplus;

// Connects the key logic to the system and to this window, so that CKeyInput itself calls neither.
// It holds a plain reference to the window and must not be used after it.
class CVKeyWnd2::CInputHost : public tastiq::IKeyInputHost {
public:
    explicit CInputHost(CVKeyWnd2& wnd) : m_wnd(wnd) {}
    void SendKeyEvent(const tastiq::KeyEvent& event) override { tastiq::SendSystemKeyEvent(event); }
    void SendDeviceText(const std::string& text) override { m_wnd.SendDeviceText(text); }
    unsigned MapVkToScanEx(std::uint8_t vk) override { return tastiq::SystemScanCodeEx(vk); }
    // The timer is tied to the window, so it comes back as WM_TIMER and WindowProc hands it to
    // OnTimer under the same id.
    void StartTimer(unsigned id, unsigned ms) override { ::SetTimer(m_wnd.m_hWnd, id, ms, nullptr); }
    void StopTimer(unsigned id) override { ::KillTimer(m_wnd.m_hWnd, id); }
    void ResetIdle() override { m_wnd.ResetIdle(); }
    void Repaint() override { m_wnd.Repaint(); }
    bool FindKeyAt(float x, float y, tastiq::FaceKey& key) override {
        // The whole list is scanned; the last rectangle holding the point wins.
        bool found = false;
        for (std::size_t i = 0; i < m_wnd.m_keyRects.size() && i < m_wnd.m_keyIds.size(); ++i) {
            if (!m_wnd.m_keyRects[i].Contains(x, y)) continue;
            // The id packs the column in the low word and the row in the high word: 0x00020005 is
            // column 5, row 2. When no key is hit the caller's key is left unchanged.
            key.column = static_cast<std::int16_t>(m_wnd.m_keyIds[i] & 0xFFFF);
            key.row = static_cast<std::int16_t>(m_wnd.m_keyIds[i] >> 16);
            key.index = static_cast<int>(i);
            found = true;
        }
        return found;
    }
    void ScreenToFace(long x, long y, float& faceX, float& faceY) override {
        POINT pt{x, y};
        ::ScreenToClient(m_wnd.m_hWnd, &pt);
        faceX = static_cast<float>(pt.x);
        faceY = static_cast<float>(pt.y);
    }

private:
    CVKeyWnd2& m_wnd;
};

// Creates the key logic on first use, the host first because the logic is given a reference to it.
// The device flags are passed on at each call, so go through this method and not through m_input,
// or a device change may go unnoticed.
tastiq::CKeyInput& CVKeyWnd2::Input() {
    if (!m_input) {
        m_inputHost = std::make_shared<CInputHost>(*this);
        m_input = std::make_shared<tastiq::CKeyInput>(m_tables, m_keys, *m_inputHost);
    }
    m_input->SetDeviceKeyboard(m_deviceConnected && m_useSensorKbd != 0);
    m_input->SetUseHidTpt(m_useHidTpt != 0);
    return *m_input;
}

// Client coordinates serve directly as face coordinates, because OnPaint copies the face to the
// client origin.
PointF CVKeyWnd2::FacePoint(LPARAM screenPoint) const {
    POINT pt{PointX(screenPoint), PointY(screenPoint)};
    ::ScreenToClient(m_hWnd, &pt);
    return PointF(static_cast<REAL>(pt.x), static_cast<REAL>(pt.y));
}

void CVKeyWnd2::MoveTo(int x, int y) {
    m_position = {x, y};
    Relayout(FALSE, FALSE);
}

// Does not repaint; OnPointerUp does so after clearing the pressed flag, and the new pin position
// appears then.
void CVKeyWnd2::TogglePin() {
    ResetIdle();
    m_pinned = !m_pinned;
}

void CVKeyWnd2::ToggleExtent() {
    ResetIdle();
    m_extentShown = !m_extentShown;
    Relayout(TRUE, TRUE);
}

// Takes screen coordinates, from the hook or converted by WindowProc. It only notes which control
// was hit; buttons act on release, while the slider and keys respond at once.
LRESULT CVKeyWnd2::OnPointerDown(WPARAM, LPARAM lParam) {
    if (m_fadeState == 3) return 0;
    if (m_miniMode) {
        LeaveMiniMode(FacePoint(lParam));
        // The press that brought the full face back is spent: a second report of the same click
        // finds the pointer down, and its release presses nothing on the face now under it.
        if (!m_miniMode) {
            m_pointerDown = TRUE;
            if (::GetCapture() != m_hWnd) ::SetCapture(m_hWnd);
        }
        return 0;
    }
    // A second report of a press already under way is dropped, otherwise one click could press a
    // key twice.
    if (m_pointerDown || m_windowDrag) return 0;
    m_pointerDown = TRUE;
    if (::GetCapture() != m_hWnd) ::SetCapture(m_hWnd);
    ResetIdle();
    // Kept in screen coordinates, since face coordinates would shift under the pointer as the
    // window is dragged.
    m_pointerDownPoint = {PointX(lParam), PointY(lParam)};
    const PointF p = FacePoint(lParam);
    if (m_titleArea.Contains(static_cast<INT>(p.X), static_cast<INT>(p.Y))) {
        if (m_pinButton.Contains(p)) {
            m_pinPressed = TRUE;
        } else if (m_settingsButton.Contains(p)) {
            m_settingsPressed = TRUE;
        } else if (m_extentButton.Contains(p)) {
            m_extentPressed = TRUE;
        } else if (m_closeButton.Contains(p)) {
            m_closePressed = TRUE;
        } else {
            RectF slider = m_sliderTrack;
            // Widens a copy by five pixels on either side, so the thumb can still be caught at the
            // ends: a track from 100 to 200 accepts 95 to 205.
            slider.Inflate(5.0f, 0.0f);
            if (slider.Contains(p)) {
                m_sliderDrag = TRUE;
                SetZoomFromSlider(p);
                return 0;
            }
            m_windowDrag = TRUE;
            m_dragStart = m_position;
            return 0;
        }
        Repaint();
        return 0;
    }
    // The same condition guards the release in OnPointerUp and OnCaptureLost; change the three
    // together, or a key could be pressed without being released.
    if (!(m_deviceConnected && m_useHidTpt)) PressKeyAt(p);
    return 0;
}

LRESULT CVKeyWnd2::OnPointerUp(WPARAM, LPARAM lParam) {
    if (!m_pointerDown) return 0;
    m_pointerDown = FALSE;
    m_windowDrag = FALSE;
    // After the press has ended: giving up the capture reports its loss, which then finds no press.
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    if (m_sliderDrag) {
        m_sliderDrag = FALSE;
        Repaint();
        return 0;
    }
    const PointF p = FacePoint(lParam);
    if (m_pinPressed) {
        // A button acts only if the pointer is still on it at release, so sliding off cancels the
        // click.
        if (m_pinButton.Contains(p)) TogglePin();
        m_pinPressed = FALSE;
        Repaint();
    } else if (m_settingsPressed) {
        // The button stays drawn pressed while the modal dialog is open.
        if (m_settingsButton.Contains(p)) ShowOptions();
        m_settingsPressed = FALSE;
        Repaint();
    } else if (m_extentPressed) {
        if (m_extentButton.Contains(p)) ToggleExtent();
        m_extentPressed = FALSE;
        Repaint();
    } else if (m_closePressed) {
        // Cleared and repainted before the fade begins, so the button is not shown pressed while
        // the window fades.
        m_closePressed = FALSE;
        Repaint();
        if (m_closeButton.Contains(p)) CloseWithFade();
    } else if (!(m_deviceConnected && m_useHidTpt)) {
        // Also reached after a window drag or the click that left the mini face, so ReleaseKey has
        // to cope with no key being down.
        ReleaseKey();
    }
    return 0;
}

void CVKeyWnd2::OnCaptureLost() {
    if (!m_pointerDown) return;
    // The release will come to another window: the press ends here without its action.
    m_pointerDown = FALSE;
    m_windowDrag = FALSE;
    m_sliderDrag = FALSE;
    m_pinPressed = m_settingsPressed = m_extentPressed = m_closePressed = FALSE;
    Repaint();
    if (!(m_deviceConnected && m_useHidTpt)) ReleaseKey();
}

LRESULT CVKeyWnd2::OnPointerMove(WPARAM, LPARAM lParam) {
    if (m_fadeState == 3) return 0;
    if (m_windowDrag) {
        // Measured from the start of the drag and not from the previous move, so errors cannot add
        // up: window at 100, pressed at 500, pointer now at 520 gives 100 - (500 - 520) = 120.
        MoveTo(m_dragStart.x - (m_pointerDownPoint.x - PointX(lParam)),
               m_dragStart.y - (m_pointerDownPoint.y - PointY(lParam)));
    } else if (m_sliderDrag) {
        PointF p = FacePoint(lParam);
        DragZoomSlider(p);
    }
    ResetIdle();
    return 0;
}

LRESULT CVKeyWnd2::OnPointerDblClk(WPARAM wParam, LPARAM lParam) {
    if (m_fadeState == 3 || m_miniMode) return 0;
    // This press is not recorded as a pointer press, so the release that follows finds nothing to
    // end.
    if (m_iconArea.Contains(FacePoint(lParam))) {
        CancelFade();
        CloseWithFade();
        return 0;
    }
    // Anywhere else the second press of a double click is a press like any other: a key tapped
    // twice in quick succession ("ll", Caps Lock on and off) types twice.
    return OnPointerDown(wParam, lParam);
}

LRESULT CVKeyWnd2::OnHookKey(WPARAM wParam, LPARAM lParam) {
    if (m_miniMode) return 0;
    Input().OnHookKey(static_cast<unsigned>(wParam), static_cast<std::uint16_t>(lParam & 0xFFFF));
    return 0;
}

void CVKeyWnd2::ReleaseHeldKeys() {
    // Without an input object no key can be held through it, so none is created just to release
    // nothing.
    if (m_input) Input().ReleaseAll();
}

void CVKeyWnd2::PressKeyAt(const PointF& point) { Input().PressKeyAt(point.X, point.Y); }
void CVKeyWnd2::ReleaseKey() { Input().ReleaseKey(); }
BOOL CVKeyWnd2::KeyDown(short column, short row) { return Input().KeyDown(column, row) ? TRUE : FALSE; }
BOOL CVKeyWnd2::KeyUp(short column, short row) { return Input().KeyUp(column, row) ? TRUE : FALSE; }
void CVKeyWnd2::SendKey(WORD vk, BOOL release) { Input().SendKey(vk, release != FALSE); }

LRESULT CVKeyWnd2::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    using namespace tastiq;
    static const UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
    // Registration returns 0 on failure, and 0 is also WM_NULL; the second test keeps such
    // messages from being swallowed here.
    if (msg == taskbarCreated && msg != 0) return 0;
    switch (msg) {
        // A click on the keyboard must not activate it, or the keys would be typed into the wrong
        // window.
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        case WM_INPUTLANGCHANGE: return 0;
        case UM_HOOK_LBUTTONDOWN: return OnPointerDown(wParam, lParam);
        case UM_HOOK_LBUTTONUP: return OnPointerUp(wParam, lParam);
        case UM_HOOK_MOUSEMOVE: return OnPointerMove(wParam, lParam);
        case UM_HOOK_LBUTTONDBLCLK: return OnPointerDblClk(wParam, lParam);
        case UM_HOOK_KEY: return OnHookKey(wParam, lParam);
        case UM_HOOK_MOUSEWHEEL: return OnPointerWheel(wParam, lParam);
        case UM_HOOK_CURSOR_CHECK: return OnHookCursorCheck();
        case UM_HOOK_MOUSE_NOTIFY: return OnHookMouseNotify(lParam);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_MOUSEMOVE: {
            // With the hook installed the same click already arrives as a hook message; handling
            // both would process it twice.
            if (m_hookInstalled) break;
            POINT pt{PointX(lParam), PointY(lParam)};
            ::ClientToScreen(m_hWnd, &pt);
            // The handlers expect the hook's form, screen coordinates in two 16-bit words.
            // Negative values survive the packing because PointX and PointY restore the sign.
            const LPARAM screen = MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
            if (msg == WM_LBUTTONDOWN) OnPointerDown(wParam, screen);
            if (msg == WM_LBUTTONUP) OnPointerUp(wParam, screen);
            if (msg == WM_LBUTTONDBLCLK) OnPointerDblClk(wParam, screen);
            if (msg == WM_MOUSEMOVE) OnPointerMove(wParam, screen);
            break;
        }
        case WM_CAPTURECHANGED:
            // The message names the window that gains the capture; if it is this one, nothing has
            // been lost.
            if (reinterpret_cast<HWND>(lParam) != m_hWnd) OnCaptureLost();
            break;
        case WM_TIMER:
            // Timers the key logic does not recognise go on to the base class.
            if (Input().OnTimer(static_cast<unsigned>(wParam))) return 0;
            break;
        case WM_WINDOWPOSCHANGED:
            // Hidden, whoever hid it: the keyboard no longer types, so it holds no key down.
            if (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_HIDEWINDOW) ReleaseHeldKeys();
            break;
        default: break;
    }
    return lxw::CLxWnd::WindowProc(msg, wParam, lParam);
}
