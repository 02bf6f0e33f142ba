#pragma once
// The GDI+ side of the classic tool bar: renders the panel's body layer (grip, outline, logos,
// version text, buttons, picker block, pop-ups and palette as the model's walk lays them out),
// the press ring, and the cached pen icons of the last-pen button.
//
// GDI+ draws on a PixelFormat32bppPARGB bitmap laid over each layer's own pixels (rows
// bottom-up, so a negative stride from the top row): the layers stay premultiplied, as
// UpdateLayeredWindow takes them. Items draw themselves straight into the layer, so the GDI+
// drawing is flushed before each item draws.

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <LxBoard/LxBitmap.h>
#include <lxskin/LineInfoPicker.h>
#include <lxskin/Ports.h>
#include <lxskin/ToolBarPanel.h>

#include <memory>
#include <string>

class IScriboraMenuItem;

namespace lxclassic {

// GDI+ over a 32-bit layer's pixels.
class CLayerCanvas {
public:
    explicit CLayerCanvas(CLxBitmap& layer);
    Gdiplus::Graphics& Get() { return m_graphics; }

private:
    Gdiplus::Bitmap m_bitmap;
    Gdiplus::Graphics m_graphics;
};

class CPanelPainter {
public:
    CPanelPainter(CToolBarPanel& panel, CLineInfoPicker& picker, IScriboraMenuItem* root,
                  lxskin::IHostSite* host);
    ~CPanelPainter();
    CPanelPainter(const CPanelPainter&) = delete;
    CPanelPainter& operator=(const CPanelPainter&) = delete;

    void Render(CLxBitmap& body);
    void DrawPressRing(CLxBitmap& press, const RECT& square);
    // Renders the normal pen's, the marker's and the writing brush's icons once.
    void CachePenIcons(IScriboraMenuItem* root);
    bool HasPenIcon(int which) const { return m_penIcons[which].IsCreated(); }

    enum : int { ICON_MARKER = 0, ICON_BRUSH = 1, ICON_NORMAL_PEN = 2 };

private:
    void DrawGrip(Gdiplus::Graphics& g, CLxBitmap& body);
    void DrawOutline(Gdiplus::Graphics& g);
    void DrawBody(Gdiplus::Graphics& g, CLxBitmap& body);
    void DrawLogos(Gdiplus::Graphics& g);
    void DrawButtons(Gdiplus::Graphics& g, CLxBitmap& body);
    void DrawPopup(Gdiplus::Graphics& g, CLxBitmap& body, const lxskin::ButtonWalk& walk, int index);
    void DrawPicker(Gdiplus::Graphics& g, const RECT& block);
    void DrawPalette(Gdiplus::Graphics& g);
    void DrawLastPenButton(Gdiplus::Graphics& g);
    void DrawFrame(Gdiplus::Graphics& g, Gdiplus::Image* image, int frameWidth, int frame, int x, int y,
                   bool mirrored);
    void DrawItem(Gdiplus::Graphics& g, CLxBitmap& body, IScriboraMenuItem* item, POINT at);

    CToolBarPanel& m_panel;
    CLineInfoPicker& m_picker;
    lxskin::IHostSite* m_pHost;
    std::unique_ptr<Gdiplus::Image> m_underline;
    std::unique_ptr<Gdiplus::Image> m_titleLogo;
    std::unique_ptr<Gdiplus::Image> m_bottomLogo;
    std::unique_ptr<Gdiplus::Image> m_groupArrow;
    std::unique_ptr<Gdiplus::Image> m_gripGlyphs;
    std::unique_ptr<Gdiplus::Image> m_undoRedo;
    std::unique_ptr<Gdiplus::Image> m_eraseAll;
    std::unique_ptr<Gdiplus::Image> m_inactive;
    CLxBitmap m_penIcons[3];
    std::wstring m_messageFont;
    std::wstring m_versionFont;
};

// A face GDI+ makes a family of: the one wanted, else "Arial", else the face the system's font
// mapper draws the wanted one with.
std::wstring DrawableFace(const wchar_t* wanted);
// The face for the pop-ups' and the tooltip's texts: the system's message font's, drawable.
std::wstring MessageFontFace();

}  // namespace lxclassic
