#pragma once
// The screen shade: a translucent curtain over one monitor that the user slides away (mouse,
// stylus, touch device) to uncover part of the screen, and closes with its button. With a drawing
// tool current it takes ink, which lives in curtain coordinates and so moves with the curtain,
// with its own ten undo states. What is seen is a tile overlay repainted from a monitor-sized
// frame bitmap: the curtain (colour, 3-D frame, close button, fading) with the ink over it.

#include <windows.h>

#include <Kv70Device.h>

#include <vector>

#include <LxBoard/BoardContents.h>
#include <LxBoard/LxOverlay.h>

#include "ContactTracker.h"
#include "LayerOwner.h"
#include "LayerRules.h"
#include "LayerStrokes_p.h"
#include "ScriboraHost/BoardChildLayer.h"
#include "ShadeRules.h"

namespace ScreenLayer {

class CScreenLayerWnd;

class CShader : public CLxFullscreenWnd,
                public BoardManagerInterface::CBoardChildLayer,
                public BoardContentsInterface::IStroke::INotify {
public:
    static constexpr wchar_t kTitle[] = L"LxBoard Shader";
    enum class Part { None, Curtain, CloseButton };

    CShader(ILayerOwner& owner, int monitor, COLORREF colour, BYTE alpha);
    ~CShader() override;

    // Creates the windows and bitmaps and shows the shade; layers is the layer host's list, from
    // which the shade takes itself out when its window goes.
    BOOL Create(CScreenLayerWnd* host, std::vector<BoardManagerInterface::CBoardChildLayer*>* layers);

    // CBoardChildLayer
    int GetMonitor(RECT* monitorRect) override;
    BOOL HitTest(POINT point) override { return ::PtInRect(&m_monitorRect, point); }
    BOOL Show(BOOL, BOOL) override { return TRUE; }
    int OnMouseEvent(int kind, POINT point) override;
    HWND GetHwnd() override { return m_hWnd; }
    COLORREF GetNextColor(BOOL) override { return 0; }
    int GetNextWidth(BOOL thicker) override { return thicker ? 0xFFFF : 0; }

    // IStroke::INotify, on the stroke's worker thread
    void OnStrokeEnd(BoardContentsInterface::IStroke* stroke, RECT dirty) override;
    void OnStrokeDetach(BoardContentsInterface::IStroke* stroke) override;
    void OnStrokeUpdate(BoardContentsInterface::IStroke* stroke, RECT updated, int pending) override;

    // The touch-sensor device's points (screen pixels), on the window's thread.
    void OnTouchPoints(const char* path, WORD tick, int guessCount, const Kv70TouchPoints* report);

    // Chooses the cursor over the curtain (the tiles call it on WM_SETCURSOR).
    void UpdateCursor();

    // State for tests and the layer host (window thread).
    POINT CurtainOffset() const noexcept { return m_offset; }
    bool IsDrawingMode() const noexcept { return m_drawing; }
    Part Grabbed() const noexcept { return m_grabbed; }
    BYTE FadeLevel() const noexcept { return m_fade; }
    RECT CloseButtonRect() const noexcept { return m_closeButton; }
    int SnapshotCount() const noexcept { return m_snapshots.Count(); }
    int SnapshotIndex() const noexcept { return m_snapshots.Index(); }
    CLxBitmap& FrameBitmap() noexcept { return m_frame; }
    CLxBitmap& InkBitmap() noexcept { return m_ink; }
    const RECT& MonitorRect() const noexcept { return m_monitorRect; }

    class CShaderTransparentWnd : public CLxTransparentWnd {
    public:
        void OnSetCursor() override {
            if (m_shade) m_shade->UpdateCursor();
        }
        CShader* m_shade = nullptr;
    };

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;

private:
    POINT ToMonitor(POINT screen) const noexcept {
        return POINT{screen.x - m_monitorRect.left, screen.y - m_monitorRect.top};
    }
    POINT ToCurtain(POINT screen) const noexcept {
        return POINT{screen.x - m_monitorRect.left - m_offset.x, screen.y - m_monitorRect.top - m_offset.y};
    }
    void UpdateDisplay(RECT dirty, bool wake);
    RECT RenderShade();
    void DropQueuedMoves();
    Part HitTestShade(POINT screen);
    void OnCurtainPress(POINT point);
    void OnCurtainMove(POINT point);
    void OnCurtainRelease(POINT point);
    void DragTo(POINT point);
    void EndGesture();
    void BeginStroke(POINT point);
    void MoveStroke(POINT point);
    void EndStroke(POINT point);
    BoardContentsInterface::IStroke* MakeStroke();
    LRESULT OnStrokeUpdateMessage(BoardContentsInterface::IStroke* stroke, bool ended);
    LRESULT OnLayerCommand(int command, int* result);
    LRESULT OnTileStylus(WPARAM wParam, LPARAM lParam);
    void SetDrawingMode(bool drawing);
    void PushUndoSnapshot();
    bool Undo(bool query);
    bool Redo(bool query);
    void EraseAll();
    void Restore(const CLxBitmap& snapshot);
    bool EndPendingStrokesFirst(int command);
    void RunCommand(int command);

    ILayerOwner& m_owner;
    BoardManagerInterface::IBoardManagerMain* m_board;
    int m_monitor;
    RECT m_monitorRect{};
    SIZE m_size{};
    BYTE m_alpha;
    COLORREF m_colour;
    bool m_pressed = false;
    HCURSOR m_deviceCursor = nullptr, m_stylusCursor = nullptr, m_hiddenCursor = nullptr;
    std::vector<BoardManagerInterface::CBoardChildLayer*>* m_layers = nullptr;
    HWND m_layerHost = nullptr;
    bool m_penRecentlyDown = false;
    static ContactShared s_contactShared;  // shared by every shade of the process
    CContactTracker m_contact{s_contactShared};
    bool m_stylusAvailable = false;
    long m_trackedStylus = -1;
    CLxBitmap m_frame, m_ink, m_inkView, m_closeImage;
    CShadeImage m_shade;
    CInkRows m_inkRows;  // told of every change of m_inkView
    BYTE m_fade = 255;
    BYTE m_fadeRendered = 255;
    bool m_fadeRunning = false;
    POINT m_offset{};
    bool m_shadeDirty = true;
    RECT m_lastShade = BoardContentsInterface::EmptyUnionRect;
    Part m_grabbed = Part::None;
    ShadeDrag m_drag;
    // The newest pointer move taken out of the layer host's queue while a press lasts: applied
    // before the next move or the release, so the curtain ends where the pointer did.
    bool m_hasDroppedMove = false;
    POINT m_droppedMove{};
    RECT m_closeButton{};
    bool m_closePressed = false;
    bool m_drawing = false;
    CShaderTransparentWnd m_overlay;
    CSnapshotList<CLxBitmap> m_snapshots;
    BoardContentsInterface::CBmpMerger m_merger;
    // The strokes (shared with their workers) and their dirty rectangle in curtain coordinates.
    CLayerStrokes m_strokes{this};
    CDirtyRect m_dirty;
    CPendingCommands m_deferred;
};

}  // namespace ScreenLayer
