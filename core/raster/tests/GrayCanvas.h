#pragma once
// An 8-bit bottom-up coverage buffer for tests, fenced by guard bytes before, after and in the
// padding of every row, so that a write outside the drawing shows up on every platform (not
// only under AddressSanitizer).

#include <cstdint>
#include <vector>

#include "LxGrayRaster.h"

class GrayCanvas {
public:
    static constexpr BYTE kGuard = 0xA5;
    static constexpr int kFence = 64;

    GrayCanvas(int width, int height, BYTE fill = 0)
        : width_(width),
          height_(height),
          stride_(((width + 3) & ~3) + 4),
          mem_(static_cast<std::size_t>(2 * kFence + stride_ * height), kGuard) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) At(x, y) = fill;
    }

    LxGrayRaster::Plane Plane() { return {mem_.data() + kFence, width_, height_, stride_}; }

    BYTE& At(int x, int y) {
        return mem_[static_cast<std::size_t>(kFence + (height_ - 1 - y) * stride_ + x)];
    }

    // True when no guard byte (fences and row padding) was touched.
    bool GuardsIntact() const {
        for (int i = 0; i < kFence; ++i)
            if (mem_[static_cast<std::size_t>(i)] != kGuard ||
                mem_[mem_.size() - 1 - static_cast<std::size_t>(i)] != kGuard)
                return false;
        for (int row = 0; row < height_; ++row)
            for (int x = width_; x < stride_; ++x)
                if (mem_[static_cast<std::size_t>(kFence + row * stride_ + x)] != kGuard) return false;
        return true;
    }

    int CountNonZero() {
        int n = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) n += At(x, y) != 0;
        return n;
    }

    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    int width_;
    int height_;
    int stride_;
    std::vector<BYTE> mem_;
};
