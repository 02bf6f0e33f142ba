#include <gtest/gtest.h>

#include <climits>
#include <cwchar>
#include <string>

#include "lxtext/CheckedFormat.h"

using lxtext::FormatIntegers;
using lxtext::HoldsIntegerConversions;

namespace {

// What the C library makes of an accepted format, to compare with.
std::wstring Printf(const wchar_t* format, int a, int b, int c, int d, int e) {
    wchar_t buffer[512];
    int n = std::swprintf(buffer, 512, format, a, b, c, d, e);
    return n < 0 ? L"<error>" : std::wstring(buffer, static_cast<std::size_t>(n));
}

}  // namespace

TEST(CheckedFormat, AcceptedFormatsPrintAsPrintfDoes) {
    const wchar_t* formats[] = {
        L"%02d%02d_%02d%02d%02d",
        L"Scan %d-%i-%u %% %5d %-5d|",
        L"%+d % d %05d %-05d %0d",
        L"%%%d%%%d%%%d%%%d%%%d%%",
        L"%d%d%d%d%d",
        L"\u0633\u0637\u0631 %d / %d : %d %d %d",
    };
    const int values[][5] = {{0, 0, 0, 0, 0}, {12, 31, 23, 59, 59}, {-7, 7, -1, INT_MIN, INT_MAX}};
    for (const wchar_t* f : formats) {
        ASSERT_TRUE(HoldsIntegerConversions(f, 5)) << std::wstring(f).size();
        for (const auto& v : values) {
            EXPECT_EQ(FormatIntegers(f, L"x", {v[0], v[1], v[2], v[3], v[4]}),
                      Printf(f, v[0], v[1], v[2], v[3], v[4]));
        }
    }
    EXPECT_EQ(FormatIntegers(L"- %d -", L"- %d -", {3}), L"- 3 -");
    EXPECT_EQ(FormatIntegers(L"%d / %d", L"x", {1, 2}), L"1 / 2");
    EXPECT_EQ(FormatIntegers(L"no conversions %%", L"x", {}), L"no conversions %");
}

TEST(CheckedFormat, HostileTextsFallBackToTheDefault) {
    const wchar_t* fallback = L"Page %d of %d";
    const wchar_t* hostile[] = {
        L"%s %d",     // reads a string from where an integer lies
        L"%n%d",      // writes through an argument
        L"%d",        // too few
        L"%d %d %d",  // too many
        L"%d %x",     // another conversion
        L"%ld %d",    // length modifier
        L"%lld %d",
        L"%.3d %d",    // precision
        L"%*d %d",     // width from the arguments
        L"%1$d %2$d",  // positional
        L"%d %d %",    // a lone percent at the end
        L"%d %d %5",   // width without a conversion
        L"%d %99d",    // width beyond the bound
        L"%d %2147483648d",
        L"%d %c",
        L"%d %p",
        L"%d %ls",
        L"",
    };
    for (const wchar_t* h : hostile) {
        EXPECT_FALSE(HoldsIntegerConversions(h, 2)) << std::wstring(h).size();
        EXPECT_EQ(FormatIntegers(h, fallback, {4, 9}), L"Page 4 of 9");
    }
    // Two conversions around "%%" are exactly two.
    EXPECT_EQ(FormatIntegers(L"%d%%%d", fallback, {4, 9}), L"4%9");
    // A fallback that fails the check is shown as it stands, never formatted.
    EXPECT_EQ(FormatIntegers(L"%s", L"%n broken", {1}), L"%n broken");
    // Width at the bound is accepted and padded.
    EXPECT_EQ(FormatIntegers(L"%064d", L"x", {1}).size(), 64u);
}
