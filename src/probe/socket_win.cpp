#include "socket_system.h"
#include "text/system_message.h"

#include <winsock2.h>
#include <ws2tcpip.h>

// After the socket headers, whose types it uses.
#include "socket_address.h"

namespace kovrel::probe::system {

struct StopSignal::Handle {
    WSAEVENT event = WSA_INVALID_EVENT;
};

namespace {

// Winsock is started once and never cleaned up: lookups abandoned on their
// threads may still be inside it when the program ends.
int startWinsock()
{
    // Initialising a local static runs once even when threads arrive together. The code is kept,
    // so a failed start is not tried again and each later caller gets the same error.
    static const int failure = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    return failure;
}

ConnectOutcome outcomeOf(int error)
{
    switch (error) {
    // Winsock reports a successful connect as an FD_CONNECT event with error code 0, so success
    // passes through here too.
    case 0:
        return {ConnectStatus::Connected, {}};
    case WSAECONNREFUSED:
        return {ConnectStatus::Refused, {}};
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
        return {ConnectStatus::Unreachable, {}};
    case WSAETIMEDOUT:
        return {ConnectStatus::TimedOut, {}};
    default:
        return {ConnectStatus::Failed, text::systemMessage(error)};
    }
}

std::vector<Address> addressesOf(const std::string& host, int flags)
{
    // getaddrinfo fails until Winsock is started. The empty list hides the cause, but a probe has
    // by then checked StopSignal::failure(), which carries the system's text for it.
    if (startWinsock() != 0)
        return {};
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

DWORD millisecondsUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    // Rounded up so that the wait does not end before the deadline: 0.2 ms left gives 1, not a
    // zero wait repeated in a busy loop. The cap also stays clear of INFINITE, the largest DWORD.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms > 1000000 ? 1000000 : static_cast<DWORD>(ms);
}

// Owns the socket and the event made for this one connect, and releases both on every return from
// connectOnce. The stop event is not held here, as it belongs to the StopSignal.
class Socket {
public:
    Socket(SOCKET socket, WSAEVENT event) : socket_(socket), event_(event) {}
    ~Socket()
    {
        if (socket_ != INVALID_SOCKET)
            closesocket(socket_);
        if (event_ != WSA_INVALID_EVENT)
            WSACloseEvent(event_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    SOCKET socket() const { return socket_; }
    WSAEVENT event() const { return event_; }

private:
    SOCKET socket_;
    WSAEVENT event_;
};

}  // namespace

StopSignal::StopSignal() : handle_(std::make_unique<Handle>())
{
    if (const int error = startWinsock()) {
        failure_ = text::systemMessage(error);
        return;
    }
    handle_->event = WSACreateEvent();  // manual reset: stays raised
    if (handle_->event == WSA_INVALID_EVENT)
        failure_ = text::systemMessage(WSAGetLastError());
}

StopSignal::~StopSignal()
{
    if (handle_->event != WSA_INVALID_EVENT)
        WSACloseEvent(handle_->event);
}

void StopSignal::raise()
{
    if (handle_->event != WSA_INVALID_EVENT)
        WSASetEvent(handle_->event);
}

ConnectOutcome connectOnce(const Address& address, std::uint16_t port,
                           std::chrono::steady_clock::time_point deadline, StopSignal& stop)
{
    sockaddr_storage storage;
    const socklen_t length = toSockaddr(address, port, storage);
    const Socket socket(::socket(storage.ss_family, SOCK_STREAM, IPPROTO_TCP), WSACreateEvent());
    if (socket.socket() == INVALID_SOCKET || socket.event() == WSA_INVALID_EVENT)
        return {ConnectStatus::Failed, text::systemMessage(WSAGetLastError())};
    // Also makes the socket non-blocking.
    if (WSAEventSelect(socket.socket(), socket.event(), FD_CONNECT) != 0)
        return {ConnectStatus::Failed, text::systemMessage(WSAGetLastError())};
    if (::connect(socket.socket(), reinterpret_cast<const sockaddr*>(&storage), length) == 0)
        return {ConnectStatus::Connected, {}};
    if (const int error = WSAGetLastError(); error != WSAEWOULDBLOCK)
        return outcomeOf(error);
    const WSAEVENT events[2] = {socket.event(), stop.handle().event};
    for (;;) {
        const DWORD ready = WSAWaitForMultipleEvents(2, events, FALSE, millisecondsUntil(deadline), FALSE);
        if (ready == WSA_WAIT_EVENT_0 + 1)
            return {ConnectStatus::Stopped, {}};
        if (ready == WSA_WAIT_EVENT_0) {
            WSANETWORKEVENTS happened{};
            if (WSAEnumNetworkEvents(socket.socket(), socket.event(), &happened) != 0)
                return {ConnectStatus::Failed, text::systemMessage(WSAGetLastError())};
            if (happened.lNetworkEvents & FD_CONNECT)
                return outcomeOf(happened.iErrorCode[FD_CONNECT_BIT]);
            continue;
        }
        if (ready == WSA_WAIT_TIMEOUT) {
            if (std::chrono::steady_clock::now() >= deadline)
                return {ConnectStatus::TimedOut, {}};
            continue;
        }
        return {ConnectStatus::Failed, text::systemMessage(WSAGetLastError())};
    }
}

std::vector<Address> lookUpName(const std::string& host)
{
    return addressesOf(host, 0);
}

std::optional<Address> numericAddress(std::string_view text)
{
    // c_str() would end at an embedded zero, so text after it would go unnoticed and the part
    // before it could pass as a literal.
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    // AI_NUMERICHOST makes getaddrinfo refuse anything but a literal, so a host name gives an
    // empty list here without a network query.
    auto found = addressesOf(std::string(text), AI_NUMERICHOST);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

void nameThisThread(const char*)
{
    // Only the Linux build names its threads.
}

}  // namespace kovrel::probe::system
