/*
 * Shows a modal-looking tool window that edits the presets of one drawing tool: a drawn preset
 * area on the left, a strip of buttons on the right and one pop-up editor at a time beside the
 * button that opened it. A click in an editor goes through the panel's setters into the selected
 * preset in memory, and the repaint shows it. The presets are read from the profile once the
 * window exists and written back by OK, while closing drops the changes. After a successful Create
 * the object belongs to its window and is deleted with it.
 */
#include "Bcn_Setting.h"

#include <climits>
#include <string>

#include "AttributeItems.h"
#include "LxBoard/LangManager.h"
#include "PickerRules.h"
#include "PresetDrawing.h"
#include "resource.h"

namespace SystoolLayer {

using namespace SystemToolbar;

// The strip sends its own constants as button ids, while the menu resource has separate ones. If
// the two sets drift apart the build stops here, instead of a button raising the wrong command at
// run time.
static_assert(kCmdLineColor == ID_SETTING_LINE_COLOR && kCmdLineWidth == ID_SETTING_LINE_WIDTH &&
                  kCmdLineOpacity == ID_SETTING_LINE_OPACITY && kCmdFeature == ID_SETTING_FEATURE &&
                  kCmdStar == ID_SETTING_STAR,
              "the strip's commands are the host menu's Setting popup");

namespace {

constexpr COLORREF kEditorTextColour = RGB(80, 80, 80);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr DWORD kPanelStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

bool LanguageIsRightToLeft() {
    CLangManager* lang = CLangManager::GetInstance();
    return lang && lang->IsRightToLeft();
}
// Asked each time a panel of a mirroring kind is created, so a replacement affects panels made
// later and leaves open ones as they are.
bool (*g_rtlQuery)() = &LanguageIsRightToLeft;

// Gives an empty string when there is no language manager, so callers get a blank caption and need
// no check of their own.
std::wstring LangText(const wchar_t* key) {
    CLangManager* lang = CLangManager::GetInstance();
    return lang ? lang->GetText(L"SCRIBORA", key) : std::wstring();
}

// Bold Arial of height 15, the caption font of the polygon panel and the editors' texts.
HFONT MakeBoldArial() {
    // A positive height asks GDI for the height of the character cell, internal leading included;
    // the same number with a minus sign would give larger letters.
    LOGFONTW lf{};
    lf.lfHeight = 15;
    lf.lfWeight = FW_BOLD;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = FF_SWISS;
    wcscpy_s(lf.lfFaceName, L"Arial");
    return ::CreateFontIndirectW(&lf);
}

// With no source, or one that was not created, the target is left as it is. That is how a kind of
// panel goes without pictures it does not use.
void CopyPicture(CLxBitmap* from, CLxBitmap& to) {
    if (from && from->IsCreated()) from->Clone(to);
}

// Centred single-line text in the editors' grey.
void DrawCentredText(HDC dc, HFONT font, RECT box, const std::wstring& text) {
    // The guard puts the old font back when the function ends, so the caller may delete its font
    // afterwards. Mode and colour are put back by hand, because the context is reused for the next
    // text.
    lxw::SelectGuard selected(dc, font);
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = ::SetTextColor(dc, kEditorTextColour);
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SetTextColor(dc, oldColour);
    ::SetBkMode(dc, oldMode);
}

// Copies the whole picture unscaled to the top left corner. SRCCOPY does no blending, so the
// finished picture simply replaces what was there.
void Blit(HDC target, CLxBitmap& picture) {
    ::BitBlt(target, 0, 0, picture.GetWidth(), picture.GetHeight(), picture.GetDC(), 0, 0, SRCCOPY);
}

}  // namespace

// ---- editors ---------------------------------------------------------------------------------

CSettingPanel::CEditor::~CEditor() { m_picture.Destroy(); }

// The order matters. The panel is stored first because the width editor asks it for the tool when
// computing its size, and the picture is loaded before ClientSize, which measures it. On FALSE the
// caller drops the object.
BOOL CSettingPanel::CEditor::Create(CSettingPanel* panel) {
    m_panel = panel;
    if (!panel || !LoadPicture()) return FALSE;
    const SIZE size = ClientSize();
    return CPadWindow::Create(panel->GetSafeHwnd(), size.cx, size.cy) ? TRUE : FALSE;
}

// Draws the editor into a fresh 32-bit picture without needing a window. The clearing comes before
// Paint because Paint need not cover every pixel. An empty size or a failed allocation gives
// FALSE, and OnPaint then draws nothing.
BOOL CSettingPanel::CEditor::Render(CLxBitmap& out) {
    const SIZE size = ClientSize();
    if (size.cx <= 0 || size.cy <= 0 || !out.Create(size.cx, size.cy, 32)) return FALSE;
    out.CleanAll();
    Paint(out);
    return TRUE;
}

void CSettingPanel::CEditor::Click(int x, int y) {
    // The panel pointer is null until Create has stored it, and the OnClick overrides use it
    // without a check.
    if (m_panel) OnClick(x, y);
}

void CSettingPanel::CEditor::OnPaint(HDC hdc, const PAINTSTRUCT&) {
    CLxBitmap buffer;
    if (Render(buffer)) Blit(hdc, buffer);
}

LRESULT CSettingPanel::CEditor::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        // Claims the erasing as done. OnPaint covers the client area in one copy from its buffer,
        // and a background drawn before it would flicker.
        case WM_ERASEBKGND: return TRUE;
        // The keyboard focus and the active window stay with the panel.
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        case WM_LBUTTONDOWN:
            // The casts to short keep the sign of a coordinate: a low word of 0xFFFB is -5 here,
            // and would be 65531 without them.
            Click(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
            return 0;
        default: break;
    }
    return CPadWindow::WindowProc(msg, wParam, lParam);
}

// The editors differ in four steps that CEditor calls: load the picture, tell the size, paint, and
// turn a click into a value for the panel. They store no value themselves; the selected preset in
// the panel is the one copy.
class CSettingPanel::CLineColorWindow : public CEditor {
protected:
    BOOL LoadPicture() override { return LoadColorPalette(&m_picture); }
    SIZE ClientSize() override { return GetColorPaletteSize(&m_picture); }
    void Paint(CLxBitmap& target) override {
        const SIZE s = ClientSize();
        DrawColorPalette(&target, RECT{0, 0, s.cx, s.cy}, &m_picture);
    }
    void OnClick(int x, int y) override { m_panel->SetLineRgb(HitTestColorPalette(x, y, &m_picture)); }
};

// The eraser's panel adds a "Clean All" strip above the picker.
class CSettingPanel::CLineWidthWindow : public CEditor {
protected:
    // Decides size, painting and click handling alike, so the strip takes up room, gets drawn and
    // is counted in the hit test together or not at all.
    bool Eraser() const { return m_panel && m_panel->m_tool == PresetTool::kEraser; }
    BOOL LoadPicture() override { return LoadWidthPanel(&m_picture); }
    SIZE ClientSize() override {
        const SIZE picker = GetWidthPanelSize(&m_picture);
        return Eraser() ? EraserWidthEditorSize(picker) : picker;
    }
    void Paint(CLxBitmap& target) override {
        const SIZE picker = GetWidthPanelSize(&m_picture);
        // The picker starts at 0 for the other tools and below the strip for the eraser, the same
        // offset by which ClientSize has made the window taller.
        int top = 0;
        if (Eraser()) {
            target.FillSolidRect(RECT{0, 0, picker.cx, kCleanAllHeight}, kWhite, 255);
            lxw::unique_hfont font(MakeBoldArial());
            DrawCentredText(target.GetDC(), font.get(), RECT{0, 0, picker.cx, kCleanAllHeight}, L"Clean All");
            top = kCleanAllHeight;
        }
        DrawWidthPanel(&target, RECT{0, top, picker.cx, top + picker.cy}, &m_picture);
    }
    void OnClick(int x, int y) override {
        // Both hit tests get plain window coordinates. For the eraser these include the strip, so
        // y is handed over without subtracting its height, and EraserSizeFromClick has to allow
        // for it.
        m_panel->SetWidth(Eraser() ? EraserSizeFromClick(x, y) : HitTestWidthPanel(x, y));
    }
};

// The pen list of the opacity picker, also in the marker's panel.
class CSettingPanel::CLineOpacityWindow : public CEditor {
protected:
    BOOL LoadPicture() override { return LoadOpacityPanel(&m_picture); }
    SIZE ClientSize() override { return GetOpacityPanelSize(FALSE, &m_picture); }
    void Paint(CLxBitmap& target) override {
        const SIZE s = ClientSize();
        const DWORD* colour = m_panel->CurrentLineColor();
        // The opacity is the top byte of the colour: 0x80FF0000 shifted right by 24 gives 0x80, or
        // 128, which is then turned into a row. Without a current colour the row is -1.
        const int row = colour ? OpacityToIndex(static_cast<BYTE>(*colour >> 24), FALSE) : -1;
        DrawOpacityPanel(&target, RECT{0, 0, s.cx, s.cy}, row, FALSE, &m_picture);
    }
    void OnClick(int x, int y) override {
        BYTE alpha = 0;
        // A click that hits no entry leaves the preset's opacity alone instead of storing the
        // initial 0, which would make the line fully transparent.
        if (OpacityForPanelHit(x, y, FALSE, &alpha)) m_panel->SetOpacity(alpha);
    }
};

// Needs no picture: the rows are language texts at fixed heights, so the size is a constant.
class CSettingPanel::CFeatureWindow : public CEditor {
protected:
    SIZE ClientSize() override { return kShapeEditorSize; }
    void Paint(CLxBitmap& target) override {
        // The order is part of the logic. Row i is painted from entry i, while ShapeRow and
        // ShapeFromClick translate between rows and shape codes, so moving an entry here means
        // changing those two as well.
        static const wchar_t* const kRows[kShapeRows] = {
            L"MENU_POLYGON_ITEM_CIRCLE",  L"MENU_POLYGON_ITEM_LINE",    L"MENU_POLYGON_ITEM_3POINTS",
            L"MENU_POLYGON_ITEM_4POINTS", L"MENU_POLYGON_ITEM_5POINTS", L"MENU_POLYGON_ITEM_6POINTS",
            L"MENU_POLYGON_ITEM_7POINTS", L"MENU_POLYGON_ITEM_8POINTS"};
        target.FillSolidRect(RECT{0, 0, kShapeEditorSize.cx, kShapeEditorSize.cy}, kWhite, 255);
        lxw::unique_hfont font(MakeBoldArial());
        HDC dc = target.GetDC();
        for (int i = 0; i < kShapeRows; ++i) {
            const RECT row{0, i * kShapeRowHeight, kShapeEditorSize.cx, (i + 1) * kShapeRowHeight};
            DrawCentredText(dc, font.get(), row, LangText(kRows[i]));
        }
        if (const PolygonPreset* preset = m_panel->CurrentPolygon()) {
            const int row = ShapeRow(preset->shape);
            if (row >= 0) {
                // The frame reaches 3 pixels beyond the row on each side. DrawFocusRect inverts
                // pixels, so a second call would remove the frame; each paint starts from a fresh
                // buffer and draws it once.
                RECT focus{0, row * kShapeRowHeight, kShapeEditorSize.cx, (row + 1) * kShapeRowHeight};
                ::InflateRect(&focus, 3, 3);
                ::DrawFocusRect(dc, &focus);
            }
        }
    }
    void OnClick(int, int y) override { m_panel->SetShape(ShapeFromClick(y)); }
};

// ---- the panel ---------------------------------------------------------------------------------

void CSettingPanel::SetRightToLeftQuery(bool (*query)()) {
    // Null brings the default back, so g_rtlQuery can be called without a check.
    g_rtlQuery = query ? query : &LanguageIsRightToLeft;
}

CSettingPanel::CSettingPanel(PresetTool tool, bci::IBoardMain* main, ISettingPanel** slot,
                             const SettingPanelBitmaps& bitmaps)
    : IBoardContents(main), m_tool(tool), m_slot(slot), m_captionFont(MakeBoldArial()) {
    // The panel works on clones, which lets it free its pictures when the window goes without
    // touching those of the caller.
    CopyPicture(bitmaps.icons, m_icons);
    CopyPicture(bitmaps.frame, m_frame);
    CopyPicture(bitmaps.backgrounds, m_backgrounds);
}

CSettingPanel::~CSettingPanel() {
    // The slot may already hold another panel, so it is cleared only while it still points at this
    // one.
    if (m_slot && *m_slot == this) *m_slot = nullptr;
    m_slot = nullptr;
    m_editor.reset();
    // After a normal close OnDestroy has destroyed these already; the calls here matter for an
    // object that never had a window, or whose creation failed.
    m_icons.Destroy();
    m_frame.Destroy();
    m_backgrounds.Destroy();
}

// On FALSE both the object and the profile stay with the caller: the profile is taken over only
// after the window has been made.
BOOL CSettingPanel::Create(bci::IProfile* profile, HWND parent, const RECT& monitor) {
    if (m_hWnd) return FALSE;
    const SettingPanelTraits& traits = PanelTraits(m_tool);
    const SIZE client = PanelClientSize(m_tool);
    // AdjustWindowRect grows the rectangle outwards, so left and top turn negative. A client of
    // 200 by 300 with 3-pixel borders and a 23-pixel caption gives {-3, -26, 203, 303}, an outer
    // size of 206 by 329.
    RECT outer{0, 0, client.cx, client.cy};
    ::AdjustWindowRect(&outer, kPanelStyle, FALSE);
    const SIZE outerSize{outer.right - outer.left, outer.bottom - outer.top};
    const POINT at = PanelWindowOrigin(monitor, outerSize);
    const std::wstring title = LangText(traits.titleKey);
    if (!RegisterClass(traits.className, 0, nullptr, ::LoadCursorW(nullptr, IDC_ARROW))) return FALSE;
    DWORD exStyle = WS_EX_TOOLWINDOW;
    // In a mirrored window x counts from the right edge, so the button strip, placed at large x,
    // appears on the left. Only kinds whose traits ask for it are mirrored.
    if (traits.mirrorsForRtl && g_rtlQuery()) exStyle |= WS_EX_LAYOUTRTL;
    m_hostWnd = parent;
    // Set around CreateEx because a failing OnCreate makes Windows destroy the half-made window
    // inside the call. WM_NCDESTROY would then delete this object while Create is still running on
    // it.
    m_creating = true;
    const bool made = CreateEx(exStyle, traits.className, title.c_str(), kPanelStyle,
                               RECT{at.x, at.y, at.x + outerSize.cx, at.y + outerSize.cy}, parent, nullptr);
    m_creating = false;
    if (!made) return FALSE;

    // OnCreate has already run by now, so it must not rely on presets or profile. They are loaded
    // here, before the window is shown and paints them.
    m_profile.reset(profile);
    m_selected = 0;
    LoadPresets();

    // The caption of a tool window is lower than AdjustWindowRect's: make the client area exact.
    RECT rc{}, wr{};
    ::GetClientRect(m_hWnd, &rc);
    ::GetWindowRect(m_hWnd, &wr);
    // The difference is added to the outer size. If 300 rows were wanted and the lower caption
    // left 304, dy is -4 and the window shrinks by 4. The position stays.
    const int dx = client.cx - (rc.right - rc.left), dy = client.cy - (rc.bottom - rc.top);
    if (dx || dy)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, wr.right - wr.left + dx, wr.bottom - wr.top + dy,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(m_hWnd, SW_SHOW);
    // Above the captured screen, which is topmost itself, so that the panel shows and takes the
    // pointer while the user draws (its editors, owned by it, stay above it).
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // INT_MAX in both fields means that no position is saved; Notify tests for this pair.
    m_remembered = POINT{INT_MAX, INT_MAX};
    return TRUE;
}

// Builds the strip while CreateEx is still running. A button that cannot be created is skipped and
// does not fail the panel, so other methods check a button's window before using it.
int CSettingPanel::OnCreate(CREATESTRUCTW* cs) {
    if (CLxWnd::OnCreate(cs) != 0) return -1;
    const SettingPanelTraits& traits = PanelTraits(m_tool);
    const SIZE area = PresetPanelSize(m_tool);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const int left = area.cx + kStripInset;
    const DWORD style = WS_CHILD | WS_VISIBLE | BS_FLAT;
    constexpr UINT kPlace = SWP_NOZORDER | SWP_NOACTIVATE;

    CLxBitmap buffer;
    if (buffer.Create(32, 32, 32)) {
        for (int i = 0; i < traits.buttonCount; ++i) {
            const StripButton& b = traits.buttons[static_cast<size_t>(i)];
            // One buffer serves all the buttons, so the previous icon has to be painted over
            // before the next is drawn.
            buffer.FillSolidRect(RECT{0, 0, 32, 32}, face, 255);
            switch (b.editor) {
                case kEditorColor: DrawColorIcon(&buffer); break;
                case kEditorWidth: DrawWidthIcon(&buffer); break;
                case kEditorOpacity: DrawOpacityIcon(&buffer); break;
                case kEditorShape: DrawPolygonToolIcon(&buffer); break;
                default: break;
            }
            lxw::CnButton& button = m_buttons[i];
            if (!button.Create(L"", style, RECT{0, 0, 0, 0}, m_hWnd, static_cast<UINT>(b.command))) continue;
            button.SetBackgroundColor(face);
            {
                // The image list copies the picture, which must not be selected into a context
                // meanwhile: a stand-in takes its place in the buffer's context for the call.
                lxw::unique_hbitmap standIn(::CreateCompatibleBitmap(buffer.GetDC(), 1, 1));
                lxw::SelectGuard out(buffer.GetDC(), standIn.get());
                button.SetBitmaps(buffer.GetHandle(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                  0xFFFFFFFF);
            }
            button.SetExtendedStyle(kImageButtonStyle);
            ::SetWindowPos(button.GetSafeHwnd(), nullptr, left, b.top, kStripButtonSize, kStripButtonSize,
                           kPlace);
        }
        if (traits.star && m_star.Create(LangText(L"MSG_POLYGON_SETTING_STAR").c_str(), style,
                                         RECT{0, 0, 0, 0}, m_hWnd, kCmdStar)) {
            // WM_SETFONT hands over just the handle and the button does not own the font, so
            // m_captionFont has to live as long as the buttons do.
            m_star.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_captionFont.get()), TRUE);
            m_star.SetBackgroundColor(face);
            m_star.SetExtendedStyle(kStarButtonStyle);
            ::SetWindowPos(m_star.GetSafeHwnd(), nullptr, left, 176, kStripButtonSize, kStripButtonSize,
                           kPlace);
        }
    }
    m_editorKind = kEditorNone;
    buffer.Destroy();

    // Kinds without a text key show a plain "OK" in the button's default font; the caption font is
    // set for translated texts only.
    const std::wstring ok = traits.okKey ? LangText(traits.okKey) : std::wstring(L"OK");
    if (m_ok.Create(ok.c_str(), style, RECT{0, 0, 0, 0}, m_hWnd, kCmdOk)) {
        if (traits.okKey) m_ok.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_captionFont.get()), TRUE);
        m_ok.SetBackgroundColor(face);
        m_ok.SetExtendedStyle(kOkButtonStyle);
        ::SetWindowPos(m_ok.GetSafeHwnd(), nullptr, left, area.cy - kOkButtonHeight, kStripButtonSize,
                       kOkButtonHeight, kPlace);
    }
    return 0;
}

// Returns a button only while it has a window, so a non-null result can be positioned against or
// sent messages. Commands this panel does not have give null.
lxw::CnButton* CSettingPanel::Button(int command) noexcept {
    if (command == kCmdStar) return m_star.GetSafeHwnd() ? &m_star : nullptr;
    if (command == kCmdOk) return m_ok.GetSafeHwnd() ? &m_ok : nullptr;
    const SettingPanelTraits& traits = PanelTraits(m_tool);
    for (int i = 0; i < traits.buttonCount; ++i)
        if (traits.buttons[static_cast<size_t>(i)].command == command)
            return m_buttons[i].GetSafeHwnd() ? &m_buttons[i] : nullptr;
    return nullptr;
}

// Fills the one array that belongs to the tool. Normal pen and marker share m_pen, which works
// because a panel keeps its tool for life.
void CSettingPanel::LoadPresets() {
    bci::IProfile* p = m_profile.get();
    switch (m_tool) {
        case PresetTool::kEraser: LoadEraserPresets(p, m_eraser); break;
        case PresetTool::kNormalPen: LoadNormalPenPresets(p, m_pen); break;
        case PresetTool::kMarkerPen: LoadMarkerPenPresets(p, m_pen); break;
        case PresetTool::kWritingBrush: LoadWritingBrushPresets(p, m_brush); break;
        case PresetTool::kRegularPolygon: LoadRegularPolygonPresets(p, m_polygon); break;
    }
}

void CSettingPanel::SavePresets() {
    bci::IProfile* p = m_profile.get();
    // There is no profile before Create succeeds or after OnDestroy has released it, and saving is
    // then skipped.
    if (!p) return;
    switch (m_tool) {
        case PresetTool::kEraser: SaveEraserPresets(p, m_eraser); break;
        case PresetTool::kNormalPen: SaveNormalPenPresets(p, m_pen); break;
        case PresetTool::kMarkerPen: SaveMarkerPenPresets(p, m_pen); break;
        case PresetTool::kWritingBrush: SaveWritingBrushPresets(p, m_brush); break;
        case PresetTool::kRegularPolygon: SaveRegularPolygonPresets(p, m_polygon); break;
    }
}

namespace {
// Bounds check shared by the accessors below: -1, or an index equal to the array's size, gives
// null instead of a reference outside the array.
template <typename Array>
typename Array::value_type* Selected(Array& presets, int index) noexcept {
    return index >= 0 && index < static_cast<int>(presets.size()) ? &presets[static_cast<size_t>(index)]
                                                                  : nullptr;
}
}  // namespace

// Each accessor tests the tool first, so at most one of the four returns a preset. SetWidth and
// CurrentLineColor rely on this when they try them in turn.
EraserPreset* CSettingPanel::CurrentEraser() noexcept {
    return m_tool == PresetTool::kEraser ? Selected(m_eraser, m_selected) : nullptr;
}
PenPreset* CSettingPanel::CurrentPen() noexcept {
    return m_tool == PresetTool::kNormalPen || m_tool == PresetTool::kMarkerPen ? Selected(m_pen, m_selected)
                                                                                : nullptr;
}
BrushPreset* CSettingPanel::CurrentBrush() noexcept {
    return m_tool == PresetTool::kWritingBrush ? Selected(m_brush, m_selected) : nullptr;
}
PolygonPreset* CSettingPanel::CurrentPolygon() noexcept {
    return m_tool == PresetTool::kRegularPolygon ? Selected(m_polygon, m_selected) : nullptr;
}

// Points into the selected preset, so writing through it changes the preset directly. The eraser
// has no line colour and gives null.
DWORD* CSettingPanel::CurrentLineColor() noexcept {
    if (PenPreset* p = CurrentPen()) return &p->color;
    if (BrushPreset* b = CurrentBrush()) return &b->color;
    if (PolygonPreset* g = CurrentPolygon()) return &g->lineColor;
    return nullptr;
}

void CSettingPanel::SetLineRgb(COLORREF rgb) {
    DWORD* colour = CurrentLineColor();
    if (!colour) return;
    *colour = ColorWithPaletteRgb(*colour, rgb);
    // The palette is drawn without marking the current colour, so the editor need not be
    // repainted; the same goes for the width picker.
    Repaint(false);
}

void CSettingPanel::SetWidth(int width) {
    if (EraserPreset* e = CurrentEraser()) {
        e->size = width;
    } else if (PenPreset* p = CurrentPen()) {
        p->width = static_cast<WORD>(width);
    } else if (BrushPreset* b = CurrentBrush()) {
        b->width = static_cast<WORD>(width);
        // Runs after the new width is stored, because it works on the preset as a whole and must
        // find the new value there.
        SetBrushWidthParams(*b);
    } else if (PolygonPreset* g = CurrentPolygon()) {
        g->width = static_cast<WORD>(width);
    } else {
        return;
    }
    Repaint(false);
}

void CSettingPanel::SetOpacity(BYTE alpha) {
    DWORD* colour = CurrentLineColor();
    // CurrentLineColor does return a colour for the polygon, so it takes this separate test to
    // keep the polygon's opacity unchanged.
    if (!colour || m_tool == PresetTool::kRegularPolygon) return;
    *colour = ColorWithOpacity(*colour, alpha);
    Repaint(true);
}

void CSettingPanel::SetShape(BYTE code) {
    PolygonPreset* g = CurrentPolygon();
    if (!g) return;
    // The star flag is left as it was, even for a shape that cannot have a star. The repaint then
    // enables or disables the star button through UpdateStar.
    g->shape = code;
    Repaint(true);
}

// Only marks the windows as out of date, so several changes in a row end in one paint. Before the
// panel has a window this does nothing, and the setters still work.
void CSettingPanel::Repaint(bool editorToo) {
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
    if (editorToo && m_editor && m_editor->GetSafeHwnd())
        ::InvalidateRect(m_editor->GetSafeHwnd(), nullptr, FALSE);
}

// Draws the preset area alone, without the button strip, and needs no window. The pictures passed
// match those the constructors below clone: backgrounds for the eraser, and no icons for the
// polygon.
BOOL CSettingPanel::RenderPresets(CLxBitmap& out) {
    const SIZE area = PresetPanelSize(m_tool);
    if (!out.Create(area.cx, area.cy, 32)) return FALSE;
    out.CleanAll();
    const RECT r{0, 0, area.cx, area.cy};
    switch (m_tool) {
        case PresetTool::kEraser:
            DrawEraserPresets(&out, r, m_selected, m_eraser, &m_icons, &m_frame, &m_backgrounds,
                              m_pBoardMain);
            break;
        case PresetTool::kNormalPen:
            DrawNormalPenPresets(&out, r, m_selected, m_pen, &m_icons, &m_frame, m_pBoardMain);
            break;
        case PresetTool::kMarkerPen:
            DrawMarkerPenPresets(&out, r, m_selected, m_pen, &m_icons, &m_frame, m_pBoardMain);
            break;
        case PresetTool::kWritingBrush:
            DrawWritingBrushPresets(&out, r, m_selected, m_brush, &m_icons, &m_frame, m_pBoardMain);
            break;
        case PresetTool::kRegularPolygon:
            DrawRegularPolygonPresets(&out, r, m_selected, m_polygon, &m_frame, FALSE, m_pBoardMain);
            break;
    }
    return TRUE;
}

void CSettingPanel::OnPaint(HDC hdc, const PAINTSTRUCT&) {
    CLxBitmap presets;
    if (RenderPresets(presets)) Blit(hdc, presets);
    presets.Destroy();
    RECT strip{};
    ::GetClientRect(m_hWnd, &strip);
    // Everything to the right of the preset area is the strip, with an etched line at its left
    // edge as the divider.
    strip.left = PresetPanelSize(m_tool).cx;
    ::FillRect(hdc, &strip, ::GetSysColorBrush(COLOR_BTNFACE));
    ::DrawEdge(hdc, &strip, EDGE_ETCHED, BF_LEFT);
    // Refreshing the button as part of painting keeps it in step with every change that calls
    // Repaint, a newly selected preset included.
    UpdateStar();
}

void CSettingPanel::UpdateStar() {
    const PolygonPreset* g = CurrentPolygon();
    if (!g || !m_star.GetSafeHwnd()) return;
    ::EnableWindow(m_star.GetSafeHwnd(), StarEnabled(g->shape) ? TRUE : FALSE);
    // This runs on each paint, so the button is touched only when its state really differs;
    // setting it every time could cause needless redrawing.
    if (m_star.GetCheck() != (g->star ? 1 : 0)) m_star.OnSetCheck(g->star ? 1 : 0);
}

// A click on a preset selects it and leaves the open editor in place, where it now edits that
// preset. A click beside the presets closes the editor.
void CSettingPanel::OnPresetClick(int x, int y) {
    const int i = HitTestPresets(m_tool, x, y);
    if (i >= 0 && i < PresetCount(m_tool))
        m_selected = i;
    else
        ShowEditor(kEditorNone);
    Repaint(true);
}

// The button checks are set before the early return, so a second click on the open editor's button
// leaves it checked and the editor open. kEditorNone unchecks the buttons and closes the editor.
void CSettingPanel::ShowEditor(int kind) {
    const SettingPanelTraits& traits = PanelTraits(m_tool);
    for (int i = 0; i < traits.buttonCount; ++i) {
        if (m_buttons[i].GetSafeHwnd())
            m_buttons[i].OnSetCheck(traits.buttons[static_cast<size_t>(i)].editor == kind);
    }
    if (kind == m_editorKind) return;
    CloseEditor();
    if (!PanelHasEditor(m_tool, kind)) return;
    std::unique_ptr<CEditor> editor = MakeEditor(kind);
    if (!editor || !editor->Create(this)) return;
    // The editor and its kind are stored only after the window exists. If creation fails the kind
    // stays kEditorNone, and the next click on the button tries again.
    m_editor = std::move(editor);
    m_editorKind = kind;
    AnchorEditor();
}

std::unique_ptr<CSettingPanel::CEditor> CSettingPanel::MakeEditor(int kind) {
    switch (kind) {
        case kEditorColor: return std::make_unique<CLineColorWindow>();
        case kEditorWidth: return std::make_unique<CLineWidthWindow>();
        case kEditorOpacity: return std::make_unique<CLineOpacityWindow>();
        case kEditorShape: return std::make_unique<CFeatureWindow>();
        default: return nullptr;
    }
}

void CSettingPanel::CloseEditor() {
    if (m_editor) {
        // The window goes first, while its object still exists to receive the messages sent during
        // destruction.
        m_editor->DestroyWindow();
        m_editor.reset();
    }
    m_editorKind = kEditorNone;
}

// Called after opening an editor, on each move of the panel and when the panel is shown again.
// Position and display come from the button that belongs to the editor, so without that button the
// editor is not shown.
void CSettingPanel::AnchorEditor() {
    if (m_editorKind == kEditorNone || !m_editor || !m_editor->GetSafeHwnd()) return;
    // A hidden panel's editor stays hidden with it, also while the panel is parked.
    if (!::IsWindowVisible(m_hWnd)) return;
    lxw::CnButton* button = Button(EditorCommand(m_editorKind));
    if (!button) return;
    RECT anchor{};
    ::GetWindowRect(button->GetSafeHwnd(), &anchor);
    m_editor->ShowNextTo(anchor);
}

void CSettingPanel::OnStar() {
    PolygonPreset* g = CurrentPolygon();
    if (!g || !m_star.GetSafeHwnd()) return;
    // Here the button is the source and the preset follows; UpdateStar goes the other way. Once
    // the flag is stored both agree, and the following paint leaves the button alone.
    g->star = m_star.GetCheck() ? 1 : 0;
    Repaint(false);
}

// Saving comes first because destroying the window releases the profile. WM_CLOSE is posted, not
// sent, since closing deletes this object and the button's click is still being handled on it.
void CSettingPanel::OnOK() {
    SavePresets();
    if (m_hWnd) PostMessage(WM_CLOSE);
}

bool CSettingPanel::OnCmdMsg(UINT id, UINT code, HWND control) {
    if (code == BN_CLICKED) {
        if (id == kCmdOk) return OnOK(), true;
        if (id == kCmdStar && PanelTraits(m_tool).star) return OnStar(), true;
        // Maps a strip command to an editor kind of this tool. Ids that belong to no editor give
        // kEditorNone and go on to the base class.
        const int kind = EditorForCommand(m_tool, static_cast<int>(id));
        if (kind != kEditorNone) return ShowEditor(kind), true;
    }
    return CLxWnd::OnCmdMsg(id, code, control);
}

LRESULT CSettingPanel::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_ERASEBKGND: return TRUE;
        case WM_LBUTTONDOWN:
            OnPresetClick(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
            return 0;
        // Keeps the open editor beside its button while the panel is dragged.
        case WM_MOVE: AnchorEditor(); break;
        case WM_NCDESTROY:
            // The board is told while the object is still whole, because PostNcDestroy deletes it
            // afterwards. A window that failed in creation was never announced as usable, so
            // nothing is reported for it.
            if (!m_creating) NotifyDestroyed(this, nullptr);
            break;
        default: break;
    }
    // WM_CLOSE has no handler of its own: the default destroys the window without saving.
    return CLxWnd::WindowProc(msg, wParam, lParam);
}

// Releases what depends on the window's life. From here on SavePresets has no profile and writes
// nothing.
void CSettingPanel::OnDestroy() {
    CloseEditor();
    m_icons.Destroy();
    m_frame.Destroy();
    m_backgrounds.Destroy();
    m_profile.reset();
}

// The object must come from new, and no code may use it once its window has been destroyed.
void CSettingPanel::PostNcDestroy() {
    // A window that failed inside Create leaves the object to the caller.
    if (!m_creating) delete this;
}

// The real owner is preferred, because Windows replaces a child window given as parent by its
// top-level window. The handle passed to Create serves when there is no window or owner.
HWND CSettingPanel::GetHostWnd() {
    if (m_hWnd)
        if (HWND owner = ::GetWindow(m_hWnd, GW_OWNER)) return owner;
    return m_hostWnd;
}

int CSettingPanel::Close(int* done) {
    // After either branch the object is gone, so the rest uses only the parameter. Closing this
    // way saves nothing, and the result is 1 in both cases.
    HWND window = m_hWnd;
    if (window)
        ::DestroyWindow(window);  // deletes this
    else
        delete this;
    if (done) *done = 1;
    return 1;
}

// Code 0 hides the panel and parks it in a corner, code 2 brings it back to its old place. Other
// codes change nothing, and the code is returned in each case.
int CSettingPanel::Notify(int code, const POINT*, const SIZE*) {
    if (!m_hWnd) return code;
    constexpr UINT kFlags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
    const bool remembered = !(m_remembered.x == INT_MAX && m_remembered.y == INT_MAX);
    if (code == 0) {
        ::ShowWindow(m_hWnd, SW_HIDE);
        // The editor pad is an owned pop-up, which the owner's hiding leaves on the screen.
        if (m_editor && m_editor->GetSafeHwnd()) m_editor->ShowWindow(SW_HIDE);
        // When a second hide comes before a show, the window is already parked. Reading its
        // position again would replace the user's place with the parking corner.
        if (!remembered) {
            WINDOWPLACEMENT wp{};
            wp.length = sizeof(wp);
            ::GetWindowPlacement(m_hWnd, &wp);
            // For a window with WS_EX_TOOLWINDOW this rectangle is in screen coordinates, so it
            // can be given back to SetWindowPos as it is.
            m_remembered = POINT{wp.rcNormalPosition.left, wp.rcNormalPosition.top};
            RECT shell{};
            HWND shellWindow = ::GetShellWindow();
            const bool haveShell = shellWindow && ::GetWindowRect(shellWindow, &shell);
            // The origin is negative when a monitor lies left of or above the primary one: with vx
            // = -1920 and a width of 3840 the right edge is 1920, not 3840.
            const int vx = ::GetSystemMetrics(SM_XVIRTUALSCREEN), vy = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
            const RECT virtualScreen{vx, vy, vx + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                     vy + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
            const POINT corner = ParkingCorner(haveShell ? &shell : nullptr, virtualScreen);
            ::SetWindowPos(m_hWnd, nullptr, corner.x, corner.y, 0, 0, kFlags);
        }
    } else if (code == 2) {
        ::SetForegroundWindow(m_hWnd);
        ::SetActiveWindow(m_hWnd);
        // Showing a panel that was not hidden before leaves it where it is. The saved place is
        // cleared after use, so the next hide records a new one.
        if (remembered) {
            ::SetWindowPos(m_hWnd, nullptr, m_remembered.x, m_remembered.y, 0, 0, kFlags);
            m_remembered = POINT{INT_MAX, INT_MAX};
        }
        ::ShowWindow(m_hWnd, SW_SHOW);
        // The move above happened while the panel was hidden, when AnchorEditor does nothing, so
        // the editor has to be placed and shown again here.
        AnchorEditor();
    }
    return code;
}

// ---- the five kinds ----------------------------------------------------------------------------

namespace {
// Null marks a picture the kind does not use; the panel then keeps that member empty.
SettingPanelBitmaps Pictures(CLxBitmap* icons, CLxBitmap* frame, CLxBitmap* backgrounds) {
    SettingPanelBitmaps b;
    b.icons = icons;
    b.frame = frame;
    b.backgrounds = backgrounds;
    return b;
}
}  // namespace

// The five classes differ in the tool and the pictures they pass on. Required pictures are
// references, which is why the factories below check for null before they dereference.
Bcn_SettingEraser::Bcn_SettingEraser(bci::IBoardMain* main, ISettingPanel** slot, CLxBitmap& icons,
                                     CLxBitmap& frame, CLxBitmap& backgrounds)
    : CSettingPanel(PresetTool::kEraser, main, slot, Pictures(&icons, &frame, &backgrounds)) {}

Bcn_SettingMarkerPen::Bcn_SettingMarkerPen(bci::IBoardMain* main, ISettingPanel** slot, CLxBitmap& icons,
                                           CLxBitmap& frame)
    : CSettingPanel(PresetTool::kMarkerPen, main, slot, Pictures(&icons, &frame, nullptr)) {}

Bcn_SettingNormalPen::Bcn_SettingNormalPen(bci::IBoardMain* main, ISettingPanel** slot, CLxBitmap& icons,
                                           CLxBitmap& frame)
    : CSettingPanel(PresetTool::kNormalPen, main, slot, Pictures(&icons, &frame, nullptr)) {}

Bcn_SettingWritingBrush::Bcn_SettingWritingBrush(bci::IBoardMain* main, ISettingPanel** slot,
                                                 CLxBitmap& icons, CLxBitmap& frame)
    : CSettingPanel(PresetTool::kWritingBrush, main, slot, Pictures(&icons, &frame, nullptr)) {}

Bcn_SettingRegularPolygon::Bcn_SettingRegularPolygon(bci::IBoardMain* main, ISettingPanel** slot,
                                                     CLxBitmap& frame)
    : CSettingPanel(PresetTool::kRegularPolygon, main, slot, Pictures(nullptr, &frame, nullptr)) {}

namespace {

// A drop-down always hands over the pictures its kind uses; a missing one gives no panel.
ISettingPanel* MakeEraser(bci::IBoardMain* main, ISettingPanel** slot, const SettingPanelBitmaps& b) {
    if (!b.icons || !b.frame || !b.backgrounds) return nullptr;
    // The new panel has no window yet. Until Create succeeds the caller has to dispose of it, and
    // Close does so by deleting it.
    return new Bcn_SettingEraser(main, slot, *b.icons, *b.frame, *b.backgrounds);
}
ISettingPanel* MakeNormalPen(bci::IBoardMain* main, ISettingPanel** slot, const SettingPanelBitmaps& b) {
    if (!b.icons || !b.frame) return nullptr;
    return new Bcn_SettingNormalPen(main, slot, *b.icons, *b.frame);
}
ISettingPanel* MakeMarkerPen(bci::IBoardMain* main, ISettingPanel** slot, const SettingPanelBitmaps& b) {
    if (!b.icons || !b.frame) return nullptr;
    return new Bcn_SettingMarkerPen(main, slot, *b.icons, *b.frame);
}
ISettingPanel* MakeWritingBrush(bci::IBoardMain* main, ISettingPanel** slot, const SettingPanelBitmaps& b) {
    if (!b.icons || !b.frame) return nullptr;
    return new Bcn_SettingWritingBrush(main, slot, *b.icons, *b.frame);
}
ISettingPanel* MakeRegularPolygon(bci::IBoardMain* main, ISettingPanel** slot, const SettingPanelBitmaps& b) {
    if (!b.frame) return nullptr;
    return new Bcn_SettingRegularPolygon(main, slot, *b.frame);
}

}  // namespace

// Connects each tool with the function that builds its panel. It has to run before the first panel
// is requested through these factories.
void RegisterSettingPanels() {
    SetSettingPanelFactory(PresetTool::kEraser, &MakeEraser);
    SetSettingPanelFactory(PresetTool::kNormalPen, &MakeNormalPen);
    SetSettingPanelFactory(PresetTool::kMarkerPen, &MakeMarkerPen);
    SetSettingPanelFactory(PresetTool::kWritingBrush, &MakeWritingBrush);
    SetSettingPanelFactory(PresetTool::kRegularPolygon, &MakeRegularPolygon);
}

}  // namespace SystoolLayer
