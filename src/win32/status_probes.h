// The window's status probes on Win32: results, which arrive on a probe's
// worker thread, are posted to the window's thread.
#pragma once

#include "probe/prober.h"
#include "window/main_window_logic.h"
#include "window/view.h"

#include <chrono>
#include <functional>

namespace kovrel::win32 {

class Win32StatusProbes : public window::StatusProbes {
public:
    using Receiver = std::function<void(std::uint64_t probe, const window::ProbeReport& report)>;

    // Results reach the receiver through post, on the window's thread.
    Win32StatusProbes(window::PostToWindow post, Receiver receiver, std::chrono::milliseconds timeout,
                      probe::ProbeSeams seams = {})
        : prober_(
              [post = std::move(post), receiver = std::move(receiver)](std::uint64_t id,
                                                                       const probe::ProbeResult& result) {
                  const window::ProbeReport report{static_cast<std::uint8_t>(result.outcome), result.duration,
                                                   result.reason};
                  post([receiver, id, report] { receiver(id, report); });
              },
              timeout, std::move(seams))
    {
    }

    std::uint64_t start(std::string_view address) override { return prober_.start(address); }
    void stop(std::uint64_t probe) override { prober_.stop(probe); }

private:
    probe::Prober prober_;
};

}  // namespace kovrel::win32
