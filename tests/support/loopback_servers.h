// Servers on 127.0.0.1 for probe tests and benchmarks: one that accepts, a
// port that refuses, and one whose backlog is full so that connects hang.
#pragma once

#include <QTcpServer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace kovrel::testing {

inline std::uint16_t refusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    const auto port = server.serverPort();
    server.close();
    return port;
}

class UnansweringServer {
public:
    UnansweringServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 0);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Fill the accept queue until a connect no longer completes. A loopback
        // connect with room in the queue completes within the connect call
        // itself, so the 200 ms only show that nothing more happens.
        for (int i = 0; i < 16; ++i) {
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
            clients_.push_back(client);
            pollfd wait{client, POLLOUT, 0};
            if (::poll(&wait, 1, 200) == 0)
                break;
        }
    }
    ~UnansweringServer()
    {
        close();
        for (int client : clients_)
            ::close(client);
    }
    void close()
    {
        if (listener_ >= 0)
            ::close(listener_);
        listener_ = -1;
    }
    std::uint16_t port() const { return port_; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> clients_;
};

}  // namespace kovrel::testing
