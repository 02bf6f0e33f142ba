// The system's conversion between code pages and UTF-16.
#include <windows.h>

#include "CodePage_p.h"

namespace lxboard::profile {

std::wstring DecodeText(const char* bytes, std::size_t size, UINT codePage) {
    std::wstring out;
    if (size == 0) return out;
    const int n = static_cast<int>(size);
    int chars = MultiByteToWideChar(codePage, 0, bytes, n, nullptr, 0);
    if (chars <= 0) {
        // An unknown code page: keep the bytes rather than lose the line.
        out.resize(size);
        for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<unsigned char>(bytes[i]);
        return out;
    }
    out.resize(static_cast<std::size_t>(chars));
    MultiByteToWideChar(codePage, 0, bytes, n, out.data(), chars);
    return out;
}

bool EncodeText(const std::wstring& text, UINT codePage, std::string& out) {
    out.clear();
    if (text.empty()) return true;
    const int n = static_cast<int>(text.size());
    int bytes = WideCharToMultiByte(codePage, 0, text.data(), n, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return false;
    out.resize(static_cast<std::size_t>(bytes));
    WideCharToMultiByte(codePage, 0, text.data(), n, out.data(), bytes, nullptr, nullptr);
    // The default-character flag is not offered for every code page; reading the bytes back is
    // the one test that holds for all of them.
    return DecodeText(out.data(), out.size(), codePage) == text;
}

}  // namespace lxboard::profile
