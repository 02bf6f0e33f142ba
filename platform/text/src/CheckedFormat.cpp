/*
 * Turns a format into a list of literal and conversion pieces and builds the output from that list
 * by hand, so the text never reaches a printf-style function. The check and the formatter use the
 * same parser and the same count, so they agree on what is accepted. The count also guards the
 * rendering step, which takes one value per conversion and has no bound of its own.
 */
#include "lxtext/CheckedFormat.h"

#include <optional>
#include <vector>

namespace lxtext {
namespace {

// Limits the padding one conversion can demand.
constexpr int kMaxWidth = 64;

// When both are set, left beats zero and plus beats space, as in printf.
struct Conversion {
    bool left = false;
    bool zero = false;
    bool plus = false;
    bool space = false;
    int width = 0;
    wchar_t kind = L'd';
};

// One piece of a parsed format: literal text, or a conversion.
struct Piece {
    std::wstring text;
    std::optional<Conversion> conversion;
};

// Splits the format into literal text and conversions; nullopt on anything not accepted.
std::optional<std::vector<Piece>> Parse(std::wstring_view format) {
    std::vector<Piece> pieces;
    std::wstring literal;
    std::size_t i = 0;
    while (i < format.size()) {
        wchar_t c = format[i++];
        if (c != L'%') {
            literal.push_back(c);
            continue;
        }
        if (i < format.size() && format[i] == L'%') {
            literal.push_back(L'%');
            ++i;
            continue;
        }
        Conversion conv;
        // Flags may repeat and come in any order. A leading 0 is taken here, so "%05d" sets zero
        // and then reads width 5.
        for (; i < format.size(); ++i) {
            wchar_t f = format[i];
            if (f == L'-')
                conv.left = true;
            else if (f == L'0')
                conv.zero = true;
            else if (f == L'+')
                conv.plus = true;
            else if (f == L' ')
                conv.space = true;
            else
                break;
        }
        while (i < format.size() && format[i] >= L'0' && format[i] <= L'9') {
            conv.width = conv.width * 10 + (format[i] - L'0');
            // Tested after each digit: "%2147483648d" stops at 214, long before the sum could
            // overflow.
            if (conv.width > kMaxWidth) return std::nullopt;
            ++i;
        }
        if (i >= format.size()) return std::nullopt;
        wchar_t kind = format[i++];
        if (kind != L'd' && kind != L'i' && kind != L'u') return std::nullopt;
        conv.kind = kind;
        pieces.push_back({std::move(literal), std::nullopt});
        // A moved-from string has an unspecified value, so it is emptied before more text is
        // added.
        literal.clear();
        pieces.push_back({{}, conv});
    }
    pieces.push_back({std::move(literal), std::nullopt});
    return pieces;
}

std::size_t CountConversions(const std::vector<Piece>& pieces) {
    std::size_t n = 0;
    for (const Piece& p : pieces) n += p.conversion ? 1 : 0;
    return n;
}

std::wstring Convert(const Conversion& conv, int value) {
    std::wstring digits;
    std::wstring sign;
    unsigned long long magnitude;
    if (conv.kind == L'u') {
        magnitude = static_cast<unsigned int>(value);
    } else if (value < 0) {
        sign = L"-";
        // Widened before the negation, because -INT_MIN does not fit in an int.
        magnitude = static_cast<unsigned long long>(-static_cast<long long>(value));
    } else {
        magnitude = static_cast<unsigned long long>(value);
        if (conv.plus)
            sign = L"+";
        else if (conv.space)
            sign = L" ";
    }
    // Runs at least once, so 0 prints as "0".
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude);
    std::size_t length = sign.size() + digits.size();
    std::size_t width = static_cast<std::size_t>(conv.width);
    if (length >= width) return sign + digits;
    std::size_t pad = width - length;
    if (conv.left) return sign + digits + std::wstring(pad, L' ');
    // Zeros go between sign and digits: -7 with "%05d" has length 2 and pad 3, giving "-0007".
    if (conv.zero) return sign + std::wstring(pad, L'0') + digits;
    return std::wstring(pad, L' ') + sign + digits;
}

std::wstring Render(const std::vector<Piece>& pieces, std::initializer_list<int> values) {
    std::wstring out;
    const int* next = values.begin();
    for (const Piece& p : pieces) {
        if (p.conversion)
            out += Convert(*p.conversion, *next++);
        else
            out += p.text;
    }
    return out;
}

}  // namespace

bool HoldsIntegerConversions(std::wstring_view format, std::size_t count) noexcept {
    // Parse allocates, and an exception leaving a noexcept function would end the program, so a
    // failure counts as not accepted.
    try {
        auto pieces = Parse(format);
        return pieces && CountConversions(*pieces) == count;
    } catch (...) {
        return false;
    }
}

std::wstring FormatIntegers(std::wstring_view format, std::wstring_view fallback,
                            std::initializer_list<int> values) {
    for (std::wstring_view text : {format, fallback}) {
        auto pieces = Parse(text);
        if (pieces && CountConversions(*pieces) == values.size()) return Render(*pieces, values);
    }
    return std::wstring(fallback);
}

}  // namespace lxtext
