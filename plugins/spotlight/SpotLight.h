#pragma once
// The spotlight: an opaque black layered window over the tool bar's monitor with one hole, a
// circle or a rectangle, through which the screen stays visible. A drag near the hole resizes
// it, a drag elsewhere moves it; the torch image beside the hole opens a menu (circle,
// rectangle, exit).

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <memory>

#include "BcnModule.h"
#include "LxBoard/IBoardContents.h"
#include "LxBoard/LxBitmap.h"
#include "SpotlightIds.h"
#include "SpotlightRules.h"
#include "lxw/handles.h"
#include "lxw/wnd.h"

struct ContentsCreateInfo;

class CSpotLight : public lxw::CLxWnd, public BoardContentsInterface::IBoardContents {
public:
    static constexpr wchar_t kClassName[] = L"ScriboraSpotlight";

    explicit CSpotLight(BoardContentsInterface::IBoardMain* main);

    // Creates the window over area, owned by parent; FALSE when it cannot.
    BOOL Create(HWND parent, HMODULE module, const RECT& area);

    HWND GetHostWnd() override { return m_host; }
    int Close(int* done) override;
    int Notify(int code, const POINT* pos, const SIZE* size) override;
    void OnHostEvent(int code, int arg) override;

    // Draws the current state into the layer bitmap and puts it on the screen.
    void Render();

    // For tests and the benchmark.
    const RECT& Hole() const noexcept { return m_hole; }
    bcn::HoleShape Shape() const noexcept { return m_shape; }
    bool IsMoving() const noexcept { return m_moving; }
    bool IsResizing() const noexcept { return m_resizing; }
    const CLxBitmap& Layer() const noexcept { return m_layer; }

    ~CSpotLight() override;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(CREATESTRUCTW* cs) override;
    void OnDestroy() override;
    void PostNcDestroy() override;

private:
    void DrawMask(Gdiplus::Graphics& g);
    void PlaceMenuImage();
    void OnLButtonDown(POINT p);
    void OnMouseMove(POINT p);
    void OnLButtonUp();
    void OpenMenu(POINT p);
    void SetShape(bcn::HoleShape shape);
    void FinishDestroy();

    bcn::ContentsEnd m_end;  // the window's end waits for the torch's menu on the stack
    HWND m_host = nullptr;
    CLxBitmap m_layer;
    RECT m_area{};
    RECT m_client{};
    RECT m_hole{};
    bcn::HoleShape m_shape = bcn::HoleShape::Circle;
    std::unique_ptr<Gdiplus::Image> m_menuImage;
    CLxBitmap m_torch;  // the menu image's pixels, for the drag frames
    RECT m_menuRect{};
    bool m_moving = false;
    bool m_resizing = false;
    bcn::Quadrant m_quadrant = bcn::kTopLeft;
    POINT m_last{};
    lxw::unique_hcursor m_moveCursor;
};
