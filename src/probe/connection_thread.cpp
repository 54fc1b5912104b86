#include "connection_thread.h"

#include "address_parts.h"
#include "host_lookup.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace kovrel::probe {

namespace {

// How often a waiting worker looks at its flags.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

struct PendingChange {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

}  // namespace

TConnectionThread::TConnectionThread(ProbeInput input, QObject* context, MainThreadHooks hooks)
    : input_(std::move(input)), context_(context), hooks_(std::move(hooks))
{
}

TConnectionThread::~TConnectionThread()
{
    retire();
    requestInterruption();
    wait();
}

void TConnectionThread::stop()
{
    shared_->stopFlag = true;
}

void TConnectionThread::retire()
{
    shared_->current = false;
    shared_->stopFlag = true;
}

bool TConnectionThread::abandoned() const
{
    return !shared_->current || isInterruptionRequested();
}

void TConnectionThread::ChybaKlienta()
{
    shared_->stopFlag = true;
}

// Runs the change on the main thread and waits for it. The current-probe test
// is made there, together with the change; a probe retired meanwhile stops
// waiting, and its change, when it comes to run, does nothing.
void TConnectionThread::onMainThread(std::function<void()> change)
{
    auto pending = std::make_shared<PendingChange>();
    QMetaObject::invokeMethod(
        context_,
        [shared = shared_, pending, change = std::move(change)] {
            if (shared->current)
                change();
            std::lock_guard lock(pending->mutex);
            pending->finished = true;
            pending->done.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(pending->mutex);
    while (!pending->finished && !abandoned())
        pending->done.wait_for(lock, kPollInterval);
}

void TConnectionThread::run()
{
    try {
        execute();
    } catch (...) {
        // An error inside a probe ends it without a message; the status stays as it was.
    }
}

void TConnectionThread::execute()
{
    onMainThread(hooks_.restartTiming);
    onMainThread([this] { hooks_.showStatus(Connecting); });
    if (!input_.listHasEntries)
        return;

    const Endpoint endpoint = endpointOf(input_.address);
    if (endpoint.host.empty())
        throw std::invalid_argument("No address specified");

    const bool connected = waitForConnection(endpoint.host, endpoint.port);
    if (abandoned())
        return;
    onMainThread(hooks_.disableTiming);
    const std::uint8_t outcome = connected ? Online : Offline;
    onMainThread([this, outcome] { hooks_.showStatus(outcome); });
}

bool TConnectionThread::waitForConnection(const std::string& host, std::uint16_t port)
{
    QTcpSocket socket;
    QEventLoop loop;
    bool connected = false;
    std::vector<QHostAddress> candidates;
    std::size_t next = 0;

    // Tries the addresses in turn; when none is left the probe has failed.
    const auto connectToNext = [&] {
        while (next < candidates.size()) {
            const QHostAddress address = candidates[next++];
            if (connectAllowed(address)) {
                socket.abort();
                socket.connectToHost(address, port);
                return;
            }
        }
        ChybaKlienta();
        loop.quit();
    };
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] {
        connected = true;
        loop.quit();
    });
    // The socket is not ready for another attempt inside its own error signal.
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, connectToNext, Qt::QueuedConnection);

    std::shared_ptr<PendingLookup> lookup;
    const QHostAddress literal(QString::fromStdString(host));
    if (literal.protocol() == QAbstractSocket::IPv4Protocol ||
        literal.protocol() == QAbstractSocket::IPv6Protocol) {
        candidates.push_back(literal);
        connectToNext();
    } else {
        lookup = PendingLookup::start(host);
    }

    QTimer poll;
    poll.setInterval(kPollInterval);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (lookup && lookup->finished()) {
            candidates = lookup->result();
            lookup.reset();
            connectToNext();
        }
        if (shared_->stopFlag || abandoned())
            loop.quit();
    });
    poll.start();

    if (!connected && !shared_->stopFlag && !abandoned())
        loop.exec();
    if (lookup)
        lookup->cancel();
    socket.abort();
    return connected;
}

}  // namespace kovrel::probe
