#pragma once
// The snapshot plug-in's rules apart from windows: where its tool window goes, which capture its
// "parameters" start, how the capture overlays snap and pick their areas, and how a chosen file
// name selects an image encoder.

#include <LxBoard/LxTypes.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bcn {

// The tool window's client size.
constexpr int kSnapShotClientWidth = 158;
constexpr int kSnapShotClientHeight = 55;

// Capture commands (also the buttons' control ids).
constexpr UINT kCmdCaptureScreen = 32771;
constexpr UINT kCmdCaptureWindow = 32772;
constexpr UINT kCmdCaptureRegion = 32773;

// The requested offset of the window's top-left from the area's top-left, read from the item's
// "position" ("x,y", each number in base 0 as strtol reads it). Without a comma after the first
// character the default (-158, -55) stands, which the placement always centres.
POINT ParsePosition(std::wstring_view text);
// The text stored under "position" for an offset.
std::wstring FormatPosition(POINT offset);

// One axis of the placement: a window hanging out of the area by more than half its size is
// centred, one hanging out by less is pulled inside.
int PlaceAxis(int value, int windowSize, int areaSize);
// The window's absolute top-left for a requested offset, a window size and the area.
POINT PlaceWindow(POINT requested, SIZE window, const RECT& area);

// The capture command of the item's parameters: the whole text, lower-cased, "/screen",
// "/window" or "/region"; 0 for anything else (null included).
UINT StartCommandFor(const wchar_t* parameters);

// ---- capture overlays ----

// A point snaps to an edge of a rectangle when it lies within this many pixels of it.
constexpr int kSnapDistance = 20;
// A region is taken only when it is wider and taller than this.
constexpr int kMinRegionSide = 32;

inline bool Contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
RECT Normalized(const RECT& r);
RECT UnionOf(const std::vector<RECT>& rects);

// Snaps p to the nearest edge of r per axis: to the first pixel inside when it is closer than
// kSnapDistance to it and closer to it than to the other side, else to the last pixel inside
// (right - 1, bottom - 1) when that is closer than kSnapDistance, else it stays.
POINT SnapToRect(POINT p, const RECT& r);

// The region overlay's snapping: the first monitor holding the point snaps it, then the first
// window (in Z order, already filtered to those that may be picked) holding it snaps the
// unsnapped point instead.
POINT SnapPoint(POINT p, const std::vector<RECT>& monitors, const std::vector<RECT>& windows);
// The dragged rectangle from the anchor to the point, both end pixels included.
RECT RegionRect(POINT anchor, POINT point);
bool IsRegionLargeEnough(const RECT& region);

// The monitor overlay's pick: the first monitor holding the point, else the empty rectangle there.
RECT MonitorRectAt(POINT p, const std::vector<RECT>& monitors);
// The window overlay's pick: the first window holding the point, else the first monitor holding
// it, else the empty rectangle there.
RECT WindowRectAt(POINT p, const std::vector<RECT>& monitors, const std::vector<RECT>& windows);

// The part of rect that lies in bounds (empty when they do not meet).
RECT Intersect(const RECT& rect, const RECT& bounds);

// ---- the screen beneath the tool window ----

// The side of the square tiles in which a screen area is compared with the tool window's face.
constexpr int kFaceTile = 16;
// A picture's rows of 32-bit pixels: row y starts at first + y * pitch (pitch in pixels).
struct PixelView {
    const std::uint32_t* first;
    std::ptrdiff_t pitch;
    int width;
    int height;
};
// The view of a bitmap (a CLxBitmap) whose rows are stored bottom-up: its top row, GetRow(0), is
// the last in memory, and each row below it lies one stride before.
template <class Bitmap>
PixelView ViewOf(const Bitmap& bitmap) {
    return PixelView{reinterpret_cast<const std::uint32_t*>(bitmap.GetRow(0)), -bitmap.GetStride() / 4,
                     bitmap.GetWidth(), bitmap.GetHeight()};
}
// Where the face was shown: the window's place (screen coordinates, the pictures' extent), the
// monitors, and the windows above it in Z order. Only the place's pixels on a monitor and under no
// window above showed the window; elsewhere the screen keeps its pixels when the window goes (both
// reads black beyond the monitors, the window above there), so those pixels are never waited for.
struct FacePlace {
    RECT place;
    std::vector<RECT> monitors;
    std::vector<RECT> above;
};
// Whether the screen area now shows something else than the window's face in every tile that
// takes part (colour only; the top byte is ignored): then the window is off the screen and the
// windows beneath have painted there. A tile takes part when it holds a pixel that showed the
// window, and only such pixels are compared; with none anywhere there is nothing to wait for.
// Pictures of different sizes never match.
bool FaceGoneEverywhere(const PixelView& face, const PixelView& now, const FacePlace& where);

// ---- saving ----

enum class ImageFormat { None, Bmp, Jpeg, Gif, Tiff, Png };
// The encoder for a path by its ending (case ignored), which needs a character before it.
ImageFormat FormatForPath(std::wstring_view path);

// The Save As filter: pairs of shown text and patterns, in order.
struct FilterEntry {
    const wchar_t* text;
    const wchar_t* patterns;
};
extern const FilterEntry kSaveFilter[7];
// The dialog's default extension. The dialog appends the chosen filter's first extension to a
// bare name, and this one where the filter has none ("*.*").
constexpr wchar_t kDefaultExtension[] = L"jpg";
// The filter as the file dialog takes it: text and patterns, each ended by a zero, and one more.
std::wstring SaveFilterString();

}  // namespace bcn
