/*
 * Builds a PNG file in memory without a compression library and can save it to disk. The encoder
 * prefixes each pixel row with a filter byte, wraps the rows in a zlib stream of stored blocks and
 * frames header, data and end mark as checksummed chunks. An empty result is its only failure
 * signal, and the file writer relies on it. A separate converter turns premultiplied bottom-up
 * bitmaps into the layout the encoder takes.
 */
#include "PngOut.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>

namespace scribora_testing {
namespace {

// Table-driven CRC-32, low bit first. The value is inverted on entry and exit, so passing an
// earlier result as crc continues that checksum over more data.
std::uint32_t Crc32(const std::uint8_t* data, size_t n, std::uint32_t crc = 0) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void Chunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
    PutBE32(out, static_cast<std::uint32_t>(data.size()));
    // The checksum covers type and data but not the length, so the start is noted after the length
    // is written. An empty chunk such as IEND still gets a CRC over its four type bytes.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBE32(out, Crc32(out.data() + start, out.size() - start));
}

}  // namespace

std::vector<std::uint8_t> EncodePngRgba(int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Widening width first makes the product size_t. Surplus bytes in rgba are ignored.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return {};
    std::vector<std::uint8_t> ihdr;
    PutBE32(ihdr, static_cast<std::uint32_t>(width));
    PutBE32(ihdr, static_cast<std::uint32_t>(height));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter method, no interlace
    Chunk(out, "IHDR", ihdr);

    // Raw scanlines, each with filter type 0, wrapped in stored deflate blocks.
    std::vector<std::uint8_t> raw;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    raw.reserve((rowBytes + 1) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const std::uint8_t* row = rgba.data() + rowBytes * static_cast<size_t>(y);
        raw.insert(raw.end(), row, row + rowBytes);
    }
    std::vector<std::uint8_t> z = {0x78, 0x01};
    // Adler-32 of the raw rows, not of the block headers. For bytes 0 and 10, a goes 1, 11 and b
    // goes 1, 12, giving 0x000C000B.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    size_t pos = 0;
    do {
        // A stored block's length has 16 bits, so 70000 raw bytes become blocks of 65535 and 4465,
        // with only the second flagged as last. The length goes low byte first, followed by its
        // complement: 4465 is 71 11 8E EE in hex.
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        z.push_back(pos + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                 raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < raw.size());
    PutBE32(z, (b << 16) | a);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    return out;
}

bool WritePngRgba(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> bytes = EncodePngRgba(width, height, rgba);
    // Returning before the open leaves an existing file untouched when the picture is invalid.
    if (bytes.empty()) return false;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

std::vector<std::uint8_t> RgbaFromPremultipliedBottomUp(const std::uint8_t* bits, int width, int height,
                                                        int stride) {
    std::vector<std::uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        // Output row 0 comes from the last source row. The step is stride, not width * 4, so
        // padded rows work; bits must hold all height rows.
        const std::uint8_t* src = bits + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(stride);
        std::uint8_t* dst = rgba.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t B = src[x * 4], G = src[x * 4 + 1], R = src[x * 4 + 2], A = src[x * 4 + 3];
            auto un = [A](std::uint8_t c) {
                // Undoes the alpha multiplication, rounding down: 64 at alpha 128 gives 127. Alpha
                // 0 yields black rather than a division by zero, and min caps a color larger than
                // its alpha.
                return A ? static_cast<std::uint8_t>(std::min(255, c * 255 / A)) : std::uint8_t(0);
            };
            dst[x * 4] = un(R);
            dst[x * 4 + 1] = un(G);
            dst[x * 4 + 2] = un(B);
            dst[x * 4 + 3] = A;
        }
    }
    return rgba;
}

}  // namespace scribora_testing
