/*
 * Draws the tool bar into 32-bit layer bitmaps with GDI+, taking positions, colours and states
 * from the panel and the line picker instead of working them out here. The constructor loads the
 * images and reports their sizes back to the panel, so that its layout matches what is drawn. A
 * render paints the grip, then either the bare outline or the whole body, with pop-ups and palette
 * last so that they cover the buttons. Menu items write to the same pixels outside GDI+, so the
 * order of drawing and flushing decides what ends up on top.
 */
#include "PanelPainter_p.h"

#include <LxBoard/LangManager.h>
#include <ScriboraHost/IScriboraMenuItem.h>
#include <lxdraw/DrawingHelpers.h>
#include <lxskin/ItemNames.h>
#include <lxw/handles.h>

#include <cwchar>

#include "SkinModule_p.h"

using namespace Gdiplus;

namespace lxclassic {

namespace {

// Shared by the body, the grip's outer corners, the pop-ups and the outline path. The outline
// follows the filled shapes only while they use the same radius.
constexpr int kRadius = 7;
constexpr int kSeam = 1;

Rect ToRect(const lxskin::RectXYWH& r) { return Rect(r.x, r.y, r.width, r.height); }
Rect ToRect(const RECT& r) { return Rect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// Null stands for an empty path, a file GDI+ can't load and an image without width alike, so the
// constructor needs a single test before it falls back to the module's logo.
std::unique_ptr<Image> ImageFromFile(const std::wstring& path) {
    if (path.empty()) return nullptr;
    auto image = std::make_unique<Image>(path.c_str());
    if (image->GetLastStatus() != Ok || image->GetWidth() == 0) return nullptr;
    return image;
}

std::unique_ptr<Image> ImageFromModule(UINT id) {
    auto image = LoadImageFromResource(ModuleInstance(), L"PNG", id);
    // A resource that loads but can't be used is turned into null, so the drawing code needs to
    // test the pointer only.
    if (image && (image->GetLastStatus() != Ok || image->GetWidth() == 0)) image.reset();
    return image;
}

// With no image the fallback comes back unchanged, which keeps the size the panel already had for
// it.
SIZE SizeOf(const std::unique_ptr<Image>& image, SIZE fallback) {
    if (!image) return fallback;
    return SIZE{static_cast<LONG>(image->GetWidth()), static_cast<LONG>(image->GetHeight())};
}

void FillRound(Graphics& g, const Rect& r, int radius, ARGB color) {
    SolidBrush brush{Color(color)};
    g.FillPath(&brush, CreateRoundRectPath(r, radius).get());
}

void FillOutlineRound(Graphics& g, const Rect& r, int radius, ARGB fill, ARGB outline, bool outlined) {
    // One path serves both fill and pen, so the border runs exactly along the edge of the fill.
    auto path = CreateRoundRectPath(r, radius);
    SolidBrush brush{Color(fill)};
    g.FillPath(&brush, path.get());
    if (outlined) {
        Pen pen(Color(outline), 1.0f);
        g.DrawPath(&pen, path.get());
    }
}

// The half of a button that the model's walk describes.
std::unique_ptr<GraphicsPath> HalfPath(const Rect& r, int radius, int inset, bool upperLeft) {
    const lxskin::HalfPath h =
        lxskin::HalfRoundedPath(lxskin::RectXYWH{r.X, r.Y, r.Width, r.Height}, radius, inset, upperLeft);
    auto path = std::make_unique<GraphicsPath>();
    const Rect arc(h.arcBox.x, h.arcBox.y, h.arcBox.width, h.arcBox.height);
    // GDI+ joins consecutive pieces of a figure with a straight line, so the arc and the line must
    // be added in walking order: arc first for the upper left half, line first for the other.
    // CloseFigure then draws the remaining side.
    if (h.upperLeft) {
        path->AddArc(arc, h.startAngle, 90.0f);
        path->AddLine(static_cast<INT>(h.lineFrom.x), static_cast<INT>(h.lineFrom.y),
                      static_cast<INT>(h.lineTo.x), static_cast<INT>(h.lineTo.y));
    } else {
        path->AddLine(static_cast<INT>(h.lineFrom.x), static_cast<INT>(h.lineFrom.y),
                      static_cast<INT>(h.lineTo.x), static_cast<INT>(h.lineTo.y));
        path->AddArc(arc, h.startAngle, 90.0f);
    }
    path->CloseFigure();
    return path;
}

void Frame1(Graphics& g, const RECT& r, int inset, ARGB color, float width = 1.0f) {
    Pen pen(Color(color), width);
    // DrawRectangle also paints the column at x + width, hence the extra 1. For a cell 27 wide,
    // inset 0 covers left to left + 26, and inset 2 covers left + 2 to left + 24, two pixels in
    // from both sides.
    g.DrawRectangle(&pen, static_cast<INT>(r.left + inset), static_cast<INT>(r.top + inset),
                    static_cast<INT>(r.right - r.left - 1 - 2 * inset),
                    static_cast<INT>(r.bottom - r.top - 1 - 2 * inset));
}

bool FamilyExists(const wchar_t* face) {
    if (!face || face[0] == L'\0') return false;
    const FontFamily family(face);
    return family.GetLastStatus() == Ok;
}

// The face the system's font mapper draws the font with: one it has, whatever the name asked for.
std::wstring MappedFace(const LOGFONTW& font) {
    lxw::unique_hdc dc(::CreateCompatibleDC(nullptr));
    lxw::unique_hfont handle(::CreateFontIndirectW(&font));
    if (!dc || !handle) return std::wstring();
    // Declared after the DC and the font, so it is destroyed before either of them.
    lxw::SelectGuard select(dc.get(), handle.get());
    wchar_t face[LF_FACESIZE] = {};
    // A failed call gives an empty name, which FamilyExists rejects, so DrawableFace then ends at
    // Arial.
    return ::GetTextFaceW(dc.get(), LF_FACESIZE, face) > 0 ? std::wstring(face) : std::wstring();
}

}  // namespace

std::wstring DrawableFace(const wchar_t* wanted) {
    // A face GDI+ cannot make a family of draws no text at all: a system without it (a plain Wine
    // prefix names "MS Shell Dlg" for its message font and has no Tahoma, nor Arial) would show
    // empty pop-up entries and tooltips. Arial next, and last the face the mapper draws it with.
    if (FamilyExists(wanted)) return wanted;
    if (FamilyExists(L"Arial")) return L"Arial";
    LOGFONTW font{};
    // The structure is zeroed and at most LF_FACESIZE - 1 characters are copied, so a longer name
    // is cut and still ends in a null.
    if (wanted) ::wcsncpy(font.lfFaceName, wanted, LF_FACESIZE - 1);
    const std::wstring mapped = MappedFace(font);
    // The mapped face is tested too, since the font mapper may pick one that GDI+ can't use. The
    // result is never an empty string.
    return FamilyExists(mapped.c_str()) ? mapped : std::wstring(L"Arial");
}

std::wstring MessageFontFace() {
    NONCLIENTMETRICSW metrics{};
    // Windows reads the structure's version from cbSize, so it must be set before the call.
    metrics.cbSize = sizeof(metrics);
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        return DrawableFace(metrics.lfMessageFont.lfFaceName);
    // With no name to try, DrawableFace starts at Arial.
    return DrawableFace(nullptr);
}

// The bitmap uses the layer's own memory without copying it, so the layer must outlive the canvas
// and must not be recreated meanwhile. m_bitmap is declared before m_graphics, so it exists when
// the Graphics is built on it and is destroyed after it.
CLayerCanvas::CLayerCanvas(CLxBitmap& layer)
    : m_bitmap(layer.GetWidth(), layer.GetHeight(), -layer.GetStride(), PixelFormat32bppPARGB,
               layer.GetRow(0)),
      m_graphics(&m_bitmap) {
    m_graphics.SetSmoothingMode(SmoothingModeAntiAlias);
}

// Loads everything except the pen icons. Those stay empty until CachePenIcons is called, and until
// then the last-pen button is drawn without an icon.
CPanelPainter::CPanelPainter(CToolBarPanel& panel, CLineInfoPicker& picker, IScriboraMenuItem*,
                             lxskin::IHostSite* host)
    : m_panel(panel),
      m_picker(picker),
      m_pHost(host),
      m_messageFont(MessageFontFace()),
      m_versionFont(DrawableFace(L"Arial")) {
    const std::wstring folder = HostFolder();
    // The settings have to be loaded before the logo paths are read from the panel below.
    m_panel.LoadConfigFile(folder, folder + L"\\ScriboraClassic.ini");
    m_underline = ImageFromModule(IDP_UNDERLINE);
    m_groupArrow = ImageFromModule(IDP_GROUP_ARROW);
    m_gripGlyphs = ImageFromModule(IDP_GRIP_GLYPHS);
    m_undoRedo = ImageFromModule(IDP_UNDO_REDO);
    m_eraseAll = ImageFromModule(IDP_ERASE_ALL);
    m_inactive = ImageFromModule(IDP_PICKER_INACTIVE);
    // Logos named by the skin's settings, else the module's own.
    m_titleLogo = ImageFromFile(m_panel.GetTitleLogoPath());
    if (!m_titleLogo) m_titleLogo = ImageFromModule(IDP_TITLE_LOGO);
    m_bottomLogo = ImageFromFile(m_panel.GetBottomLogoPath());
    if (!m_bottomLogo) m_bottomLogo = ImageFromModule(IDP_BOTTOM_LOGO);
    // Starts from the panel's own sizes and replaces those whose image did load. The erase-all and
    // inactive pictures are not reported, because DrawPicker centres them by their own size.
    lxskin::PanelImageSizes sizes = m_panel.GetImageSizes();
    sizes.underline = SizeOf(m_underline, sizes.underline);
    sizes.titleLogo = SizeOf(m_titleLogo, sizes.titleLogo);
    sizes.bottomLogo = SizeOf(m_bottomLogo, sizes.bottomLogo);
    sizes.groupArrow = SizeOf(m_groupArrow, sizes.groupArrow);
    sizes.gripGlyphs = SizeOf(m_gripGlyphs, sizes.gripGlyphs);
    sizes.undoRedoGlyphs = SizeOf(m_undoRedo, sizes.undoRedoGlyphs);
    m_panel.SetImageSizes(sizes);
}

CPanelPainter::~CPanelPainter() = default;

// Looks at the root's direct children only, and a null root leaves the cache as it was. If several
// children match one id, the last one wins.
void CPanelPainter::CachePenIcons(IScriboraMenuItem* root) {
    const int n = root ? root->GetItemCount() : 0;
    for (int i = 0; i < n; ++i) {
        IScriboraMenuItem* child = root->GetItem(i);
        if (!child) continue;
        const std::wstring id = child->GetName();
        // The order must match ICON_MARKER, ICON_BRUSH and ICON_NORMAL_PEN, because k is used
        // directly as the index into m_penIcons.
        static constexpr const wchar_t* kIds[3] = {L"Sys.DrawMarkerPen", L"Sys.DrawWritingBrush",
                                                   L"Sys.DrawNormalPen"};
        for (int k = 0; k < 3; ++k) {
            if (!lxskin::IdContains(id, kIds[k])) continue;
            SIZE size{0, 0};
            child->GetSize(&size);
            // The old icon goes first, so an item with an empty size or a failed Create leaves the
            // slot uncreated. HasPenIcon then returns false and the button skips the icon.
            m_penIcons[k].Destroy();
            if (size.cx <= 0 || size.cy <= 0 || !m_penIcons[k].Create(size.cx, size.cy, 32)) continue;
            // Colour kept, alpha 0 everywhere; then the item draws itself.
            m_penIcons[k].FillSolidRect(RECT{0, 0, size.cx, size.cy}, 0xFFFFFFFF, 0);
            child->Draw(&m_penIcons[k], 0, 0, TRUE, FALSE);
        }
    }
}

// The image is a strip of equally wide frames side by side, and one of them is copied without
// scaling. A missing image or a zero frame width draws nothing, so callers needn't test for images
// that failed to load.
void CPanelPainter::DrawFrame(Graphics& g, Image* image, int frameWidth, int frame, int x, int y,
                              bool mirrored) {
    if (!image || frameWidth <= 0) return;
    const int height = static_cast<int>(image->GetHeight());
    const int frames = static_cast<int>(image->GetWidth()) / frameWidth;
    if (mirrored) {
        // The frame taken from the image flipped left to right: the mirror of the frame counted
        // from the other end.
        const int source = frames - 1 - frame;
        // The three points receive the source's top left, top right and bottom left corners, so
        // starting at the right edge flips the picture. In a strip 14 wide with frames of 7,
        // mirrored frame 0 reads source frame 2 - 1 - 0 = 1, from pixel 7 on.
        const Point corners[3] = {Point(x + frameWidth, y), Point(x, y), Point(x + frameWidth, y + height)};
        g.DrawImage(image, corners, 3, source * frameWidth, 0, frameWidth, height, UnitPixel);
        return;
    }
    g.DrawImage(image, Rect(x, y, frameWidth, height), frame * frameWidth, 0, frameWidth, height, UnitPixel);
}

// The bitmap passed must be the one that lies under the Graphics, or the item would land on other
// pixels than the drawing around it.
void CPanelPainter::DrawItem(Graphics& g, CLxBitmap& body, IScriboraMenuItem* item, POINT at) {
    if (!item) return;
    // What GDI+ drew is in the pixels before the item draws over them.
    g.Flush(FlushIntentionSync);
    item->Draw(&body, at.x, at.y, TRUE, FALSE);
}

// Clears nothing: it blends over whatever the bitmap already holds. A bitmap that hasn't been
// created is left alone.
void CPanelPainter::Render(CLxBitmap& body) {
    if (!body.IsCreated()) return;
    CLayerCanvas canvas(body);
    Graphics& g = canvas.Get();
    DrawGrip(g, body);
    if (m_panel.IsCollapsed())
        DrawOutline(g);
    else
        DrawBody(g, body);
    // Drawing may still be queued in GDI+, and the caller reads the layer's pixels directly once
    // this returns.
    g.Flush(FlushIntentionSync);
}

// Runs for the collapsed and the open bar alike. The border is left to DrawOutline, which both
// branches of Render reach afterwards, so it lies over these fills.
void CPanelPainter::DrawGrip(Graphics& g, CLxBitmap&) {
    const lxskin::GripGeometry geo = m_panel.GetGripGeometry();
    const int r = kRadius;
    // Outer corners rounded, inner ones square.
    const bool right = geo.roundRight;
    {
        SolidBrush head{Color(m_panel.GetColor(CToolBarPanel::GripBodyColor))};
        // The radii go round clockwise from the top left. With the grip on the right they are 0,
        // 7, 7, 0, which keeps the side facing the body square.
        g.FillPath(&head, CreateRoundRectPath(ToRect(geo.head), right ? 0 : r, right ? r : 0, right ? r : 0,
                                              right ? 0 : r)
                              .get());
        SolidBrush lower{Color(m_panel.GetColor(CToolBarPanel::BodyColor))};
        g.FillPath(&lower, CreateRoundRectPath(ToRect(geo.lower), right ? 0 : r, right ? r : 0, right ? r : 0,
                                               right ? 0 : r)
                               .get());
    }
    Image* glyphs = m_gripGlyphs.get();
    // The three glyphs come from one strip and differ only in frame number. Only the collapse
    // glyph can be mirrored.
    DrawFrame(g, glyphs, geo.frame.cx, geo.moveFrame, geo.move.x, geo.move.y, false);
    DrawFrame(g, glyphs, geo.frame.cx, geo.collapseFrame, geo.collapse.x, geo.collapse.y,
              geo.collapseMirrored);
    DrawLastPenButton(g);
    if (geo.hasClose) DrawFrame(g, glyphs, geo.frame.cx, geo.closeFrame, geo.close.x, geo.close.y, false);
}

void CPanelPainter::DrawLastPenButton(Graphics& g) {
    const lxskin::GripGeometry geo = m_panel.GetGripGeometry();
    const lxskin::LastPenLook look = m_panel.GetLastPenLook();
    FillOutlineRound(g, ToRect(geo.lastPen), 4, look.fill,
                     m_panel.GetColor(CToolBarPanel::ButtonOutlineColor), true);
    if (look.hasSwatch) {
        auto path = CreateRoundRectPath(ToRect(look.swatch), 3);
        SolidBrush brush{Color(look.swatchColor)};
        g.FillPath(&brush, path.get());
        Pen pen(Color(255, 100, 100, 100), 1.0f);
        g.DrawPath(&pen, path.get());
    }
    // Stays -1 for a look without one of the three icons, so the button then shows just its fill
    // and, if it has one, the swatch.
    int which = -1;
    switch (look.icon) {
        case lxskin::LastPenLook::Icon::NormalPen: which = ICON_NORMAL_PEN; break;
        case lxskin::LastPenLook::Icon::Marker: which = ICON_MARKER; break;
        case lxskin::LastPenLook::Icon::WritingBrush: which = ICON_BRUSH; break;
        default: break;
    }
    if (which < 0 || !m_penIcons[which].IsCreated()) return;
    CLxBitmap& icon = m_penIcons[which];
    // Wraps the cached icon's pixels in place, bottom-up as in CLayerCanvas. The icon must not be
    // recreated while this bitmap lives.
    Bitmap source(icon.GetWidth(), icon.GetHeight(), -icon.GetStride(), PixelFormat32bppPARGB,
                  icon.GetRow(0));
    // Takes a source area of 32 by 32 pixels and scales it to iconRect.
    g.DrawImage(&source, ToRect(look.iconRect), 0, 0, 32, 32, UnitPixel);
}

// Traces body and grip as one closed figure, so that no border line runs between them when the bar
// is open. When it is collapsed, only the grip is traced.
void CPanelPainter::DrawOutline(Graphics& g) {
    const RECT body = m_panel.GetBodyRect();
    const RECT grip = m_panel.GetGripRect();
    const bool right = m_panel.GetGripGeometry().roundRight;
    const bool collapsed = m_panel.IsCollapsed() != FALSE;
    const int r = kRadius, d = 2 * kRadius;
    // Built with the grip on the right; the mirror image is the same path reflected about the
    // middle of the whole bar.
    const LONG total = collapsed ? grip.left + grip.right
                                 : std::min(body.left, grip.left) + std::max(body.right, grip.right);
    // Turns a left-hand grip into a right-hand one for building the path. With the grip at 0 to 42
    // and the body at 41 to 200, total is 200, so the grip becomes 158 to 200 and the body 0 to
    // 159.
    auto mirror = [&](LONG x) { return right ? x : total - x; };
    LONG gl = right ? grip.left : mirror(grip.right);
    LONG gr = right ? grip.right : mirror(grip.left);
    const LONG bl = right ? body.left : mirror(body.right);
    const LONG br = right ? body.right : mirror(body.left);
    // The rectangle's right edge is exclusive, so the line moves one pixel in. The bottom edges
    // below get the same treatment.
    gr -= 1;
    const LONG gt = grip.top;
    // These heights are written out here and not read from GripGeometry, so they must change
    // together with the panel's grip layout. With the grip's top at 0 the lower edge is 134 when
    // collapsed and 164 when open.
    const LONG lowerBottom = gt + 39 + (collapsed ? 96 : 126) - 1;
    const LONG bt = body.top, bb = body.bottom - 1;
    // In the open bar the grip's top and bottom lines start one pixel further from the body. In
    // the collapsed bar they start at the grip's own edge, where the closing line runs.
    const int e = collapsed ? 0 : kSeam;
    GraphicsPath path;
    // The pieces go clockwise from the body's top left corner, and GDI+ links each to the next
    // with a straight line, so their order is the shape. CloseFigure supplies the left side: the
    // body's when open, the grip's when collapsed.
    if (!collapsed) {
        path.AddArc(static_cast<INT>(bl), bt, d, d, 180.0f, 90.0f);
        path.AddArc(static_cast<INT>(br - 1 - d), bt, d, d, 270.0f, 90.0f);
    }
    path.AddLine(static_cast<INT>(gl + e), gt, static_cast<INT>(gr - r), gt);
    path.AddArc(static_cast<INT>(gr - d), gt, d, d, 270.0f, 90.0f);
    // The notch where the head and the lower part meet.
    path.AddArc(static_cast<INT>(gr - d), gt + 41 - d, d, d, 0.0f, 60.0f);
    // This arc picks up where the previous one ends. With a radius of 7 both points lie 3.5 pixels
    // in from the right edge and about 40 below the grip's top, so the notch has no visible step.
    path.AddArc(static_cast<INT>(gr - d), gt + 39, d, d, 300.0f, 60.0f);
    path.AddArc(static_cast<INT>(gr - d), lowerBottom - d, d, d, 0.0f, 90.0f);
    path.AddLine(static_cast<INT>(gr - r), lowerBottom, static_cast<INT>(gl + e), lowerBottom);
    if (!collapsed) {
        path.AddArc(static_cast<INT>(br - 1 - d), bb - d, d, d, 0.0f, 90.0f);
        path.AddArc(static_cast<INT>(bl), bb - d, d, d, 90.0f, 90.0f);
    }
    path.CloseFigure();
    if (!right) {
        // Maps x to total - x, the same reflection as the mirror lambda, which puts the path back
        // on the real side. In the example above, 158 returns to 42.
        Matrix flip(-1.0f, 0.0f, 0.0f, 1.0f, static_cast<REAL>(total), 0.0f);
        path.Transform(&flip);
    }
    Pen pen(Color(m_panel.GetColor(CToolBarPanel::OutlineColor)), 1.0f);
    g.DrawPath(&pen, &path);
}

// The order is the stacking: the fill covers the grip's inner edge before the outline is drawn,
// pop-ups come at the end of DrawButtons, and the palette goes over them all.
void CPanelPainter::DrawBody(Graphics& g, CLxBitmap& body) {
    FillRound(g, ToRect(m_panel.GetBodyRect()), kRadius, m_panel.GetColor(CToolBarPanel::BodyColor));
    DrawOutline(g);
    DrawLogos(g);
    DrawButtons(g, body);
    DrawPalette(g);
}

void CPanelPainter::DrawLogos(Graphics& g) {
    const lxskin::BodyDecor decor = m_panel.GetBodyDecor();
    // Width and height are passed explicitly because GDI+ would otherwise scale the image by its
    // stored resolution.
    if (m_titleLogo)
        g.DrawImage(m_titleLogo.get(), decor.titleLogo.x, decor.titleLogo.y,
                    static_cast<INT>(m_titleLogo->GetWidth()), static_cast<INT>(m_titleLogo->GetHeight()));
    if (m_bottomLogo)
        g.DrawImage(m_bottomLogo.get(), decor.bottomLogo.x, decor.bottomLogo.y,
                    static_cast<INT>(m_bottomLogo->GetWidth()), static_cast<INT>(m_bottomLogo->GetHeight()));
    g.SetTextRenderingHint(TextRenderingHintClearTypeGridFit);
    FontFamily family(m_versionFont.c_str());
    Font font(&family, 9.0f, FontStyleBold, UnitPixel);
    StringFormat format;
    // Far and centre put the text against the right edge of its box, halfway down, so a longer
    // version string grows to the left.
    format.SetAlignment(StringAlignmentFar);
    format.SetLineAlignment(StringAlignmentCenter);
    SolidBrush brush{Color(m_panel.GetColor(CToolBarPanel::VersionTextColor))};
    const std::wstring text = L"Ver. " + GetSkinVersion();
    const RectF layout(decor.versionText.x, decor.versionText.y, decor.versionText.width,
                       decor.versionText.height);
    g.DrawString(text.c_str(), static_cast<INT>(text.size()), &font, layout, &format, &brush);
    g.SetTextRenderingHint(TextRenderingHintSystemDefault);
}

void CPanelPainter::DrawButtons(Graphics& g, CLxBitmap& body) {
    CLangManager* lang = CLangManager::GetInstance();
    lxskin::ButtonWalk walk;
    m_panel.WalkButtons(&walk, lang && lang->IsRightToLeft());
    const ARGB button = m_panel.GetColor(CToolBarPanel::ButtonColor);
    const ARGB active = m_panel.GetColor(CToolBarPanel::ButtonActive);
    const ARGB outline = m_panel.GetColor(CToolBarPanel::ButtonOutlineColor);
    // The arrow strip holds two frames and the undo/redo strip four. The widths come from the
    // sizes the constructor gave to the panel.
    const int arrowFrame = static_cast<int>(m_panel.GetImageSizes().groupArrow.cx / 2);
    const int glyphFrame = static_cast<int>(m_panel.GetImageSizes().undoRedoGlyphs.cx / 4);
    // The inner square lies 3 pixels inside the outer one on every side (45 - 2 * 3 = 39). Filling
    // it over the active colour leaves a ring 3 pixels wide.
    const Rect outer(0, 0, 45, 45), inner(3, 3, 39, 39);

    if (walk.hasPicker) DrawPicker(g, walk.pickerBlock);
    for (const lxskin::WalkButton& b : walk.buttons) {
        // Moves the origin to the button, so the fixed squares and half paths fit each one. It
        // must be reset before the glyphs, underline and arrow, which are placed in panel
        // coordinates.
        g.TranslateTransform(static_cast<REAL>(b.place.x), static_cast<REAL>(b.place.y));
        using Bg = lxskin::WalkButton::Background;
        using Half = lxskin::WalkButton::Half;
        if (b.background == Bg::Ring) {
            FillRound(g, outer, 4, active);
            FillRound(g, inner, 4, button);
        } else if (b.background == Bg::Plain) {
            FillOutlineRound(g, outer, 4, button, outline, b.outlined);
        } else {
            struct HalfSpec {
                Half half;
                bool upperLeft;
                int outerInset, innerInset;
            };
            // Undo is the upper left half and redo the other. Each has its own state, so one may
            // show a ring while the other is plain.
            const HalfSpec halves[2] = {{b.undoHalf, true, 1, 5}, {b.redoHalf, false, 0, 4}};
            for (const HalfSpec& h : halves) {
                auto outerPath = HalfPath(outer, 4, h.outerInset, h.upperLeft);
                if (h.half == Half::HalfRing) {
                    SolidBrush ring{Color(active)}, fill{Color(button)};
                    g.FillPath(&ring, outerPath.get());
                    g.FillPath(&fill, HalfPath(inner, 4, h.innerInset, h.upperLeft).get());
                } else {
                    SolidBrush fill{Color(button)};
                    g.FillPath(&fill, outerPath.get());
                    if (b.outlined) {
                        Pen pen(Color(outline), 1.0f);
                        g.DrawPath(&pen, outerPath.get());
                    }
                }
            }
        }
        g.ResetTransform();
        if (b.undoRedo) {
            DrawFrame(g, m_undoRedo.get(), glyphFrame, b.undoFrame, b.place.x + 4, b.place.y + 1, false);
            DrawFrame(g, m_undoRedo.get(), glyphFrame, b.redoFrame, b.place.x + 16, b.place.y + 19, false);
        } else {
            if (m_underline)
                g.DrawImage(m_underline.get(), b.underline.x, b.underline.y,
                            static_cast<INT>(m_underline->GetWidth()),
                            static_cast<INT>(m_underline->GetHeight()));
            DrawItem(g, body, b.item, b.icon);
        }
        if (b.arrow)
            DrawFrame(g, m_groupArrow.get(), arrowFrame, 0, b.arrowAt.x, b.arrowAt.y, b.arrowMirrored);
    }
    // Drawn after the loop so that no later button covers the open pop-up. A negative index means
    // none is open.
    if (walk.rootPopup >= 0) DrawPopup(g, body, walk, walk.rootPopup);
}

// Calls itself for nested pop-ups, which are indices into the same walk. The index isn't checked
// here, so callers test for a negative one first, and the nesting must not form a loop.
void CPanelPainter::DrawPopup(Graphics& g, CLxBitmap& body, const lxskin::ButtonWalk& walk, int index) {
    const lxskin::WalkPopup& popup = walk.popups[static_cast<std::size_t>(index)];
    const ARGB bodyColor = m_panel.GetColor(CToolBarPanel::BodyColor);
    const ARGB outlineColor = m_panel.GetColor(CToolBarPanel::OutlineColor);
    FillOutlineRound(g, ToRect(popup.rect), kRadius, bodyColor, outlineColor, true);
    // A drop-down shows just the group's first item on a plain well. It has no entries or seam to
    // draw, so it returns early.
    if (popup.dropDown) {
        SolidBrush well{Color(m_panel.GetColor(CToolBarPanel::PopupBodyColor))};
        g.FillRectangle(&well, ToRect(popup.well));
        if (popup.group) DrawItem(g, body, popup.group->GetItem(0), popup.childAt);
        return;
    }
    const ARGB button = m_panel.GetColor(CToolBarPanel::ButtonColor);
    const ARGB active = m_panel.GetColor(CToolBarPanel::ButtonActive);
    const ARGB outline = m_panel.GetColor(CToolBarPanel::ButtonOutlineColor);
    FontFamily family(m_messageFont.c_str());
    Font font(&family, 12.0f, FontStyleRegular, UnitPixel);
    StringFormat format;
    format.SetAlignment(StringAlignmentNear);
    format.SetLineAlignment(StringAlignmentCenter);
    format.SetTrimming(StringTrimmingEllipsisWord);
    // With this flag "near" means the right edge, so the alignment set above serves both reading
    // directions.
    if (walk.rightToLeft) format.SetFormatFlags(StringFormatFlagsDirectionRightToLeft);
    // The first byte is alpha: 0xC8 is 200 of 255, so a little of the cell's colour shows through
    // the text.
    SolidBrush enabled{Color(0xC80A0A0A)}, disabled{Color(0xC8646464)};
    g.SetTextRenderingHint(TextRenderingHintClearTypeGridFit);
    const int arrowFrame = static_cast<int>(m_panel.GetImageSizes().groupArrow.cx / 2);
    for (const lxskin::WalkEntry& e : popup.entries) {
        if (e.ring) {
            FillRound(g, ToRect(e.cell), 4, active);
            FillRound(g, ToRect(RECT{e.cell.left + 3, e.cell.top + 3, e.cell.right - 3, e.cell.bottom - 3}),
                      4, button);
        } else {
            FillOutlineRound(g, ToRect(e.cell), 4, button, outline, e.outlined);
        }
        DrawItem(g, body, e.item, e.icon);
        if (e.hasText && e.item) {
            const std::wstring text = e.item->GetDescription();
            const RectF layout(e.text.x, e.text.y, e.text.width, e.text.height);
            g.DrawString(text.c_str(), static_cast<INT>(text.size()), &font, layout, &format,
                         e.enabled ? &enabled : &disabled);
        }
        // The nested pop-up is drawn before this entry's arrow, so the arrow stays visible where
        // the two overlap.
        if (e.nestedPopup >= 0) DrawPopup(g, body, walk, e.nestedPopup);
        if (e.arrow)
            DrawFrame(g, m_groupArrow.get(), arrowFrame, 0, e.arrowAt.x, e.arrowAt.y, e.arrowMirrored);
    }
    // Comes last, because the strip has to cover the outline and cells drawn before it.
    if (popup.seam) {
        SolidBrush seam{Color(bodyColor)};
        g.FillRectangle(&seam, ToRect(popup.seamRect));
    }
}

void CPanelPainter::DrawPicker(Graphics& g, const RECT& block) {
    // PrepareDraw must run before the cells are asked for, and when it returns false nothing of
    // the picker is drawn.
    if (!m_picker.PrepareDraw(block)) return;
    const bool activeDraw = m_picker.IsActive() != FALSE;
    FillOutlineRound(g, ToRect(block), 4, m_picker.GetButtonColor(), m_picker.GetOutlineColor(), true);
    const RECT r{block.left, block.top + 3, block.right, block.bottom - 3};
    const int pressed = m_picker.GetPressedCell();
    if (m_picker.IsColorRow()) {
        const int arrowFrame = m_groupArrow ? static_cast<int>(m_groupArrow->GetWidth() / 2) : 7;
        for (int i = 0; i < CLineInfoPicker::kPresetCount; ++i) {
            const RECT cell = m_picker.GetCellRect(i);
            const DWORD preset = m_picker.GetPresetColor(i);
            // An inactive picker keeps its presets but shows them in grey.
            SolidBrush fill{Color(activeDraw ? preset : CLineInfoPicker::MakeGray(preset))};
            g.FillRectangle(&fill, ToRect(cell));
            Frame1(g, cell, 0, 0xFF000000);
            // Only the colour bytes are compared, so 0xFF0000FF and 0x000000FF count as the same.
            // Presets with equal colours are all marked.
            if ((preset & 0xFFFFFF) == (m_picker.GetCurrentColor() & 0xFFFFFF)) {
                if (activeDraw) Frame1(g, cell, 1, 0xFFFFFF00);
                Frame1(g, cell, 2, 0xFF646464);
            }
            // Both branches show the same picture: in the two-frame strip, mirrored frame 0 reads
            // source frame 1. It sits at the cell's lower right or, flipped, at its lower left.
            if (IsGripRight())
                DrawFrame(g, m_groupArrow.get(), arrowFrame, 1, cell.left + 17, cell.top + 17, false);
            else
                DrawFrame(g, m_groupArrow.get(), arrowFrame, 0, cell.left + 4, cell.top + 17, true);
            if (pressed == i) Frame1(g, cell, 2, 0xFFFF0000, 2.0f);
        }
    } else {
        const RECT cell = m_picker.GetCellRect(CLineInfoPicker::kEraseAllCell);
        auto path = CreateRoundRectPath(ToRect(cell), 4);
        LinearGradientBrush gradient(Point(cell.left, cell.top), Point(cell.left, cell.bottom),
                                     Color(255, 238, 238, 238), Color(255, 205, 205, 205));
        g.FillPath(&gradient, path.get());
        if (m_eraseAll) {
            const INT w = static_cast<INT>(m_eraseAll->GetWidth()),
                      h = static_cast<INT>(m_eraseAll->GetHeight());
            // Centred, then moved 2 pixels down: a picture 40 high in a cell 60 high starts 10 + 2
            // = 12 below the cell's top.
            g.DrawImage(m_eraseAll.get(), cell.left + (cell.right - cell.left - w) / 2,
                        cell.top + (cell.bottom - cell.top - h) / 2 + 2, w, h);
        }
        Pen pen(Color(255, 154, 154, 154), 1.0f);
        g.DrawPath(&pen, path.get());
        if (pressed == CLineInfoPicker::kEraseAllCell) {
            Pen red(Color(255, 255, 0, 0), 3.0f);
            // The pen is 3 wide and reaches 1.5 pixels to either side of the path, so an inset of
            // 2 keeps the red frame inside the cell.
            g.DrawPath(&red, CreateRoundRectPath(Rect(cell.left + 2, cell.top + 2, cell.right - cell.left - 4,
                                                      cell.bottom - cell.top - 4),
                                                 4)
                                 .get());
        }
    }
    // Dot diameters in pixels, one for each place in the width list. They are fixed and don't
    // follow the widths in that list.
    static constexpr float kDots[CLineInfoPicker::kPresetCount] = {5, 9, 15, 17, 21, 25};
    const int list = m_picker.GetCurrentWidthList();
    // Stays -1 when the current width isn't in the list, and then no cell is highlighted. If the
    // list holds it twice, the later cell wins.
    int current = -1;
    for (int j = 0; j < CLineInfoPicker::kPresetCount; ++j)
        if (m_picker.GetCurrentWidth() == m_picker.GetWidth(list, j)) current = j;
    for (int j = 0; j < CLineInfoPicker::kPresetCount; ++j) {
        // Width cells are numbered from 6, after the colour cells, so j = 2 is cell 8.
        // GetPressedCell uses the same numbers.
        const RECT cell = m_picker.GetCellRect(6 + j);
        if (!activeDraw) {
            SolidBrush grey{Color(255, 200, 200, 200)};
            g.FillRectangle(&grey, ToRect(cell));
        }
        // The centre of a cell 27 pixels wide. A dot of 15 then spans left + 6 to left + 21.
        const REAL cx = static_cast<REAL>(cell.left) + 13.5f, cy = static_cast<REAL>(cell.top) + 13.5f;
        const REAL dot = kDots[j];
        if (j == current) {
            SolidBrush fill{Color(255, 240, 240, 240)}, ink{Color(255, 10, 10, 10)};
            g.FillRectangle(&fill, ToRect(cell));
            g.FillEllipse(&ink, cx - dot / 2, cy - dot / 2, dot, dot);
            Frame1(g, cell, 0, 0xFF323232);
            if (activeDraw) Frame1(g, cell, 1, 0xFFFFFF00);
            Frame1(g, cell, 2, 0xFF646464);
        } else {
            SolidBrush ink{Color(255, 96, 96, 96)};
            g.FillEllipse(&ink, cx - dot / 2, cy - dot / 2, dot, dot);
            Frame1(g, cell, 0, 0xFF9A9A9A);
        }
        if (pressed == 6 + j) Frame1(g, cell, 2, 0xFFFF0000, 2.0f);
    }
    // Painted over the finished cells, centred in the block.
    if (!activeDraw && m_inactive) {
        const INT w = static_cast<INT>(m_inactive->GetWidth()), h = static_cast<INT>(m_inactive->GetHeight());
        g.DrawImage(m_inactive.get(), r.left + (r.right - r.left - w) / 2, r.top + (r.bottom - r.top - h) / 2,
                    w, h);
    }
}

void CPanelPainter::DrawPalette(Graphics& g) {
    RECT frame{};
    // Fills in the frame and decides whether the palette is shown at all, so nothing may be read
    // from the palette before it.
    if (!m_picker.PreparePaletteDraw(m_panel.GetLeftShift(), &frame)) return;
    FillOutlineRound(g, ToRect(frame), kRadius, 0xFF000000, 0xFFFFFFFF, true);
    const CHexColorPalette& palette = m_picker.GetPalette();
    const lxskin::RectXYWH area = palette.GetRect();
    SolidBrush white{Color(255, 255, 255, 255)};
    g.FillRectangle(&white, ToRect(area));
    auto drawCell = [&](const CHexColorCell& cell, bool marked) {
        // A cell without geometry has no corners to draw and is skipped.
        if (!cell.HasGeometry()) return;
        PointF points[6];
        for (int k = 0; k < 6; ++k) points[k] = PointF(cell.GetVertices()[k].x, cell.GetVertices()[k].y);
        SolidBrush fill{Color(cell.GetColor())};
        g.FillPolygon(&fill, points, 6);
        Pen pen(marked ? Color(255, 255, 0, 0) : Color(255, 0, 0, 0), marked ? 3.0f : 1.0f);
        g.DrawPolygon(&pen, points, 6);
    };
    for (int i = 0; i < CHexColorPalette::kCellCount; ++i) drawCell(palette.GetCell(i), false);
    const int band = palette.GetGreyBand();
    Pen separator(Color(255, 128, 128, 128), 1.0f);
    // The line lies one grey band above the bottom edge: for an area at y 10, 200 high with a band
    // of 30, that is y 180. It stops 5 pixels short of either side.
    g.DrawLine(&separator, area.x + 5, area.y + area.height - band, area.x + area.width - 5,
               area.y + area.height - band);
    // Drawn a second time after all the others, since neighbouring cells would cover part of its
    // thick red border.
    if (palette.GetMarkedIndex() >= 0) drawCell(palette.GetCell(palette.GetMarkedIndex()), true);
}

void CPanelPainter::DrawPressRing(CLxBitmap& press, const RECT& square) {
    if (!press.IsCreated()) return;
    CLayerCanvas canvas(press);
    // The pen is centred on the ellipse, so the ring reaches 5 pixels beyond the square, and the
    // bitmap needs that margin or the ring is cut off. Alpha 0xAA makes it about two thirds
    // opaque.
    Pen pen(Color(0xAA9696FF), 10.0f);
    canvas.Get().DrawEllipse(
        &pen, Rect(square.left, square.top, square.right - square.left, square.bottom - square.top));
    canvas.Get().Flush(FlushIntentionSync);
}

}  // namespace lxclassic
