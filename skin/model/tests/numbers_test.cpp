// Numbers read as Windows' C runtime reads them (32-bit unsigned long), on every platform.

#include <gtest/gtest.h>
#include <lxskin/Numbers.h>

namespace {

TEST(WinWcstoul, ParsesAsThe32BitRuntime) {
    struct Case {
        const wchar_t* text;
        int base;
        std::uint32_t value;
        int consumed;
    };
    const Case cases[] = {
        {L"0xFF112233", 16, 0xFF112233u, 10},
        {L"  ff0000ff,", 16, 0xFF0000FFu, 10},
        {L"0X10", 16, 0x10u, 4},
        {L"0xZ", 16, 0u, 1},  // the 0 alone
        {L"", 16, 0u, 0},
        {L"zz", 16, 0u, 0},
        {L"-1", 16, 0xFFFFFFFFu, 2},
        {L"1FFFFFFFF", 16, 0xFFFFFFFFu, 9},  // beyond 32 bits: the maximum, not the low bits
        {L"70", 10, 70u, 2},
        {L"+15x", 10, 15u, 3},
        {L"4294967296", 10, 0xFFFFFFFFu, 10},
        {L"65536", 10, 65536u, 5},
        {L"-3", 10, 0xFFFFFFFDu, 2},
        {L"\t 12", 10, 12u, 4},
        {L"ff", 10, 0u, 0},
    };
    for (const Case& c : cases) {
        const wchar_t* end = nullptr;
        EXPECT_EQ(lxskin::WinWcstoul(c.text, &end, c.base), c.value) << static_cast<const void*>(c.text);
        EXPECT_EQ(end - c.text, c.consumed);
    }
    EXPECT_EQ(lxskin::WinWcstoul(nullptr, nullptr, 10), 0u);
}

}  // namespace
