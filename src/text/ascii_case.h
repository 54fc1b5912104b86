// Letter case of A to Z only, every other byte as it is: the game's files and
// folders, the settings file's names and keys and the realmlist's words are
// compared so on every system, whatever the locale or the code page.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace kovrel::text {

// Of a byte or of a wide character (a path's on Windows) alike.
template <typename Char> constexpr Char lowerAscii(Char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <typename Char> constexpr Char upperAscii(Char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c;
}

inline std::string loweredAscii(std::string_view text)
{
    std::string lowered(text);
    for (char& c : lowered)
        c = lowerAscii(c);
    return lowered;
}

constexpr bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

constexpr bool startsWithIgnoreCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace kovrel::text
