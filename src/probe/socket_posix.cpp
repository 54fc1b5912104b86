#include "socket_system.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

// After the socket headers, whose types it uses.
#include "socket_address.h"

namespace kovrel::probe::system {

// An end of -1 is not open; raise() and the destructor test for it, so a signal whose pipe could
// not be made can still be raised and destroyed.
struct StopSignal::Handle {
    int readEnd = -1;
    int writeEnd = -1;
};

namespace {

// Serves sockets and pipe ends alike. A non-blocking write end lets raise() return even when the
// pipe is full, and close-on-exec keeps the descriptors out of programs the process executes.
bool setFlags(int fd)
{
    return fcntl(fd, F_SETFD, FD_CLOEXEC) == 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == 0;
}

std::string errorText(int error)
{
    return std::strerror(error);
}

ConnectOutcome outcomeOf(int error)
{
    switch (error) {
    case 0:
        return {ConnectStatus::Connected, {}};
    case ECONNREFUSED:
        return {ConnectStatus::Refused, {}};
    case ENETUNREACH:
    case EHOSTUNREACH:
        return {ConnectStatus::Unreachable, {}};
    // The system's own limit, which can strike before the caller's deadline; the prober then goes
    // on to the next address.
    case ETIMEDOUT:
        return {ConnectStatus::TimedOut, {}};
    default:
        return {ConnectStatus::Failed, errorText(error)};
    }
}

// A failed lookup and a name without addresses both give an empty list, so callers cannot tell
// them apart.
std::vector<Address> addressesOf(const std::string& host, int flags)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return {};
    std::vector<Address> addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (auto address = fromSockaddr(entry->ai_addr))
            addresses.push_back(*address);
    }
    freeaddrinfo(found);
    return addresses;
}

// Milliseconds for poll, rounded up so that the wait never ends before the deadline.
int millisecondsUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // The cap keeps the count within an int. A wait cut short by it ends early, and connectOnce
    // then polls again; 2.3 ms left becomes 3, far below the cap.
    return ms > 1000000 ? 1000000 : static_cast<int>(ms);
}

// Owns one descriptor, so every return from connectOnce closes the socket, an accepted connection
// included. A copy would close the same descriptor twice.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

StopSignal::StopSignal() : handle_(std::make_unique<Handle>())
{
    int ends[2];
    if (pipe(ends) != 0) {
        failure_ = errorText(errno);
        return;
    }
    handle_->readEnd = ends[0];
    handle_->writeEnd = ends[1];
    // The ends are stored before this check, so the destructor closes them even when setting the
    // flags fails.
    if (!setFlags(ends[0]) || !setFlags(ends[1]))
        failure_ = errorText(errno);
}

StopSignal::~StopSignal()
{
    for (int fd : {handle_->readEnd, handle_->writeEnd}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void StopSignal::raise()
{
    // The pipe stays readable from the first byte on; a full pipe is raised already.
    if (handle_->writeEnd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(handle_->writeEnd, &byte, 1);
    }
}

ConnectOutcome connectOnce(const Address& address, std::uint16_t port,
                           std::chrono::steady_clock::time_point deadline, StopSignal& stop)
{
    sockaddr_storage storage;
    const socklen_t length = toSockaddr(address, port, storage);
    const Socket socket(::socket(storage.ss_family, SOCK_STREAM, 0));
    if (socket.fd() < 0 || !setFlags(socket.fd()))
        return {ConnectStatus::Failed, errorText(errno)};
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&storage), length) == 0)
        return {ConnectStatus::Connected, {}};
    // EINPROGRESS means the connect goes on in the background; another error is final and needs no
    // wait.
    if (errno != EINPROGRESS)
        return outcomeOf(errno);
    for (;;) {
        pollfd waits[2] = {{socket.fd(), POLLOUT, 0}, {stop.handle().readEnd, POLLIN, 0}};
        const int ready = ::poll(waits, 2, millisecondsUntil(deadline));
        // A signal handler interrupted the wait. The time left is computed afresh from the
        // deadline, so interruptions do not lengthen the probe.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return {ConnectStatus::Failed, errorText(errno)};
        // Tested before the socket, so a stop wins when both are ready.
        if (waits[1].revents != 0)
            return {ConnectStatus::Stopped, {}};
        // A failed connect also makes the socket ready, so readiness alone does not mean accepted;
        // SO_ERROR holds 0 for success or the error that ended the connect.
        if (waits[0].revents != 0) {
            int error = 0;
            socklen_t size = sizeof error;
            if (getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = errno;
            return outcomeOf(error);
        }
        if (ready == 0 && std::chrono::steady_clock::now() >= deadline)
            return {ConnectStatus::TimedOut, {}};
    }
}

std::vector<Address> lookUpName(const std::string& host)
{
    return addressesOf(host, 0);
}

std::optional<Address> numericAddress(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    auto found = addressesOf(std::string(text), AI_NUMERICHOST);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

void nameThisThread(const char* name)
{
#if defined(__linux__)
    // Linux takes 15 characters and a terminator; "kovrel lookup" has 13. A longer name is refused
    // and the thread keeps its old one, as the result is not checked.
    pthread_setname_np(pthread_self(), name);
#else
    (void)name;
#endif
}

}  // namespace kovrel::probe::system
