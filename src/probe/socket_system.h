// The system calls the probe needs, one implementation a platform
// (socket_posix.cpp, socket_win.cpp).
#pragma once

#include "prober.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovrel::probe::system {

// Wakes a connect waiting on another thread; once raised it stays raised.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // Empty when the signal could be made; otherwise the system's reason.
    const std::string& failure() const { return failure_; }
    void raise();

    struct Handle;
    Handle& handle() { return *handle_; }

private:
    std::unique_ptr<Handle> handle_;
    std::string failure_;
};

enum class ConnectStatus { Connected, Refused, Unreachable, TimedOut, Stopped, Failed };

struct ConnectOutcome {
    ConnectStatus status = ConnectStatus::Failed;
    std::string reason;  // the system's text for Failed
};

// One TCP connect, closed at once when accepted; waits until the deadline or the stop signal.
ConnectOutcome connectOnce(const Address& address, std::uint16_t port,
                           std::chrono::steady_clock::time_point deadline, StopSignal& stop);

// getaddrinfo for a name (AF_UNSPEC, SOCK_STREAM): every IPv4 and IPv6 address, in its order.
std::vector<Address> lookUpName(const std::string& host);

// The address an IP literal writes, without asking a name server.
std::optional<Address> numericAddress(std::string_view text);

// Gives the calling thread a name that the system's tools show (at most 15
// characters); does nothing where threads have no such name.
void nameThisThread(const char* name);

}  // namespace kovrel::probe::system
