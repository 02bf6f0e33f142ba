#pragma once
// The classic tool bar's panel: its look, the layout of body, grip and pop-ups, the hit test, the
// animations with the panel's positioning, and the composition of its layers for the layered
// window. Platform-neutral: the window side renders the body layer (IToolBarPort::RenderBody,
// playing the walk of CToolBarPanel::WalkButtons with GDI+) and shows the composed frame.
//
// Frames: the drawing frame has its origin at the panel's position; body, grip, pop-up and picker
// rectangles are in it. The hit frame has its origin at (x + left shift, y); the rectangles stored
// in the items and the points given to the picker are in it. The window reaches 30 pixels left of
// and above the position.

#include <LxBoard/LxBitmap.h>
#include <LxBoard/LxTypes.h>
#include <lxskin/Geometry.h>
#include <lxskin/Ports.h>

#include <string>
#include <vector>

class CLineInfoPicker;
class CLxProfile;
class IScriboraMenuItem;

enum : int {
    PANEL_PART_NONE = 0,
    PANEL_PART_PICKER = 1,
    PANEL_PART_LOGO = 2,
    PANEL_PART_GRIP = 3,
    PANEL_PART_CLOSE = 4,
    PANEL_PART_COLLAPSE = 5,
    PANEL_PART_LAST_PEN = 6,
};

enum : unsigned {
    PANEL_ANIM_NONE = 0,
    PANEL_ANIM_CLOSE = 1,
    PANEL_ANIM_SLIDE_OUT = 2,
    PANEL_ANIM_SLIDE_IN = 3,
    PANEL_ANIM_IDLE_WAIT = 4,
    PANEL_ANIM_FADE = 5,
    PANEL_ANIM_PRESS = 6,
    PANEL_ANIM_PRESS_PULSE = 7,
};

namespace lxskin {

// The sizes of the panel's images that its geometry depends on (the shipped pictures by default;
// the window side sets the loaded ones).
struct PanelImageSizes {
    SIZE underline{33, 7};
    SIZE titleLogo{87, 40};
    SIZE bottomLogo{74, 16};
    SIZE groupArrow{14, 7};
    SIZE gripGlyphs{144, 24};
    SIZE undoRedoGlyphs{100, 25};
};

// The half of a button that CreateHalfRoundedPath builds: a quarter arc in its box (from the start
// angle, sweeping 90 degrees) and one straight line; the upper-left half takes the arc first.
struct HalfPath {
    bool upperLeft;
    RectXYWH arcBox;
    float startAngle;
    POINT lineFrom;
    POINT lineTo;
};
HalfPath HalfRoundedPath(const RectXYWH& rect, int radius, int inset, bool upperLeft);

// One frame of the walk of buttons and pop-ups (what drawing the body's content does).
struct WalkButton {
    enum class Background { Plain, Ring, Halves };
    enum class Half { Plain, HalfRing };
    int index = -1;
    IScriboraMenuItem* item = nullptr;
    POINT place{};  // the 45 by 45 button's top-left, drawing frame
    Background background = Background::Plain;
    bool outlined = false;  // Plain and Halves: outlined with the button pen
    bool undoRedo = false;
    Half undoHalf = Half::Plain;
    Half redoHalf = Half::Plain;
    int undoFrame = 0;  // frames of the undo/redo glyph image, at place + (4, 1) and + (16, 19)
    int redoFrame = 2;
    POINT underline{};  // at its own size (not for the undo/redo item)
    POINT icon{};       // the item draws itself here, highlighted, not pressed
    SIZE cell{};
    RECT stored{};  // given to the item (SetRect), hit frame
    bool arrow = false;
    bool arrowMirrored = false;
    POINT arrowAt{};
};

struct WalkEntry {
    IScriboraMenuItem* item = nullptr;
    RECT cell{};
    bool ring = false;
    bool outlined = false;
    POINT icon{};
    bool hasText = false;
    RectFXYWH text{};
    bool enabled = true;
    bool arrow = false;
    bool arrowMirrored = false;
    POINT arrowAt{};
    int nestedPopup = -1;  // index in ButtonWalk::popups, drawn right after this entry
};

struct WalkPopup {
    IScriboraMenuItem* group = nullptr;
    RECT rect{};  // P, clamped and mirrored, drawing frame
    bool dropDown = false;
    RectXYWH well{};    // drop-down: the PopupBodyColor well
    POINT childAt{};    // drop-down: where the only child draws itself
    int textWidth = 0;  // list: 130, or 0 for a narrow list
    std::vector<WalkEntry> entries;
    bool seam = false;
    RectXYWH seamRect{};
};

// Where drawing puts the grip's parts (drawing frame) and which glyph frames it takes.
struct GripGeometry {
    bool roundRight = true;  // the outer corners: right with the grip on the right
    RectXYWH head{};
    RectXYWH lower{};  // starts 2 pixels above the head's bottom and covers it there
    SIZE frame{};      // one glyph frame: a sixth of the image's width, its height
    RectXYWH move{};
    RectXYWH collapse{};
    RectXYWH lastPen{};  // the glyph rectangle grown by 1
    bool hasClose = false;
    RectXYWH close{};
    int moveFrame = 3;
    int collapseFrame = 4;
    bool collapseMirrored = false;  // the arrow points the way the bar will move
    int closeFrame = 5;
};

// The last-pen button's content: fill, the line colour's swatch and the cached pen icon.
struct LastPenLook {
    enum class Icon { None, NormalPen, Marker, WritingBrush };
    DWORD fill = 0xFFFFFFFF;
    bool hasSwatch = false;
    RectXYWH swatch{};
    DWORD swatchColor = 0;
    Icon icon = Icon::None;
    RectXYWH iconRect{};
};

// The head's title logo, the foot's bottom logo and version text.
struct BodyDecor {
    POINT titleLogo{};
    POINT bottomLogo{};
    RectFXYWH versionText{};
};

struct ButtonWalk {
    std::vector<WalkButton> buttons;
    bool hasPicker = false;
    RECT pickerBlock{};
    int rootPopup = -1;  // index in popups of the selected root button's pop-up
    std::vector<WalkPopup> popups;
    bool rightToLeft = false;
};

}  // namespace lxskin

class CToolBarPanel {
public:
    static constexpr DWORD kDefaultColors[8] = {0xFF000000, 0xFFC8C8C8, 0xFFFFFFFF, 0xFFFF0000,
                                                0xFF3C3C3C, 0xFF969696, 0x00000000, 0xC8FFFFFF};
    enum ColorIndex {
        BodyColor,
        OutlineColor,
        ButtonColor,
        ButtonActive,
        GripBodyColor,
        PopupBodyColor,
        ButtonOutlineColor,
        VersionTextColor,
    };

    CToolBarPanel(IScriboraMenuItem* root, lxskin::IHostSite* host, CLineInfoPicker* picker,
                  lxskin::IToolBarPort* port);
    CToolBarPanel(const CToolBarPanel&) = delete;
    CToolBarPanel& operator=(const CToolBarPanel&) = delete;

    // The look from the skin's settings ([LogoImage] and [ToolBarConfig]); folder is the host
    // program's folder, which logo file names are relative to.
    void LoadConfig(CLxProfile& profile, const std::wstring& folder);
    // Reads folder\ScriboraClassic.ini; a missing or unreadable file leaves the defaults.
    void LoadConfigFile(const std::wstring& folder, const std::wstring& path);

    void Layout();
    void LayoutPopup(IScriboraMenuItem* group, int x, int y);
    void ClampPopupRect(RECT* rect);
    void UpdateBounds();
    POINT GetOrigin() const { return POINT{m_ptPosition.x + m_nLeftShift, m_ptPosition.y}; }
    void SetMonitorRect(const RECT* rect) {
        if (rect) m_rcMonitor = *rect;
    }

    int HitTest(POINT screen);
    RECT* GetPartRect(RECT* out, int part) const;
    void SetPressedPart(int part) { m_nPressedPart = part; }
    void ClearPressedPart() { m_nPressedPart = 0; }
    int GetPressedPart() const { return m_nPressedPart; }

    BOOL IsIndicatorItem(IScriboraMenuItem* item) const;
    static BOOL IsLineInfoPickerId(const wchar_t* id);
    BOOL IsPenTool(IScriboraMenuItem* item) const;
    void SelectToolByType(WORD type);
    int GetCurrentToolIndex() const { return m_nCurrentTool; }

    // Drawing and composition.
    BOOL Update(BOOL relayout, BOOL redraw);
    // The walk of buttons, picker block and pop-ups that rendering the body plays; it stores the
    // items' rectangles and the picker block as drawing does.
    void WalkButtons(lxskin::ButtonWalk* walk, bool rightToLeft);
    lxskin::GripGeometry GetGripGeometry() const;
    lxskin::LastPenLook GetLastPenLook();
    lxskin::BodyDecor GetBodyDecor() const;
    // The square of the press ring's ellipse in the press layer for the running kind and
    // progress; FALSE while nothing is drawn.
    BOOL PressRingSquare(RECT* square) const;
    void SetUndoRedoPressed(BOOL undo, BOOL redo) {
        m_bUndoPressed = undo;
        m_bRedoPressed = redo;
    }
    void SetSuspended(BOOL suspended) { m_bSuspended = suspended; }
    // The window exists (CachePenIcons stores it): from now on updates are pushed.
    void SetWindowReady() { m_bHasWindow = TRUE; }
    BOOL HasWindow() const { return m_bHasWindow; }

    // Animation and position.
    void StartAnimation(unsigned kind, unsigned interval, int step);
    void StopAnimation() { m_nAnimKind = 0; }
    void OnTick(DWORD now);
    void StepAnimation();
    void OnAnimationEnd();
    void StartClose() { StartAnimation(PANEL_ANIM_CLOSE, 20, 10); }
    void StartPressFeedback(int x, int y);
    void StartIdleFade();
    void ToggleCollapse();
    void Collapse(BOOL animate);
    BOOL FlipSide();
    BOOL MoveTo(int x, int y, BOOL relayout);
    void ClampPosition(POINT* p) const;
    SIZE GetContentSize() const { return SIZE{m_szWindow.cx - 60, m_szWindow.cy - 60}; }
    BOOL IsCollapsed() const { return m_bCollapsed; }

    // Read by the window side and the tests.
    POINT GetPosition() const { return m_ptPosition; }
    void SetPosition(POINT p) { m_ptPosition = p; }
    SIZE GetWindowSize() const { return m_szWindow; }
    RECT GetBounds() const { return m_rcBounds; }
    RECT GetBodyRect() const { return m_rcBody; }
    RECT GetGripRect() const { return m_rcGrip; }
    RECT GetPopupArea() const { return m_rcPopupArea; }
    RECT GetPickerRect() const { return m_rcPicker; }
    RECT GetMonitorRect() const { return m_rcMonitor; }
    int GetLeftShift() const { return m_nLeftShift; }
    BOOL IsFaded() const { return m_bFaded; }
    BOOL IsSuspended() const { return m_bSuspended; }
    unsigned GetAnimationKind() const { return m_nAnimKind; }
    int GetProgress() const { return m_nProgress; }
    unsigned GetInterval() const { return m_nInterval; }
    int GetStep() const { return m_nStep; }
    POINT GetPressPoint() const { return m_ptPress; }
    RECT GetRingRect() const { return m_rcRing; }
    DWORD GetColor(ColorIndex i) const { return m_colors[i]; }
    BOOL HasButtonOutlines() const { return m_bButtonOutlines; }
    IScriboraMenuItem* GetPickerItem() const { return m_pPickerItem; }
    IScriboraMenuItem* GetUndoRedoItem() const { return m_pUndoRedoItem; }
    const std::wstring& GetTitleLogoPath() const { return m_titleLogoPath; }
    const std::wstring& GetBottomLogoPath() const { return m_bottomLogoPath; }
    const lxskin::PanelImageSizes& GetImageSizes() const { return m_images; }
    void SetImageSizes(const lxskin::PanelImageSizes& sizes) { m_images = sizes; }
    CLxBitmap& GetBodyLayer() { return m_body; }
    CLxBitmap& GetCompositeLayer() { return m_composite; }
    CLxBitmap& GetPressLayer() { return m_press; }
    // The alphas of body (a1) and grip (a2) for the running animation.
    BYTE BodyAlpha() const;
    BYTE GripAlpha() const;
    // Where the composite is split between body and grip alphas, in body-layer x: 106 with the grip
    // on the right, the body's left edge with the grip on the left.
    int SplitX() const;

private:
    bool GripRight() const;
    void Compose();
    int WalkPopupLevel(lxskin::ButtonWalk* walk, IScriboraMenuItem* group, int x, int y, int parentTop,
                       int parentBottom);

    BOOL m_bFaded = FALSE;
    BOOL m_bSuspended = FALSE;
    BOOL m_bCollapsed = FALSE;
    BOOL m_bHasWindow = FALSE;
    IScriboraMenuItem* m_pRoot;
    lxskin::IHostSite* m_pHost;
    IScriboraMenuItem* m_pPickerItem = nullptr;
    IScriboraMenuItem* m_pUndoRedoItem = nullptr;
    CLineInfoPicker* m_pPicker;
    lxskin::IToolBarPort* m_pPort;
    CLxBitmap m_composite;
    CLxBitmap m_body;
    CLxBitmap m_press;
    RECT m_rcRing{};
    POINT m_ptPress{};
    BOOL m_bUndoPressed = FALSE;
    BOOL m_bRedoPressed = FALSE;
    RECT m_rcBounds{};
    POINT m_ptPosition{100, 200};
    SIZE m_szWindow{0, 0};
    RECT m_rcBody{};
    RECT m_rcGrip{};
    RECT m_rcPopupArea{};
    RECT m_rcPicker{};
    RECT m_rcMonitor{};
    lxskin::PanelImageSizes m_images;
    int m_nCurrentTool = -1;
    int m_nCornerRadius = 7;
    int m_nSeam = 1;
    int m_nPressedPart = 0;
    unsigned m_nAnimKind = 0;
    unsigned m_nInterval = 50;
    DWORD m_dwStartTime = 0;
    int m_nStep = 1;
    int m_nProgress = 0;
    int m_nEnd = 100;
    POINT m_ptAnimStart{};
    RECT m_rcGripPart{};
    RECT m_rcCollapse{};
    RECT m_rcClose{};
    RECT m_rcLastPen{};
    DWORD m_colors[8];
    BOOL m_bButtonOutlines = FALSE;
    int m_nLeftShift = 0;
    std::wstring m_titleLogoPath;
    std::wstring m_bottomLogoPath;
};
