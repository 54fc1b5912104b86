// FNV-1a of 64 bits: a short name that stays the same from run to run and
// from version to version for a longer text (a path in a folder's or a
// mutex's name, a settings name in the index of sections). Not for secrets.
#pragma once

#include <cstdint>
#include <string_view>

namespace kovrel::text {

class Fnv1a64 {
public:
    constexpr void add(std::uint64_t unit)
    {
        value_ ^= unit;
        value_ *= 1099511628211ULL;
    }
    constexpr std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 14695981039346656037ULL;
};

constexpr std::uint64_t fnv1a64(std::string_view bytes)
{
    Fnv1a64 hash;
    for (const char c : bytes)
        hash.add(static_cast<unsigned char>(c));
    return hash.value();
}

// Each UTF-16 code unit is taken whole, as one unit: Windows' names of a path.
constexpr std::uint64_t fnv1a64(std::wstring_view units)
{
    Fnv1a64 hash;
    for (const wchar_t c : units)
        hash.add(static_cast<std::uint64_t>(c));
    return hash.value();
}

}  // namespace kovrel::text
