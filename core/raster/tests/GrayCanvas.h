#pragma once
// An 8-bit bottom-up coverage buffer for tests, fenced by guard bytes before, after and in the
// padding of every row, so that a write outside the drawing shows up on every platform (not
// only under AddressSanitizer).

#include <cstdint>
#include <vector>

#include "LxGrayRaster_p.h"

class GrayCanvas {
public:
    static constexpr BYTE kGuard = 0xA5;
    static constexpr int kFence = 64;

    GrayCanvas(int width, int height, BYTE fill = 0)
        : m_width(width),
          m_height(height),
          m_stride(((width + 3) & ~3) + 4),
          m_mem(static_cast<std::size_t>(2 * kFence + m_stride * height), kGuard) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) At(x, y) = fill;
    }

    lxboard::raster::Plane Plane() { return {m_mem.data() + kFence, m_width, m_height, m_stride}; }

    BYTE& At(int x, int y) {
        return m_mem[static_cast<std::size_t>(kFence + (m_height - 1 - y) * m_stride + x)];
    }

    // True when no guard byte (fences and row padding) was touched.
    bool GuardsIntact() const {
        for (int i = 0; i < kFence; ++i)
            if (m_mem[static_cast<std::size_t>(i)] != kGuard ||
                m_mem[m_mem.size() - 1 - static_cast<std::size_t>(i)] != kGuard)
                return false;
        for (int row = 0; row < m_height; ++row)
            for (int x = m_width; x < m_stride; ++x)
                if (m_mem[static_cast<std::size_t>(kFence + row * m_stride + x)] != kGuard) return false;
        return true;
    }

    int CountNonZero() {
        int n = 0;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) n += At(x, y) != 0;
        return n;
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    int m_width;
    int m_height;
    int m_stride;
    std::vector<BYTE> m_mem;
};
