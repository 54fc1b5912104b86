// Host and port of a server address "host" or "host:port".
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kovrel::probe {

inline constexpr std::uint16_t kDefaultPort = 3724;
inline constexpr std::size_t kMaxAddressLength = 255;

// Raised for a port text that is no integer.
class ConversionError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The text before the last ":", or the whole address when it holds none.
std::string SplitHost(std::string_view address);

// The integer after the last ":", or -1 when the address holds none.
int SplitPort(std::string_view address);

struct Endpoint {
    std::string host;
    std::uint16_t port = kDefaultPort;
};

// Whether the host is an IP address written out, not a name: four decimal
// parts of 0-255, or IPv6 text (a scope after "%" allowed).
bool isIPAddress(std::string_view host);

// Whether the host is this machine's own address written out: 127.x.x.x or ::1.
bool isLoopbackAddress(std::string_view host);

// Where the probe connects. An IPv6 address stands in brackets when a port
// follows ("[::1]:3724"), or alone without a port. Otherwise a port of -1
// (none given) means 3724 and the whole address as host. A port outside
// 1-65535 raises ConversionError, as one that is no integer does.
Endpoint endpointOf(std::string_view address);

}  // namespace kovrel::probe
