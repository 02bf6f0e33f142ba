// Drives all five drawing operations with arbitrary plane sizes, strides, geometry and values.
// The plane is allocated to its exact byte size, so AddressSanitizer reports any write outside
// it; UndefinedBehaviorSanitizer reports any float converted out of range.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "LxGrayRaster_p.h"

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_p(data), m_end(data + size) {}
    bool More() const { return m_p < m_end; }
    std::uint8_t Byte() { return m_p < m_end ? *m_p++ : 0; }
    // Either raw bits (NaN, infinities, huge values, denormals) or a value near the plane.
    float Value() {
        const std::uint8_t mode = Byte();
        if (mode & 1) {
            std::uint32_t bits = 0;
            for (int i = 0; i < 4; ++i) bits = (bits << 8) | Byte();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        const int v = static_cast<std::int16_t>((Byte() << 8) | Byte());
        return static_cast<float>(v) / static_cast<float>(1 + (mode >> 1));
    }

private:
    const std::uint8_t* m_p;
    const std::uint8_t* m_end;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const int width = in.Byte() | ((in.Byte() & 1) << 8);  // 0 .. 511
    const int height = in.Byte() | ((in.Byte() & 1) << 8);
    const int stride = width + (in.Byte() & 7);
    std::vector<BYTE> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    const lxboard::raster::Plane plane{pixels.empty() ? nullptr : pixels.data(), width, height, stride};

    for (int ops = 0; in.More() && ops < 16; ++ops) {
        const std::uint8_t op = in.Byte() % 5;
        float a[9];
        for (float& v : a) v = in.Value();
        switch (op) {
            case 0:
                lxboard::raster::DrawLine(plane, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7] > 0);
                break;
            case 1:
                lxboard::raster::FillQuadrilateral(plane, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
                break;
            case 2:
                lxboard::raster::FillGradationalQuadrilateral(plane, a[0], a[1], a[2], a[3], a[4], a[5], a[6],
                                                              a[7], a[8]);
                break;
            case 3: lxboard::raster::FillCircle(plane, a[0], a[1], a[2]); break;
            default: lxboard::raster::FillGradationalCircle(plane, a[0], a[1], a[2], a[3]); break;
        }
    }
    return 0;
}
