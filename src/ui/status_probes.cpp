#include "status_probes.h"

namespace kovrel::ui {

QtStatusProbes::QtStatusProbes(QObject& window, Receiver receiver, std::chrono::milliseconds timeout,
                               probe::ProbeSeams seams)
    : prober_(
          [context = &window, receiver = std::move(receiver)](std::uint64_t id,
                                                              const probe::ProbeResult& result) {
              const window::ProbeReport report{static_cast<std::uint8_t>(result.outcome), result.duration,
                                               result.reason};
              // The prober delivers nothing once its destructor, which runs before
              // the window's, has begun; a call queued to a window deleted
              // meanwhile is dropped.
              QMetaObject::invokeMethod(
                  context, [receiver, id, report] { receiver(id, report); }, Qt::QueuedConnection);
          },
          timeout, std::move(seams))
{
}

}  // namespace kovrel::ui
