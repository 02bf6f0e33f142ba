#pragma once
// The picker's preset lists as the board profile keeps them: comma-separated numbers, at most
// six taken.

#include <LxBoard/LxTypes.h>

#include <string>

namespace lxskin {

// Colours in hexadecimal (an optional 0x): the n-th token sets colours[n]; an empty token or one
// that does not parse gives 0; colours beyond the tokens stay as they are.
void ParseColorPresets(const std::wstring& value, DWORD colors[6]);
// Widths in decimal, taken as 16 bits: 0 (also empty or non-numeric) keeps that position, a value
// above 60 becomes 60.
void ParseWidthPresets(const std::wstring& value, WORD widths[6]);
// "0x%08x, " per colour and "%d, " per width, the trailing comma and blanks cut.
std::wstring FormatColorPresets(const DWORD colors[6]);
std::wstring FormatWidthPresets(const WORD widths[6]);

}  // namespace lxskin
