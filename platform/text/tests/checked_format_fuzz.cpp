// The checked formatter on any text: it never reads past its values, and what it accepts it
// prints exactly as the C library prints it.
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>

#include "lxtext/CheckedFormat.h"

// The first byte picks how many values are passed, 0 to 5; the rest becomes the format, two bytes
// to a character, low byte first.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t count = data[0] % 6;
    std::wstring format;
    for (std::size_t i = 1; i + 1 < size; i += 2)
        format.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    const int v[5] = {-12, 0, 7, 2147483647, -2147483647 - 1};
    std::wstring out;
    switch (count) {
        case 0: out = lxtext::FormatIntegers(format, L"F", {}); break;
        case 1: out = lxtext::FormatIntegers(format, L"F", {v[0]}); break;
        case 2: out = lxtext::FormatIntegers(format, L"F", {v[0], v[1]}); break;
        case 3: out = lxtext::FormatIntegers(format, L"F", {v[0], v[1], v[2]}); break;
        case 4: out = lxtext::FormatIntegers(format, L"F", {v[0], v[1], v[2], v[3]}); break;
        default: out = lxtext::FormatIntegers(format, L"F", {v[0], v[1], v[2], v[3], v[4]}); break;
    }
    // The fallback "F" has no conversions: for count 0 it is rendered, otherwise returned as it
    // stands, and both give "F".
    if (!lxtext::HoldsIntegerConversions(format, count)) {
        if (out != L"F") __builtin_trap();
        return 0;
    }
    // The C library would stop at a null character, while FormatIntegers prints on past it.
    if (format.find(L'\0') != std::wstring::npos) return 0;
    static wchar_t buffer[1 << 16];
    // The printf functions ignore surplus arguments, so all five values can be passed whatever the
    // count.
    int n =
        std::swprintf(buffer, sizeof buffer / sizeof buffer[0], format.c_str(), v[0], v[1], v[2], v[3], v[4]);
    // A negative n leaves no library output to compare with.
    if (n >= 0 && out != std::wstring(buffer, static_cast<std::size_t>(n))) __builtin_trap();
    return 0;
}
