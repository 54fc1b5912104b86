// A game client's version, "3.3.5.12340": the numbers the executable's version
// resource or the install's .build.info carry.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovrel::client {

struct ClientVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    std::uint32_t build = 0;

    // "a.b.c.d" or "a.b.c" (build 0): decimal digits only, each number below
    // 2^32; anything else is not a version.
    static std::optional<ClientVersion> parse(std::string_view text);

    auto operator<=>(const ClientVersion&) const = default;
};

// "a.b.c.d", always four numbers.
std::string toString(const ClientVersion& version);

}  // namespace kovrel::client
