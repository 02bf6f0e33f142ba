/*
 * Computes page rectangles, preview slots, scroll targets, numbered file names and encoder choices
 * from the arguments alone, keeping no state between calls. The band and ratio from LayOutSheet
 * have the form FitPage takes as its area and areaRatio. Sizes go through float and are truncated
 * to whole pixels, and empty sizes are caught before they are divided by.
 */
#include "PrintLayout.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace SystoolLayer {

PrintRect FitPage(const PrintRect& area, float areaRatio, int pageWidth, int pageHeight, bool arrange) {
    if (pageWidth <= 0 || pageHeight <= 0) return {area.left, area.top, area.left, area.top};
    const float t = static_cast<float>(pageHeight) / static_cast<float>(pageWidth);
    PrintRect f{0, 0, area.Width(), area.Height()};
    // A page flatter than the area is limited by its width, any other by its height. A 1000 x 500
    // page in a 700 x 1000 area has t = 0.5, so it becomes 700 x 350 and, when centred, moves down
    // by 325.
    if (t < areaRatio)
        f.bottom = static_cast<int>(static_cast<float>(f.right) * t);
    else
        f.right = static_cast<int>(static_cast<float>(f.bottom) / t);
    int dx = area.left;
    int dy = area.top;
    if (!arrange) {
        dx += (area.Width() - f.Width()) / 2;
        dy += (area.Height() - f.Height()) / 2;
    }
    return {f.left + dx, f.top + dy, f.right + dx, f.bottom + dy};
}

SheetLayout LayOutSheet(int width, int height, int dpiY) {
    SheetLayout s;
    // Integer division: 600 dpi gives 85 pixels, so a sheet 6600 high has its band from 85 to
    // 6515.
    s.margin = dpiY / 7;
    s.band = {0, s.margin, width, height - s.margin};
    s.header = {0, 0, width, s.margin};
    s.footer = {0, height - s.margin, width, height};
    s.ratio =
        s.band.Width() > 0 ? static_cast<float>(s.band.Height()) / static_cast<float>(s.band.Width()) : 1.0f;
    return s;
}

PreviewSlots LayOutPreview(int width, int height, const PrintRect& geometry, int pageCount, int currentPage) {
    PreviewSlots p;
    // right already includes the left offset, so adding left again counts an equal margin on the
    // far side: offset 100 and right 4900 make a sheet 5000 wide.
    const long long sheetWidth = static_cast<long long>(geometry.right) + geometry.left;
    const long long sheetHeight = static_cast<long long>(geometry.bottom) + geometry.top;
    // A sheet without size (no printer answered) previews as a square one.
    p.sheetRatio = sheetWidth > 0 && sheetHeight > 0
                       ? static_cast<float>(sheetHeight) / static_cast<float>(sheetWidth)
                       : 1.0f;
    PrintRect s{10, 10, width - 10, height - 10};
    // A preview less than 20 high gives a negative height, which the clamp turns into width 0; the
    // upper bound keeps the conversion to int in range.
    const float w = std::clamp(static_cast<float>(s.Height()) / p.sheetRatio, 0.0f, 1048576.0f);
    p.slotWidth = static_cast<int>(w);
    s.left = (width - p.slotWidth) / 2;
    s.right = s.left + p.slotWidth;
    const long long step = p.slotWidth + 15;
    for (int i = 0; i < pageCount; ++i) {
        // The current page has shift 0 and earlier pages go negative. With slots 100 wide the step
        // is 115, so the next page starts 115 to the right. The 64-bit product is clamped before
        // it is narrowed to int.
        const long long shift = step * (static_cast<long long>(i) - std::max(currentPage, 0));
        const long long clamped = std::clamp(shift, -(1LL << 30), 1LL << 30);
        const int d = static_cast<int>(clamped);
        p.slots.push_back({s.left + d, s.top, s.right + d, s.bottom});
    }
    return p;
}

std::optional<int> ScrollTarget(int code, int position, int thumbPosition, int pageCount) {
    int target;
    switch (code) {
        case 0:  // SB_LINELEFT
        case 2:  // SB_PAGELEFT
        case 6:  // SB_LEFT: one page, like the others
            target = position - 1;
            break;
        case 1:  // SB_LINERIGHT
        case 3:  // SB_PAGERIGHT
        case 7:  // SB_RIGHT
            target = position + 1;
            break;
        case 5:  // SB_THUMBTRACK
            target = thumbPosition;
            break;
        default: return std::nullopt;  // SB_THUMBPOSITION, SB_ENDSCROLL and any other
    }
    // Stepping left from page 0 gives none, while stepping right from the last page gives that
    // last page again.
    if (target < 0 || pageCount <= 0) return std::nullopt;
    return std::min(target, pageCount - 1);
}

std::vector<std::wstring> NumberedPaths(std::wstring_view path, std::size_t count) {
    std::vector<std::wstring> out;
    if (count == 1) {
        out.emplace_back(path);
        return out;
    }
    const std::size_t nameStart = [&] {
        const std::size_t sep = path.find_last_of(L"\\/:");
        return sep == std::wstring_view::npos ? 0 : sep + 1;
    }();
    std::wstring_view base = path;
    std::wstring_view ending;
    const std::size_t dot = path.rfind(L'.');
    // In "a.b\scan" the dot lies before the name, so the number goes at the very end. A path that
    // is just ".jpg" counts as having no ending.
    if (dot != std::wstring_view::npos && dot >= nameStart && dot > 0) {
        base = path.substr(0, dot);
        ending = path.substr(dot);
    }
    for (std::size_t j = 0; j < count; ++j) {
        std::wstring number = std::to_wstring(j);
        // Pads to four digits; from 10000 on the number simply grows longer.
        if (number.size() < 4) number.insert(0, 4 - number.size(), L'0');
        out.push_back(std::wstring(base) + number + std::wstring(ending));
    }
    return out;
}

ImageEncoder EncoderForPath(std::wstring_view path) {
    std::wstring lower(path);
    for (wchar_t& c : lower)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    auto endsWith = [&](std::wstring_view ending) {
        // The strict comparison requires something before the ending, so a bare ".bmp" yields
        // None.
        return lower.size() > ending.size() &&
               lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0;
    };
    if (endsWith(L".bmp")) return ImageEncoder::Bmp;
    if (endsWith(L".jpg") || endsWith(L".jpeg")) return ImageEncoder::Jpeg;
    if (endsWith(L".gif")) return ImageEncoder::Gif;
    if (endsWith(L".tif") || endsWith(L".tiff")) return ImageEncoder::Tiff;
    return ImageEncoder::None;
}

}  // namespace SystoolLayer
