// The keyboard window's life: creation from the settings, placement on the cursor's monitor, the
// idle count with its fades and the mini face, the title-bar actions, the lock-key and input-method
// polling, the hook library and the touch-sensor device, and the settings written at the end.

#include <windows.h>
#include <imm.h>
#include <mmsystem.h>

#include <lxdraw/DrawingHelpers.h>

#include <vector>

#include "HookRules.h"
#include "KeyboardMonitors.h"
#include "VKeyWnd2.h"
#include "WindowRules.h"

using namespace Gdiplus;
using namespace tastiq;

namespace {

// Drives the keyboard window through three timers and the messages of the hook and the device.
// Each idle tick gathers the window's state and may start a fade; the fade tick steps it, and its
// end leaves the window half faded, hidden as the mini face, or asking its owner to close. The
// ways of waking the window go through ResetIdle, which stops a fade and restarts the count.
// Placement calls Relayout before it reads m_faceRect, because the full and the mini face share
// that rectangle. The device is closed with the window, but its object and the hook library last
// until PostNcDestroy.
constexpr wchar_t kWindowClass[] = L"TastiqKeyboardWnd";
constexpr wchar_t kWindowTitle[] = L"Tastiq2";
constexpr wchar_t kHookLibrary[] = L"Morvail.dll";
constexpr UINT kLockPollMs = 200;
constexpr UINT kIdleTickMs = 1000;
// Shorter than or equal to the intervals given to StartFade (10 and 20 ms); FadeTick measures the
// elapsed time itself, so this only sets how often it looks.
constexpr UINT kFadeTickMs = 10;
// The focus window's input method is asked with a bound: a hung program must not stop the keyboard.
constexpr UINT kImeAskTimeoutMs = 100;

// WM_IME_CONTROL requests of the input-method window (the system's numbers; the toolchain's
// headers leave them out).
constexpr WPARAM kImcGetConversionMode = 0x0001;
constexpr WPARAM kImcGetOpenStatus = 0x0005;

// PNG resources of the program.
constexpr UINT kPngWinLogo = 143;
constexpr UINT kPngMenu = 141;
constexpr UINT kPngKeyboard = 140;
constexpr UINT kPngDeviceLamp = 139;

// The folder of the running program, with its trailing separator.
std::wstring ProgramFolder() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        // A truncated path is reported with n equal to the buffer size, so only a smaller n is a
        // whole path. Otherwise the buffer doubles, from 260 to 520 and so on.
        if (n < path.size()) {
            std::wstring full(path.data(), n);
            // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the result
            // is empty.
            return full.substr(0, full.find_last_of(L"\\/") + 1);
        }
        path.resize(path.size() * 2);
    }
}

// The first monitor of the keyboard's list that holds the point, or -1.
int MonitorAt(POINT pt, Box& box) {
    // Searches the list as it was last refreshed. The box is overwritten for each monitor tried,
    // so it means something only when the result is not -1.
    auto& monitors = KeyboardMonitors();
    for (int i = 0; i < monitors.GetCount(); ++i) {
        const kv70flat::Kv70Rect r = monitors.GetRect(i);
        box = Box{r.left, r.top, r.right, r.bottom};
        if (box.Contains(pt.x, pt.y)) return i;
    }
    return -1;
}

// The low bit of GetKeyState is the toggle; the high bit would tell whether the key is held down.
bool KeyToggled(int vk) { return (::GetKeyState(vk) & 1) != 0; }

}  // namespace

tastiq::CSettingsFile& CVKeyWnd2::Settings() {
    if (!m_settings) m_settings = CSettingsFile::ForThisProgram();
    return *m_settings;
}

std::unique_ptr<CKv70DeviceCtrlDll> CVKeyWnd2::MakeDevice() { return std::make_unique<CKv70DeviceCtrlDll>(); }

BOOL CVKeyWnd2::Create(HWND owner) {
    // The settings are read before CreateEx because OnCreate runs inside that call, and its first
    // idle tick already looks at m_pinned.
    KeyboardSettings s;
    Settings().ReadWindowSettings(s);
    m_pinned = s.pinned ? TRUE : FALSE;
    m_extentShown = s.extentShown ? TRUE : FALSE;
    m_zoom = s.zoom;
    m_owner = owner;

    if (!RegisterClass(kWindowClass, 0, nullptr, ::LoadCursorW(nullptr, IDC_ARROW))) return FALSE;
    const bool created =
        CreateEx(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kWindowClass,
                 kWindowTitle, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100}, owner, nullptr);
    if (!created) return FALSE;

    // The hook library only from the program's own folder, never along the search path.
    if (!m_hookModule) {
        const std::wstring path = ProgramFolder() + kHookLibrary;
        m_hookModule.reset(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
        // A missing library or a refused hook does not fail the creation; m_hookInstalled records
        // the outcome.
        if (m_hookModule) {
            using InstallHookFn = BOOL (*)(HWND);
            const FARPROC proc = ::GetProcAddress(m_hookModule.get(), "InstallHook");
            m_hookInstalled =
                proc && reinterpret_cast<InstallHookFn>(reinterpret_cast<void (*)()>(proc))(m_hWnd);
        }
    }
    return TRUE;
}

int CVKeyWnd2::OnCreate(CREATESTRUCTW* cs) {
    if (lxw::CLxWnd::OnCreate(cs) == -1) return -1;

    const HMODULE program = ::GetModuleHandleW(nullptr);
    m_winLogoPicture = LoadImageFromResource(program, L"PNG", kPngWinLogo);
    m_menuPicture = LoadImageFromResource(program, L"PNG", kPngMenu);
    m_keyboardIcon = LoadImageFromResource(program, L"PNG", kPngKeyboard);
    m_deviceLamp = LoadImageFromResource(program, L"PNG", kPngDeviceLamp);

    // The starting values PollLockState compares with, so its first poll repaints only if
    // something has changed since.
    m_keys.capsLock = KeyToggled(VK_CAPITAL);
    m_keys.numLock = KeyToggled(VK_NUMLOCK);
    m_keys.scrollLock = KeyToggled(VK_SCROLL);
    m_imeHangul = IsImeHangulMode(m_hWnd);
    m_ibeamCursor = ::LoadCursorW(nullptr, IDC_IBEAM);  // a shared system cursor, never freed

    // The full face at the cursor, kept on the cursor's monitor.
    Relayout(TRUE, TRUE);
    KeyboardMonitors().Refresh();
    POINT cursor;
    if (ReadCursorPos(cursor))
        PlaceFullFaceAt(cursor);
    else
        MoveTo(0, 0);

    ::SetTimer(m_hWnd, TIMER_LOCK_STATE, kLockPollMs, nullptr);
    // After the placement, since the tick made here compares the cursor with the face where it now
    // stands.
    ResetIdle();
    ::SetTimer(m_hWnd, TIMER_FADE, kFadeTickMs, nullptr);

    KeyboardSettings s;
    Settings().ReadDeviceSettings(s);
    m_deviceConnect = s.deviceConnect;
    m_useHidTpt = s.useHidTpt;
    m_useSensorKbd = s.useSensorKbd;

    // An absent device is not retried; the options dialog opens it again.
    m_device = MakeDevice();
    // The device object is made even when the setting keeps it closed, so that ApplyDeviceOptions
    // can open it later.
    if (m_device && m_device->Create(this) && m_deviceConnect != 0) m_device->Open();
    return 0;
}

void CVKeyWnd2::CloseDevice() {
    // Reached twice when the window ends, from OnDestroy and from ReleaseHookAndDevice, with the
    // object still there the second time. Close and Destroy must therefore accept a repeated call.
    if (!m_device) return;
    m_device->Close(FALSE);
    m_device->Destroy();
}

void CVKeyWnd2::OnDestroy() {
    // Before the device goes: keys sent to the frame are released there.
    ReleaseHeldKeys();
    CloseDevice();
    // Only the pin, the extent and the zoom are written here; ApplyDeviceOptions saves the device
    // choices when they are made.
    KeyboardSettings s;
    s.pinned = m_pinned != FALSE;
    s.extentShown = m_extentShown != FALSE;
    s.zoom = m_zoom;
    Settings().WriteWindowSettings(s);

    ::KillTimer(m_hWnd, TIMER_KEY_REPEAT_DELAY);
    ::KillTimer(m_hWnd, TIMER_KEY_REPEAT);
    ::KillTimer(m_hWnd, TIMER_LOCK_STATE);
    ::KillTimer(m_hWnd, TIMER_FADE);
    ::KillTimer(m_hWnd, TIMER_IDLE);
    m_drawBuffer.Destroy();
    m_showBuffer.Destroy();
    m_winLogoPicture.reset();
    m_menuPicture.reset();
    m_keyboardIcon.reset();
    m_deviceLamp.reset();
    lxw::CLxWnd::OnDestroy();
}

void CVKeyWnd2::ReleaseHookAndDevice() {
    CloseDevice();
    m_device.reset();
    // The hook is removed before the library is unloaded, since its code lives there. A second
    // call finds both pointers empty and does nothing.
    if (m_hookModule) {
        using UnInstallHookFn = void (*)();
        const FARPROC proc = ::GetProcAddress(m_hookModule.get(), "UnInstallHook");
        if (proc) reinterpret_cast<UnInstallHookFn>(reinterpret_cast<void (*)()>(proc))();
        m_hookModule.reset();
    }
    m_hookInstalled = FALSE;
}

void CVKeyWnd2::PostNcDestroy() {
    ReleaseHookAndDevice();
    lxw::CLxWnd::PostNcDestroy();
}

void CVKeyWnd2::OnTimer(UINT_PTR id) {
    switch (id) {
        case TIMER_LOCK_STATE: PollLockState(); break;
        case TIMER_IDLE: IdleTick(); break;
        case TIMER_FADE: FadeTick(); break;
        default: lxw::CLxWnd::OnTimer(id); break;
    }
}

// ---- placement ------------------------------------------------------------------------------

void CVKeyWnd2::ShowNoActivate() { ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE); }

void CVKeyWnd2::ShowAtCursor() {
    // Unlike the other ways of showing the window, this one activates it. The face is centred
    // across the cursor with its top 30 pixels above: a face 800 wide with the cursor at (1000,
    // 500) goes to (600, 470). If no monitor holds the cursor, the window keeps its place.
    m_miniMode = FALSE;
    Relayout(TRUE, TRUE);
    KeyboardMonitors().Refresh();
    POINT cursor;
    if (ReadCursorPos(cursor)) {
        Box monitor;
        // Not clamped: the face may reach beyond the monitor.
        if (MonitorAt(cursor, monitor) >= 0) MoveTo(cursor.x - m_faceRect.right / 2, cursor.y - 30);
    } else {
        MoveTo(0, 0);
    }
    ResetIdle();
    ::ShowWindow(m_hWnd, SW_SHOW);
    ::SetForegroundWindow(m_hWnd);
    ::SetActiveWindow(m_hWnd);
    m_relayoutHidden = FALSE;
    Relayout(FALSE, FALSE);
}

void CVKeyWnd2::LeaveMiniMode(const PointF& facePoint) {
    const POINT p{static_cast<LONG>(facePoint.X), static_cast<LONG>(facePoint.Y)};
    // PtInRect leaves out the right and bottom edges, so a point at x equal to m_faceRect.right
    // does not count.
    if (!::PtInRect(&m_faceRect, p)) return;
    PlaceFullFaceAt(m_position);  // mini mode stays where no monitor holds the window
    ResetIdle();
}

bool CVKeyWnd2::PlaceFullFaceAt(POINT anchor) {
    Box monitor;
    // Checked before anything changes: on false the face, the mode and the position are as they
    // were.
    if (MonitorAt(anchor, monitor) < 0) return false;
    m_miniMode = FALSE;
    m_relayoutHidden = TRUE;
    Relayout(TRUE, TRUE);
    // Needs the size of the full face, hence the Relayout above. The anchor marks the middle of
    // the top edge: a face 800 wide anchored at (100, 900) starts from (-300, 900) and is then
    // clamped into the monitor.
    const Spot at = ClampIntoMonitor(Spot{anchor.x - m_faceRect.right / 2, anchor.y}, m_faceRect.right,
                                     m_faceRect.bottom, monitor);
    m_relayoutHidden = FALSE;
    MoveTo(at.x, at.y);
    return true;
}

// ---- idle and fades -------------------------------------------------------------------------

void CVKeyWnd2::ResetIdle() {
    if (!m_hWnd) return;
    // Clears both the running fade and the half-faded state, so the tick below decides from a
    // fully visible window and a count of zero.
    CancelFade();
    m_idleCount = 0;
    ::KillTimer(m_hWnd, TIMER_IDLE);
    // One tick at once, without waiting a whole period. IdleTick must not call ResetIdle in
    // return, or the two would recurse.
    IdleTick();
    ::SetTimer(m_hWnd, TIMER_IDLE, kIdleTickMs, nullptr);
}

void CVKeyWnd2::IdleTick() {
    IdleInputs in;
    in.pinned = m_pinned != FALSE;
    POINT cursor;
    // m_faceRect is in client coordinates, so the cursor is converted first. If either call fails,
    // cursorOnFace keeps its default.
    if (ReadCursorPos(cursor) && ::ScreenToClient(m_hWnd, &cursor))
        in.cursorOnFace = ::PtInRect(&m_faceRect, cursor);
    in.mini = m_miniMode != FALSE;
    in.halfFaded = m_halfFaded != FALSE;
    in.fadeState = m_fadeState;
    in.visible = ::IsWindowVisible(m_hWnd) != FALSE;
    // The qualification is needed: a plain IdleTick would name this member function. The rule
    // function only decides; the fades are started here.
    switch (tastiq::IdleTick(in, m_idleCount)) {
        case IdleAction::Unfade:
            CancelFade();
            m_halfFaded = FALSE;
            Relayout(TRUE, TRUE);
            break;
        case IdleAction::StartHalfFade: StartFade(1, 20, 10); break;
        case IdleAction::StartHide: StartFade(2, 20, 10); break;
        case IdleAction::None: break;
    }
}

void CVKeyWnd2::StartFade(int state, int interval, int step) {
    // State 1 ends half faded, 2 ends hidden, and 3 closes a pinned window but hides an unpinned
    // one. To gain 100 percent, an interval of 20 and a step of 10 take ten steps of over 20 ms;
    // the closing fade's 10 and 20 take five of over 10 ms.
    m_fadeInterval = interval;
    m_fadeStep = step;
    m_fadePercent = 0;
    m_fadeLastStep = ::timeGetTime();
    m_fadeState = state;
}

void CVKeyWnd2::FadeTick() {
    // Zero means that no fade was ever started. It is not set back afterwards, so later ticks keep
    // counting the percent; with state 0 StepFade and FinishFade do nothing, and StartFade begins
    // again from 0.
    if (m_fadeLastStep == 0) return;
    const DWORD now = ::timeGetTime();
    // The unsigned difference stays right when timeGetTime wraps: from 0xFFFFFFF0 to 5 is 21 ms.
    if (now - m_fadeLastStep <= static_cast<DWORD>(m_fadeInterval)) return;
    // The limit is tested before the next step is added, so the last step stays on screen for one
    // more interval before the fade finishes.
    if (m_fadePercent >= m_fadeLimit) {
        FinishFade();
        m_fadePercent = 0;
    } else {
        m_fadePercent += m_fadeStep;
        StepFade();
        m_fadeLastStep = now;
    }
}

void CVKeyWnd2::StepFade() {
    if (m_fadeState >= 1 && m_fadeState <= 3) Relayout(FALSE, FALSE);
}

void CVKeyWnd2::FinishFade() {
    const int finished = m_fadeState;
    if (finished == 0) return;
    // Cleared before the work below, so that the layouts made there no longer see a running fade.
    m_fadeState = 0;
    if (finished == 1) {
        m_halfFaded = TRUE;
        return;
    }
    if (finished == 3 && m_pinned) {
        ReleaseHeldKeys();
        CancelFade();
        // Posted, not sent: the owner closes after this timer handler has returned, not while it
        // is still running on this window.
        if (m_owner) ::PostMessageW(m_owner, WM_CLOSE, 0, 0);
        return;
    }
    // Hidden first, so the mini face is never seen at full strength on its way out.
    ::ShowWindow(m_hWnd, SW_HIDE);
    if (!m_miniMode) {
        m_miniMode = TRUE;
        Relayout(TRUE, TRUE);
    }
}

void CVKeyWnd2::CancelFade() {
    // A fade stopped half way gives the window its resting alpha back.
    const bool wasFading = m_fadeState != 0;
    // Cleared before Relayout, which would otherwise still find the fade in progress.
    m_fadeState = 0;
    if (m_halfFaded || wasFading) {
        m_halfFaded = FALSE;
        Relayout(FALSE, FALSE);
    }
}

// ---- title actions --------------------------------------------------------------------------

void CVKeyWnd2::CloseWithFade() {
    // Must come first: its CancelFade would wipe out the closing fade if that were already
    // started.
    ResetIdle();
    StartFade(3, 10, 20);
}

void CVKeyWnd2::ShowOptions() {
    m_options.m_deviceConnect = m_deviceConnect != 0 ? TRUE : FALSE;
    m_options.m_useHidTpt = m_useHidTpt != 0 ? TRUE : FALSE;
    m_options.m_useSensorKbd = m_useSensorKbd != 0 ? TRUE : FALSE;
    // Touch reports are set aside while the dialog is open: a key a touch holds would never see
    // its release.
    if (m_deviceConnected && m_useHidTpt) ReleaseKey();
    // Cancelling leaves the members, the stored settings and the device untouched.
    if (m_options.DoModal() != IDOK) return;
    ApplyDeviceOptions(m_options.m_deviceConnect ? 1 : 0, m_options.m_useHidTpt ? 1 : 0,
                       m_options.m_useSensorKbd ? 1 : 0);
}

bool CVKeyWnd2::ReadCursorPos(POINT& pt) const { return ::GetCursorPos(&pt) != FALSE; }

bool CVKeyWnd2::OptionsShown() const {
    const HWND dialog = m_options.GetSafeHwnd();
    return dialog && ::IsWindowVisible(dialog);
}

void CVKeyWnd2::ApplyDeviceOptions(int deviceConnect, int useHidTpt, int useSensorKbd) {
    const int before = m_deviceConnect;
    m_deviceConnect = deviceConnect;
    m_useHidTpt = useHidTpt;
    m_useSensorKbd = useSensorKbd;
    KeyboardSettings s;
    s.deviceConnect = deviceConnect;
    s.useHidTpt = useHidTpt;
    s.useSensorKbd = useSensorKbd;
    Settings().WriteDeviceSettings(s);
    // Only a change between zero and nonzero opens or closes the device; going from 1 to 2 does
    // not. The choices are already saved by now, even when there is no device object.
    if ((before != 0) == (deviceConnect != 0) || !m_device) return;
    if (deviceConnect != 0) {
        m_device->Open();
    } else {
        m_device->Close(TRUE);
    }
}

// ---- hook-driven behaviour --------------------------------------------------------------------

LRESULT CVKeyWnd2::OnPointerWheel(WPARAM wParam, LPARAM) {
    // A closing fade is left to run, because the CancelFade below would call off the close.
    if (m_fadeState == 3 || !m_keys.ctrlLatch) return 0;
    CancelFade();
    // This message carries the wheel distance in the low word, and the cast keeps its sign: 0xFF88
    // becomes -120.
    ApplyZoom(WheelZoom(m_zoom, static_cast<short>(LOWORD(wParam))));
    return 0;
}

LRESULT CVKeyWnd2::OnHookCursorCheck() {
    // Brings the hidden mini face up beside a text cursor. Only the system's shared I-beam
    // matches; a program's own I-beam has another handle.
    if (!m_miniMode || ::IsWindowVisible(m_hWnd)) return 0;
    CURSORINFO info{};
    info.cbSize = sizeof(info);
    POINT cursor;
    if (!::GetCursorInfo(&info) || info.hCursor != m_ibeamCursor || !ReadCursorPos(cursor)) return 0;
    m_halfFaded = FALSE;
    ResetIdle();
    Relayout(TRUE, TRUE);
    // The offset keeps the face from covering the spot being pointed at.
    MoveTo(cursor.x + 20, cursor.y + 20);
    ShowNoActivate();
    return 0;
}

LRESULT CVKeyWnd2::OnHookMouseNotify(LPARAM message) {
    // A left press shows the full face in the middle of the cursor's monitor. On one spanning 1920
    // to 3840 by 0 to 1080, a face of 800 by 300 goes to (2480, 390). Other mouse messages change
    // nothing, and the answer is 1 either way.
    if (message != WM_LBUTTONDOWN) return 1;
    m_miniMode = FALSE;
    Relayout(TRUE, TRUE);
    KeyboardMonitors().Refresh();
    POINT cursor;
    if (ReadCursorPos(cursor)) {
        Box monitor;
        if (MonitorAt(cursor, monitor) >= 0) {
            MoveTo((monitor.left + monitor.right) / 2 - m_faceRect.right / 2,
                   (monitor.top + monitor.bottom) / 2 - m_faceRect.bottom / 2);
        }
    } else {
        MoveTo(0, 0);
    }
    ResetIdle();
    ShowNoActivate();
    return 1;
}

BOOL CVKeyWnd2::IsImeHangulMode(HWND hwnd) {
    const HWND ime = ::ImmGetDefaultIMEWnd(hwnd);
    if (!::IsWindow(ime)) return FALSE;
    auto ask = [ime](WPARAM what, DWORD_PTR& answer) {
        // A timeout or a failed send counts as no answer, which makes the mode not Hangul. With
        // two questions the wait can reach about 200 ms.
        return ::SendMessageTimeoutW(ime, WM_IME_CONTROL, what, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                     kImeAskTimeoutMs, &answer) != 0;
    };
    DWORD_PTR open = 0;
    if (!ask(kImcGetOpenStatus, open) || open == 0) return FALSE;
    DWORD_PTR mode = 0;
    // The mode must be exactly the native flag: with full shape also on it is 9, not 1, and the
    // result is FALSE.
    return ask(kImcGetConversionMode, mode) && mode == IME_CMODE_NATIVE ? TRUE : FALSE;
}

void CVKeyWnd2::PollLockState() {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    // Thread 0 asks for the foreground thread, whose focus window belongs to the program being
    // typed into; GetFocus would only know this thread's own.
    const HWND focus = ::GetGUIThreadInfo(0, &info) ? info.hwndFocus : nullptr;
    const BOOL hangul = IsImeHangulMode(focus);
    const bool caps = KeyToggled(VK_CAPITAL);
    const bool num = KeyToggled(VK_NUMLOCK);
    const bool scroll = KeyToggled(VK_SCROLL);
    // Polled five times a second, so the face is repainted only when one of the four states
    // differs.
    if (hangul == m_imeHangul && caps == m_keys.capsLock && num == m_keys.numLock &&
        scroll == m_keys.scrollLock)
        return;
    m_imeHangul = hangul;
    m_keys.capsLock = caps;
    m_keys.numLock = num;
    m_keys.scrollLock = scroll;
    Repaint();
}

// ---- device -----------------------------------------------------------------------------------

void CVKeyWnd2::OnDeviceOpen(const char*) {
    m_deviceConnected = TRUE;
    Repaint();
    if (m_device) {
        m_device->SetReportCommand(TRUE);
        m_device->SetReportTouchPoint(TRUE);
    }
    // A contact followed over an earlier connection would get no release on this one.
    Input().ResetTrackedContact();
}

void CVKeyWnd2::OnDeviceClose(const char*) {
    // Still as connected: a key that went to the frame is released there (where it can).
    Input().OnDeviceLost();
    m_deviceConnected = FALSE;
    Repaint();
}

void CVKeyWnd2::OnTPT(const char*, WORD, int, const Kv70TouchPoints* points) {
    if (!m_useHidTpt || !points || !points->points) return;
    if (OptionsShown()) {
        // Set aside while the options are open; a key pressed before the dialog showed is let go.
        Input().ReleaseKey();
        return;
    }
    std::vector<TouchContact> contacts(points->count);
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const Kv70TouchPoint& p = points->points[i];
        // A contact's number is its place in the report. A report with no points is still passed
        // on, as an empty list.
        contacts[i] = TouchContact{static_cast<int>(i), p.flag, p.x, p.y, p.width, p.height};
    }
    Input().OnTouchPoints(contacts);
}

void CVKeyWnd2::SendDeviceText(const std::string& text) {
    if (m_device) m_device->SendCommand(text.c_str(), FALSE, static_cast<int>(kDeviceKeyTimeoutMs));
}
