// The window's status probes as every front end runs them: results, which
// arrive on a probe's worker thread, are posted to the window's thread.
#pragma once

#include "probe/prober.h"
#include "server_status.h"
#include "view.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

namespace kovrel::window {

class PostedStatusProbes : public StatusProbes {
public:
    using Receiver = std::function<void(std::uint64_t probe, const ProbeReport& report)>;

    // Results reach the receiver through post, on the window's thread; none
    // arrives after the adapter is gone, nor for a probe stopped before.
    PostedStatusProbes(PostToWindow post, Receiver receiver, std::chrono::milliseconds timeout,
                       probe::ProbeSeams seams = {});

    std::uint64_t start(std::string_view address) override { return prober_.start(address); }
    void stop(std::uint64_t probe) override { prober_.stop(probe); }

private:
    probe::Prober prober_;
};

}  // namespace kovrel::window
