#pragma once
// The spotlight's frame while a drag runs, drawn straight into 32-bit premultiplied pixels: opaque
// black with the hole cleared and a 30-pixel ring along its outline, without anti-aliasing or the
// soft edge (the full drawing is made once the drag ends). Row by row, the hole and the ring are
// spans, so a frame costs about as much as filling the memory once.

#include <LxBoard/LxTypes.h>

#include <cstddef>
#include <cstdint>

#include "SpotlightRules.h"

namespace bcn {

// Pixels of a W x H image: topRow is the first pixel of the top row, stride the distance in
// pixels from one row to the next below (negative for bottom-up storage).
struct PixelRows {
    std::uint32_t* topRow;
    std::ptrdiff_t stride;
    int width;
    int height;
    std::uint32_t* Row(int y) const { return topRow + stride * y; }
};

constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;
constexpr int kRingPenWidth = 30;

// The drag frame: the ring's inner and outer edges are the hole's outline moved by half the pen
// width (offset ellipses for a circle's hole). ring is a premultiplied 0xAARRGGBB colour.
void DrawDragMask(const PixelRows& pixels, const RECT& hole, HoleShape shape, std::uint32_t ring);

// What DrawDragMask leaves at pixel (x, y): the reference of its tests, one pixel at a time.
std::uint32_t DragMaskPixel(int x, int y, const RECT& hole, HoleShape shape, std::uint32_t ring);

// Premultiplied source-over of src (w x h) with its top-left at (x, y) of dst, clipped to dst.
void BlendOver(const PixelRows& dst, const PixelRows& src, int x, int y);

}  // namespace bcn
