// The window's status probes on the Qt side: results, which arrive on a
// probe's worker thread, are carried to the window's thread as queued calls.
#pragma once

#include "probe/prober.h"
#include "window/main_window_logic.h"

#include <QObject>

#include <chrono>
#include <functional>

namespace kovrel::ui {

class QtStatusProbes : public window::StatusProbes {
public:
    using Receiver = std::function<void(std::uint64_t probe, const window::ProbeReport& report)>;

    // Results reach the receiver on the window's thread, and never after the
    // window is gone.
    QtStatusProbes(QObject& window, Receiver receiver, std::chrono::milliseconds timeout,
                   probe::ProbeSeams seams = {});

    std::uint64_t start(std::string_view address) override { return prober_.start(address); }
    void stop(std::uint64_t probe) override { prober_.stop(probe); }

private:
    probe::Prober prober_;
};

}  // namespace kovrel::ui
