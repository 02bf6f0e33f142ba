#pragma once
// The colour a picture page shows around the picture: the average of the picture's border.

#include <cstdint>

namespace ScriboraHost {

// The average colour of a picture's border: the first and the last (at most) two rows, the first
// (at most) 51 pixels of each; pixels are 0xAARRGGBB words, rows strideWords apart. Returns a
// COLORREF 0x00BBGGRR. An empty picture gives black.
std::uint32_t ComputeEdgeColor(const std::uint32_t* pixels, int width, int height, int strideWords);

}  // namespace ScriboraHost
