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

TEST(hex_digits_argument, takes_only_a_whole_token_of_so_many_digits)
{
    struct { const char* token; unsigned min, max; bool ok; unsigned value; } cases[] = {
        {"e2", 1, 2, true, 0xe2}, {"E2", 1, 2, true, 0xe2}, {"5", 1, 2, true, 5}, {"0xe2", 1, 2, true, 0xe2},
        {"0X0F", 1, 2, true, 0x0f}, {"0e2", 1, 2, false, 0}, {"e2h", 1, 2, false, 0}, {"0x", 1, 2, false, 0},
        {"", 1, 2, false, 0}, {" e2", 1, 2, false, 0}, {"+e2", 1, 2, false, 0}, {"-1", 1, 2, false, 0},
        {"5808", 3, 4, true, 0x5808}, {"508", 3, 4, true, 0x508}, {"0x5008", 3, 4, true, 0x5008},
        {"58", 3, 4, false, 0}, {"15808", 3, 4, false, 0}, {"5808h", 3, 4, false, 0},
        {"ffffffffffffffffff", 3, 4, false, 0},
    };
    for (const auto& c : cases) {
        unsigned value = 7;
        EXPECT_EQ(hex_digits_argument(c.token, c.min, c.max, &value), c.ok) << c.token;
        EXPECT_EQ(value, c.ok ? c.value : 7u) << c.token;
    }
}
