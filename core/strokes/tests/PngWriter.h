/*
 * Turns an RGBA buffer into a PNG that is built whole in memory and then written in one go.
 * WritePng prefixes each row with a filter byte, wraps the rows in a zlib stream of stored blocks
 * with an Adler-32 trailer, and frames that stream between a header chunk and an end chunk. Crc32
 * supplies the checksum that closes each chunk. Nothing is compressed, so the output is slightly
 * larger than the pixels.
 */
#pragma once
// A minimal PNG writer for test output: 8-bit RGBA, stored (uncompressed) deflate blocks.

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace stroketest {

// The inversions on entry and exit cancel between calls, so passing an earlier result as crc
// continues the same checksum over the next bytes.
inline std::uint32_t Crc32(const std::uint8_t* p, size_t n, std::uint32_t crc = 0) {
    static std::uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            table[i] = c;
        }
        made = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

// rgba: width * height straight-alpha pixels, rows top first. Returns false when the file
// cannot be written.
inline bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        // Filter type 0: the row's bytes follow unfiltered.
        raw.push_back(0);
        raw.insert(raw.end(), rgba.begin() + static_cast<std::ptrdiff_t>(y) * width * 4,
                   rgba.begin() + static_cast<std::ptrdiff_t>(y + 1) * width * 4);
    }
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block holds at most 65535 bytes, so 70000 bytes become a block of 65535 and a final
    // one of 4465. The off == 0 test still lets empty input produce the one final block the stream
    // needs.
    for (size_t off = 0; off < raw.size() || off == 0; off += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - off);
        z.push_back(off + n >= raw.size() ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n & 0xFF));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n & 0xFF));
        z.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xFF));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(off),
                 raw.begin() + static_cast<std::ptrdiff_t>(off + n));
        if (n == 0) {
            break;
        }
    }
    const std::uint32_t adler = (b << 16) | a;
    for (int s = 24; s >= 0; s -= 8) {
        z.push_back(static_cast<std::uint8_t>(adler >> s));
    }
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto chunk = [&out](const char* type, const std::vector<std::uint8_t>& data) {
        const std::uint32_t n = static_cast<std::uint32_t>(data.size());
        for (int s = 24; s >= 0; s -= 8) {
            out.push_back(static_cast<std::uint8_t>(n >> s));
        }
        // The CRC covers the type and the data but not the length written before them.
        std::vector<std::uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        const std::uint32_t crc = Crc32(body.data(), body.size());
        for (int s = 24; s >= 0; s -= 8) {
            out.push_back(static_cast<std::uint8_t>(crc >> s));
        }
    };
    std::vector<std::uint8_t> ihdr;
    for (std::uint32_t v : {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}) {
        for (int s = 24; s >= 0; s -= 8) {
            ihdr.push_back(static_cast<std::uint8_t>(v >> s));
        }
    }
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", z);
    chunk("IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose is evaluated first, so the file is closed even after a short write, and its result
    // catches data that fails to flush.
    return std::fclose(f) == 0 && ok;
}

}  // namespace stroketest
