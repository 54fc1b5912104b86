// Name lookup for the probe. Lookups run on a small pool of threads of their
// own, so that a stopped probe never waits for a slow name server and a burst
// of selections never piles up threads: a lookup whose probe has ended before
// it began is never run.
#pragma once

#include <QHostAddress>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kovrel::probe {

// At most this many lookups run at once; more wait their turn.
inline constexpr int kMaxRunningLookups = 4;

// Blocking lookup of every address of a name, IPv4 and IPv6; empty when there is none.
using HostResolver = std::function<std::vector<QHostAddress>(const std::string& host)>;

// Replaces the system's resolver (tests); an empty function restores it.
void setHostResolver(HostResolver resolver);

// Decides which addresses a probe may connect to; tests allow loopback only.
// An empty function (the default) allows every address.
using ConnectGuard = std::function<bool(const QHostAddress& address)>;
void setConnectGuard(ConnectGuard guard);
bool connectAllowed(const QHostAddress& address);

// True for a name the system could look up: labels of letters, digits, "-" and
// "_", none empty, at most 63 characters each and 253 in all.
bool isLookupName(const std::string& host);

// A lookup asked for by a probe.
class PendingLookup {
public:
    static std::shared_ptr<PendingLookup> start(const std::string& host);
    bool finished() const;
    std::vector<QHostAddress> result() const;
    // The probe no longer wants the answer: a lookup not yet begun is dropped.
    void cancel();

private:
    mutable std::mutex mutex_;
    bool finished_ = false;
    bool cancelled_ = false;
    std::vector<QHostAddress> result_;
};

}  // namespace kovrel::probe
