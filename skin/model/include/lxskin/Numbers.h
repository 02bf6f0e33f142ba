#pragma once
// Number parsing as the skin reads its settings and presets on Windows.

#include <cstdint>

namespace lxskin {

// wcstoul as Windows' C runtime answers it, where unsigned long has 32 bits, on every platform:
// leading white space, an optional sign, an optional 0x/0X prefix for base 16, then digits. No
// digits gives 0 with end at text; a value beyond 32 bits gives 0xFFFFFFFF; a minus sign negates
// modulo 2^32. base is 10 or 16. end may be null.
std::uint32_t WinWcstoul(const wchar_t* text, const wchar_t** end, int base) noexcept;

}  // namespace lxskin
