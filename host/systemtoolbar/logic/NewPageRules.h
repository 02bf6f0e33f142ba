#pragma once
// The new-page item's rules without a window system: the background values of its section, the
// building of the background list (files found and opened through a source the caller gives),
// the panel's grid of cells, where a click lands and the picture fitted into a thumbnail.

#include <LxBoard/LxTypes.h>

#include <functional>
#include <string>
#include <vector>

namespace SystemToolbar {

// ---- background values ---------------------------------------------------------------------
// One "item" value: colour[, file].
struct BackgroundValue {
    COLORREF colour = 0;
    // As written after the first comma (a comma at the very start does not count), with blanks,
    // tabs, line breaks and double quotes taken off both ends; empty for a plain colour.
    std::wstring file;
};
BackgroundValue ParseBackgroundValue(const std::wstring& value);
bool IsWildcardPattern(const std::wstring& file) noexcept;

// A wildcard adds files only while the list holds fewer than this many entries.
constexpr int kMaxPatternBackgrounds = 20;

// What building the background list needs of the files.
class IBackgroundSource {
public:
    enum class Load { kLoaded, kCannotOpen, kCannotDecode };
    virtual ~IBackgroundSource() = default;
    // The full path of a file or pattern named in the profile.
    virtual std::wstring FullPath(const std::wstring& file) = 0;
    // Gives each the full path of every file (no folders) a full pattern matches, in the order
    // found, and stops searching as soon as each answers false.
    virtual void FindFiles(const std::wstring& pattern,
                           const std::function<bool(const std::wstring&)>& each) = 0;
    // Opens and decodes a picture; a loaded picture is held for the next AddPicture.
    virtual Load LoadPicture(const std::wstring& fullPath) = 0;
    virtual void AddColour(COLORREF colour) = 0;
    // Appends a cell of the picture just loaded. edgeColour: the cell takes the picture's edge
    // colour in place of the given one (when its thumbnail can be made).
    virtual void AddPicture(COLORREF colour, const std::wstring& fullPath, bool edgeColour) = 0;
    virtual void Log(const std::wstring& text, int level) = 0;
};

// The log line of a background file that cannot be opened, naming it as the profile writes it.
std::wstring CannotOpenBackgroundText(const std::wstring& file);

// Builds the list from the section's "item" values in order; returns the number of cells added.
int BuildBackgroundList(const std::vector<std::wstring>& values, IBackgroundSource& source);

// ---- the panel's grid ----------------------------------------------------------------------
constexpr int kNewPageCellWidth = 120;
constexpr int kNewPageCellHeight = 100;
constexpr int kNewPageCellMargin = 5;  // the picture rectangle is the cell shrunk by this
constexpr int kNewPageThumbnailWidth = 110;
constexpr int kNewPageThumbnailHeight = 90;
constexpr int kNewPageCornerSize = 20;                   // a corner button, one cell of bitmap 193
constexpr COLORREF kNewPageBackgroundGround = 0xDFACA7;  // behind the background cells
// Where the label of a background's thumbnail is written, inside the thumbnail.
constexpr RECT kNewPageLabelRect{3, 3, 107, 87};

// Cells of a part (columns, rows): a column holds at most five, filled from the top.
SIZE GetNewPageGridSize(int count) noexcept;

class NewPageGrid {
public:
    NewPageGrid(int backgrounds, int pages) noexcept;
    int Backgrounds() const noexcept { return m_backgrounds; }
    int Pages() const noexcept { return m_pages; }
    // The whole panel, in pixels.
    SIZE PanelSize() const noexcept;
    // The background part (filled with the ground colour), from the panel's origin.
    RECT BackgroundPart() const noexcept;
    // Cells from the panel's origin; the history pages start at the top of the column after the
    // last background column.
    RECT BackgroundCell(int index) const noexcept;
    RECT PageCell(int index) const noexcept;

private:
    int m_backgrounds;
    int m_pages;
    SIZE m_b;
    SIZE m_p;
};

RECT NewPagePictureRect(RECT cell) noexcept;
// The corner buttons of a history page, in the corners of its picture rectangle.
RECT NewPageDeleteCorner(RECT cell) noexcept;
RECT NewPageBackgroundOnlyCorner(RECT cell) noexcept;

struct NewPageHit {
    enum Kind { kNone, kBackground, kPage, kDeletePage };
    Kind kind = kNone;
    int index = -1;
    bool backgroundOnly = false;
};
// A click at (x, y) from the panel's origin, or with x = INT_MAX an entry index y (backgrounds
// first, then the history pages, which reopen with their drawing).
NewPageHit HitTestNewPage(const NewPageGrid& grid, int x, int y) noexcept;
// The page command's argument that reopens history page index.
int HistoryPageSelector(int index, bool backgroundOnly) noexcept;

// ---- thumbnails ----------------------------------------------------------------------------
// Where a picture of width x height lands in a box: scaled to fit (enlarged only with enlarge),
// truncated and centred; empty for a picture without pixels.
RECT FitPictureInBox(int width, int height, int boxWidth, int boxHeight, bool enlarge) noexcept;

}  // namespace SystemToolbar
