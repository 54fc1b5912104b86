// The status probe: a worker thread that opens one TCP connection to the
// current server and reports whether it was accepted.
#pragma once

#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kovrel::probe {

enum Outcome : std::uint8_t { Online = 0, Offline = 1, Connecting = 2 };

struct ProbeInput {
    std::string address;
    bool listHasEntries = false;
};

// The changes a probe asks of the main thread; each runs there, only while the
// probe is still the current one.
struct MainThreadHooks {
    std::function<void()> restartTiming;
    std::function<void()> disableTiming;
    std::function<void(std::uint8_t outcome)> showStatus;
};

class TConnectionThread : public QThread {
    Q_OBJECT

public:
    // context: an object living on the main thread; its deletion drops pending changes.
    TConnectionThread(ProbeInput input, QObject* context, MainThreadHooks hooks);
    ~TConnectionThread() override;

    // Sets the stop flag: the wait ends, and a current probe then shows "Offline".
    void stop();
    // Makes the probe no longer current and stops it; it then ends touching nothing.
    void retire();

protected:
    void run() override;

private:
    struct Shared {
        std::atomic<bool> stopFlag{false};
        std::atomic<bool> current{true};
    };

    void execute();
    bool waitForConnection(const std::string& host, std::uint16_t port);
    void ChybaKlienta();
    void onMainThread(std::function<void()> change);
    bool abandoned() const;

    ProbeInput input_;
    QObject* context_;
    MainThreadHooks hooks_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace kovrel::probe
