/*
 * Sums each colour channel over the top and bottom rows of a picture and divides by the number of
 * samples.
 */
#include "PageEdge.h"

#include <algorithm>
#include <cstddef>

namespace ScriboraHost {

std::uint32_t ComputeEdgeColor(const std::uint32_t* pixels, int width, int height, int strideWords) {
    if (!pixels || width <= 0 || height <= 0 || strideWords < width) return 0;
    const int bandRows = height > 1 ? 2 : height;
    // Up to 51 pixels of a row; never past its last pixel, however narrow the picture.
    const int columns = std::min(width, 51);
    double sumR = 0, sumG = 0, sumB = 0;
    long long count = 0;
    auto addRow = [&](int row) {
        const std::uint32_t* p = pixels + static_cast<std::ptrdiff_t>(row) * strideWords;
        for (int x = 0; x < columns; ++x) {
            sumR += (p[x] >> 16) & 0xFF;
            sumG += (p[x] >> 8) & 0xFF;
            sumB += p[x] & 0xFF;
            ++count;
        }
    };
    for (int r = 0; r < bandRows; ++r) addRow(r);
    // In pictures under four rows the bands overlap: with three, row 1 is added twice. The count
    // grows along with the sums, so the average still holds.
    for (int r = height - bandRows; r < height; ++r) addRow(r);
    auto average = [&](double sum) {
        return static_cast<std::uint32_t>(std::min(255.0, sum / static_cast<double>(count)));
    };
    // Red moves to the low byte: a border of 0xFF102030 gives 0x00302010.
    return average(sumR) | (average(sumG) << 8) | (average(sumB) << 16);
}

}  // namespace ScriboraHost
