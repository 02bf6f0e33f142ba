#pragma once
// The layer the user draws on: one monitor frozen (the grab, or a background picture on a fill
// colour), covered by a popup that never takes activation. Pointer input from the layer host
// and the real-time stylus drives the core library's stroke engines; their notifications
// compose the frozen picture, the finished strokes and the live stroke into the shown bitmap.
// Up to ten undo snapshots; on closing the annotated screen goes into the host's history.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <LxBoard/BoardContents.h>
#include <LxBoard/LxOverlay.h>
#include <LxBoard/RealTimeStylus.h>
#include <Kv70Device.h>

#include "ContactTracker.h"
#include "LayerOwner.h"
#include "LayerStrokes_p.h"
#include "lxw/handles.h"
#include "LayerRules.h"
#include "ScriboraHost/BoardChildLayer.h"

namespace ScreenLayer {

class CScreenLayerWnd;

class CCapturedScreen : public CLxFullscreenWnd,
                        public BoardManagerInterface::CBoardChildLayer,
                        public BoardContentsInterface::IStroke::INotify,
                        public CRTStylus::IRTSNotify {
public:
    static constexpr wchar_t kTitle[] = L"Captured Screen";

    CCapturedScreen(ILayerOwner& owner, int monitor);
    ~CCapturedScreen() override;

    BOOL Create(CScreenLayerWnd* host, HICON icon, BoardManagerInterface::CBoardChildLayer** slot,
                CLxBitmap* annotation, CLxBitmap* background, int value);

    // CBoardChildLayer
    int GetMonitor(RECT* monitorRect) override;
    BOOL HitTest(POINT point) override;
    BOOL Show(BOOL show, BOOL bringToFront) override;
    int OnMouseEvent(int kind, POINT point) override;
    HWND GetHwnd() override { return m_hWnd; }
    COLORREF GetNextColor(BOOL) override { return 0; }
    int GetNextWidth(BOOL thicker) override { return thicker ? 0xFFFF : 0; }

    // IStroke::INotify, on the stroke's worker thread
    void OnStrokeEnd(BoardContentsInterface::IStroke* stroke, RECT dirty) override;
    void OnStrokeDetach(BoardContentsInterface::IStroke* stroke) override;
    void OnStrokeUpdate(BoardContentsInterface::IStroke* stroke, RECT updated, int pending) override;

    // CRTStylus::IRTSNotify, on the stylus thread
    void OnStylusDown(UINT cursorId, int x, int y) override;
    void OnStylusUp(UINT cursorId, int x, int y) override;
    void OnStylusMove(UINT cursorId, int x, int y) override;

    // The touch-sensor frame's report (screen pixels), on the window's thread.
    void OnTouchPoints(const char* path, WORD tick, int guessCount, const Kv70TouchPoints* report);

    // The three pen operations, screen coordinates, from any input route. A lift from the stylus
    // or the frame leaves the cursor at its point; the mouse's own lift leaves the cursor alone,
    // as the pointer may have gone on while the lift waited in the queue.
    enum class Lift { PlaceCursor, MouseOwnsCursor };
    void PenDown(POINT point);
    void PenMove(POINT point);
    void PenUp(POINT point, Lift lift = Lift::PlaceCursor);

    // What the window shows, the strokes, the frozen picture (read on the window's thread).
    CLxBitmap& MergedBitmap() noexcept { return m_merged; }
    CLxBitmap& AnnotationBitmap() noexcept { return m_annotation; }
    CLxBitmap& ScreenBitmap() noexcept { return m_screen; }
    const RECT& LayerRect() const noexcept { return m_rect; }
    int SnapshotCount();
    int SnapshotIndex();
    bool IsDrawn() const noexcept { return m_drawn; }
    // From a pen's touch-down until half a second after its lift, when the cursor is chosen again.
    bool IsPenDown() const noexcept { return m_penDown; }
    // The picture written to the history folder at closing, or empty.
    const std::wstring& HistoryFileWritten() const noexcept { return m_historyFile; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    bool HasPaintHandler() const override { return true; }
    void OnPaint(HDC hdc, const PAINTSTRUCT& ps) override;
    void OnTimer(UINT_PTR id) override;

private:
    struct Records;
    bool OnUiThread() const noexcept { return ::GetCurrentThreadId() == m_uiThread; }
    void PenDownDuties();
    void PenUpDuties(POINT screenPoint, Lift lift);
    BoardContentsInterface::IStroke* MakeStroke();
    void RefreshRecords();
    LRESULT OnStrokeUpdateMessage(BoardContentsInterface::IStroke* stroke, bool final);
    LRESULT OnLayerCommand(int command, int* result);
    LRESULT OnLayerNotify(int code);
    BOOL OnSetCursor();
    void TakeSnapshot();
    void Restore(const CLxBitmap& snapshot);
    void Undo();
    void Redo();
    void EraseAll();
    bool EndPendingStrokesFirst(int command);
    POINT ToLayer(POINT p) const noexcept { return POINT{p.x - m_rect.left, p.y - m_rect.top}; }

    ILayerOwner& m_owner;
    BoardManagerInterface::IBoardManagerMain* m_board;
    CRTStylus m_stylus;
    int m_monitor;
    RECT m_rect{};
    CLxBitmap m_screen;
    int m_value = 0xFFFFFF;
    std::atomic<bool> m_drawn{false};
    // Shared cursors from the resources; the hidden cursor is made (and owned) when they lack it.
    HCURSOR m_deviceCursor = nullptr, m_stylusCursor = nullptr, m_hiddenCursor = nullptr;
    lxw::unique_hcursor m_madeHiddenCursor;
    BoardManagerInterface::CBoardChildLayer** m_slot = nullptr;
    bool m_created = false;
    bool m_penDown = false;
    POINT m_lastPen{};
    // The frame's contact state, shared by every captured screen of the process: the last state
    // handed on and whether a touch-down began drawing; and the contact this screen follows.
    static ContactShared s_contactShared;
    CContactTracker m_contact{s_contactShared};
    std::atomic<bool> m_stylusAttached{false};
    std::atomic<long> m_trackedStylus{-1};
    CLxBitmap m_annotation;
    CLxBitmap m_merged;
    std::unique_ptr<CLayerComposer> m_composer;
    LayerSettings m_settings;
    DWORD m_uiThread = 0;

    // The current stroke, the strokes not yet ended, those whose final picture is still to come
    // and the notifications in progress.
    CLayerStrokes m_strokes{this};
    // Guarded by m_lock: the snapshots and the record copies strokes are made with.
    std::mutex m_lock;
    CSnapshotList<CLxBitmap> m_snapshots;
    std::unique_ptr<Records> m_records;

    CDirtyRect m_dirty;
    std::atomic<std::uint64_t> m_lastSent{0};
    // Commands waiting for strokes' final pictures (window thread).
    CPendingCommands m_deferred;

    // The lock picture stays selected into its DC until the guard puts the DC's own bitmap back,
    // before the DC and then the picture go (members end in reverse order).
    lxw::unique_hbitmap m_lockBitmap;
    lxw::unique_hdc m_lockDC;
    std::unique_ptr<lxw::SelectGuard> m_lockSelect;
    RECT m_lockRect{};
    BYTE m_lockAlpha = 255;
    int m_lockCounter = 0;
    std::wstring m_historyFile;
};

}  // namespace ScreenLayer
