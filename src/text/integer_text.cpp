/*
 * Reads a whole text as one 32-bit integer, stripping blanks, sign and base prefix in that order
 * before the digits. One character that is no digit of the base refuses the entire text.
 */
#include "integer_text.h"

#include "ascii_case.h"

namespace kovrel::text {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

std::optional<std::int32_t> parseInteger(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Texts such as "-", "$" and "0x" end here, with no digits left.
    if (text.empty())
        return std::nullopt;
    // Hexadecimal may use all 32 bits, as the classic conversion allows ("$FFFFFFFF" is -1).
    const std::int64_t limit = base == 16 ? 0xFFFFFFFFLL : (negative ? 2147483648LL : 2147483647LL);
    std::int64_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && upperAscii(c) >= 'A' && upperAscii(c) <= 'F')
            digit = upperAscii(c) - 'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        if (value > limit)
            return std::nullopt;
    }
    // "$FFFFFFFF" reaches 4294967295 and becomes -1 here; a minus sign is applied afterwards, so
    // "-$FFFFFFFF" gives 1.
    if (base == 16)
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace kovrel::text
