/*
 * Resolves host names on pool threads and keeps each answer until the caller polls for it.
 * PendingLookup::start copies the resolver in use, queues a job and returns at once; job and
 * caller share the lookup object, whose own mutex guards its flags and answer. The resolver and
 * the connect guard are process-wide and share a separate mutex. Read result() only once
 * finished() is true, since an empty list before that says nothing about the name.
 */
#include "host_lookup.h"

#include <QThreadPool>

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

std::vector<QHostAddress> systemLookup(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Asking for one socket type keeps an address from being listed once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return {};
    std::vector<QHostAddress> addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET || entry->ai_family == AF_INET6)
            addresses.emplace_back(entry->ai_addr);
    }
    freeaddrinfo(found);
    return addresses;
}

// Never destroyed: its threads may still wait for a name server when the
// program ends, and nothing should wait for them then.
QThreadPool& lookupPool()
{
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(kMaxRunningLookups);
        created->setExpiryTimeout(1000);
        return created;
    }();
    return *pool;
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
    // The guard runs with resolverMutex held, so it must not call back into the functions that
    // take this mutex.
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
    // Characters since the last dot: "a..b" fails at its second dot, where this is 0, while "a.b."
    // passes because nothing is checked after the final dot.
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
    lookupPool().start([lookup, host, resolver = std::move(resolver)] {
        {
            // Released before the resolver runs, so that finished() and cancel() do not wait for a
            // name server.
            std::lock_guard lock(lookup->mutex_);
            if (lookup->cancelled_)
                return;
        }
        auto addresses = isLookupName(host) ? resolver(host) : std::vector<QHostAddress>();
        std::lock_guard lock(lookup->mutex_);
        lookup->result_ = std::move(addresses);
        lookup->finished_ = true;
    });
    return lookup;
}

bool PendingLookup::finished() const
{
    std::lock_guard lock(mutex_);
    return finished_;
}

std::vector<QHostAddress> PendingLookup::result() const
{
    std::lock_guard lock(mutex_);
    return result_;
}

void PendingLookup::cancel()
{
    std::lock_guard lock(mutex_);
    // Read once, before the resolver is called; a later cancel leaves the lookup to run on and
    // store its answer.
    cancelled_ = true;
}

}  // namespace kovrel::probe
