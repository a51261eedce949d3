#include <gtest/gtest.h>

#include <cstdio>

#include "command/conversions.h"

TEST(decimal_argument, sign_digits_and_16_bit_wrap)
{
    struct { const char* token; uint16_t value; } cases[] = {
        {"2", 2}, {"  3", 3}, {"+4", 4}, {"-1", 0xffff}, {"65537", 1}, {"12abc", 12},
        {"abc", 0}, {"", 0}, {"-", 0}, {"+-2", 0}, {"257", 257},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decimal_argument(c.token), c.value) << c.token;
}

TEST(unsigned_argument, behaves_like_scanf_u)
{
    unsigned value = 7;
    EXPECT_TRUE(unsigned_argument("3", &value));
    EXPECT_EQ(value, 3u);
    EXPECT_TRUE(unsigned_argument("10ms", &value));
    EXPECT_EQ(value, 10u);
    EXPECT_TRUE(unsigned_argument("-1", &value));
    EXPECT_EQ(value, 0xffffffffu);
    value = 7;
    EXPECT_FALSE(unsigned_argument("x3", &value));
    EXPECT_FALSE(unsigned_argument("", &value));
    EXPECT_EQ(value, 7u);
}

// The C library on this machine is the oracle: numbers beyond unsigned long saturate, also
// with a sign, and the unsigned int keeps the low bits of what fits.
TEST(unsigned_argument, agrees_with_the_c_librarys_u_conversion_at_every_range_edge)
{
    const char* tokens[] = {
        "0", "65535", "65536", "4294967295", "4294967296", "4294967297",
        "18446744073709551615", "18446744073709551616", "18446744073709551617",
        "99999999999999999999999999999999", "+18446744073709551617", " \t18446744073709551617ms",
        "000000000000000000000000000000018", "-1", "-4294967296", "-18446744073709551615",
        "-18446744073709551616", "-18446744073709551617", "+", "-", "x", "",
    };
    for (const char* token : tokens) {
        unsigned expected = 7;
        const bool library_ok = std::sscanf(token, "%u", &expected) == 1;
        unsigned value = 7;
        EXPECT_EQ(unsigned_argument(token, &value), library_ok) << token;
        EXPECT_EQ(value, expected) << token;
    }
}

TEST(hex_argument, behaves_like_scanf_x)
{
    struct { const char* token; bool ok; unsigned value; } cases[] = {
        {"58", true, 0x58}, {"e0", true, 0xe0}, {"E0", true, 0xe0}, {"0x50", true, 0x50},
        {"0X50", true, 0x50}, {"ac3", true, 0xac3}, {"0xg", true, 0}, {"5g", true, 5},
        {"g5", false, 0}, {"", false, 0}, {"-1", true, 0xffffffffu},
    };
    for (const auto& c : cases) {
        unsigned value = 0;
        EXPECT_EQ(hex_argument(c.token, &value), c.ok) << c.token;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.token;
        }
    }
}
