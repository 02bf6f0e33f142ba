/*
 * Reads a decimal or hexadecimal number from the start of wide text into 32 bits: blanks, a sign
 * and a 0x are stepped over, and digits are taken until the first character outside the base.
 */
#include "lxskin/Numbers.h"

namespace lxskin {

namespace {
int DigitValue(wchar_t c) noexcept {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'z') return c - L'a' + 10;
    if (c >= L'A' && c <= L'Z') return c - L'A' + 10;
    return 99;
}
bool IsBlank(wchar_t c) noexcept {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}
}  // namespace

std::uint32_t WinWcstoul(const wchar_t* text, const wchar_t** end, int base) noexcept {
    if (end) *end = text;
    if (!text || (base != 10 && base != 16)) return 0;
    const wchar_t* p = text;
    while (IsBlank(*p)) ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-') {
        negative = *p == L'-';
        ++p;
    }
    // The prefix counts only when a hex digit follows it: "0xg" gives 0 and leaves end at the x.
    if (base == 16 && p[0] == L'0' && (p[1] == L'x' || p[1] == L'X') && DigitValue(p[2]) < 16) p += 2;
    std::uint64_t value = 0;
    bool overflow = false;
    const wchar_t* digits = p;
    for (int d; (d = DigitValue(*p)) < base; ++p) {
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (value > 0xFFFFFFFFull) {
            overflow = true;
            value = 0xFFFFFFFFull;  // keeps the product small; the digits are still consumed
        }
    }
    if (p == digits) return 0;
    if (end) *end = p;
    if (overflow) return 0xFFFFFFFFu;
    const auto v = static_cast<std::uint32_t>(value);
    // A minus wraps modulo 2^32, so "-1" gives 0xFFFFFFFF; an overflow has already returned,
    // whatever the sign.
    return negative ? 0u - v : v;
}

}  // namespace lxskin
