#include "posted_probes.h"

namespace kovrel::window {

PostedStatusProbes::PostedStatusProbes(PostToWindow post, Receiver receiver,
                                       std::chrono::milliseconds timeout, probe::ProbeSeams seams)
    : prober_(
          [post = std::move(post), receiver = std::move(receiver)](std::uint64_t id,
                                                                   const probe::ProbeResult& result) {
              const ProbeReport report{result.outcome == probe::Online ? ProbeOutcome::Online
                                                                       : ProbeOutcome::Offline,
                                       result.duration, result.reason};
              // The prober delivers nothing once its destructor, which runs
              // before the window's, has begun; work posted to a window that
              // is gone meanwhile is dropped.
              post([receiver, id, report] { receiver(id, report); });
          },
          timeout, std::move(seams))
{
}

}  // namespace kovrel::window
