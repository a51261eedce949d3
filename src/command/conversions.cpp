// Argument conversions, written out over the characters so that every rule is visible.
#include "command/conversions.h"

#include "command/text_chars.h"

uint16_t decimal_argument(const char* token)
{
    while (is_white(*token))
        ++token;
    bool negative = false;
    if (*token == '+' || *token == '-')
        negative = *token++ == '-';
    uint16_t value = 0;
    for (; *token >= '0' && *token <= '9'; ++token)
        value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(*token - '0'));
    return negative ? static_cast<uint16_t>(0u - value) : value;
}

bool unsigned_argument(const char* token, unsigned* value)
{
    // scanf "%u" skips white space, takes an optional sign and wraps modulo 2^32.
    while (is_white(*token))
        ++token;
    bool negative = false;
    if (*token == '+' || *token == '-')
        negative = *token++ == '-';
    if (*token < '0' || *token > '9')
        return false;
    unsigned result = 0;
    for (; *token >= '0' && *token <= '9'; ++token)
        result = result * 10u + static_cast<unsigned>(*token - '0');
    *value = negative ? 0u - result : result;
    return true;
}

bool hex_argument(const char* token, unsigned* value)
{
    while (is_white(*token))
        ++token;
    bool negative = false;
    if (*token == '+' || *token == '-')
        negative = *token++ == '-';
    if (token[0] == '0' && (token[1] == 'x' || token[1] == 'X') && hex_digit(token[2]) >= 0)
        token += 2;
    if (hex_digit(*token) < 0)
        return false;
    unsigned result = 0;
    for (; hex_digit(*token) >= 0; ++token)
        result = result * 16u + static_cast<unsigned>(hex_digit(*token));
    *value = negative ? 0u - result : result;
    return true;
}
