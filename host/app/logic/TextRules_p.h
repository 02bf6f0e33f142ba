/*
 * Trims, folds case and reads decimal numbers the same way in any locale: blanks are space and
 * tab, and only A to Z change case. Trimmed views point into the caller's text and copy nothing.
 */
#pragma once
// Text helpers shared by the host's rule files.

#include <climits>
#include <optional>
#include <string_view>

namespace ScriboraHost::text {

inline bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

inline wchar_t Lower(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

inline std::wstring_view TrimLeft(std::wstring_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return s.substr(i);
}

inline std::wstring_view Trim(std::wstring_view s) {
    s = TrimLeft(s);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A strict decimal integer: blanks, optional sign, digits, blanks; nothing else.
inline std::optional<int> ParseDecimal(std::wstring_view s) {
    s = Trim(s);
    if (s.empty()) return std::nullopt;
    bool negative = false;
    size_t i = 0;
    if (s[0] == L'+' || s[0] == L'-') {
        negative = s[0] == L'-';
        i = 1;
    }
    if (i >= s.size()) return std::nullopt;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < L'0' || s[i] > L'9') return std::nullopt;
        v = v * 10 + (s[i] - L'0');
        // Checking after each digit keeps the 64-bit value from overflowing. The sign is applied
        // later, so -2147483647 is the lowest number accepted.
        if (v > INT_MAX) return std::nullopt;
    }
    return static_cast<int>(negative ? -v : v);
}

}  // namespace ScriboraHost::text
