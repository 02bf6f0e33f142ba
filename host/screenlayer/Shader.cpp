/*
 * Lays a coloured curtain over one monitor that can be dragged and closed, and takes ink on it
 * while a drawing tool (type 100 or more) is chosen. Mouse, stylus and touch input all end in the
 * same curtain and stroke methods, and m_drawing decides between the two. Strokes report through
 * their relay, and UM_STROKE_UPDATE brings each report to the window's thread, which merges the
 * ink and takes undo snapshots. UpdateDisplay then composes curtain and ink into m_frame and gives
 * the changed rectangle to the overlay, which is what the user sees. Ink is kept in the curtain's
 * coordinates and so moves along with it.
 */
#include "Shader_p.h"

#include <algorithm>
#include <cstring>

#include <LxBoard/LxInputCapture.h>
#include <LxBoard/RealTimeStylus.h>

#include "LayerCommand_p.h"
#include "LayerCursor_p.h"
#include "ScreenLayerWnd.h"
#include "lxw/handles.h"

namespace ScreenLayer {

namespace bci = BoardContentsInterface;
namespace bmi = BoardManagerInterface;

namespace {
constexpr UINT_PTR kFadeTimer = 100, kCursorTimer = 102;
constexpr int kDeviceCursor = 207, kStylusCursor = 214, kHiddenCursor = 212, kCloseImage = 208;
constexpr UINT kShaderExitCommand = 32780;

bool IsEmpty(const RECT& r) noexcept { return r.right <= r.left || r.bottom <= r.top; }

// Union where the empty rectangle is neutral (left and top the smaller, right and bottom the larger).
RECT Union(const RECT& a, const RECT& b) noexcept {
    // Without these tests an all-zero rectangle would pull the result to the origin: joined with
    // {100,100,200,200} it would give {0,0,200,200} instead of the second rectangle alone.
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT Offset(RECT r, LONG dx, LONG dy) noexcept {
    if (IsEmpty(r)) return r;
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

HCURSOR LoadLayerCursor(HINSTANCE module, int id) {
    HCURSOR c = ::LoadCursorW(module, MAKEINTRESOURCEW(id));
    return c ? c : ::LoadCursorW(nullptr, IDC_CROSS);
}

}  // namespace

ContactShared CShader::s_contactShared;

// Only reads the monitor and loads pictures and cursors. The window, the bitmaps and the first
// undo state come with Create.
CShader::CShader(ILayerOwner& owner, int monitor, COLORREF colour, BYTE alpha)
    : m_owner(owner), m_board(owner.GetBoardMain()), m_monitor(monitor), m_alpha(alpha), m_colour(colour) {
    // The board gets the address of a copy, so m_monitor keeps the number that was asked for
    // whatever the call writes there.
    int index = monitor;
    if (m_board) m_board->GetMonitorRect(&index, &m_monitorRect, FALSE);
    m_size = SIZE{m_monitorRect.right - m_monitorRect.left, m_monitorRect.bottom - m_monitorRect.top};
    HINSTANCE res = owner.GetResourceModule();
    // The close button: two 32 x 32 pictures side by side (pressed, normal), alpha kept.
    const lxw::unique_hbitmap loaded(static_cast<HBITMAP>(
        ::LoadImageW(res, MAKEINTRESOURCEW(kCloseImage), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    BITMAP info{};
    if (loaded && ::GetObjectW(loaded.get(), sizeof info, &info) &&
        m_closeImage.Create(info.bmWidth, std::abs(info.bmHeight), 32)) {
        const lxw::unique_hdc dc(::CreateCompatibleDC(nullptr));
        if (dc) {
            // The flush after the blit makes GDI finish its batched drawing before the picture's
            // bits are read directly.
            lxw::SelectGuard select(dc.get(), loaded.get());
            ::BitBlt(m_closeImage.GetDC(), 0, 0, info.bmWidth, std::abs(info.bmHeight), dc.get(), 0, 0,
                     SRCCOPY);
            ::GdiFlush();
        }
    }
    m_deviceCursor = LoadLayerCursor(res, kDeviceCursor);
    m_stylusCursor = LoadLayerCursor(res, kStylusCursor);
    // No fallback to the cross here: null means that the cursor cannot be hidden, and UpdateCursor
    // tests for it.
    m_hiddenCursor = ::LoadCursorW(res, MAKEINTRESOURCEW(kHiddenCursor));
}

CShader::~CShader() {
    // Destroyed while the object is still a CShader, so that its own OnDestroy runs, which lets
    // the strokes finish and frees the bitmaps.
    if (m_hWnd) DestroyWindow();
    // A worker inside a notification lets its send fail first; none reaches the shade afterwards.
    m_strokes.Detach();
}

BOOL CShader::Create(CScreenLayerWnd* host, std::vector<bmi::CBoardChildLayer*>* layers) {
    // Null without a host: queued moves are then not merged, and the close button has nowhere to
    // post its command.
    m_layerHost = host ? host->GetSafeHwnd() : nullptr;
    if (!CLxFullscreenWnd::Create(MODE_INSET, m_monitorRect, m_layerHost)) return FALSE;
    // The overlay's tiles keep away from the stylus while the touch device is in use (a window
    // property: the window's user data holds its object).
    const bool deviceInUse = m_owner.GetLayerSettings().useHidTpt && m_owner.IsDeviceConnected();
    SetTouchDeviceInUse(m_hWnd, deviceInUse ? TRUE : FALSE);
    SetWindowText(kTitle);
    m_stylusAvailable = false;
    // The stylus object is made and destroyed again only to learn whether one can be had. The
    // answer decides which input draws: with a stylus, OnMouseEvent draws nothing and
    // OnTouchPoints returns at once.
    if (IsWindows7OrLaterSystem() && !deviceInUse) {
        CRTStylus probe;
        m_stylusAvailable = probe.Create(m_hWnd, nullptr) != FALSE;
        probe.Destroy();
    }
    if (!m_stylusAvailable) SetTabletPenServiceProperty(m_hWnd, TRUE);
    // From here on the shade takes itself off the caller's list when its window is destroyed.
    m_layers = layers;
    m_pressed = false;
    m_overlay.m_shade = this;
    m_overlay.Create(m_hWnd, m_monitorRect);
    ::SetWindowRgn(m_hWnd, ::CreateRectRgn(0, 0, 1, 1), TRUE);  // the system owns the region
    // Three bitmaps of the monitor's size: m_ink holds the finished strokes, m_inkView the same
    // with a live stroke on top, and m_frame the composed picture for the overlay.
    m_frame.Create(m_size.cx, m_size.cy, 32);
    m_shadeDirty = true;
    m_offset = POINT{0, 0};
    m_ink.Create(m_size.cx, m_size.cy, 32);
    m_ink.CleanAll();
    m_inkView.Create(m_size.cx, m_size.cy, 32);
    m_inkRows.ChangedAll();
    if (m_board) {
        if (const bci::EnvironmentInfo* env = m_board->GetEnvironmentInfo())
            m_merger.SetBgColor(static_cast<COLORREF>(env->longValue), env->shortValue);
    }
    const bci::ToolInfo* tool = m_board ? m_board->GetToolInfo() : nullptr;
    SetDrawingMode(tool && tool->type >= 100);
    // The blank sheet is the first state, so the first stroke can be undone.
    PushUndoSnapshot();
    UpdateDisplay(m_monitorRect, true);
    return TRUE;
}

int CShader::GetMonitor(RECT* monitorRect) {
    if (monitorRect) *monitorRect = m_monitorRect;
    return m_monitor;
}

// ---- display -------------------------------------------------------------------------------

void CShader::DropQueuedMoves() {
    if (!m_layerHost) return;
    MSG msg;
    // Looked at first and removed only if it is a move or a 0: a press or release must stay
    // queued, and nothing behind it may be taken. With move A, move B and a button-up waiting, A
    // and B go, B is remembered and the button-up stays.
    while (::PeekMessageW(&msg, m_layerHost, UM_CAPTURE_MOUSE, UM_CAPTURE_MOUSE, PM_NOREMOVE)) {
        const int kind = static_cast<int>(msg.wParam & 0xFF) & ~static_cast<int>(bmi::BIM_PASSED);
        if (kind != 0 && kind != bmi::BIM_MOVE) break;
        ::PeekMessageW(&msg, m_layerHost, UM_CAPTURE_MOUSE, UM_CAPTURE_MOUSE, PM_REMOVE);
        // Only a move meant for this layer is remembered; a 0 or a passed move is dropped without
        // a trace.
        if (kind == bmi::BIM_MOVE && !(msg.wParam & bmi::BIM_PASSED)) {
            m_hasDroppedMove = true;
            m_droppedMove =
                POINT{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
        }
    }
}

// Draws the curtain if its look, place or fade has changed, and returns the screen rectangle to
// refresh, empty if nothing has.
RECT CShader::RenderShade() {
    if (!ShadeNeedsRender(m_shadeDirty, m_fade, m_fadeRendered)) return RECT{0, 0, 0, 0};
    m_shadeDirty = false;
    m_fadeRendered = m_fade;
    ShadeLook look;
    look.colour = m_colour;
    look.alpha = m_alpha;
    look.drawing = m_drawing;
    look.fade = m_fade;
    look.closePressed = m_closePressed;
    const RECT r = m_shade.Render(m_size, m_offset, look, m_closeImage, m_closeButton);
    if (IsEmpty(r)) return RECT{0, 0, 0, 0};
    const RECT now = Offset(r, m_monitorRect.left, m_monitorRect.top);
    // The old place has to be repainted as well as the new one. A curtain dragged down from top 0
    // to top 100 gives a rectangle from 0, so the uncovered strip is cleared.
    const RECT dirty = Union(IsEmpty(m_lastShade) ? RECT{0, 0, 0, 0} : m_lastShade, now);
    m_lastShade = now;
    return dirty;
}

// dirty is in screen coordinates and may be empty, when only the curtain itself may have changed.
// wake makes the shade fully visible and restarts the 200 ms fade timer.
void CShader::UpdateDisplay(RECT dirty, bool wake) {
    // During a drag, moves that queue up before and while the picture is drawn are skipped and
    // only the newest is kept, so the curtain does not lag behind the pointer.
    if (m_pressed) DropQueuedMoves();
    if (wake && m_hWnd) {
        m_fade = 255;
        ::KillTimer(m_hWnd, kFadeTimer);
        ::SetTimer(m_hWnd, kFadeTimer, 200, nullptr);
        m_fadeRunning = true;
    }
    // Rendered after the fade was reset above, so the curtain is drawn with the new value.
    const RECT all = Union(RenderShade(), dirty);
    if (IsEmpty(all)) return;
    // The frame starts at the monitor's corner: on a monitor whose left is 1920, screen x 2020 is
    // column 100. The overlay is still given the screen rectangle.
    const RECT rc = Offset(all, -m_monitorRect.left, -m_monitorRect.top);
    ComposeShadeFrame(m_frame, m_shade, m_inkView, rc, m_offset, &m_inkRows);
    if (m_frame.IsCreated()) m_overlay.UpdateWindowRect(m_frame.GetDC(), all);
    if (m_pressed) DropQueuedMoves();
}

void CShader::SetDrawingMode(bool drawing) {
    if (drawing != m_drawing) m_shadeDirty = true;
    m_drawing = drawing;
    UpdateDisplay(RECT{0, 0, 0, 0}, false);
}

// ---- pointer input -------------------------------------------------------------------------

CShader::Part CShader::HitTestShade(POINT screen) {
    const POINT p = ToMonitor(screen);
    // The button counts only outside drawing mode. Any other point is the curtain; whether the
    // curtain lies there is not tested here.
    if (!m_drawing && ::PtInRect(&m_closeButton, p)) return Part::CloseButton;
    return Part::Curtain;
}

int CShader::OnMouseEvent(int kind, POINT point) {
    const int plain = kind & ~static_cast<int>(bmi::BIM_PASSED);
    if (!m_drawing) {
        if (kind & bmi::BIM_PASSED) {
            // The event went to another layer, so the grab is let go and later moves do not drag
            // the curtain.
            m_grabbed = Part::None;
            return 0;
        }
        switch (plain) {
            case 0: UpdateDisplay(RECT{0, 0, 0, 0}, true); break;
            case bmi::BIM_MOVE: OnCurtainMove(point); break;
            case bmi::BIM_LBUTTONDOWN:
            case bmi::BIM_MBUTTONDOWN: OnCurtainPress(point); break;
            case bmi::BIM_LBUTTONUP:
            case bmi::BIM_MBUTTONUP: OnCurtainRelease(point); break;
            default: break;
        }
        return 0;
    }
    // Strokes then come from the tiles' stylus messages or the touch reports; taking the mouse
    // events of the same contact too would draw it twice.
    if (m_stylusAvailable || m_owner.IsDeviceTouching()) return 0;
    if (!m_pressed) m_grabbed = Part::None;
    if (kind & bmi::BIM_PASSED) return 0;
    switch (plain) {
        case 0: UpdateDisplay(RECT{0, 0, 0, 0}, true); break;
        case bmi::BIM_MOVE:
            // While drawing, the left button is the pen and the middle button drags the curtain,
            // so a move belongs to the curtain only while the middle one is held.
            if (m_pressed)
                OnCurtainMove(point);
            else
                MoveStroke(point);
            break;
        case bmi::BIM_LBUTTONDOWN: BeginStroke(point); break;
        case bmi::BIM_LBUTTONUP: EndStroke(point); break;
        case bmi::BIM_MBUTTONDOWN: OnCurtainPress(point); break;
        case bmi::BIM_MBUTTONUP: OnCurtainRelease(point); break;
        default: break;
    }
    return 0;
}

void CShader::OnCurtainPress(POINT point) {
    m_hasDroppedMove = false;
    m_grabbed = Part::None;
    // Set before anything is drawn, since UpdateDisplay skips queued moves only while it is true.
    m_pressed = true;
    m_grabbed = HitTestShade(point);
    if (m_grabbed == Part::CloseButton) {
        m_closePressed = true;
        m_shadeDirty = true;
        UpdateDisplay(RECT{0, 0, 0, 0}, false);
    }
    // The pointer and the curtain's offset at the press are the base from which DragTo works out
    // each new offset.
    m_drag.Press(point, m_offset);
}

void CShader::OnCurtainMove(POINT point) {
    // A move with no button held ends here, so hovering does not drag.
    if (m_grabbed == Part::None) return;
    // Moves queued meanwhile are merged: the curtain follows the newest.
    if (m_layerHost) {
        MSG msg;
        while (::PeekMessageW(&msg, m_layerHost, UM_CAPTURE_MOUSE, UM_CAPTURE_MOUSE, PM_NOREMOVE)) {
            // Stops at the first event that is not a move, so a queued release is still handled
            // after the moves that came before it.
            if ((msg.wParam & 0x7F) != bmi::BIM_MOVE) break;
            ::PeekMessageW(&msg, m_layerHost, UM_CAPTURE_MOUSE, UM_CAPTURE_MOUSE, PM_REMOVE);
            point = POINT{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
        }
    }
    m_hasDroppedMove = false;
    DragTo(point);
    // Moves dropped while this one was shown: the newest of them is where the pointer is now.
    for (int i = 0; i < 8 && m_hasDroppedMove && m_grabbed != Part::None; ++i) {
        // Cleared before the drag, because UpdateDisplay inside DragTo may record a newer move.
        // The loop ends after eight rounds, so a pointer in steady motion cannot hold the thread
        // here.
        m_hasDroppedMove = false;
        DragTo(m_droppedMove);
    }
}

void CShader::DragTo(POINT point) {
    if (m_grabbed == Part::CloseButton) {
        // A grabbed close button does not move the curtain; it is only drawn again.
        m_shadeDirty = true;
    } else {
        m_offset = m_drag.DragTo(point, m_size);
        m_shadeDirty = true;
    }
    UpdateDisplay(RECT{0, 0, 0, 0}, true);
}

void CShader::OnCurtainRelease(POINT point) {
    if (m_hasDroppedMove && m_grabbed == Part::Curtain) {
        m_hasDroppedMove = false;
        // Cleared before the last drag, so that this one shows the remembered position without
        // skipping further moves.
        m_pressed = false;
        DragTo(m_droppedMove);
    }
    m_hasDroppedMove = false;
    m_pressed = false;
    if (m_grabbed == Part::None) return;
    // Read where the button was released. While drawing this cannot be the close button, so a
    // middle-button release there does not close the shade.
    const Part part = HitTestShade(point);
    m_closePressed = false;
    m_shadeDirty = true;
    UpdateDisplay(RECT{0, 0, 0, 0}, false);
    m_grabbed = Part::None;
    // A release on the button closes, whatever part the press grabbed.
    if (part == Part::CloseButton && m_layerHost)
        ::PostMessageW(m_layerHost, WM_COMMAND, kShaderExitCommand, 0);
}

// A tool change in the middle of a gesture: the gesture's later events arrive in the other mode
// (a release the curtain ignores, moves that would drag it), so whatever it held is let go now.
void CShader::EndGesture() {
    m_strokes->EndCurrentNow();
    // With no contact tracked, a stylus still on the surface starts a new stroke at its next move
    // if the new mode is drawing.
    m_trackedStylus = -1;
    m_pressed = false;
    m_hasDroppedMove = false;
    // If nothing was held, the picture is unchanged and needs no redraw.
    if (m_grabbed == Part::None && !m_closePressed) return;
    m_grabbed = Part::None;
    m_closePressed = false;
    m_shadeDirty = true;
    UpdateDisplay(RECT{0, 0, 0, 0}, false);
}

// ---- strokes -------------------------------------------------------------------------------

bci::IStroke* CShader::MakeStroke() {
    if (!m_board) return nullptr;
    // The listener is the relay, not the shade itself: a stroke that ends late then cannot call a
    // shade that has gone.
    return m_strokes.Make([this](bci::IStroke::INotify* listener) {
        return bci::CreateStroke(m_ink, nullptr, nullptr, listener, m_board->GetEnvironmentInfo(),
                                 m_board->GetToolInfo(), m_board->GetLineInfo(), m_board->GetSurfaceInfo());
    });
}

void CShader::BeginStroke(POINT point) {
    // With the curtain pulled 200 pixels down on a monitor at the origin, a pen at y 500 touches
    // the ink at y 300.
    const POINT p = ToCurtain(point);
    if (m_strokes->PenDown(p.x, p.y, [this] { return MakeStroke(); }) != CStrokeBook::PenDownResult::None)
        m_snapshots.DiscardAfterCurrent();  // a new stroke after undos drops the undone states
    ::KillTimer(m_hWnd, kCursorTimer);
    // UpdateCursor may hide the cursor from now until 500 ms after the pen lifts, when
    // kCursorTimer clears the flag.
    m_penRecentlyDown = true;
}

void CShader::MoveStroke(POINT point) {
    const POINT p = ToCurtain(point);
    m_strokes->PenMove(p.x, p.y);
}

void CShader::EndStroke(POINT point) {
    const POINT p = ToCurtain(point);
    // The stroke may still wait in its end delay. Its final picture and its undo state come later,
    // with OnStrokeEnd.
    m_strokes->PenUp(p.x, p.y);
    ::SetTimer(m_hWnd, kCursorTimer, 500, nullptr);
}

void CShader::OnStrokeUpdate(bci::IStroke* stroke, RECT updated, int pending) {
    // While the scope lives, the book lists this stroke as sending, which WindowProc checks before
    // it uses the pointer in the message.
    CStrokeBook::CNotifyScope scope(m_strokes.Book(), stroke, true);
    if (!scope.Open() || !m_hWnd) return;
    m_dirty.Add(updated);
    // Updates with more to come only add their rectangle; the last one sends a single message for
    // all of them. It is sent, not posted, so the stroke waits until its picture has been merged.
    if (pending == 0) ::SendMessageW(m_hWnd, UM_STROKE_UPDATE, reinterpret_cast<WPARAM>(stroke), 0);
}

void CShader::OnStrokeEnd(bci::IStroke* stroke, RECT dirty) {
    CStrokeBook::CNotifyScope scope(m_strokes.Book(), stroke, true);
    // Off the live list first: closing aborts only listed strokes, never one about to go.
    m_strokes->OnEnd(stroke);
    if (!scope.Open() || !m_hWnd) return;
    // Added only after the open check, like the updates. The message then carries 1, which marks
    // the final picture.
    m_dirty.Add(dirty);
    ::SendMessageW(m_hWnd, UM_STROKE_UPDATE, reinterpret_cast<WPARAM>(stroke), 1);
}

void CShader::OnStrokeDetach(bci::IStroke* stroke) {
    CStrokeBook::CNotifyScope scope(m_strokes.Book(), stroke, false);
    m_strokes->OnDetach(stroke);
}

LRESULT CShader::OnStrokeUpdateMessage(bci::IStroke* stroke, bool ended) {
    // Takes the rectangles gathered since the last message as one, cut to the bitmap so that the
    // copies stay inside it.
    const RECT d = ClipToSize(m_dirty.Take(), m_ink.GetWidth(), m_ink.GetHeight());
    if (!IsEmptyRect(d)) {
        if (ended) {
            // A finished stroke is drawn for good from its own bitmap, or from m_ink if it has
            // none. The view then takes the same pixels from m_ink.
            m_merger.InitSrc(stroke->GetBitmap() ? stroke->GetBitmap() : &m_ink);
            stroke->Draw(d, &bci::CBmpMerger::AlphaSrc, &m_merger);
            CopyRect(m_inkView, m_ink, d);
        } else {
            // A live stroke is drawn only into the view: the area is cleared and rebuilt at each
            // update, so m_ink stays free of unfinished ink.
            m_inkView.FillSolidRect(d, 0, 0);
            m_merger.InitDst(&m_inkView);
            stroke->Draw(d, &bci::CBmpMerger::AlphaDst, &m_merger);
        }
        m_inkRows.Changed(d.top, d.bottom);
    }
    if (ended) {
        // The order matters: first the state with this stroke, then the stroke leaves the book,
        // then the commands that waited for it. A deferred undo thus takes back this very stroke.
        PushUndoSnapshot();
        m_strokes->Finished(stroke);
        for (const int command : m_deferred.StrokeFinished(stroke)) RunCommand(command);
    }
    // Ink coordinates become screen coordinates: with the monitor's left at 1920 and an offset of
    // {0,200}, {10,10,50,50} is shown at {1930,210,1970,250}.
    if (!IsEmptyRect(d))
        UpdateDisplay(Offset(d, m_monitorRect.left + m_offset.x, m_monitorRect.top + m_offset.y), true);
    return 0;
}

// ---- undo ----------------------------------------------------------------------------------

void CShader::PushUndoSnapshot() {
    if (!m_ink.IsCreated()) return;
    auto copy = std::make_unique<CLxBitmap>();
    // If there is no memory for the copy, the ink stays as it is and this step simply cannot be
    // undone on its own.
    if (!copy->Create(m_ink.GetWidth(), m_ink.GetHeight(), 32)) return;
    // One block copy suffices because both bitmaps have the same size and 32 bits per pixel. On a
    // 1920 x 1080 monitor each state takes about 8 MB.
    std::memcpy(copy->GetBits(), m_ink.GetBits(),
                static_cast<std::size_t>(m_ink.GetStride()) * m_ink.GetHeight());
    m_snapshots.Take(std::move(copy));
    m_owner.RequestUpdateData();
}

void CShader::Restore(const CLxBitmap& snapshot) {
    const std::size_t bytes = static_cast<std::size_t>(m_ink.GetStride()) * m_ink.GetHeight();
    // The snapshot must have the size of m_ink, which holds because PushUndoSnapshot makes it from
    // m_ink and the size is fixed in Create.
    std::memcpy(m_ink.GetBits(), snapshot.GetBits(), bytes);
    std::memcpy(m_inkView.GetBits(), m_ink.GetBits(), bytes);
    m_inkRows.ChangedAll();
    UpdateDisplay(m_monitorRect, true);
    m_owner.RequestUpdateData();
}

bool CShader::Undo(bool query) {
    // A stroke not yet finished counts as undoable, since its state will be there by the time the
    // deferred undo runs.
    if (query) return m_snapshots.CanUndo() || m_strokes->IsAwaitingAny();
    const CLxBitmap* state = m_snapshots.Undo();
    if (!state) return false;
    Restore(*state);
    return true;
}

bool CShader::Redo(bool query) {
    // Not while a stroke is pending: its start has already discarded the states that a redo would
    // go to.
    if (query) return m_snapshots.CanRedo() && !m_strokes->IsAwaitingAny();
    const CLxBitmap* state = m_snapshots.Redo();
    if (!state) return false;
    Restore(*state);
    return true;
}

void CShader::EraseAll() {
    m_ink.CleanAll();
    m_inkView.CleanAll();
    m_inkRows.ChangedAll();
    // The empty sheet is a state of its own, so an undo brings the erased ink back.
    PushUndoSnapshot();
    UpdateDisplay(m_monitorRect, true);
}

void CShader::RunCommand(int command) {
    if (command == bci::HOST_CMD_UNDO)
        Undo(false);
    else if (command == bci::HOST_CMD_REDO)
        Redo(false);
    else if (command == bci::HOST_CMD_ERASE_ALL)
        EraseAll();
}

// A stroke that is live or in its end delay has not given its final picture (nor its undo
// state): the command ends it at once and waits for that picture, so the states keep their order.
bool CShader::EndPendingStrokesFirst(int command) {
    std::vector<bci::IStroke*> waitFor = m_strokes->Awaiting();
    // Nothing is pending: the caller runs the command itself, at once.
    if (!m_deferred.MustWait(waitFor)) return false;
    // Recorded before the strokes are told to end, so that no final picture can arrive while the
    // command is not yet waiting for it.
    m_deferred.Defer(command, std::move(waitFor));
    m_strokes->EndAwaitingNow();
    return true;
}

// A non-null result asks only whether the command is possible; null carries it out, now or after
// the pending strokes.
LRESULT CShader::OnLayerCommand(int command, int* result) {
    switch (command) {
        case bci::HOST_CMD_PAGE:
        case bci::HOST_CMD_PRINT:
            // The 0 makes CScreenLayerWnd::Execute pass the query on to the captured screen.
            if (result) *result = 0;
            break;
        case bci::HOST_CMD_UNDO:
        case bci::HOST_CMD_REDO:
            if (result)
                *result = (command == bci::HOST_CMD_UNDO ? Undo(true) : Redo(true)) ? 1 : 0;
            else if (!EndPendingStrokesFirst(command))
                RunCommand(command);
            break;
        case bci::HOST_CMD_ERASE_ALL:
            if (result)
                *result = 1;
            else if (!EndPendingStrokesFirst(command))
                EraseAll();
            break;
        default: break;
    }
    return 0;
}

// ---- stylus and touch ----------------------------------------------------------------------

LRESULT CShader::OnTileStylus(WPARAM wParam, LPARAM lParam) {
    // Outside drawing mode the stylus does nothing here; the curtain is then dragged through the
    // mouse events.
    if (!m_drawing) return 0;
    const long id = static_cast<long>(LOWORD(wParam));
    const int what = HIWORD(wParam);
    const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    // 0 is down, 1 move and 2 up. A move with nothing tracked also starts a stroke, for a contact
    // whose down was not used, such as one held across a tool change.
    if (what == 0 || (what == 1 && m_trackedStylus == -1)) {
        // Only one contact draws at a time; a second one is ignored until the first lifts.
        if (m_trackedStylus != -1) return 0;
        m_trackedStylus = id;
        BeginStroke(p);
    } else if (what == 1 && id == m_trackedStylus) {
        if (m_pressed)
            OnCurtainMove(p);
        else
            MoveStroke(p);
    } else if (what == 2 && id == m_trackedStylus) {
        EndStroke(p);
        m_trackedStylus = -1;
    }
    return 0;
}

void CShader::OnTouchPoints(const char*, WORD, int, const Kv70TouchPoints* report) {
    if (m_stylusAvailable || !report || !report->points) return;
    // Turns the raw reports into single down, move and up steps for one contact, which then take
    // the same paths as the mouse.
    const ContactStep step = m_contact.Next(report->points, report->count);
    switch (step.kind) {
        case ContactStep::kMove:
            if (m_drawing && !m_pressed)
                MoveStroke(step.point);
            else
                OnCurtainMove(step.point);
            break;
        case ContactStep::kDown: {
            HWND under = ::WindowFromPoint(step.point);
            if (under && ::GetWindowTextLengthW(under) > 0) {
                // A titled window under the touch takes it.
                m_contact.RefuseDown();
                return;
            }
            // Told whether the contact began as a stroke or as a drag of the curtain.
            m_contact.AcceptDown(m_drawing);
            if (m_drawing)
                BeginStroke(step.point);
            else
                OnCurtainPress(step.point);
            break;
        }
        case ContactStep::kUp:
            if (m_drawing)
                EndStroke(step.point);
            else
                OnCurtainRelease(step.point);
            break;
        case ContactStep::kNone: break;
    }
}

// ---- cursor, timers, messages --------------------------------------------------------------

void CShader::UpdateCursor() {
    const bci::ToolInfo* tool = m_board ? m_board->GetToolInfo() : nullptr;
    if (m_drawing) {
        const bool live = m_strokes->HasCurrent();
        const int type = tool ? tool->type : 0;
        // For tool types 100 to 199 the board chooses the cursor, and is told whether a stroke is
        // live; a connected device shows its own cursor between strokes. For the others the first
        // match counts: hidden, stylus, device, then the tool's cursor.
        if (type >= 100 && type < 200) {
            if (m_owner.IsDeviceConnected() && !live)
                ::SetCursor(m_deviceCursor);
            else if (m_board)
                m_board->SetToolCursor(tool, live ? TRUE : FALSE);
        } else if (m_penRecentlyDown && m_owner.GetLayerSettings().autoHideCursor && m_hiddenCursor) {
            ::SetCursor(m_hiddenCursor);
        } else if (m_stylusAvailable) {
            ::SetCursor(m_stylusCursor);
        } else if (m_owner.IsDeviceConnected()) {
            ::SetCursor(m_deviceCursor);
        } else if (m_board) {
            m_board->SetToolCursor(tool, FALSE);
        }
        return;
    }
    // A held part keeps its cursor even when the pointer slips off it; otherwise the part under
    // the pointer decides.
    Part part = m_grabbed;
    if (part == Part::None) {
        POINT p{};
        ::GetCursorPos(&p);
        part = HitTestShade(p);
    }
    if (!m_board || !tool) return;
    // The head of the current tool record with its own size word: no reader runs past it.
    bci::ToolInfo copy;
    // A copy, because the type is changed below and the board's own tool record must stay as it
    // is.
    std::memcpy(&copy, tool, sizeof copy);
    copy.size = sizeof copy;
    copy.type = part == Part::CloseButton ? 0 : 1;
    m_board->SetToolCursor(&copy, FALSE);
}

void CShader::OnTimer(UINT_PTR id) {
    switch (id) {
        case kFadeTimer:
            // Moves the fade on by one step and clears m_fadeRunning at the end, on which the
            // timer is stopped.
            m_fade = ShadeFadeStep(m_fade, m_fadeRunning);
            if (!m_fadeRunning) ::KillTimer(m_hWnd, kFadeTimer);
            // Must not wake the shade: that would set the fade back to 255 at each tick, and it
            // would never finish.
            UpdateDisplay(RECT{0, 0, 0, 0}, false);
            break;
        case kCursorTimer: {
            ::KillTimer(m_hWnd, kCursorTimer);
            m_penRecentlyDown = false;
            // Makes a hidden cursor come back even when the pointer does not move.
            ChooseCursorAgain();
            break;
        }
        default: CLxFullscreenWnd::OnTimer(id);
    }
}

void CShader::OnSize(UINT type, int cx, int cy) {
    // After the base has handled the new size, the window's region is emptied, so the window
    // itself covers nothing and only the overlay shows.
    CLxFullscreenWnd::OnSize(type, cx, cy);
    ::SetWindowRgn(m_hWnd, ::CreateRectRgn(0, 0, 0, 0), TRUE);
}

LRESULT CShader::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case UM_STROKE_UPDATE: {
            // Only a stroke of this shade whose notification is waiting in this very send.
            auto* stroke = reinterpret_cast<bci::IStroke*>(wParam);
            if (!m_strokes->IsSending(stroke)) return 0;
            return OnStrokeUpdateMessage(stroke, lParam != 0);
        }
        case UM_LAYER_COMMAND: {
            int* result = nullptr;
            if (!CLayerCommand::Claim(m_hWnd, wParam, lParam, &result)) return 0;
            return OnLayerCommand(static_cast<int>(LOWORD(wParam)), result);
        }
        case UM_LAYER_NOTIFY:
            // The data would be the address of the host's tool pointer; the tool is read from the
            // host instead of through a pointer that came with a message.
            if (wParam == static_cast<WPARAM>(LAYER_NOTIFY_LINE_INFO)) {
                // The live stroke ends with the line settings it was made with; the next one reads
                // the new ones in MakeStroke.
                m_strokes->EndCurrentNow();
            } else if (wParam == static_cast<WPARAM>(LAYER_NOTIFY_TOOL_INFO)) {
                // Before the mode changes, while the held stroke or drag still belongs to the old
                // one.
                EndGesture();
                const bci::ToolInfo* tool = m_board ? m_board->GetToolInfo() : nullptr;
                SetDrawingMode(tool && tool->type >= 100);
            }
            return 0;
        case UM_SHADER_SET_COLOR:
            // As StartShader packs them: the colour in wParam, cut to its 24 bits, and the alpha
            // in the low byte of lParam.
            m_colour = static_cast<COLORREF>(wParam) & 0x00FFFFFF;
            m_alpha = static_cast<BYTE>(lParam & 0xFF);
            m_shadeDirty = true;
            UpdateDisplay(RECT{0, 0, 0, 0}, true);
            return 0;
        case UM_TILE_STYLUS: return OnTileStylus(wParam, lParam);
        default: return CLxFullscreenWnd::WindowProc(msg, wParam, lParam);
    }
}

void CShader::OnDestroy() {
    CLayerCommand::Forget(m_hWnd);
    CLxFullscreenWnd::OnDestroy();
    m_stylusAvailable = false;
    if (m_layers) {
        // Does nothing when StopShader has already taken the shade off the list; needed when the
        // window is destroyed some other way.
        std::erase(*m_layers, static_cast<bmi::CBoardChildLayer*>(this));
        m_layers = nullptr;
    }
    m_owner.RequestUpdateData();
    // As the captured screen closes: strokes in their end delay give their pictures first.
    m_strokes.Close(2000);
    // Commands whose strokes did not finish in time are dropped, since there is no ink left to run
    // them on.
    m_deferred.Clear();
    m_overlay.Destroy();
    m_overlay.m_shade = nullptr;
    m_frame.Destroy();
    m_shade.Destroy();
    m_ink.Destroy();
    m_inkView.Destroy();
    m_inkRows.ChangedAll();
    m_snapshots.Clear();
}

}  // namespace ScreenLayer
