/*
 * Turns background values into a list of cells, places backgrounds and history pages side by side
 * in columns of five, and maps clicks back to them. BuildBackgroundList reaches files only through
 * its IBackgroundSource. NewPageGrid computes cell positions from two counts, and HitTestNewPage
 * reverses that arithmetic, so both depend on the same cell size, five-row limit and number of
 * background columns. No state is kept between calls outside the grid object.
 */
#include "NewPageRules.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <cwctype>

namespace SystemToolbar {

namespace {

// The number at the start of a value as a 32-bit unsigned long in base 0 reads it on Windows: a
// minus sign negates, anything beyond 32 bits gives the largest value. The same on every platform.
COLORREF ReadColourNumber(const std::wstring& value) {
    const wchar_t* p = value.c_str();
    while (std::iswspace(*p)) ++p;
    bool negative = false;
    if (*p == L'-' || *p == L'+') negative = *p++ == L'-';
    if (*p == L'-' || *p == L'+') return 0;  // a second sign: no number
    wchar_t* end = nullptr;
    // Base 0 reads 0x10 as 16 and 010 as 8, and reading stops at the comma before a file name. The
    // 64-bit result lets the next check see values beyond 32 bits.
    const unsigned long long magnitude = std::wcstoull(p, &end, 0);
    if (end == p) return 0;
    // Tested before the sign is applied, so an oversized number gives 0xFFFFFFFF with or without a
    // minus; -1 gives the same value by wrapping.
    if (magnitude > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    const auto low = static_cast<COLORREF>(magnitude);
    return negative ? static_cast<COLORREF>(0u - low) : low;
}

bool IsTrimmed(wchar_t c) noexcept {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'"';
}

RECT CellAt(long long column, long long row) noexcept {
    const auto left = static_cast<LONG>(column * kNewPageCellWidth);
    const auto top = static_cast<LONG>(row * kNewPageCellHeight);
    return RECT{left, top, left + kNewPageCellWidth, top + kNewPageCellHeight};
}

// The right and bottom edges are outside, so a point on the border of two neighbouring cells
// belongs to one of them only.
bool Inside(const RECT& r, long long x, long long y) noexcept {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

BackgroundValue ParseBackgroundValue(const std::wstring& value) {
    BackgroundValue parsed;
    parsed.colour = ReadColourNumber(value);
    const size_t comma = value.find(L',');
    // A value such as ",a.png" yields colour 0 and no file, so it becomes a plain black cell.
    if (comma == std::wstring::npos || comma == 0) return parsed;
    size_t first = comma + 1, last = value.size();
    while (first < last && IsTrimmed(value[first])) ++first;
    while (last > first && IsTrimmed(value[last - 1])) --last;
    parsed.file = value.substr(first, last - first);
    return parsed;
}

bool IsWildcardPattern(const std::wstring& file) noexcept {
    return file.find_first_of(L"*?") != std::wstring::npos;
}

std::wstring CannotOpenBackgroundText(const std::wstring& file) {
    return L" - can't open background file\n  '" + file + L"'";
}

int BuildBackgroundList(const std::vector<std::wstring>& values, IBackgroundSource& source) {
    using Load = IBackgroundSource::Load;
    int count = 0;
    for (const std::wstring& value : values) {
        // The first empty value ends the list; values after it are not looked at.
        if (value.empty()) break;
        const BackgroundValue entry = ParseBackgroundValue(value);
        if (entry.file.empty()) {
            source.AddColour(entry.colour);
            ++count;
            continue;
        }
        if (!IsWildcardPattern(entry.file)) {
            const std::wstring full = source.FullPath(entry.file);
            const Load load = source.LoadPicture(full);
            if (load == Load::kCannotOpen) source.Log(CannotOpenBackgroundText(entry.file), 1);
            // A file that opens but cannot be decoded is skipped without a log line.
            if (load != Load::kLoaded) continue;
            source.AddPicture(entry.colour, full, false);
            ++count;
            continue;
        }
        // The search itself stops at the limit: a pattern over a large folder costs nothing more.
        if (count >= kMaxPatternBackgrounds) continue;
        source.FindFiles(source.FullPath(entry.file), [&](const std::wstring& match) {
            const Load load = source.LoadPicture(match);
            if (load == Load::kCannotOpen) {
                source.Log(CannotOpenBackgroundText(entry.file), 1);
                // One match that cannot be opened ends this pattern's search, and the log names
                // the pattern, not the match. A match that cannot be decoded is passed over and
                // the search goes on.
                return false;
            }
            if (load == Load::kLoaded) {
                source.AddPicture(entry.colour, match, true);
                ++count;
            }
            return count < kMaxPatternBackgrounds;
        });
    }
    return count;
}

// Up to five cells make one column only as tall as needed; beyond that the height stays at five
// rows and the columns round up, so 6 gives 2 by 5. The 64-bit sum keeps counts near INT_MAX from
// overflowing.
SIZE GetNewPageGridSize(int count) noexcept {
    if (count <= 0) return SIZE{0, 0};
    if (count <= 5) return SIZE{1, count};
    return SIZE{static_cast<LONG>((static_cast<long long>(count) + 4) / 5), 5};
}

NewPageGrid::NewPageGrid(int backgrounds, int pages) noexcept
    : m_backgrounds(std::max(backgrounds, 0)),
      m_pages(std::max(pages, 0)),
      m_b(GetNewPageGridSize(backgrounds)),
      m_p(GetNewPageGridSize(pages)) {}

// The parts stand side by side, so columns add up while the taller part sets the rows. Seven
// backgrounds and three pages take 2 + 1 columns and 5 rows, 360 by 500 pixels.
SIZE NewPageGrid::PanelSize() const noexcept {
    const long long columns = static_cast<long long>(m_b.cx) + m_p.cx;
    const long long rows = std::max(m_b.cy, m_p.cy);
    return SIZE{static_cast<LONG>(std::min<long long>(columns * kNewPageCellWidth, INT_MAX)),
                static_cast<LONG>(rows * kNewPageCellHeight)};
}

RECT NewPageGrid::BackgroundPart() const noexcept {
    return RECT{
        0, 0,
        static_cast<LONG>(std::min<long long>(static_cast<long long>(m_b.cx) * kNewPageCellWidth, INT_MAX)),
        static_cast<LONG>(m_b.cy * kNewPageCellHeight)};
}

// Index 7 is column 1, row 2, so its cell starts at (120, 200). The index is not checked against
// the count.
RECT NewPageGrid::BackgroundCell(int index) const noexcept { return CellAt(index / 5, index % 5); }

RECT NewPageGrid::PageCell(int index) const noexcept {
    return CellAt(static_cast<long long>(m_b.cx) + index / 5, index % 5);
}

RECT NewPagePictureRect(RECT cell) noexcept {
    return RECT{cell.left + kNewPageCellMargin, cell.top + kNewPageCellMargin,
                cell.right - kNewPageCellMargin, cell.bottom - kNewPageCellMargin};
}

// For the cell at the origin the picture is (5, 5, 115, 95) and this corner (95, 5, 115, 25); the
// other button is (95, 75, 115, 95), so the two do not overlap.
RECT NewPageDeleteCorner(RECT cell) noexcept {
    const RECT p = NewPagePictureRect(cell);
    return RECT{p.right - kNewPageCornerSize, p.top, p.right, p.top + kNewPageCornerSize};
}

RECT NewPageBackgroundOnlyCorner(RECT cell) noexcept {
    const RECT p = NewPagePictureRect(cell);
    return RECT{p.right - kNewPageCornerSize, p.bottom - kNewPageCornerSize, p.right, p.bottom};
}

NewPageHit HitTestNewPage(const NewPageGrid& grid, int x, int y) noexcept {
    NewPageHit hit;
    const long long b = grid.Backgrounds(), p = grid.Pages();
    if (x == INT_MAX) {
        if (y >= 0 && y < b) {
            hit.kind = NewPageHit::kBackground;
            hit.index = y;
        } else if (y >= b && y - b < p) {
            // With seven backgrounds, y = 9 is page 2.
            hit.kind = NewPageHit::kPage;
            hit.index = static_cast<int>(y - b);
        }
        return hit;
    }
    if (x < 0 || y < 0) return hit;
    const long long column = x / kNewPageCellWidth, row = y / kNewPageCellHeight;
    // Without this test a point below the fifth row would be counted as a cell of the next column.
    if (row >= 5) return hit;
    const long long backgroundColumns = GetNewPageGridSize(grid.Backgrounds()).cx;
    if (column < backgroundColumns) {
        const long long index = column * 5 + row;
        if (index < b) {
            hit.kind = NewPageHit::kBackground;
            hit.index = static_cast<int>(index);
        }
        // The empty space under the last background gives no hit instead of running on into the
        // pages.
        return hit;
    }
    const long long page = (column - backgroundColumns) * 5 + row;
    if (page >= p) return hit;
    hit.index = static_cast<int>(page);
    const RECT cell = grid.PageCell(hit.index);
    if (Inside(NewPageDeleteCorner(cell), x, y)) {
        hit.kind = NewPageHit::kDeletePage;
    } else {
        // The whole cell counts as the page, including the margin around its picture.
        hit.kind = NewPageHit::kPage;
        hit.backgroundOnly = Inside(NewPageBackgroundOnlyCorner(cell), x, y);
    }
    return hit;
}

// The low 15 bits hold the index plus one and bit 0x8000 the background-only choice: index 2 gives
// 3, or 0x8003 with it. Indexes up to 32766 fit; the next one wraps to 0.
int HistoryPageSelector(int index, bool backgroundOnly) noexcept {
    return ((index + 1) & 0x7FFF) | (backgroundOnly ? 0x8000 : 0);
}

RECT FitPictureInBox(int width, int height, int boxWidth, int boxHeight, bool enlarge) noexcept {
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0) return RECT{0, 0, 0, 0};
    long long w = width, h = height;
    // height / width < boxHeight / boxWidth, exactly: the width fills the box.
    if (static_cast<long long>(height) * boxWidth < static_cast<long long>(boxHeight) * width) {
        // A 400 x 200 picture in a 110 x 90 box becomes 110 x 55 at (0, 17). One of 50 x 40 keeps
        // its size without enlarge and is only centred, at (30, 25).
        if (enlarge || boxWidth < width) {
            w = boxWidth;
            // Division truncates, so a very flat picture can end with height 0: 1000 x 1 in a
            // width of 110 does.
            h = static_cast<long long>(height) * boxWidth / width;
        }
    } else if (enlarge || boxHeight < height) {
        w = static_cast<long long>(width) * boxHeight / height;
        h = boxHeight;
    }
    const auto left = static_cast<LONG>((boxWidth - w) / 2), top = static_cast<LONG>((boxHeight - h) / 2);
    return RECT{left, top, left + static_cast<LONG>(w), top + static_cast<LONG>(h)};
}

}  // namespace SystemToolbar
