#pragma once
// The print and save dialog's rules that need no window system: where a page goes on a sheet or in
// a preview slot, which page a scroll code chooses, how the files of several pages are numbered and
// which image encoder a file name asks for.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SystoolLayer {

struct PrintRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const noexcept { return right - left; }
    int Height() const noexcept { return bottom - top; }
    bool operator==(const PrintRect&) const = default;
};

// The rectangle a page of pageWidth x pageHeight takes in area, whose own height-to-width ratio is
// given: the page keeps its proportions, fills the area's width or height, and sits at the area's
// top-left corner (arrange) or in its middle. A page without pixels gets an empty rectangle.
PrintRect FitPage(const PrintRect& area, float areaRatio, int pageWidth, int pageHeight, bool arrange);

// A printed sheet of width x height device pixels: a header and a footer band of one seventh of an
// inch (dpiY / 7) and the band between them that takes the page.
struct SheetLayout {
    int margin = 0;
    PrintRect band;
    PrintRect header;
    PrintRect footer;
    float ratio = 1.0f;  // band height / band width
};
SheetLayout LayOutSheet(int width, int height, int dpiY);

// The preview's slots: one per page, each as wide as a sheet of the printer's proportions standing
// in the preview's height less 10 on every side, 15 apart, the current page's slot centred.
// geometry: left, top = the printable area's offsets, right, bottom = offset + printable size.
struct PreviewSlots {
    float sheetRatio = 1.0f;  // (bottom + top) / (right + left); 1 for a sheet without size
    int slotWidth = 0;
    std::vector<PrintRect> slots;  // one per page
};
PreviewSlots LayOutPreview(int width, int height, const PrintRect& geometry, int pageCount, int currentPage);
// A slot that shows in a preview of that width.
inline bool SlotVisible(const PrintRect& slot, int width) noexcept {
    return slot.right >= 0 && slot.left < width;
}

// The page a horizontal scroll code chooses (codes of WM_HSCROLL), or none.
std::optional<int> ScrollTarget(int code, int position, int thumbPosition, int pageCount);

// The paths of count pages saved under the chosen path: one page keeps it; more are numbered from
// 0000 before the file name's ending ("scan.jpg" -> "scan0000.jpg", "scan0001.jpg", ...). Only the
// file name's last dot counts, never one in a folder name.
std::vector<std::wstring> NumberedPaths(std::wstring_view path, std::size_t count);

// The encoder a file name's ending asks for (compared ignoring case), or None.
enum class ImageEncoder { None, Bmp, Jpeg, Gif, Tiff };
ImageEncoder EncoderForPath(std::wstring_view path);

}  // namespace SystoolLayer
