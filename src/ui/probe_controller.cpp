/*
 * Runs each probe in its own worker thread and lets the workers drive a shared timeout timer and
 * the status label through hooks. A stopped worker may still be ending while the next one runs, so
 * probes_ holds them all and currentProbe_ only marks the one the timeout applies to. StartProbe
 * does not retire a predecessor; that is StopProbe's part.
 */
#include "probe_controller.h"

#include "kovrel_application.h"
#include "probe/connection_thread.h"

#include <QLabel>

#include <algorithm>

namespace kovrel::ui {

ProbeController::ProbeController(QLabel& status, int timeoutMs, QObject* parent)
    : QObject(parent), status_(status)
{
    Timing.setInterval(timeoutMs);
    connect(&Timing, &QTimer::timeout, this, guarded([this] { TimingTimer(); }));
}

ProbeController::~ProbeController()
{
    shutdown();
}

void ProbeController::StartProbe(const std::string& address, bool listHasEntries)
{
    probe::MainThreadHooks hooks;
    // The timer is not started here but by the worker through this hook. The hooks touch a timer
    // and a label, so they must run on this object's thread.
    hooks.restartTiming = [this] { Timing.start(); };
    hooks.disableTiming = [this] { Timing.stop(); };
    hooks.showStatus = [this](std::uint8_t outcome) { showStatus(status_, outcome); };
    auto* worker = new probe::TConnectionThread({address, listHasEntries}, this, std::move(hooks));
    probes_.push_back(worker);
    currentProbe_ = worker;
    // A stopped worker is released once it has ended.
    connect(worker, &QThread::finished, this, [this, worker] {
        // Shutdown may have released the worker already, with this call still queued.
        const auto it = std::find(probes_.begin(), probes_.end(), worker);
        if (it == probes_.end())
            return;
        // If A was stopped and B started before A ended, only A leaves the list and B stays
        // current.
        probes_.erase(it);
        if (currentProbe_ == worker)
            currentProbe_ = nullptr;
        worker->deleteLater();
    });
    worker->start();
}

void ProbeController::StopProbe()
{
    // The timeout serves the current probe only; the next probe restarts it.
    Timing.stop();
    if (currentProbe_)
        currentProbe_->retire();
    currentProbe_ = nullptr;
}

void ProbeController::shutdown()
{
    Timing.stop();
    StopProbe();
    // Emptying the list first makes a repeated shutdown harmless. Interruption is only a request,
    // and a QThread must not be deleted while running, hence the wait.
    for (probe::TConnectionThread* worker : std::exchange(probes_, {})) {
        worker->disconnect(this);
        worker->requestInterruption();
        worker->wait();
        delete worker;
    }
}

void ProbeController::TimingTimer()
{
    // The timer repeats by default; stopping it gives one timeout per start.
    Timing.stop();
    if (currentProbe_)
        currentProbe_->stop();
}

void ProbeController::showStatus(QLabel& status, std::uint8_t outcome)
{
    static const struct {
        const char* caption;
        QColor colour;
    } shown[] = {{"Online", QColor(0, 128, 0)},
                 {"Offline", QColor(255, 0, 0)},
                 {"Connecting - N/A", QColor(128, 128, 128)}};
    if (outcome > 2)
        return;
    status.setText(QString::fromLatin1(shown[outcome].caption));
    QPalette palette = status.palette();
    palette.setColor(QPalette::WindowText, shown[outcome].colour);
    status.setPalette(palette);
}

}  // namespace kovrel::ui
