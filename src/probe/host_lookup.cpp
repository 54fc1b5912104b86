#include "host_lookup.h"

#include <thread>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace kovrel::probe {

namespace {

std::optional<QHostAddress> systemLookup(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    std::optional<QHostAddress> address;
    if (found->ai_family == AF_INET)
        address = QHostAddress(found->ai_addr);
    freeaddrinfo(found);
    return address;
}

std::mutex resolverMutex;
HostResolver resolverInUse;
ConnectGuard guardInUse;

}  // namespace

void setConnectGuard(ConnectGuard guard)
{
    std::lock_guard lock(resolverMutex);
    guardInUse = std::move(guard);
}

bool connectAllowed(const QHostAddress& address)
{
    std::lock_guard lock(resolverMutex);
    return !guardInUse || guardInUse(address);
}

void setHostResolver(HostResolver resolver)
{
    std::lock_guard lock(resolverMutex);
    resolverInUse = std::move(resolver);
}

bool isLookupName(const std::string& host)
{
    if (host.empty() || host.size() > 253)
        return false;
    std::size_t label = 0;
    for (char c : host) {
        if (c == '.') {
            if (label == 0)
                return false;
            label = 0;
            continue;
        }
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '-' || c == '_';
        if (!allowed || ++label > 63)
            return false;
    }
    return true;
}

std::shared_ptr<PendingLookup> PendingLookup::start(const std::string& host)
{
    auto lookup = std::make_shared<PendingLookup>();
    HostResolver resolver;
    {
        std::lock_guard lock(resolverMutex);
        resolver = resolverInUse ? resolverInUse : HostResolver(systemLookup);
    }
    std::thread([lookup, host, resolver = std::move(resolver)] {
        auto address = isLookupName(host) ? resolver(host) : std::nullopt;
        std::lock_guard lock(lookup->mutex_);
        lookup->result_ = std::move(address);
        lookup->finished_ = true;
    }).detach();
    return lookup;
}

bool PendingLookup::finished() const
{
    std::lock_guard lock(mutex_);
    return finished_;
}

std::optional<QHostAddress> PendingLookup::result() const
{
    std::lock_guard lock(mutex_);
    return result_;
}

}  // namespace kovrel::probe
