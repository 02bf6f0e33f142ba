#pragma once
// The tool-settings panels: a captioned tool window in the tool layer per drawing tool that shows
// the tool's presets as its drop-down draws them and edits a working copy through small editor
// pads beside its button strip (colour, width or "Clean All", opacity, shape, star). OK writes
// every preset into the tool's profile section and closes; any other close drops the edits.
//
// The five panels share one implementation, CSettingPanel, steered by the table of
// SettingPanelRules.h; each kind is a thin class over it. A panel is board contents: the tool
// layer hides and shows it around captures, and it deletes itself after its window's last message.

#include <windows.h>

#include <memory>

#include "LxBoard/IBoardContents.h"
#include "LxBoard/IProfile.h"
#include "LxBoard/LxBitmap.h"
#include "SettingPanelRules.h"
#include "SettingPanels.h"
#include "SplashWnd.h"
#include "lxw/CnButton.h"
#include "lxw/handles.h"

namespace SystoolLayer {

namespace bci = BoardContentsInterface;

class CSettingPanel : public lxw::CLxWnd, public bci::IBoardContents, public SystemToolbar::ISettingPanel {
public:
    // The editor pads: a CPadWindow owned by the panel that paints its picture off-screen and
    // writes a click's value into the panel's selected preset.
    class CEditor : public CPadWindow {
    public:
        ~CEditor() override;
        BOOL Create(CSettingPanel* panel);
        // Paints into an off-screen picture of the client size (for tests as well).
        BOOL Render(CLxBitmap& out);
        // A click at client point (x, y).
        void Click(int x, int y);

    protected:
        virtual SIZE ClientSize() = 0;
        virtual BOOL LoadPicture() { return TRUE; }
        virtual void Paint(CLxBitmap& target) = 0;
        virtual void OnClick(int x, int y) = 0;
        LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
        bool HasPaintHandler() const override { return true; }
        void OnPaint(HDC hdc, const PAINTSTRUCT& ps) override;

        CSettingPanel* m_panel = nullptr;
        CLxBitmap m_picture;
    };
    class CLineColorWindow;
    class CLineWidthWindow;
    class CLineOpacityWindow;
    class CFeatureWindow;

    // Deleting through any base deletes the whole panel.
    ~CSettingPanel() override;

    // SystemToolbar::ISettingPanel
    BOOL Create(bci::IProfile* profile, HWND parent, const RECT& monitor) override;
    bci::IBoardContents* GetContents() override { return this; }
    void Delete() override { delete this; }

    // IBoardContents
    HWND GetHostWnd() override;
    int Close(int* done) override;
    int Notify(int code, const POINT* pos, const SIZE* size) override;

    void ShowEditor(int kind);
    void OnOK();

    PresetTool Tool() const noexcept { return m_tool; }
    int GetSelection() const noexcept { return m_selected; }
    int GetEditorKind() const noexcept { return m_editorKind; }
    CEditor* GetEditor() const noexcept { return m_editor.get(); }
    POINT GetRememberedPosition() const noexcept { return m_remembered; }
    // The strip's button for a command (nullptr when this panel has none).
    lxw::CnButton* Button(int command) noexcept;

    // The working copy (only the tool's own array is used).
    const SystemToolbar::EraserPresets& Erasers() const noexcept { return m_eraser; }
    const SystemToolbar::PenPresets& Pens() const noexcept { return m_pen; }
    const SystemToolbar::BrushPresets& Brushes() const noexcept { return m_brush; }
    const SystemToolbar::PolygonPresets& Polygons() const noexcept { return m_polygon; }

    // Paints the preset area (the tool's preset panel, the selection framed) into a new picture.
    BOOL RenderPresets(CLxBitmap& out);

    // The right-to-left question for the polygon panel's layout, the language's unless a test
    // sets one.
    static void SetRightToLeftQuery(bool (*query)());

protected:
    CSettingPanel(PresetTool tool, bci::IBoardMain* main, SystemToolbar::ISettingPanel** slot,
                  const SystemToolbar::SettingPanelBitmaps& bitmaps);

    SystemToolbar::EraserPreset* CurrentEraser() noexcept;
    SystemToolbar::PenPreset* CurrentPen() noexcept;
    SystemToolbar::BrushPreset* CurrentBrush() noexcept;
    SystemToolbar::PolygonPreset* CurrentPolygon() noexcept;

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(CREATESTRUCTW* cs) override;
    bool HasPaintHandler() const override { return true; }
    void OnPaint(HDC hdc, const PAINTSTRUCT& ps) override;
    void OnDestroy() override;
    bool OnCmdMsg(UINT id, UINT code, HWND control) override;
    void PostNcDestroy() override;

private:
    friend class CEditor;
    friend class CLineColorWindow;
    friend class CLineWidthWindow;
    friend class CLineOpacityWindow;
    friend class CFeatureWindow;

    void LoadPresets();
    void SavePresets();
    void OnPresetClick(int x, int y);
    void OnStar();
    void AnchorEditor();
    void CloseEditor();
    void UpdateStar();
    void Repaint(bool editorToo);
    // The editors' writes into the selected preset; each does nothing without one.
    void SetLineRgb(COLORREF rgb);
    void SetWidth(int width);
    void SetOpacity(BYTE alpha);
    void SetShape(BYTE code);
    // The selected preset's line colour, or null (the eraser has none).
    DWORD* CurrentLineColor() noexcept;
    std::unique_ptr<CEditor> MakeEditor(int kind);

    PresetTool m_tool;
    SystemToolbar::ISettingPanel** m_slot;
    HWND m_hostWnd = nullptr;
    POINT m_remembered{INT_MAX, INT_MAX};
    lxw::CnButton m_buttons[3];
    lxw::CnButton m_star;
    lxw::CnButton m_ok;
    lxw::unique_hfont m_captionFont;
    std::unique_ptr<bci::IProfile> m_profile;
    CLxBitmap m_icons;
    CLxBitmap m_frame;
    CLxBitmap m_backgrounds;
    int m_selected = 0;
    SystemToolbar::EraserPresets m_eraser{};
    SystemToolbar::PenPresets m_pen{};
    SystemToolbar::BrushPresets m_brush{};
    SystemToolbar::PolygonPresets m_polygon{};
    int m_editorKind = kEditorNone;
    std::unique_ptr<CEditor> m_editor;
    // While Create runs: a window that fails there is not this object's last message.
    bool m_creating = false;
};

class Bcn_SettingEraser : public CSettingPanel {
public:
    Bcn_SettingEraser(bci::IBoardMain* main, SystemToolbar::ISettingPanel** slot, CLxBitmap& icons,
                      CLxBitmap& frame, CLxBitmap& backgrounds);
    SystemToolbar::EraserPreset* GetCurrentPreset() noexcept { return CurrentEraser(); }
};

class Bcn_SettingMarkerPen : public CSettingPanel {
public:
    Bcn_SettingMarkerPen(bci::IBoardMain* main, SystemToolbar::ISettingPanel** slot, CLxBitmap& icons,
                         CLxBitmap& frame);
    SystemToolbar::PenPreset* GetCurrentPreset() noexcept { return CurrentPen(); }
};

class Bcn_SettingNormalPen : public CSettingPanel {
public:
    Bcn_SettingNormalPen(bci::IBoardMain* main, SystemToolbar::ISettingPanel** slot, CLxBitmap& icons,
                         CLxBitmap& frame);
    SystemToolbar::PenPreset* GetCurrentPreset() noexcept { return CurrentPen(); }
};

class Bcn_SettingWritingBrush : public CSettingPanel {
public:
    Bcn_SettingWritingBrush(bci::IBoardMain* main, SystemToolbar::ISettingPanel** slot, CLxBitmap& icons,
                            CLxBitmap& frame);
    SystemToolbar::BrushPreset* GetCurrentPreset() noexcept { return CurrentBrush(); }
};

class Bcn_SettingRegularPolygon : public CSettingPanel {
public:
    Bcn_SettingRegularPolygon(bci::IBoardMain* main, SystemToolbar::ISettingPanel** slot, CLxBitmap& frame);
    SystemToolbar::PolygonPreset* GetCurrentPreset() noexcept { return CurrentPolygon(); }
};

// Registers the five panels' constructors with the drawing tools' drop-downs.
void RegisterSettingPanels();

}  // namespace SystoolLayer
