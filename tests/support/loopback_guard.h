// The probes of a program under test connect to loopback addresses only,
// whatever else a test or a typed address asks for.
#pragma once

#include "probe/prober.h"

#include <array>
#include <cstdint>

namespace kovrel::testing {

inline bool isLoopback(const probe::Address& address)
{
    if (address.family == probe::Address::Family::IPv4)
        return address.bytes[0] == 127;
    static constexpr std::array<std::uint8_t, 16> kIPv6Loopback{0, 0, 0, 0, 0, 0, 0, 0,
                                                                0, 0, 0, 0, 0, 0, 0, 1};
    return address.bytes == kIPv6Loopback;
}

}  // namespace kovrel::testing
