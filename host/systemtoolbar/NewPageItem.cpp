/*
 * Implements the new-page item and its drop-down panel of background and history cells. The
 * panel's constructor reads the section's "item" values and runs them through BuildBackgroundList,
 * which calls back into BackgroundFiles to find and decode pictures and to append finished cells
 * to the panel's list. That list stays fixed afterwards, while the history is asked from the host
 * each time. GetSize, Draw and Action each build a NewPageGrid from the current counts, so clicks
 * are tested against the same layout that was drawn as long as the history has not changed in
 * between. Item and panel share one section view, which the item deletes.
 */
#include "NewPageItem.h"

#include <objidl.h>
#include <shlwapi.h>
#include <gdiplus.h>

#include <cstdint>

#include "BoardProfile.h"
#include "HostPaths.h"
#include "ItemBitmaps.h"
#include "LxBoard/IBoardMain.h"
#include "LxBoard/LxGdiplusUtil.h"
#include "NewPageRules.h"
#include "PageEdge.h"
#include "lxcom/ptr.h"
#include "lxw/handles.h"

namespace SystemToolbar {

namespace bci = BoardContentsInterface;

namespace {

// Grid rectangles are relative to the panel; this moves them to where the panel is drawn on the
// target.
RECT Offset(RECT r, int x, int y) noexcept { return RECT{r.left + x, r.top + y, r.right + x, r.bottom + y}; }

// The section's files: found with the file system, opened so that nobody writes them meanwhile,
// decoded with GDI+, and turned into cells with their thumbnails.
class BackgroundFiles : public IBackgroundSource {
public:
    BackgroundFiles(std::wstring folder, IItemHost* host,
                    std::vector<std::unique_ptr<CMenuItemSysNewPage::CSubMenuItem::ItemData>>& items)
        : m_folder(std::move(folder)), m_host(host), m_items(items) {}

    std::wstring FullPath(const std::wstring& file) override {
        return MakeFilePath(m_folder.c_str(), file.c_str());
    }

    void FindFiles(const std::wstring& pattern,
                   const std::function<bool(const std::wstring&)>& each) override {
        // The find data holds bare file names, so the pattern's folder is kept with its backslash
        // and put in front: "C:\Pics\*.png" gives "C:\Pics\", and a found "a.png" becomes
        // "C:\Pics\a.png". A pattern without a backslash yields bare names.
        const size_t slash = pattern.rfind(L'\\');
        const std::wstring folder =
            slash == std::wstring::npos ? std::wstring() : pattern.substr(0, slash + 1);
        WIN32_FIND_DATAW data{};
        lxw::unique_find find(::FindFirstFileW(pattern.c_str(), &data));
        if (!find) return;
        do {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;  // "." and ".." too
            // The callback ends the search early by returning false.
            if (!each(folder + data.cFileName)) return;
        } while (::FindNextFileW(find.get(), &data));
    }

    Load LoadPicture(const std::wstring& fullPath) override {
        // Dropping the previous picture first means a file that cannot be opened leaves m_picture
        // empty, not holding the last one.
        m_picture.Destroy();
        lxcom::ComPtr<IStream> stream;
        if (FAILED(::SHCreateStreamOnFileEx(fullPath.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, 0, FALSE,
                                            nullptr, stream.put())))
            return Load::kCannotOpen;
        CLxGdiplusUtil util;
        // 32 bits per pixel is a requirement of AddPicture, which hands the pixels to
        // ComputeEdgeColor as 32-bit words. Another depth counts as a failed decode.
        if (!util.Load(stream.get(), m_picture) || m_picture.GetBitCount() != 32) {
            m_picture.Destroy();
            return Load::kCannotDecode;
        }
        return Load::kLoaded;
    }

    // The path and the thumbnail stay empty, which is how a plain colour differs from a picture
    // cell.
    void AddColour(COLORREF colour) override {
        auto entry = std::make_unique<CMenuItemSysNewPage::CSubMenuItem::ItemData>();
        entry->colour = colour;
        m_items.push_back(std::move(entry));
    }

    // Works on the picture LoadPicture left in m_picture, so it must follow a load that returned
    // kLoaded. It frees that picture at the end, so one load serves one cell.
    void AddPicture(COLORREF colour, const std::wstring& fullPath, bool edgeColour) override {
        auto entry = std::make_unique<CMenuItemSysNewPage::CSubMenuItem::ItemData>();
        entry->colour = colour;
        CLxBitmap& thumbnail = entry->thumbnail;
        // If the thumbnail cannot be created the cell is still added with its path and the colour
        // passed in; Draw then shows just the fill.
        if (thumbnail.Create(kNewPageThumbnailWidth, kNewPageThumbnailHeight, 32)) {
            if (edgeColour) {
                // The edge colour must be known before the fill below, which paints the area the
                // fitted picture leaves free. The stride is in bytes and the function takes
                // pixels: 440 bytes are 110 pixels.
                entry->colour = ScriboraHost::ComputeEdgeColor(
                    reinterpret_cast<const std::uint32_t*>(m_picture.GetBits()), m_picture.GetWidth(),
                    m_picture.GetHeight(), m_picture.GetStride() / 4);
            }
            thumbnail.FillSolidRect(RECT{0, 0, kNewPageThumbnailWidth, kNewPageThumbnailHeight},
                                    entry->colour, 255);
            const RECT fit = FitPictureInBox(m_picture.GetWidth(), m_picture.GetHeight(),
                                             kNewPageThumbnailWidth, kNewPageThumbnailHeight, true);
            if (fit.right > fit.left && fit.bottom > fit.top) {
                thumbnail.DrawDC(fit, m_picture.GetDC(),
                                 RECT{0, 0, m_picture.GetWidth(), m_picture.GetHeight()}, 0xFFFFFFFF, 255,
                                 TRUE);
            }
            RECT label = kNewPageLabelRect;
            CMenuItemSysNewPage::DrawThumbnailLabel(thumbnail.GetDC(), &label, fullPath);
            ::GdiFlush();
            // Text drawn through a device context may clear the alpha it touches: the cell stays opaque.
            thumbnail.FillSolidRect(RECT{0, 0, kNewPageThumbnailWidth, kNewPageThumbnailHeight}, 0xFFFFFFFF,
                                    255);
        }
        entry->path = fullPath;
        // The full-size pixels are released here, so a long list keeps thumbnails only.
        m_picture.Destroy();
        m_items.push_back(std::move(entry));
    }

    void Log(const std::wstring& text, int level) override {
        if (m_host) m_host->SplashShowText(text.c_str(), level);
    }

private:
    std::wstring m_folder;
    IItemHost* m_host;
    // Refers to the panel's own list, so this object must not outlive the panel; the constructor
    // uses it as a local.
    std::vector<std::unique_ptr<CMenuItemSysNewPage::CSubMenuItem::ItemData>>& m_items;
    CLxBitmap m_picture;  // the picture last loaded
};

}  // namespace

// ---- the item ------------------------------------------------------------------------------

CMenuItemSysNewPage::CMenuItemSysNewPage(BoardContentsInterface::IProfile* view, IItemHost* host,
                                         const std::wstring& documentsFolder)
    : m_host(host),
      m_description(GetEntryString(view, L"description", -1)),
      m_panel(view, host, documentsFolder) {
    // The panel already holds the same pointer for its name and values, but only this item deletes
    // it.
    m_pProfile = view;
    LoadResourceBitmap(m_icons, kBmpNewPage);
}

CMenuItemSysNewPage::~CMenuItemSysNewPage() {
    // The panel is a member and is destroyed after this body, so its destructor must not touch the
    // view.
    delete m_pProfile;
    m_pProfile = nullptr;
}

std::wstring CMenuItemSysNewPage::GetName() { return GetEntryString(m_pProfile, nullptr, -1); }

BOOL CMenuItemSysNewPage::IsEnabled() {
    bci::IBoardMain* main = m_host ? m_host->GetBoardMain() : nullptr;
    // Starts at 0, so the item is disabled without a board or when the command writes no answer.
    int answer = 0;
    if (main) main->Execute(bci::HOST_CMD_PAGE, 0, &answer);
    return answer ? TRUE : FALSE;
}

BOOL CMenuItemSysNewPage::GetSize(SIZE* size) {
    if (size) *size = SIZE{32, 32};
    return FALSE;
}

void CMenuItemSysNewPage::Draw(CLxBitmap* target, int x, int y, BOOL, BOOL) {
    DrawStripCell(target, x, y, m_icons, IsEnabled() ? 0 : 1);
}

void CMenuItemSysNewPage::DrawThumbnailLabel(HDC dc, RECT* rect, const std::wstring& path) {
    if (!dc || !rect) return;
    const size_t slash = path.rfind(L'\\');
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    Gdiplus::Graphics graphics(dc);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    Gdiplus::FontFamily family(L"Arial");
    Gdiplus::Font font(&family, 11.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentNear);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    const auto left = static_cast<Gdiplus::REAL>(rect->left), top = static_cast<Gdiplus::REAL>(rect->top);
    const auto width = static_cast<Gdiplus::REAL>(rect->right - rect->left);
    const auto height = static_cast<Gdiplus::REAL>(rect->bottom - rect->top);
    // Nine dark copies around the place give the outline; the white name goes over them.
    Gdiplus::SolidBrush outline(Gdiplus::Color(80, 0, 0, 0));
    // Each copy has alpha 80 of 255, about 31 percent. Where all nine overlap they cover about 97
    // percent, while the outer rim, reached by fewer copies, stays soft.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const Gdiplus::RectF at(left + static_cast<Gdiplus::REAL>(dx),
                                    top + static_cast<Gdiplus::REAL>(dy), width, height);
            graphics.DrawString(name.c_str(), static_cast<INT>(name.size()), &font, at, &format, &outline);
        }
    }
    Gdiplus::SolidBrush white(Gdiplus::Color(254, 255, 255, 255));
    graphics.DrawString(name.c_str(), static_cast<INT>(name.size()), &font,
                        Gdiplus::RectF(left, top, width, height), &format, &white);
}

// ---- the panel -----------------------------------------------------------------------------

CMenuItemSysNewPage::CSubMenuItem::CSubMenuItem(BoardContentsInterface::IProfile* view, IItemHost* host,
                                                const std::wstring& documentsFolder)
    : m_host(host) {
    m_pProfile = view;
    LoadResourceBitmap(m_corners, kBmpNewPageCorners);
    std::vector<std::wstring> values;
    // The first empty value ends the list: "a", "b", "", "c" gives two entries, so the indices
    // must run without a gap.
    for (int i = 0;; ++i) {
        std::wstring value = GetEntryString(view, L"item", i);
        if (value.empty()) break;
        values.push_back(std::move(value));
    }
    // Without backgrounds the panel can still show history pages.
    if (values.empty()) return;
    BackgroundFiles files(documentsFolder.empty() ? ScriboraHost::DataFolder() : documentsFolder, host,
                          m_items);
    BuildBackgroundList(values, files);
}

CMenuItemSysNewPage::CSubMenuItem::~CSubMenuItem() {
    while (!m_items.empty()) m_items.pop_back();  // the last first
}

std::wstring CMenuItemSysNewPage::CSubMenuItem::GetName() {
    return GetEntryString(m_pProfile, nullptr, -1) + L".Sub";
}

const CMenuItemSysNewPage::CSubMenuItem::ItemData* CMenuItemSysNewPage::CSubMenuItem::GetBackground(
    int index) const noexcept {
    // The cell stays owned by the panel; an index out of range gives null.
    return index >= 0 && index < GetBackgroundCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

// Zero without a host, which also keeps the page loop in Draw from reaching a null m_host.
int CMenuItemSysNewPage::CSubMenuItem::HistoryCount() { return m_host ? m_host->GetHistoryCount() : 0; }

BOOL CMenuItemSysNewPage::CSubMenuItem::GetSize(SIZE* size) {
    // Computed anew on each call, because the panel grows and shrinks with the host's history.
    if (size) *size = NewPageGrid(GetBackgroundCount(), HistoryCount()).PanelSize();
    return TRUE;
}

void CMenuItemSysNewPage::CSubMenuItem::Draw(CLxBitmap* target, int x, int y, BOOL, BOOL) {
    if (!target) return;
    const NewPageGrid grid(GetBackgroundCount(), HistoryCount());
    if (grid.Backgrounds() > 0)
        target->FillSolidRect(Offset(grid.BackgroundPart(), x, y), kNewPageBackgroundGround, 255);
    for (int i = 0; i < grid.Backgrounds(); ++i) {
        ItemData& entry = *m_items[static_cast<size_t>(i)];
        const RECT picture = Offset(NewPagePictureRect(grid.BackgroundCell(i)), x, y);
        // The colour goes down first, so a cell without a thumbnail still shows it.
        target->FillSolidRect(picture, entry.colour, 255);
        if (entry.thumbnail.IsCreated()) {
            target->FillAlphaBitmap(picture, entry.thumbnail,
                                    RECT{0, 0, entry.thumbnail.GetWidth(), entry.thumbnail.GetHeight()}, 255,
                                    TRUE);
        }
    }
    for (int j = 0; j < grid.Pages(); ++j) {
        int value = -1;
        CLxBitmap* thumbnail = nullptr;
        // A page the host cannot supply leaves its cell unpainted; later pages keep their places,
        // because the cell follows from j.
        if (!m_host->GetHistoryPage(j, &value, &thumbnail)) continue;
        const RECT cell = Offset(grid.PageCell(j), x, y);
        const RECT picture = NewPagePictureRect(cell);
        target->FillSolidRect(picture, static_cast<COLORREF>(value), 255);
        if (thumbnail && thumbnail->IsCreated()) {
            // The fit is relative to a thumbnail box at 0, 0, so it is moved by the picture's
            // corner when drawn.
            const RECT fit = FitPictureInBox(thumbnail->GetWidth(), thumbnail->GetHeight(),
                                             kNewPageThumbnailWidth, kNewPageThumbnailHeight, false);
            if (fit.right > fit.left && fit.bottom > fit.top) {
                target->DrawDC(Offset(fit, picture.left, picture.top), thumbnail->GetDC(),
                               RECT{0, 0, thumbnail->GetWidth(), thumbnail->GetHeight()}, 0xFFFFFFFF, 255,
                               TRUE);
            }
        }
        if (m_corners.IsCreated()) {
            // Drawn after the page's thumbnail, so the corner marks lie on top of it.
            target->DrawAlphaBitmap(NewPageDeleteCorner(cell), m_corners, POINT{kNewPageCornerSize, 0}, 255,
                                    TRUE);
            target->DrawAlphaBitmap(NewPageBackgroundOnlyCorner(cell), m_corners, POINT{0, 0}, 255, TRUE);
        }
    }
}

BOOL CMenuItemSysNewPage::CSubMenuItem::Action(int x, int y) {
    // x and y are relative to the panel's top left corner: unlike in Draw, no offset is applied to
    // the grid.
    const NewPageHit hit = HitTestNewPage(NewPageGrid(GetBackgroundCount(), HistoryCount()), x, y);
    bci::IBoardMain* main = m_host ? m_host->GetBoardMain() : nullptr;
    switch (hit.kind) {
        case NewPageHit::kBackground: {
            const ItemData& entry = *m_items[static_cast<size_t>(hit.index)];
            // The background is set before the page command goes out, so the host already has it
            // when the command runs. A plain colour passes an empty path.
            m_host->SetPageBackground(entry.path.c_str(), entry.colour);
            if (main) main->Execute(bci::HOST_CMD_PAGE, 0xFFFF, nullptr);
            return TRUE;
        }
        // The one case that returns FALSE. It sends no page command, and the indices of the
        // remaining pages must be taken from a fresh grid.
        case NewPageHit::kDeletePage: m_host->RemoveHistory(hit.index); return FALSE;
        case NewPageHit::kPage:
            if (main)
                main->Execute(bci::HOST_CMD_PAGE, HistoryPageSelector(hit.index, hit.backgroundOnly),
                              nullptr);
            return TRUE;
        case NewPageHit::kNone: break;
    }
    return TRUE;
}

}  // namespace SystemToolbar
