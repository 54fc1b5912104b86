/*
 * Converts between dotted text and a four-number version; parsing cuts the text at each dot and
 * hands the pieces to a strict decimal reader, so one bad piece rejects the whole text.
 */
#include "client_version.h"

#include <array>
#include <limits>

namespace kovrel::client {

namespace {

std::optional<std::uint32_t> parseNumber(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so the 64-bit value cannot wrap: 4294967295 passes, 4294967296
        // is refused.
        if (value > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<ClientVersion> ClientVersion::parse(std::string_view text)
{
    std::array<std::uint32_t, 4> numbers{};
    std::size_t count = 0;
    for (;;) {
        const auto dot = text.find('.');
        // Refuses a fifth piece before it could be written past the array.
        if (count == numbers.size())
            return std::nullopt;
        const auto number = parseNumber(text.substr(0, dot));
        if (!number)
            return std::nullopt;
        numbers[count++] = *number;
        if (dot == std::string_view::npos)
            break;
        // After a trailing dot the text is empty, which parseNumber refuses, so "1.2.3." is no
        // version.
        text.remove_prefix(dot + 1);
    }
    if (count < 3)
        return std::nullopt;
    return ClientVersion{numbers[0], numbers[1], numbers[2], numbers[3]};
}

std::string toString(const ClientVersion& version)
{
    return std::to_string(version.major) + '.' + std::to_string(version.minor) + '.' +
           std::to_string(version.patch) + '.' + std::to_string(version.build);
}

}  // namespace kovrel::client
