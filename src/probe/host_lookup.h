// Name lookup for the probe, run on a thread of its own so that a probe that
// is stopped never waits for a slow name server.
#pragma once

#include <QHostAddress>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kovrel::probe {

// Blocking lookup of an IPv4 address; nullopt when there is none.
using HostResolver = std::function<std::optional<QHostAddress>(const std::string& host)>;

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

// A lookup under way; the thread that runs it is detached and may outlive the
// probe that asked.
class PendingLookup {
public:
    static std::shared_ptr<PendingLookup> start(const std::string& host);
    bool finished() const;
    std::optional<QHostAddress> result() const;

private:
    mutable std::mutex mutex_;
    bool finished_ = false;
    std::optional<QHostAddress> result_;
};

}  // namespace kovrel::probe
