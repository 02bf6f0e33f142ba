#pragma once
// Formats that come from language files, checked before use. A translated format may hold any
// text; formatting it with printf-style functions lets a stray "%s" or "%n" read or write memory
// the caller never passed. These functions accept only what the caller states: a given number of
// integer conversions and nothing else, and otherwise use the caller's own (English) default.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace lxtext {

// True when format holds exactly count conversions, each "%" [flags "-+ 0"] [width 1-64] one of
// "d", "i" or "u", besides any number of "%%". No precision, length modifier, "*" or other
// conversion is accepted.
bool HoldsIntegerConversions(std::wstring_view format, std::size_t count) noexcept;

// Formats format with the integers when HoldsIntegerConversions(format, values.size()) holds, else
// formats fallback the same way. A fallback that fails the check too is returned as it stands.
// The conversions behave as printf's do for int arguments ("%u" shows the value as unsigned).
std::wstring FormatIntegers(std::wstring_view format, std::wstring_view fallback,
                            std::initializer_list<int> values);

}  // namespace lxtext
