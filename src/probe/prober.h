// The status probe on the C++ standard library and the system's sockets: it
// opens one TCP connection to a server address, closes it at once and reports
// whether it was accepted. Any front end can use it; results arrive on a
// worker thread, and the front end carries them to its own.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kovrel::probe {

enum Outcome : std::uint8_t { Online = 0, Offline = 1, Connecting = 2 };

struct ProbeResult {
    Outcome outcome = Offline;
    // Online: how long the accepted connect took; Offline: how long the probe tried.
    std::chrono::milliseconds duration{0};
    // Offline: "refused", "timed out", "name not found", "unreachable" or the
    // system's text; empty for Online.
    std::string reason;
};

// An IPv4 or IPv6 address, without a port.
struct Address {
    enum class Family : std::uint8_t { IPv4, IPv6 };
    Family family = Family::IPv4;
    std::array<std::uint8_t, 16> bytes{};  // network order; IPv4 uses the first four
    std::uint32_t scopeId = 0;             // IPv6 link-local addresses name their interface

    // The address an IP literal ("127.0.0.1", "::1", "fe80::1%2") writes; none for anything else.
    static std::optional<Address> fromText(std::string_view text);
    friend bool operator==(const Address&, const Address&) = default;
};

// Blocking lookup of every address of a name, IPv4 and IPv6; empty when there is none.
using HostResolver = std::function<std::vector<Address>(const std::string& host)>;
// Decides which addresses a probe may connect to.
using ConnectGuard = std::function<bool(const Address& address)>;

// Empty members: the system's resolver, and every address allowed.
struct ProbeSeams {
    HostResolver resolver;
    ConnectGuard guard;
};

// At most this many name lookups run at once, for every prober together; more wait their turn.
inline constexpr int kMaxRunningLookups = 4;
// The name the threads that run the lookups carry on Linux. Each ends after a
// second without work.
inline constexpr const char* kLookupThreadName = "kovrel lookup";

struct ProbeState;

class Prober {
public:
    // Runs on a worker thread, once for each probe that reaches a result. It is
    // never called after stop(probe) has returned, nor after the destructor has
    // begun. It must not destroy the prober; it may start and stop probes.
    using Deliver = std::function<void(std::uint64_t probe, const ProbeResult& result)>;

    explicit Prober(Deliver deliver, std::chrono::milliseconds timeout = std::chrono::milliseconds(4000),
                    ProbeSeams seams = {});
    ~Prober();
    Prober(const Prober&) = delete;
    Prober& operator=(const Prober&) = delete;

    // Starts probing "host", "host:port" or "[IPv6]:port" and returns the probe's
    // id (above 0) without waiting. An address that cannot be probed (empty, a
    // port that is no integer or outside 1-65535, longer than 255 characters)
    // gets an id but never a result, as does every probe started once the
    // destructor has begun (by a delivery under way). Throws std::system_error
    // when the system has no thread left to give.
    std::uint64_t start(std::string_view address);

    // Ends the probe at once: a connect or lookup in progress is not waited for.
    void stop(std::uint64_t probe);

    // Probes started and not yet stopped or ended, and none once the destructor has begun.
    std::size_t running();

private:
    struct Running {
        std::shared_ptr<ProbeState> state;
        std::thread worker;
    };

    void reapFinished();

    Deliver deliver_;
    std::chrono::milliseconds timeout_;
    ProbeSeams seams_;
    std::mutex mutex_;
    std::uint64_t lastId_ = 0;
    bool closing_ = false;  // the destructor has begun
    std::map<std::uint64_t, Running> running_;
};

}  // namespace kovrel::probe
