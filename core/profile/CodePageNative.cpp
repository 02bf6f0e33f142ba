// Stand-in conversion for native builds: UTF-8 for 65001, Latin-1 for every other code page.
#if !defined(_WIN32)
#include "CodePage_p.h"

namespace lxboard::profile {

namespace {

// Writes the shortest form for c and does no checking of its own: the caller must already have
// replaced surrogates and values above 0x10FFFF. For 0x20AC the third branch gives E2 (0xE0 | 2),
// 82 (0x80 | 2) and AC (0x80 | 0x2C).
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::wstring DecodeUtf8(const unsigned char* p, std::size_t n) {
    std::wstring out;
    // A character takes at least one byte, so n is an upper bound for the result's length.
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        unsigned char b = p[i];
        char32_t c;
        std::size_t len;
        // The smallest value that needs this length. It exposes overlong forms: C0 80 decodes to
        // 0, below 0x80, and is replaced.
        char32_t min;
        if (b < 0x80) {
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            len = 2;
            min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            len = 3;
            min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            len = 4;
            min = 0x10000;
        } else {
            out += L'\xFFFD';
            ++i;
            continue;
        }
        std::size_t k = 1;
        // Stops at the first byte that is not a continuation byte, or at the end of the input, so
        // k counts the bytes that really belong to this sequence.
        for (; k < len && i + k < n && (p[i + k] & 0xC0) == 0x80; ++k) c = (c << 6) | (p[i + k] & 0x3F);
        if (k < len || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += L'\xFFFD';
            // Skipping k bytes rather than len keeps the byte that broke the sequence. E2 82 41
            // gives one U+FFFD, then 'A'.
            i += k;
            continue;
        }
        out += static_cast<wchar_t>(c);
        i += len;
    }
    return out;
}

}  // namespace

std::wstring DecodeText(const char* bytes, std::size_t size, UINT codePage) {
    // Unsigned bytes keep values from 0x80 up positive, so E9 widens to 0x00E9.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    if (codePage == 65001) return DecodeUtf8(p, size);
    std::wstring out(size, L'\0');
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<wchar_t>(p[i]);
    return out;
}

bool EncodeText(const std::wstring& text, UINT codePage, std::string& out) {
    out.clear();
    out.reserve(text.size());
    bool lossless = true;
    for (wchar_t w : text) {
        auto c = static_cast<char32_t>(w);
        if (codePage == 65001) {
            if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
                lossless = false;
                // The replacement is encoded like other text, as EF BF BD, so the output stays
                // valid UTF-8 although the result is false.
                c = 0xFFFD;
            }
            AppendUtf8(out, c);
        } else if (c <= 0xFF) {
            out += static_cast<char>(c);
        } else {
            out += '?';
            lossless = false;
        }
    }
    return lossless;
}

}  // namespace lxboard::profile
#endif
