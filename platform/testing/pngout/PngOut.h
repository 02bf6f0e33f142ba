#pragma once
// Writes pictures as PNG files for people to look at (demonstration programs and test output).
// Standard C++ only: the image data goes into stored (uncompressed) deflate blocks.

#include <cstdint>
#include <string>
#include <vector>

namespace scribora_testing {

// rgba: width * height pixels, 4 bytes each (red, green, blue, alpha; straight alpha), top row first.
bool WritePngRgba(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

// The PNG file bytes of the same picture.
std::vector<std::uint8_t> EncodePngRgba(int width, int height, const std::vector<std::uint8_t>& rgba);

// Converts a bottom-up premultiplied BGRA bitmap (the core library's 32-bit layout) into top-down
// straight RGBA.
std::vector<std::uint8_t> RgbaFromPremultipliedBottomUp(const std::uint8_t* bits, int width, int height,
                                                        int stride);

}  // namespace scribora_testing
