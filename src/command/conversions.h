// Conversions of argument tokens, each in the manner of the C library conversion it names.
#pragma once

#include <cstdint>

// Optional white space, an optional sign, decimal digits; no digit gives 0. The value is
// reduced to 16 bits, two's complement.
uint16_t decimal_argument(const char* token);

// scanf "%u": true and the value when the token begins with a number. A number beyond
// unsigned long gives UINT_MAX, as the C library's conversion does.
bool unsigned_argument(const char* token, unsigned* value);

// scanf "%x": true and the value when the token begins with a hexadecimal number.
bool hex_argument(const char* token, unsigned* value);

// A token of only hexadecimal digits, from min_digits to max_digits of them after an optional
// 0x or 0X, with nothing before or after: true and the value. Stricter than "%x", for the
// token forms that must not be mistaken for another ("e2" is a byte, "e2h" or "0e2" is not).
bool hex_digits_argument(const char* token, unsigned min_digits, unsigned max_digits,
                         unsigned* value);
