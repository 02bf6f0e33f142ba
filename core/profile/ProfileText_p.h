#pragma once
// Text helpers shared by the profile sources.

#include <string>

#include "LxBoard/LxTypes.h"

namespace lxboard::profile {

// The white space that lines, keys and values are trimmed of: the same on every platform so
// that a file reads alike everywhere.
inline bool IsSpace(wchar_t c) noexcept {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

inline std::wstring Trim(const std::wstring& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsSpace(text[b])) ++b;
    while (e > b && IsSpace(text[e - 1])) --e;
    return text.substr(b, e - b);
}

inline void TrimInPlace(std::wstring& text) {
    std::size_t e = text.size();
    while (e > 0 && IsSpace(text[e - 1])) --e;
    text.resize(e);
    std::size_t b = 0;
    while (b < e && IsSpace(text[b])) ++b;
    text.erase(0, b);
}

inline wchar_t LowerAscii(wchar_t c) noexcept {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// Names and keys of this format are compared with both sides lowered.
inline bool EqualsNoCase(const std::wstring& a, const wchar_t* b) noexcept {
    std::size_t i = 0;
    for (; i < a.size(); ++i) {
        if (b[i] == 0 || LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return b[i] == 0;
}

std::wstring MakeNotes(const wchar_t* text);

std::string EncodeForFile(const std::wstring& text, bool atStart, bool* ok);

// Writes bytes to a temporary file beside path, then puts it in place of path.
bool ReplaceFileContents(const wchar_t* path, const std::string& bytes);

}  // namespace lxboard::profile
