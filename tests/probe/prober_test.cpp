#include "probe/address_parts.h"
#include "probe/prober.h"

#include <gtest/gtest.h>

#include <future>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace kovrel::probe;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Longer than any test waits: a result that comes did not come from the timeout.
constexpr auto kLongTimeout = std::chrono::milliseconds(60000);
// How long a test waits for a result that must come.
constexpr auto kResultWait = std::chrono::seconds(20);

// Loopback sockets for the probe to connect to; the few calls that differ between the systems.
#ifdef _WIN32
using NativeSocket = SOCKET;
constexpr NativeSocket kNoSocket = INVALID_SOCKET;
void closeSocket(NativeSocket socket)
{
    closesocket(socket);
}
int pollSockets(pollfd* sockets, unsigned count, int milliseconds)
{
    // Like poll, this gives the number of ready sockets, 0 when the time runs out and a negative
    // value on error, so callers can test both systems' results alike.
    return WSAPoll(sockets, count, milliseconds);
}
void makeNonBlocking(NativeSocket socket)
{
    u_long on = 1;
    ioctlsocket(socket, FIONBIO, &on);
}
bool startSockets()
{
    // A static local is initialised once, even with several threads calling, so Winsock is started
    // a single time and later calls return the remembered answer.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
#else
using NativeSocket = int;
constexpr NativeSocket kNoSocket = -1;
void closeSocket(NativeSocket socket)
{
    ::close(socket);
}
int pollSockets(pollfd* sockets, unsigned count, int milliseconds)
{
    return ::poll(sockets, count, milliseconds);
}
void makeNonBlocking(NativeSocket socket)
{
    // The current flags are read first and O_NONBLOCK added to them, since F_SETFL replaces the
    // whole set.
    fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK);
}
bool startSockets()
{
    return true;
}
#endif

// Sole owner of a socket handle, which it closes when it goes. kNoSocket marks an owner with
// nothing to close.
class OwnedSocket {
public:
    explicit OwnedSocket(NativeSocket socket = kNoSocket) : socket_(socket) {}
    // The source is left with kNoSocket, so the handle is closed once, by the new owner. Being
    // noexcept, it also lets a growing vector move its sockets.
    OwnedSocket(OwnedSocket&& other) noexcept : socket_(std::exchange(other.socket_, kNoSocket)) {}
    // Assignment would have to close the handle already held. Without it a socket is handed on by
    // construction alone, which is why Listener uses emplace.
    OwnedSocket& operator=(OwnedSocket&&) = delete;
    ~OwnedSocket()
    {
        if (socket_ != kNoSocket)
            closeSocket(socket_);
    }
    NativeSocket get() const { return socket_; }

private:
    NativeSocket socket_;
};

struct LoopbackAddress {
    // Large enough for either family and zeroed, so the IPv6 flow and scope fields that
    // loopbackAddress does not set stay 0.
    sockaddr_storage storage{};
    // Size of the family's own structure, not of the storage. bind and connect take it, and
    // getsockname reads it as the room available and writes it back.
    socklen_t length = 0;
};

LoopbackAddress loopbackAddress(bool ipv6, std::uint16_t port)
{
    LoopbackAddress address;
    if (ipv6) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address.storage);
        v6.sin6_family = AF_INET6;
        v6.sin6_addr = in6addr_loopback;
        v6.sin6_port = htons(port);
        address.length = sizeof v6;
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(address.storage);
        v4.sin_family = AF_INET;
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        v4.sin_port = htons(port);
        address.length = sizeof v4;
    }
    return address;
}

// A socket bound to a loopback address at a port of the system's choice; listening when backlog >= 0.
class Listener {
public:
    // Each step must succeed before socket_ is filled. On an early return the local owner closes
    // the socket, ready() stays false and port() stays 0, so callers check ready() before using
    // the rest.
    Listener(bool ipv6, int backlog) : ipv6_(ipv6)
    {
        if (!startSockets())
            return;
        OwnedSocket socket(::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0));
        LoopbackAddress address = loopbackAddress(ipv6, 0);
        if (socket.get() == kNoSocket ||
            ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address.storage), address.length) != 0 ||
            (backlog >= 0 && ::listen(socket.get(), backlog) != 0) ||
            ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address.storage), &address.length) != 0)
            return;
        // getsockname has overwritten the address that was bound with port 0, so this is the port
        // the system chose, turned back to host order.
        port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6&>(address.storage).sin6_port
                           : reinterpret_cast<sockaddr_in&>(address.storage).sin_port);
        socket_.emplace(std::move(socket));
    }
    bool ready() const { return socket_.has_value(); }
    std::uint16_t port() const { return port_; }
    // Requires ready(): the optional is dereferenced unchecked.
    NativeSocket socket() const { return socket_->get(); }
    bool ipv6() const { return ipv6_; }

    // Accepts the probe's connection and reads until it ends: true when it was closed without a byte sent.
    ::testing::AssertionResult acceptsASilentConnection()
    {
        // accept would block without limit if no probe had connected, so the wait is bounded to 10
        // seconds here. A connection that was completed earlier, even one already closed by the
        // probe, is still waiting in the backlog.
        pollfd waiting{socket(), POLLIN, 0};
        if (pollSockets(&waiting, 1, 10000) != 1)
            return ::testing::AssertionFailure() << "no connection came";
        OwnedSocket accepted(::accept(socket(), nullptr, nullptr));
        if (accepted.get() == kNoSocket)
            return ::testing::AssertionFailure() << "accept failed";
        // A closed connection counts as readable, so this wakes on the close as well as on data.
        // Running out of time means that the probe still holds its end open.
        pollfd reading{accepted.get(), POLLIN, 0};
        if (pollSockets(&reading, 1, 10000) != 1)
            return ::testing::AssertionFailure() << "the connection was left open";
        char byte;
        // recv gives 0 for an orderly end, 1 if the probe sent something and a negative value for
        // an error such as a reset. Only 0 passes.
        const auto received = ::recv(accepted.get(), &byte, 1, 0);
        if (received != 0)
            return ::testing::AssertionFailure() << "recv gave " << received << " instead of the end";
        return ::testing::AssertionSuccess();
    }

private:
    bool ipv6_;
    std::uint16_t port_ = 0;
    std::optional<OwnedSocket> socket_;
};

// A loopback port nothing listens on: bound, then closed.
std::uint16_t closedPort(bool ipv6 = false)
{
    // A backlog of -1 skips listen. The temporary lives until the end of the full expression, so
    // the port is read before its socket closes. The port is free again afterwards, not reserved.
    // It is 0 if the bind failed.
    return Listener(ipv6, -1).port();
}

bool hasIPv6Loopback()
{
    // Tries to bind and listen on ::1 for real, since a system may know IPv6 and yet have no such
    // address configured.
    return Listener(true, 0).ready();
}

// A listener whose accept queue is full, so that further connects wait unanswered.
class UnansweringListener {
public:
    // Connects clients to a listener that accepts none of them until one connect stays pending.
    // How many fit in a queue with backlog 0 differs between systems, so the number is found by
    // trying, up to 64.
    UnansweringListener() : listener_(false, 0)
    {
        if (!listener_.ready())
            return;
        const LoopbackAddress address = loopbackAddress(false, listener_.port());
        for (int i = 0; i < 64; ++i) {
            OwnedSocket client(::socket(AF_INET, SOCK_STREAM, 0));
            // A blocking connect would hang in this constructor at the very moment the queue is
            // full. Non-blocking, it returns at once and the poll below tells how it went.
            makeNonBlocking(client.get());
            ::connect(client.get(), reinterpret_cast<const sockaddr*>(&address.storage), address.length);
            pollfd wait{client.get(), POLLOUT, 0};
            // Success and refusal both end the poll early. A return of 0 means 200 ms passed
            // without an answer, the state this class is after.
            const bool answered = pollSockets(&wait, 1, 200) != 0;
            // The client is kept even when it got no answer: closing the sockets could free places
            // in the queue, and a later probe might then be answered.
            clients_.push_back(std::move(client));
            if (!answered) {
                hangs_ = true;
                return;
            }
        }
    }
    // False where the system answers every connect (then the test says so and is skipped).
    bool hangs() const { return hangs_; }
    std::uint16_t port() const { return listener_.port(); }

private:
    // Declared before the clients, so it is destroyed after them.
    Listener listener_;
    std::vector<OwnedSocket> clients_;
    bool hangs_ = false;
};

// For texts written in the tests themselves. A text that does not parse marks the test as failed
// but lets it go on with a default Address.
Address addressOf(const std::string& text)
{
    const auto address = Address::fromText(text);
    EXPECT_TRUE(address) << text;
    return address.value_or(Address{});
}

bool isLoopback(const Address& address)
{
    return address == addressOf("127.0.0.1") || address == addressOf("::1");
}

// The results a prober delivered, waited for with a bound.
class Results {
public:
    Prober::Deliver deliver()
    {
        // Runs on whatever thread the prober delivers from, hence the lock. Results are appended,
        // not overwritten, so that a second delivery for one id can be counted.
        return [this](std::uint64_t probe, const ProbeResult& result) {
            {
                std::lock_guard lock(mutex_);
                results_[probe].push_back(result);
            }
            changed_.notify_all();
        };
    }
    std::optional<ProbeResult> waitFor(std::uint64_t probe)
    {
        std::unique_lock lock(mutex_);
        // The predicate is checked before waiting, so a result that came before this call is found
        // at once. After kResultWait without one the caller gets nullopt.
        if (!changed_.wait_for(lock, kResultWait, [&] { return results_.count(probe) != 0; }))
            return std::nullopt;
        return results_[probe].front();
    }
    std::size_t countFor(std::uint64_t probe)
    {
        std::lock_guard lock(mutex_);
        // The id is looked up before indexing because operator[] would insert an empty list.
        // waitFor takes a present key as a delivered result and would then call front() on
        // nothing.
        return results_.count(probe) ? results_[probe].size() : 0;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::uint64_t, std::vector<ProbeResult>> results_;
};

// A fake name server: it answers from a table, and holds every caller until
// released when told to. Its state is shared with the resolvers handed out,
// since an abandoned lookup may return after the test has ended; it releases
// them all when it goes.
class FakeNameServer {
public:
    FakeNameServer(std::map<std::string, std::vector<std::string>> answers = {}, bool holding = false)
        : state_(std::make_shared<State>())
    {
        state_->holding = holding;
        for (const auto& [name, texts] : answers) {
            for (const auto& text : texts)
                state_->answers[name].push_back(addressOf(text));
        }
    }
    ~FakeNameServer() { release(); }

    HostResolver resolver() const
    {
        // The lambda holds its own reference to the state, not to this object, so a lookup that is
        // still blocked can finish after the FakeNameServer has gone.
        return [state = state_](const std::string& host) {
            std::unique_lock lock(state->mutex);
            state->asked.push_back(host);
            // Keeps the highest number of callers inside at one time. With 3 running and a peak of
            // 3, the next caller makes both 4; when callers leave, running falls but the peak
            // stays.
            state->mostRunning = std::max(state->mostRunning, ++state->running);
            state->changed.notify_all();
            // Waiting gives up the mutex, so other callers can enter and be counted while this one
            // is held. Without holding, it passes straight through.
            state->changed.wait(lock, [&] { return !state->holding; });
            --state->running;
            state->changed.notify_all();
            const auto found = state->answers.find(host);
            // A name missing from the table gives an empty list, which the probe reports as "name
            // not found".
            return found == state->answers.end() ? std::vector<Address>() : found->second;
        };
    }
    // Lets go the callers held now and those still to come, since holding is not set again.
    // Calling it twice does no harm, as happens when a test releases and the destructor follows.
    void release()
    {
        {
            std::lock_guard lock(state_->mutex);
            state_->holding = false;
        }
        state_->changed.notify_all();
    }
    bool waitUntilRunning(int count)
    {
        std::unique_lock lock(state_->mutex);
        // Dependable while the server is holding. Otherwise a caller may enter and leave before
        // the waiting thread sees the count.
        return state_->changed.wait_for(lock, kResultWait, [&] { return state_->running >= count; });
    }
    std::vector<std::string> asked() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->asked;
    }
    int mostRunning() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->mostRunning;
    }

private:
    struct State {
        std::mutex mutex;
        // Shared by held lookups, which wait for the release, and by the test, which waits for the
        // count. That is why notify_all is used: notify_one could wake the wrong one.
        std::condition_variable changed;
        bool holding = false;
        int running = 0;
        int mostRunning = 0;
        std::vector<std::string> asked;
        std::map<std::string, std::vector<Address>> answers;
    };
    std::shared_ptr<State> state_;
};

// A guard that lets only loopback through, minus the addresses named, and
// tells when a connect is about to begin.
class LoopbackGuard {
public:
    explicit LoopbackGuard(std::vector<std::string> blocked = {}) : state_(std::make_shared<State>())
    {
        for (const auto& text : blocked)
            state_->blocked.push_back(addressOf(text));
    }
    ConnectGuard guard() const
    {
        // Consulted with an address before the probe connects to it. The blocked list is filled in
        // the constructor and not changed later, so it is read without the lock; the counter needs
        // it.
        return [state = state_](const Address& address) {
            const bool allowed =
                isLoopback(address) &&
                std::find(state->blocked.begin(), state->blocked.end(), address) == state->blocked.end();
            {
                std::lock_guard lock(state->mutex);
                state->allowed += allowed ? 1 : 0;
            }
            state->changed.notify_all();
            return allowed;
        };
    }
    // The count is a running total of permitted addresses, not of connects in progress, so a name
    // with two permitted addresses may add 2.
    bool waitForConnects(int count)
    {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, kResultWait, [&] { return state_->allowed >= count; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<Address> blocked;
        int allowed = 0;
    };
    std::shared_ptr<State> state_;
};

std::string replaced(std::string text, const std::string& mark, const std::string& value)
{
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
        text.replace(at, mark.size(), value);
    return text;
}

// Address splitting, without Qt, as the window has always split them.
struct SplitCase {
    const char* address;
    const char* host;
    int port;
};

class AddressSplitting : public ::testing::TestWithParam<SplitCase> {};

TEST_P(AddressSplitting, SplitsAtTheLastColonUnlessTheHostIsIPv6)
{
    const Endpoint endpoint = endpointOf(GetParam().address);
    EXPECT_EQ(endpoint.host, GetParam().host);
    EXPECT_EQ(endpoint.port, GetParam().port);
}

// Without a port the result is 3724. Brackets come off only around an IPv6 address, so
// "[realm]:80" keeps them. The port text may be hexadecimal after "$" ($50 is 80) or have a
// leading space and plus sign. "1::2::3" has two "::" and so is not IPv6: it splits at the last
// colon into "1::2:" and 3.
INSTANTIATE_TEST_SUITE_P(
    Rows, AddressSplitting,
    ::testing::Values(SplitCase{"127.0.0.10", "127.0.0.10", 3724},
                      SplitCase{"127.0.0.10:80", "127.0.0.10", 80}, SplitCase{"a:b:80", "a:b", 80},
                      SplitCase{"realm:65535", "realm", 65535}, SplitCase{"[::1]:80", "::1", 80},
                      SplitCase{"[2001:db8::1]", "2001:db8::1", 3724},
                      SplitCase{"2001:db8::10", "2001:db8::10", 3724}, SplitCase{"[realm]:80", "[realm]", 80},
                      SplitCase{"realm:$50", "realm", 80}, SplitCase{"realm: +80", "realm", 80},
                      SplitCase{"::ffff:127.0.0.1", "::ffff:127.0.0.1", 3724},
                      SplitCase{"fe80::1%eth0", "fe80::1%eth0", 3724},
                      SplitCase{"[fe80::1%eth0]:80", "fe80::1%eth0", 80},
                      SplitCase{"fe80::1%%:80", "fe80::1%%", 80}, SplitCase{"1::2::3", "1::2:", 3}));

// With the row "realm:65535" above, these pin the accepted ports to 1 through 65535. An overlong
// address raises a different exception type from a bad port.
TEST(AddressSplittingErrors, PortsOutsideTheRangeAndOverlongAddressesAreRefused)
{
    EXPECT_THROW(endpointOf("127.0.0.1:abc"), ConversionError);
    EXPECT_THROW(endpointOf("127.0.0.1:0"), ConversionError);
    EXPECT_THROW(endpointOf("[::1]:70000"), ConversionError);
    // Not IPv6 (no leading zeros in its IPv4 part), so split at the last colon.
    EXPECT_THROW(endpointOf("::ffff:127.0.0.01"), ConversionError);
    EXPECT_THROW(endpointOf(std::string(256, 'a')), std::length_error);
}

// One probe from start to result, against loopback listeners and a fake name server.
struct OutcomeCase {
    const char* name;
    // "{open}" is a listening port, "{closed}" one nothing listens on.
    std::string address;
    std::map<std::string, std::vector<std::string>> names;  // what the fake name server answers
    std::vector<std::string> blocked;                       // addresses the guard keeps out
    bool listensOnIPv6;
    Outcome outcome;
    // Empty for Online; otherwise the exact text the probe must report.
    std::string reason;
    std::vector<std::string> asked;  // the names the probe looked up
};

class ProbeOutcomes : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(ProbeOutcomes, AreDeliveredOnceWithTheirReason)
{
    const OutcomeCase& row = GetParam();
    if (row.listensOnIPv6 && !hasIPv6Loopback())
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    // With room in the backlog the system completes the connect by itself, so the probe can be
    // Online before the test calls accept.
    Listener listener(row.listensOnIPv6, 8);
    ASSERT_TRUE(listener.ready());
    FakeNameServer names(row.names);
    LoopbackGuard guard(row.blocked);
    Results results;
    // The closed port is picked while the listener still holds its own, so the two differ.
    const std::string address = replaced(replaced(row.address, "{open}", std::to_string(listener.port())),
                                         "{closed}", std::to_string(closedPort()));
    // Taken before start, so began to waited encloses the probe's whole run and is an upper bound
    // for the duration it reports.
    const auto began = Clock::now();
    std::uint64_t id = 0;
    {
        Prober prober(results.deliver(), kLongTimeout, {names.resolver(), guard.guard()});
        id = prober.start(address);
        ASSERT_GT(id, 0u);
        const auto result = results.waitFor(id);
        const auto waited = Clock::now() - began;
        ASSERT_TRUE(result) << address;
        EXPECT_EQ(result->outcome, row.outcome) << address;
        EXPECT_EQ(result->reason, row.reason) << address;
        EXPECT_GE(result->duration.count(), 0);
        EXPECT_LE(result->duration, waited);
        if (row.outcome == Online) {
            EXPECT_TRUE(listener.acceptsASilentConnection());
        }
    }
    EXPECT_EQ(results.countFor(id), 1u);
    // Compares the whole list, so a lookup too many, even of the right name, fails. Rows with a
    // numeric address or a malformed name expect no lookup.
    EXPECT_EQ(names.asked(), row.asked);
}

// Refused and kept out are told apart: a closed port gives "refused", while a name whose addresses
// are all blocked gives "unreachable". "a:b:{open}" splits at the last colon, which leaves "a:b"
// as the name. The last argument makes the row's name part of the test's name, so names must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Rows, ProbeOutcomes,
    ::testing::Values(
        OutcomeCase{"AcceptingIPv4Port", "127.0.0.1:{open}", {}, {}, false, Online, "", {}},
        OutcomeCase{"ClosedPort", "127.0.0.1:{closed}", {}, {}, false, Offline, "refused", {}},
        OutcomeCase{"AcceptingIPv6Port", "[::1]:{open}", {}, {}, true, Online, "", {}},
        OutcomeCase{"Name",
                    "realm.test:{open}",
                    {{"realm.test", {"127.0.0.1"}}},
                    {},
                    false,
                    Online,
                    "",
                    {"realm.test"}},
        OutcomeCase{"NameWithoutAddresses",
                    "unknown.test:{open}",
                    {},
                    {},
                    false,
                    Offline,
                    "name not found",
                    {"unknown.test"}},
        OutcomeCase{"EmptyLabelIsNeverLookedUp", "a..b:{open}", {}, {}, false, Offline, "name not found", {}},
        OutcomeCase{"ColonInNameIsNeverLookedUp", "a:b:{open}", {}, {}, false, Offline, "name not found", {}},
        // 127.0.0.1 refuses at the port the IPv6 listener has; ::1 accepts.
        OutcomeCase{"EveryAddressIsTriedIPv6Included",
                    "dual.test:{open}",
                    {{"dual.test", {"127.0.0.1", "::1"}}},
                    {},
                    true,
                    Online,
                    "",
                    {"dual.test"}},
        OutcomeCase{"AddressKeptOutIsPassedOver",
                    "kept.test:{open}",
                    {{"kept.test", {"::1", "127.0.0.1"}}},
                    {"::1"},
                    false,
                    Online,
                    "",
                    {"kept.test"}},
        OutcomeCase{"EveryAddressKeptOut",
                    "kept.test:{open}",
                    {{"kept.test", {"::1"}}},
                    {"::1"},
                    false,
                    Offline,
                    "unreachable",
                    {"kept.test"}}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

// What keeps a probe from ending by itself: a connect never answered, or a lookup never answered.
enum class Hold { Connect, Lookup };

// Runs the same tests for both ways of getting stuck, with the parameter choosing the address and
// the signal to wait for. The probers are locals of the tests, so they are destroyed before these
// members.
class HeldProbes : public ::testing::TestWithParam<Hold> {
protected:
    void SetUp() override
    {
        if (GetParam() == Hold::Connect && !unanswering_.hangs())
            GTEST_SKIP() << "this system answers every connect to a full accept queue";
    }
    std::string address() const
    {
        return GetParam() == Hold::Connect ? "127.0.0.1:" + std::to_string(unanswering_.port())
                                           : "slow.test:80";
    }
    // Returns once the probe is inside its connect or its lookup.
    bool waitUntilHeld(int probes)
    {
        return GetParam() == Hold::Connect ? guard_.waitForConnects(probes) : names_.waitUntilRunning(probes);
    }
    ProbeSeams seams() const { return {names_.resolver(), guard_.guard()}; }

    UnansweringListener unanswering_;
    // Holding from the start and not released by the tests, just by its destructor. A Prober whose
    // destructor waited for its running lookups would therefore hang.
    FakeNameServer names_{{{"slow.test", {"127.0.0.1"}}}, true};
    LoopbackGuard guard_;
    Results results_;
};

TEST_P(HeldProbes, EndAtTheTimeoutAsTimedOut)
{
    const auto timeout = 200ms;
    Prober prober(results_.deliver(), timeout, seams());
    const auto id = prober.start(address());
    const auto result = results_.waitFor(id);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, Offline);
    EXPECT_EQ(result->reason, "timed out");
    EXPECT_GE(result->duration, timeout);
}

TEST_P(HeldProbes, StopEndsTheProbeAtOnceAndNothingIsDeliveredAfterwards)
{
    // Long enough that half of it is a bound no loaded machine reaches by chance.
    const auto timeout = 60s;
    std::uint64_t stopped = 0;
    std::uint64_t later = 0;
    {
        Prober prober(results_.deliver(), timeout, seams());
        stopped = prober.start(address());
        ASSERT_TRUE(waitUntilHeld(1));
        const auto stopping = Clock::now();
        // waitUntilHeld has returned by now, so this stops a probe already under way, not one that
        // has yet to begin.
        prober.stop(stopped);
        // A bound, not a figure: stop does not wait out the connect, the lookup or the timeout.
        EXPECT_LT(Clock::now() - stopping, timeout / 2);
        // Shows that the prober still works after a stop, and gives a wrongly delivered result of
        // the stopped probe time to arrive.
        later = prober.start("127.0.0.1:" + std::to_string(closedPort()));
        ASSERT_TRUE(results_.waitFor(later));
    }
    EXPECT_EQ(results_.countFor(stopped), 0u);
    EXPECT_EQ(results_.countFor(later), 1u);
}

TEST_P(HeldProbes, TheDestructorEndsProbesInFlightAtOnce)
{
    const auto timeout = 60s;
    std::vector<std::uint64_t> ids;
    auto prober = std::make_unique<Prober>(results_.deliver(), timeout, seams());
    for (int i = 0; i < 3; ++i)
        ids.push_back(prober->start(address()));
    // Three stays below the limit on lookups running at once, so in the Lookup case all of them
    // can be inside together. A larger number could wait here in vain.
    ASSERT_TRUE(waitUntilHeld(3));
    const auto destroying = Clock::now();
    prober.reset();
    EXPECT_LT(Clock::now() - destroying, timeout / 2);
    for (const auto id : ids) {
        EXPECT_EQ(results_.countFor(id), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Holds, HeldProbes, ::testing::Values(Hold::Connect, Hold::Lookup),
                         [](const ::testing::TestParamInfo<Hold>& info) {
                             return info.param == Hold::Connect ? "Connect" : "Lookup";
                         });

// The 20 names exceed the limit, so the rest must queue while the first ones are held, then be
// served after the release. The empty table makes each of them end as "name not found".
TEST(Lookups, AtMostFourRunAtOnceAndEveryOneAnswers)
{
    FakeNameServer names({}, true);
    LoopbackGuard guard;
    Results results;
    Prober prober(results.deliver(), kLongTimeout, {names.resolver(), guard.guard()});
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < 20; ++i)
        ids.push_back(prober.start("name" + std::to_string(i) + ".test"));
    // Checks that the limit is reached; the comparison with mostRunning below checks that it is
    // not passed.
    ASSERT_TRUE(names.waitUntilRunning(kMaxRunningLookups));
    // A probe that must deliver gives any fifth lookup time to start.
    ASSERT_TRUE(results.waitFor(prober.start("127.0.0.1:" + std::to_string(closedPort()))));
    EXPECT_EQ(names.mostRunning(), kMaxRunningLookups);
    names.release();
    for (const auto id : ids) {
        const auto result = results.waitFor(id);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->reason, "name not found");
    }
    EXPECT_EQ(names.asked().size(), 20u);
    EXPECT_LE(names.mostRunning(), kMaxRunningLookups);
}

TEST(Lookups, AQueuedLookupOfAStoppedProbeNeverRuns)
{
    FakeNameServer names({}, true);
    LoopbackGuard guard;
    Results results;
    Prober prober(results.deliver(), kLongTimeout, {names.resolver(), guard.guard()});
    std::vector<std::uint64_t> running;
    for (int i = 0; i < kMaxRunningLookups; ++i)
        running.push_back(prober.start("running" + std::to_string(i) + ".test"));
    ASSERT_TRUE(names.waitUntilRunning(kMaxRunningLookups));
    // The running slots are all held, so these probes are stopped while their lookups are still in
    // the queue.
    for (int i = 0; i < 6; ++i)
        prober.stop(prober.start("queued" + std::to_string(i) + ".test"));
    // Queued behind the stopped ones: once it is answered, they have had their turn.
    const auto last = prober.start("last.test");
    names.release();
    ASSERT_TRUE(results.waitFor(last));
    auto asked = names.asked();
    // The four held lookups may enter in any order, so the names are sorted before comparing. A
    // queued name that had been looked up would make the list longer than these five.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"last.test", "running0.test", "running1.test", "running2.test",
                                               "running3.test"}));
}

// A delivery under way may start a probe while another thread destroys the
// prober: that probe never runs, and the destructor leaves no thread behind.
TEST(ProberDestruction, ADeliveryMayStartAProbeWhileTheProberIsDestroyed)
{
    Listener listener(false, 4);
    ASSERT_TRUE(listener.ready());
    const std::string address = "127.0.0.1:" + std::to_string(listener.port());
    std::unique_ptr<Prober> owner;
    Prober* prober = nullptr;
    std::thread destroyer;
    std::atomic<bool> first{true};
    std::promise<std::uint64_t> startedLate;
    owner = std::make_unique<Prober>([&](std::uint64_t, const ProbeResult&) {
        if (!first.exchange(false))
            return;
        destroyer = std::thread([&] { owner.reset(); });
        // The destructor has begun once it has taken the probes under way over.
        while (prober->running() != 0)
            std::this_thread::yield();
        startedLate.set_value(prober->start(address));
    });
    prober = owner.get();
    prober->start(address);
    auto late = startedLate.get_future();
    ASSERT_EQ(late.wait_for(30s), std::future_status::ready);
    EXPECT_GT(late.get(), 0u);
    destroyer.join();
    EXPECT_EQ(owner, nullptr);
}

class UnprobeableAddresses : public ::testing::TestWithParam<std::string> {};

TEST_P(UnprobeableAddresses, GetAnIdButNeverAResult)
{
    // Holding makes "slow.test" end at the timeout and not sooner. An address wrongly accepted as
    // a name would be held too, and its own timeout would deliver the result that this test
    // forbids.
    FakeNameServer names({}, true);
    LoopbackGuard guard;
    Results results;
    const auto timeout = 200ms;
    std::uint64_t unprobeable = 0;
    std::uint64_t timedOut = 0;
    {
        Prober prober(results.deliver(), timeout, {names.resolver(), guard.guard()});
        unprobeable = prober.start(GetParam());
        // Started later, it ends at the timeout: by then any result of the first would have come.
        timedOut = prober.start("slow.test");
        EXPECT_GT(unprobeable, 0u);
        EXPECT_NE(unprobeable, timedOut);
        ASSERT_TRUE(results.waitFor(timedOut));
    }
    EXPECT_EQ(results.countFor(unprobeable), 0u);
}

// 65616 is 65536 + 80, so a port cut to 16 bits would pass as 80, and -1 would become 65535. Both
// must be refused on their full value. ":80" has a valid port but no host before it.
INSTANTIATE_TEST_SUITE_P(Rows, UnprobeableAddresses,
                         ::testing::Values("", "127.0.0.1:abc", std::string(300, 'a'), "127.0.0.1:99999",
                                           "127.0.0.1:65616", "127.0.0.1:0", "127.0.0.1:-1", "[::1]:70000",
                                           ":80"));

}  // namespace
