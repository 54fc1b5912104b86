// The probe's addresses to and from the system's socket addresses, for both
// socket_posix.cpp and socket_win.cpp: each includes this after its system's
// socket headers, which declare the same sockaddr_in, sockaddr_in6, htons and
// socklen_t (an int on Windows).
#pragma once

#include "prober.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace kovrel::probe::system {

inline socklen_t toSockaddr(const Address& address, std::uint16_t port, sockaddr_storage& storage)
{
    storage = {};
    if (address.family == Address::Family::IPv4) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        std::memcpy(&v4.sin_addr, address.bytes.data(), 4);
        return sizeof v4;
    }
    auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    std::memcpy(&v6.sin6_addr, address.bytes.data(), 16);
    v6.sin6_scope_id = address.scopeId;
    return sizeof v6;
}

inline std::optional<Address> fromSockaddr(const sockaddr* found)
{
    Address address;
    if (found->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(found);
        std::memcpy(address.bytes.data(), &v4->sin_addr, 4);
        return address;
    }
    if (found->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(found);
        address.family = Address::Family::IPv6;
        std::memcpy(address.bytes.data(), &v6->sin6_addr, 16);
        address.scopeId = v6->sin6_scope_id;
        return address;
    }
    return std::nullopt;
}

}  // namespace kovrel::probe::system
