/*
 * Shows a still picture of one monitor in a topmost window and lets the user draw over it with
 * pen, mouse or touch. Each input route ends in PenDown, PenMove and PenUp, which feed the stroke
 * book; strokes report back from worker threads by messages sent to the window, whose thread
 * composes them. Three bitmaps hold the state: m_screen the frozen picture, m_annotation the ink
 * and m_merged the two together, which is what gets painted and printed. Undo and redo swap whole
 * copies of m_annotation. Create must succeed before input is accepted, and OnDestroy ends the
 * open strokes before it writes the history.
 */
#include "CapturedScreen_p.h"

#include <cmath>
#include <cstring>

#include <LxBoard/LxInputCapture.h>

#include "History.h"
#include "LayerCommand_p.h"
#include "LayerCursor_p.h"
#include "ScreenLayerWnd.h"

namespace ScreenLayer {

namespace bci = BoardContentsInterface;
namespace bmi = BoardManagerInterface;

namespace {

// Pen-down and pen-up duties that belong to the window's thread (its timers, the cursor), handed
// over from the stylus thread. wParam: 0 down, 1 up; lParam: the screen point of an up.
constexpr UINT UM_PEN_DUTY = WM_APP + 0x100;
constexpr UINT_PTR kLockTimer = 100, kStartTimer = 101, kPenUpTimer = 102;
constexpr int kDeviceCursor = 207, kStylusCursor = 214, kHiddenCursor = 212, kLockBitmap = 152;

// The record's first WORD is its own size in bytes and says how much to copy, so records of
// different lengths pass through unchanged. A null record gives an empty vector, which callers
// turn back into a null pointer or skip.
std::vector<BYTE> CopyRecord(const void* record) {
    if (!record) return {};
    WORD size = 0;
    std::memcpy(&size, record, sizeof size);
    const BYTE* p = static_cast<const BYTE*>(record);
    return std::vector<BYTE>(p, p + size);
}

// One bit per pixel, so 32 x 32 pixels take 128 bytes a mask. AND bits of 1 keep the screen pixel
// and XOR bits of 0 leave it unaltered, which makes the cursor invisible. The caller owns the
// handle.
HCURSOR MakeHiddenCursor() {
    BYTE andMask[32 * 32 / 8];
    BYTE xorMask[32 * 32 / 8];
    std::memset(andMask, 0xFF, sizeof andMask);
    std::memset(xorMask, 0x00, sizeof xorMask);
    return ::CreateCursor(::GetModuleHandleW(nullptr), 0, 0, 32, 32, andMask, xorMask);
}

// Holds at most 63 characters and the terminator; a longer title is cut, and a window without a
// title gives an empty string.
std::wstring WindowTitle(HWND window) {
    wchar_t text[64] = {};
    ::GetWindowTextW(window, text, 64);
    return text;
}

std::uint64_t SystemTime100ns() {
    FILETIME ft;
    ::GetSystemTimeAsFileTime(&ft);
    return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

}  // namespace

// Private copies of the board's current tool, line, surface and environment settings. They let a
// stroke be created on the stylus thread without asking the board there. An empty vector stands
// for a record the board did not have.
struct CCapturedScreen::Records {
    std::vector<BYTE> tool, line, surface;
    bci::EnvironmentInfo env{-1, 0};
};

ContactShared CCapturedScreen::s_contactShared;

CCapturedScreen::CCapturedScreen(ILayerOwner& owner, int monitor)
    : m_owner(owner),
      m_board(owner.GetBoardMain()),
      m_monitor(monitor),
      m_records(std::make_unique<Records>()) {
    RECT full{}, work{};
    // The index is passed by address and may come back changed, so it is set again before the
    // second query.
    int index = monitor;
    if (m_board) {
        m_board->GetMonitorRect(&index, &full, FALSE);
        index = monitor;
        m_board->GetMonitorRect(&index, &work, TRUE);
    }
    // A full-screen window in front means the whole monitor is covered; otherwise only the work
    // area is, and the task bar stays reachable. Everything later, from the bitmap sizes to the
    // hit test, follows from this rectangle.
    m_rect = CLxFullscreenWnd::FindCoveringForegroundWindow(full) ? full : work;
    HINSTANCE res = owner.GetResourceModule();
    m_deviceCursor = ::LoadCursorW(res, MAKEINTRESOURCEW(kDeviceCursor));
    if (!m_deviceCursor) m_deviceCursor = ::LoadCursorW(nullptr, IDC_CROSS);
    m_stylusCursor = ::LoadCursorW(res, MAKEINTRESOURCEW(kStylusCursor));
    if (!m_stylusCursor) m_stylusCursor = ::LoadCursorW(nullptr, IDC_CROSS);
    m_hiddenCursor = ::LoadCursorW(res, MAKEINTRESOURCEW(kHiddenCursor));
    if (!m_hiddenCursor) {
        m_madeHiddenCursor.reset(MakeHiddenCursor());
        m_hiddenCursor = m_madeHiddenCursor.get();
    }
}

CCapturedScreen::~CCapturedScreen() {
    if (m_hWnd) DestroyWindow();
    // A worker still inside a notification may be waiting on a message to the (now destroyed)
    // window: its send fails and it is waited out; none reaches the layer afterwards.
    m_strokes.Detach();
    // The slot is cleared only while it still names this object, so a screen that has since taken
    // the slot is not lost to its owner.
    if (m_slot && *m_slot == static_cast<bmi::CBoardChildLayer*>(this)) *m_slot = nullptr;
}

BOOL CCapturedScreen::Create(CScreenLayerWnd* host, HICON icon, bmi::CBoardChildLayer** slot,
                             CLxBitmap* annotation, CLxBitmap* background, int value) {
    // Pen input can arrive on the stylus thread as well, so the window's thread is remembered
    // here, before any input source is attached.
    m_uiThread = ::GetCurrentThreadId();
    m_settings = m_owner.GetLayerSettings();
    const int w = m_rect.right - m_rect.left, h = m_rect.bottom - m_rect.top;
    if (w <= 0 || h <= 0 || !m_screen.Create(w, h, 32) || !m_screen.GetDC()) return FALSE;
    if (const lxw::WindowDC screenDC(nullptr); screenDC)
        ::BitBlt(m_screen.GetDC(), 0, 0, w, h, screenDC.get(), m_rect.left, m_rect.top, SRCCOPY | CAPTUREBLT);
    ::GdiFlush();
    // The grab leaves alpha 0; the frozen picture is opaque (the history and its files read it).
    for (int y = 0; y < h; ++y) {
        BYTE* row = m_screen.GetRow(y);
        for (int x = 0; x < w; ++x) row[x * 4 + 3] = 0xFF;
    }
    m_owner.SetDeviceTargetMonitor(m_monitor);
    // A background bitmap or a value other than -1 replaces the grabbed picture: the area is
    // filled with the colour and the background, if there is one, is fitted into the centre.
    // Without either, the grab stays and m_value becomes white, 0xFFFFFF.
    if (background || value != -1) {
        m_screen.FillSolidRect(RECT{0, 0, w, h}, static_cast<COLORREF>(value), 255);
        if (background && background->IsCreated()) {
            const RECT place = FitCentred(w, h, background->GetWidth(), background->GetHeight());
            m_screen.DrawDC(place, background->GetDC(),
                            RECT{0, 0, background->GetWidth(), background->GetHeight()}, 0xFFFFFFFF, 255,
                            FALSE);
        }
        m_value = value;
    } else {
        m_value = 0xFFFFFF;
    }

    if (!CLxFullscreenWnd::Create(MODE_AUTO, m_rect, host ? host->GetSafeHwnd() : nullptr)) return FALSE;

    // Exactly one pen route is chosen here. With the stylus attached, OnMouseEvent and
    // OnTouchPoints return at once, otherwise the same contact would draw twice. The stylus is
    // passed over when the settings prefer the connected device's own touch reports.
    if (IsWindows7OrLaterSystem() && !(m_settings.useHidTpt && m_owner.IsDeviceConnected()) &&
        m_stylus.Create(m_hWnd, this)) {
        m_stylusAttached = true;
    } else {
        SetTabletPenServiceProperty(m_hWnd, TRUE);
    }
    SetWindowText(kTitle);
    if (icon) SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    m_slot = slot;
    m_created = true;

    m_composer = std::make_unique<CLayerComposer>(m_screen, m_annotation, m_merged);
    if (m_board) {
        const bci::EnvironmentInfo* env = m_board->GetEnvironmentInfo();
        if (env) m_composer->Merger().SetBgColor(static_cast<COLORREF>(env->longValue), env->shortValue);
    }
    if (!m_annotation.Create(w, h, 32) || !m_merged.Create(w, h, 32)) return FALSE;
    if (annotation && annotation->IsCreated()) {
        const RECT place = FitCentred(w, h, annotation->GetWidth(), annotation->GetHeight());
        // The annotation keeps its alpha: it is composed over the frozen picture.
        m_annotation.FillAlphaBitmap(place, *annotation,
                                     RECT{0, 0, annotation->GetWidth(), annotation->GetHeight()}, 255, TRUE);
    }
    // Fills m_merged completely before the window is shown, since OnPaint copies from nothing
    // else.
    m_composer->ComposeAnnotation(m_composer->Whole());
    RefreshRecords();
    // This first snapshot is the state before any drawing, at index 0. Without it the first stroke
    // could not be undone.
    TakeSnapshot();

    m_lockBitmap.reset(
        static_cast<HBITMAP>(::LoadImageW(m_owner.GetResourceModule(), MAKEINTRESOURCEW(kLockBitmap),
                                          IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    if (m_lockBitmap) {
        m_lockDC.reset(::CreateCompatibleDC(nullptr));
        if (m_lockDC) m_lockSelect = std::make_unique<lxw::SelectGuard>(m_lockDC.get(), m_lockBitmap.get());
    }
    // The lock picture sits in the top right corner, in client coordinates: on a screen 1920 wide
    // it spans x 1856 to 1920 and y 0 to 55.
    m_lockRect = RECT{w - 64, 0, w, 55};
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    ShowWindow(SW_SHOW);
    ::SetTimer(m_hWnd, kLockTimer, 200, nullptr);
    ::SetTimer(m_hWnd, kStartTimer, 500, nullptr);
    return TRUE;
}

int CCapturedScreen::GetMonitor(RECT* monitorRect) {
    // This is the area the window covers, which is the work area rather than the whole monitor
    // when no full-screen window was in front.
    if (monitorRect) *monitorRect = m_rect;
    return m_monitor;
}

BOOL CCapturedScreen::HitTest(POINT point) { return ::PtInRect(&m_rect, point); }

BOOL CCapturedScreen::Show(BOOL, BOOL bringToFront) {
    if (bringToFront && m_hWnd) ::SetForegroundWindow(m_hWnd);
    return TRUE;
}

int CCapturedScreen::OnMouseEvent(int kind, POINT point) {
    // Besides the stylus case, mouse events are dropped while the device is being touched, so that
    // mouse input accompanying a touch does not start a second stroke.
    if (m_stylusAttached || (kind & bmi::BIM_PASSED) || m_owner.IsDeviceTouching()) return 0;
    switch (kind) {
        case bmi::BIM_MOVE: PenMove(point); break;
        case bmi::BIM_LBUTTONDOWN:
        case bmi::BIM_RBUTTONDOWN:
        case bmi::BIM_MBUTTONDOWN: PenDown(point); break;
        case bmi::BIM_LBUTTONUP:
        case bmi::BIM_RBUTTONUP:
        case bmi::BIM_MBUTTONUP: PenUp(point, Lift::MouseOwnsCursor); break;
        default: break;
    }
    return 0;
}

// ---- pen input -----------------------------------------------------------------------------

void CCapturedScreen::RefreshRecords() {
    if (!m_board) return;
    // The copies are made outside the lock and only the exchange is done under it, so a stylus
    // thread in MakeStroke waits briefly and sees either the old set or the new one, never a
    // mixture.
    auto fresh = std::make_unique<Records>();
    fresh->tool = CopyRecord(m_board->GetToolInfo());
    fresh->line = CopyRecord(m_board->GetLineInfo());
    fresh->surface = CopyRecord(m_board->GetSurfaceInfo());
    if (const bci::EnvironmentInfo* env = m_board->GetEnvironmentInfo()) fresh->env = *env;
    std::lock_guard<std::mutex> hold(m_lock);
    m_records = std::move(fresh);
}

void CCapturedScreen::PenDownDuties() {
    ::KillTimer(m_hWnd, kPenUpTimer);
    // The pending pen-up timer has just been stopped: left running from a stroke ended less than
    // half a second ago, it would clear this flag and bring the cursor back in the middle of the
    // new stroke.
    m_penDown = true;
    if (m_settings.autoHideCursor) ::SetCursor(m_hiddenCursor);
}

void CCapturedScreen::PenUpDuties(POINT screenPoint, Lift lift) {
    // Stylus and touch leave the system cursor elsewhere, so it is moved to where the pen was
    // lifted; a mouse has it there already. The half-second timer that follows keeps a hidden
    // cursor hidden between quick strokes.
    if (lift == Lift::PlaceCursor) ::SetCursorPos(screenPoint.x, screenPoint.y);
    ::SetTimer(m_hWnd, kPenUpTimer, 500, nullptr);
}

// Copies the whole record set under the lock and creates the stroke after releasing it. The
// pointers handed to CreateStroke point into the local copy, so a RefreshRecords on the other
// thread cannot pull them away during the call.
bci::IStroke* CCapturedScreen::MakeStroke() {
    Records records;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        records = *m_records;
    }
    return m_strokes.Make([&](bci::IStroke::INotify* listener) {
        return bci::CreateStroke(
            m_annotation, nullptr, nullptr, listener, &records.env,
            records.tool.empty() ? nullptr : reinterpret_cast<const bci::ToolInfo*>(records.tool.data()),
            records.line.empty() ? nullptr : reinterpret_cast<const bci::LineInfo*>(records.line.data()),
            records.surface.empty() ? nullptr
                                    : reinterpret_cast<const bci::SurfaceInfo*>(records.surface.data()));
    });
}

void CCapturedScreen::PenDown(POINT point) {
    if (!m_created) return;
    // On the stylus thread the timer and cursor work is only posted, which does not hold up the
    // pen. The records are not refreshed there either; the stroke takes the set last published by
    // the window's thread.
    if (OnUiThread()) {
        PenDownDuties();
        RefreshRecords();
    } else {
        ::PostMessageW(m_hWnd, UM_PEN_DUTY, 0, 0);
    }
    const POINT p = ToLayer(point);
    if (m_strokes->PenDown(p.x, p.y, [this] { return MakeStroke(); }) == CStrokeBook::PenDownResult::Created)
        m_drawn = true;
    // A new pen-down ends the chance to redo. The lock is needed because this may be the stylus
    // thread while the window's thread is reading or restoring a snapshot.
    std::lock_guard<std::mutex> hold(m_lock);
    m_snapshots.DiscardAfterCurrent();
}

void CCapturedScreen::PenMove(POINT point) {
    m_lastPen = point;
    const POINT p = ToLayer(point);
    m_strokes->PenMove(p.x, p.y);
}

void CCapturedScreen::PenUp(POINT point, Lift lift) {
    const POINT p = ToLayer(point);
    m_strokes->PenUp(p.x, p.y);
    // The posted point is packed into two signed 16-bit halves, so monitors left of or above the
    // primary one survive: x = -100 travels as 0xFF9C and is read back as -100. wParam 1 asks for
    // the cursor to be placed, 2 leaves it to the mouse.
    if (OnUiThread())
        PenUpDuties(point, lift);
    else
        ::PostMessageW(m_hWnd, UM_PEN_DUTY, lift == Lift::PlaceCursor ? 1 : 2,
                       MAKELPARAM(static_cast<short>(point.x), static_cast<short>(point.y)));
}

void CCapturedScreen::OnStylusDown(UINT cursorId, int x, int y) {
    long none = -1;
    // -1 means no contact is tracked. The exchange lets just one contact claim the screen; further
    // fingers or pens are ignored until it lifts. A contact that lands on another window is still
    // claimed, but it starts no stroke.
    if (!m_trackedStylus.compare_exchange_strong(none, static_cast<long>(cursorId))) return;
    if (::WindowFromPoint(POINT{x, y}) == m_hWnd) PenDown(POINT{x, y});
}

void CCapturedScreen::OnStylusMove(UINT cursorId, int x, int y) {
    const long tracked = m_trackedStylus.load();
    // A move without a tracked contact is treated as a down, so a contact whose down was not seen
    // can still draw.
    if (tracked == -1)
        OnStylusDown(cursorId, x, y);
    else if (tracked == static_cast<long>(cursorId))
        PenMove(POINT{x, y});
}

void CCapturedScreen::OnStylusUp(UINT cursorId, int x, int y) {
    long tracked = static_cast<long>(cursorId);
    if (m_trackedStylus.load() != tracked) return;
    PenUp(POINT{x, y});
    // Given up only after PenUp has run, so a second contact cannot start between the two and have
    // its stroke ended by this lift.
    m_trackedStylus.compare_exchange_strong(tracked, -1);
}

void CCapturedScreen::OnTouchPoints(const char*, WORD, int, const Kv70TouchPoints* report) {
    if (m_stylusAttached || !m_created || !report || !report->points) return;
    // Reduces a report of several points to a single step for one pen. A down is only a proposal:
    // it must be answered with AcceptDown or RefuseDown before the next report.
    const ContactStep step = m_contact.Next(report->points, report->count);
    switch (step.kind) {
        case ContactStep::kMove: PenMove(step.point); break;
        case ContactStep::kDown: {
            // Another program's window, seen through a gap between the layers, keeps its touch.
            const HWND under = ::WindowFromPoint(step.point);
            if (under && WindowTitle(under) != kTitle) {
                m_contact.RefuseDown();
                return;
            }
            m_contact.AcceptDown(true);
            PenDown(step.point);
            break;
        }
        case ContactStep::kUp: PenUp(step.point); break;
        case ContactStep::kNone: break;
    }
}

// ---- stroke notifications (worker threads) -------------------------------------------------

void CCapturedScreen::OnStrokeUpdate(bci::IStroke* stroke, RECT updated, int pending) {
    CStrokeBook::CNotifyScope scope(m_strokes.Book(), stroke, true);
    if (scope.Open() && m_hWnd && ::IsWindow(m_hWnd)) {
        // Added even when no message follows, so an update that is held back loses nothing: the
        // next one sent covers its area too.
        m_dirty.Add(updated);
        const std::uint64_t now = SystemTime100ns();
        // Limits how often the window is asked to redraw. The send is synchronous, so the worker
        // waits and the stroke stays valid while the window's thread composes it.
        if (ShouldSendStrokeUpdate(pending, now, m_lastSent.load(), ::GetCapture() == m_hWnd)) {
            ::SendMessageW(m_hWnd, UM_STROKE_UPDATE, reinterpret_cast<WPARAM>(stroke), 0);
            m_lastSent = now;
        }
    }
}

void CCapturedScreen::OnStrokeEnd(bci::IStroke* stroke, RECT dirty) {
    CStrokeBook::CNotifyScope scope(m_strokes.Book(), stroke, true);
    // Out of the live-stroke list before anything else: closing aborts only strokes in the list,
    // under the book's lock, so it never reaches a stroke that is about to delete itself.
    m_strokes->OnEnd(stroke);
    // Unlike the live updates, the last one is not held back by timing: the snapshot and any
    // deferred commands depend on it.
    if (scope.Open() && m_hWnd) {
        m_dirty.Add(dirty);
        ::SendMessageW(m_hWnd, UM_STROKE_UPDATE, reinterpret_cast<WPARAM>(stroke), 1);
    }
}

void CCapturedScreen::OnStrokeDetach(bci::IStroke* stroke) {
    CStrokeBook::CNotifyScope scope(m_strokes.Book(), stroke, false);
    if (m_strokes->OnDetach(stroke)) ::ReleaseCapture();
}

// ---- the window's thread -------------------------------------------------------------------

LRESULT CCapturedScreen::OnStrokeUpdateMessage(bci::IStroke* stroke, bool final) {
    // Taking the area also empties it, so updates arriving from here on collect afresh. It is
    // clipped to the bitmap because a stroke may run past the edge.
    RECT r = ClipToSize(m_dirty.Take(), m_merged.GetWidth(), m_merged.GetHeight());
    if (stroke) {
        if (!IsEmptyRect(r)) {
            if (final)
                m_composer->ComposeFinal(*stroke, r);
            else
                m_composer->ComposeLive(*stroke, r);
        }
        // Done even when the area is empty. The snapshot has to follow the final composition, and
        // the deferred commands have to follow the snapshot, so that an undo steps back from this
        // stroke and not from the one before it.
        if (final) {
            TakeSnapshot();
            m_strokes->Finished(stroke);
            // Commands that waited for this stroke's picture run now, in their order.
            for (const int command : m_deferred.StrokeFinished(stroke)) {
                if (command == BoardContentsInterface::HOST_CMD_UNDO)
                    Undo();
                else if (command == BoardContentsInterface::HOST_CMD_REDO)
                    Redo();
                else if (command == BoardContentsInterface::HOST_CMD_ERASE_ALL)
                    EraseAll();
            }
        }
    }
    if (!IsEmptyRect(r)) ::InvalidateRect(m_hWnd, &r, FALSE);
    return 0;
}

// Stores a full copy of the ink: about 8.3 million bytes for 1920 x 1080 at 4 bytes a pixel. The
// copying is done outside the lock. If the bitmap cannot be created, no undo step is recorded and
// drawing goes on.
void CCapturedScreen::TakeSnapshot() {
    auto copy = std::make_unique<CLxBitmap>();
    if (!copy->Create(m_annotation.GetWidth(), m_annotation.GetHeight(), 32)) return;
    std::memcpy(copy->GetBits(), m_annotation.GetBits(),
                static_cast<std::size_t>(m_annotation.GetStride()) * m_annotation.GetHeight());
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_snapshots.Take(std::move(copy));
    }
    m_owner.RequestUpdateData();
}

// A plain memory copy, valid because each snapshot was created with the annotation's own size and
// depth. Callers hold m_lock, since the snapshot belongs to m_snapshots and a pen-down on the
// stylus thread may discard entries.
void CCapturedScreen::Restore(const CLxBitmap& snapshot) {
    std::memcpy(m_annotation.GetBits(), snapshot.GetBits(),
                static_cast<std::size_t>(m_annotation.GetStride()) * m_annotation.GetHeight());
}

void CCapturedScreen::Undo() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const CLxBitmap* state = m_snapshots.Undo();
        if (!state) return;
        Restore(*state);
    }
    m_composer->ComposeAnnotation(m_composer->Whole());
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    m_owner.RequestUpdateData();
}

void CCapturedScreen::Redo() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const CLxBitmap* state = m_snapshots.Redo();
        if (!state) return;
        Restore(*state);
    }
    m_composer->ComposeAnnotation(m_composer->Whole());
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    m_owner.RequestUpdateData();
}

// Erasing is a step of its own in the snapshot list: after one stroke and an erase, an undo brings
// the stroke back. m_drawn is left as it is, so a screen that was drawn on and then erased still
// goes into the history.
void CCapturedScreen::EraseAll() {
    m_annotation.CleanAll();
    m_composer->RefreshFromScreen(m_composer->Whole());
    TakeSnapshot();
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// A stroke in its end delay has not given its final picture (nor its snapshot) yet: an undo,
// redo or erase-all that ran now would be followed by that snapshot and restore the wrong state.
// Such a command ends those strokes at once and waits for their pictures.
bool CCapturedScreen::EndPendingStrokesFirst(int command) {
    std::vector<bci::IStroke*> waitFor = m_strokes->Awaiting();
    if (!m_deferred.MustWait(waitFor)) return false;
    // The command is registered before the strokes are told to end, so that their final updates
    // find it waiting; OnStrokeUpdateMessage then runs it.
    m_deferred.Defer(command, std::move(waitFor));
    m_strokes->EndAwaitingNow();
    return true;
}

int CCapturedScreen::SnapshotCount() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_snapshots.Count();
}

int CCapturedScreen::SnapshotIndex() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_snapshots.Index();
}

// Each command has two forms: with a result pointer it only answers whether the command is
// available, without one it is carried out.
LRESULT CCapturedScreen::OnLayerCommand(int command, int* result) {
    const bool awaiting = m_strokes->IsAwaitingAny();
    int index, count;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        index = m_snapshots.Index();
        count = m_snapshots.Count();
    }
    switch (command) {
        case bci::HOST_CMD_PAGE:
            if (result) *result = 0;
            break;
        case bci::HOST_CMD_UNDO:
            // A stroke still awaiting its end has no snapshot yet but will have one, so undo is
            // offered even at index 0.
            if (result)
                *result = (index > 0 || awaiting) ? 1 : 0;
            else if (!EndPendingStrokesFirst(command))
                Undo();
            break;
        case bci::HOST_CMD_REDO:
            // With 3 snapshots, redo is offered at index 1 (1 < 2) but not at index 2. An awaiting
            // stroke will become the newest state, so nothing can lie after it.
            if (result)
                *result = (!awaiting && index < count - 1) ? 1 : 0;
            else if (!EndPendingStrokesFirst(command))
                Redo();
            break;
        case bci::HOST_CMD_ERASE_ALL:
            if (result)
                *result = 1;
            else if (!EndPendingStrokesFirst(command))
                EraseAll();
            break;
        case bci::HOST_CMD_PRINT:
            if (result)
                *result = 1;
            else
                m_owner.PrintPage(&m_merged);
            break;
        default: break;
    }
    return 0;
}

LRESULT CCapturedScreen::OnLayerNotify(int code) {
    if (code == LAYER_NOTIFY_LINE_INFO || code == LAYER_NOTIFY_TOOL_INFO ||
        code == LAYER_NOTIFY_SURFACE_INFO) {
        // A changed tool or line ends the running stroke, because a stroke keeps the records it
        // was created with; the next one takes the new ones. A changed surface leaves the running
        // stroke alone.
        if (code != LAYER_NOTIFY_SURFACE_INFO) m_strokes->EndCurrentNow();
        RefreshRecords();
    }
    return 0;
}

BOOL CCapturedScreen::OnSetCursor() {
    const bci::ToolInfo* tool = m_board ? m_board->GetToolInfo() : nullptr;
    const bool live = m_strokes->HasCurrent();
    const int type = tool ? tool->type : 0;
    // Tool types 100 to 199 are decided first, so the hidden cursor never applies to them. For the
    // other tools the order is hidden while drawing, then stylus, then device, then the tool's own
    // cursor.
    if (type >= 100 && type < 200) {
        if (m_owner.IsDeviceConnected() && !live)
            ::SetCursor(m_deviceCursor);
        else if (m_board)
            m_board->SetToolCursor(tool, live ? TRUE : FALSE);
        return TRUE;
    }
    if (m_penDown && m_settings.autoHideCursor)
        ::SetCursor(m_hiddenCursor);
    else if (m_stylusAttached)
        ::SetCursor(m_stylusCursor);
    else if (m_owner.IsDeviceConnected())
        ::SetCursor(m_deviceCursor);
    else if (m_board)
        m_board->SetToolCursor(tool, FALSE);
    return TRUE;
}

void CCapturedScreen::OnPaint(HDC hdc, const PAINTSTRUCT& ps) {
    RECT clip = ps.rcPaint;
    clip.bottom += 1;
    if (!m_merged.IsCreated()) return;
    ::BitBlt(hdc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, m_merged.GetDC(),
             clip.left, clip.top, SRCCOPY);
    RECT overlap;
    if (m_settings.screenLockAnimation && m_lockDC && ::IntersectRect(&overlap, &clip, &m_lockRect)) {
        const int w = m_lockRect.right - m_lockRect.left, h = m_lockRect.bottom - m_lockRect.top;
        // The lock picture is blended in a separate small bitmap and copied over in one go.
        // Drawing it into m_merged would put it into prints and the history file.
        CLxBitmap corner;
        if (w > 0 && h > 0 && corner.Create(w, h, 32)) {
            ::BitBlt(corner.GetDC(), 0, 0, w, h, m_merged.GetDC(), m_lockRect.left, m_lockRect.top, SRCCOPY);
            corner.DrawDC(RECT{0, 0, w, h}, m_lockDC.get(), RECT{0, 0, 64, 55}, 0xFF00FF, m_lockAlpha, FALSE);
            ::BitBlt(hdc, m_lockRect.left, m_lockRect.top, w, h, corner.GetDC(), 0, 0, SRCCOPY);
        }
    }
}

void CCapturedScreen::OnTimer(UINT_PTR id) {
    switch (id) {
        case kLockTimer:
            if (m_settings.screenLockAnimation) {
                m_lockCounter = m_lockCounter >= 40 ? 0 : m_lockCounter + 1;
                // The counter runs from 0 to 40, one step each 200 ms, so a cycle lasts 8.2
                // seconds. The factor is pi / 20: the lock is opaque (255) at 0, half faded (127)
                // at 10, invisible (0) at 20 and practically opaque again at 40.
                m_lockAlpha = static_cast<BYTE>((std::cos(m_lockCounter * 0.15707964) + 1.0) / 2.0 * 255.0);
                ::InvalidateRect(m_hWnd, &m_lockRect, FALSE);
            }
            break;
        case kStartTimer:
            ::KillTimer(m_hWnd, kStartTimer);
            if (m_board) {
                const bci::ToolInfo* tool = m_board->GetToolInfo();
                // A screen opened while a tool of type 100 or above is chosen keeps that tool;
                // otherwise the last pen and its line are set again.
                if (tool && tool->type < 100) {
                    const bci::ToolInfo* lastTool = nullptr;
                    const bci::LineInfo* lastLine = nullptr;
                    m_board->GetLastPenInfo(&lastTool, &lastLine);
                    // Setting the tool replaces the last-pen line: keep the line first.
                    const std::vector<BYTE> line = CopyRecord(lastLine);
                    const std::vector<BYTE> pen = CopyRecord(lastTool);
                    if (!pen.empty())
                        m_board->SetToolInfo(reinterpret_cast<const bci::ToolInfo*>(pen.data()));
                    if (!line.empty())
                        m_board->SetLineInfo(reinterpret_cast<const bci::LineInfo*>(line.data()));
                }
            }
            ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            ::SetForegroundWindow(m_hWnd);
            // The tool bar and the host's windows go back above at once: until then a click on
            // the bar's drop-down there would be routed to this screen and draw under it.
            m_owner.KeepLayersOnTop();
            break;
        case kPenUpTimer: {
            ::KillTimer(m_hWnd, kPenUpTimer);
            // Cleared before the cursor is chosen, since OnSetCursor keeps hiding it as long as
            // this flag is set.
            m_penDown = false;
            ChooseCursorAgain();
            break;
        }
        default: CLxFullscreenWnd::OnTimer(id);
    }
}

LRESULT CCapturedScreen::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case UM_STROKE_UPDATE: {
            // Only a stroke of this layer whose notification is waiting in this very send.
            auto* stroke = reinterpret_cast<bci::IStroke*>(wParam);
            // The stroke pointer is not touched until the book confirms it. Once its notification
            // is over the stroke may have been deleted, and a late message would reach freed
            // memory.
            if (!m_strokes->IsSending(stroke)) return 0;
            return OnStrokeUpdateMessage(stroke, lParam != 0);
        }
        case UM_LAYER_COMMAND: {
            int* result = nullptr;
            if (!CLayerCommand::Claim(m_hWnd, wParam, lParam, &result)) return 0;
            return OnLayerCommand(static_cast<int>(LOWORD(wParam)), result);
        }
        case UM_LAYER_NOTIFY: return OnLayerNotify(static_cast<int>(wParam));
        case UM_PEN_DUTY:
            if (wParam == 0)
                PenDownDuties();
            else
                PenUpDuties(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))},
                            wParam == 1 ? Lift::PlaceCursor : Lift::MouseOwnsCursor);
            return 0;
        case WM_SETCURSOR: return OnSetCursor();
        // Nothing is erased because OnPaint covers the whole area from m_merged; erasing first
        // would make it flicker.
        case WM_ERASEBKGND: return TRUE;
        default: return CLxFullscreenWnd::WindowProc(msg, wParam, lParam);
    }
}

void CCapturedScreen::OnDestroy() {
    CLayerCommand::Forget(m_hWnd);
    // The stylus goes first, so that it starts no new stroke while the existing ones are being
    // closed below.
    m_stylus.Destroy();
    m_stylusAttached = false;
    ::KillTimer(m_hWnd, kLockTimer);
    ::KillTimer(m_hWnd, kStartTimer);
    ::KillTimer(m_hWnd, kPenUpTimer);
    CLxFullscreenWnd::OnDestroy();

    // A stroke still in its end delay is finished now rather than lost: its picture belongs to
    // what the user closes.
    m_strokes.Close(2000);
    // The commands still waiting are dropped, as no picture remains for them to act on.
    m_deferred.Clear();

    // Comes after the strokes are closed so that their ink is included. The history gets ink and
    // frozen picture separately, while the file is written from the merged picture. A screen that
    // was never drawn on leaves no trace in either.
    if (m_drawn) {
        m_owner.AddHistory(&m_annotation, &m_screen, m_value);
        if (m_settings.annotationHistories) m_historyFile = WriteHistoryFile(m_merged, m_settings.days);
    }
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_snapshots.Clear();
    }
}

}  // namespace ScreenLayer
