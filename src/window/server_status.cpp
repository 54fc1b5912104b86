/*
 * Follows one server's probe from its start to its answer and plans the next. The number kept in
 * currentProbe_, 0 when none runs, decides which answer finished() accepts; that answer sets the
 * timer after which repeat() may probe again. start() ends no earlier probe itself, so stop()
 * comes before it when one is under way.
 */
#include "server_status.h"

#include "colours.h"

namespace kovrel::window {

ServerStatus::ServerStatus(MainWindowView& view, StatusProbes& probes,
                           std::chrono::milliseconds repeatInterval)
    : view_(view), probes_(probes), repeatInterval_(repeatInterval)
{
}

void ServerStatus::showNone()
{
    view_.showStatus({}, kGrey);
    view_.showStatusDetails({}, {});
}

void ServerStatus::start(const std::string& address, bool probe)
{
    view_.showStatus(text::say(view_.language(), "Connecting - N/A"), kGrey);
    view_.showStatusDetails({}, {});
    // With no outcome shown, repeat() does nothing until the first probe has answered.
    shownOutcome_.reset();
    repeating_ = false;
    if (probe)
        currentProbe_ = probes_.start(address);
}

void ServerStatus::stop()
{
    if (currentProbe_ != 0)
        probes_.stop(currentProbe_);
    currentProbe_ = 0;
    cancelRepeat();
}

bool ServerStatus::finished(std::uint64_t probe, const ProbeReport& report, bool minimised)
{
    // The test for 0 matters while no probe runs: currentProbe_ is 0 then too, and the two would
    // match.
    if (probe == 0 || probe != currentProbe_)
        return false;  // a probe stopped meanwhile
    // Cleared before anything else, since repeat() refuses to start while a number is held here.
    currentProbe_ = 0;
    // A repeat that found what is shown changes nothing but the details:
    // the status does not flash.
    if (!repeating_ || shownOutcome_ != report.outcome) {
        if (report.outcome == ProbeOutcome::Online)
            view_.showStatus(text::say(view_.language(), "Online"), kGreen);
        else
            view_.showStatus(text::say(view_.language(), "Offline"), kRed);
    }
    shownOutcome_ = report.outcome;
    if (report.outcome == ProbeOutcome::Online)
        view_.showStatusDetails(
            text::say(view_.language(), "%1 ms", {std::to_string(report.duration.count())}), {});
    else
        view_.showStatusDetails({}, report.reason);
    if (!minimised)
        view_.schedule(Timer::ProbeRepeat, repeatInterval_);
    return true;
}

void ServerStatus::repeat(const std::string& address)
{
    if (!shownOutcome_ || currentProbe_ != 0)
        return;
    repeating_ = true;
    currentProbe_ = probes_.start(address);
}

void ServerStatus::cancelRepeat()
{
    view_.schedule(Timer::ProbeRepeat, std::chrono::milliseconds(0));
}

}  // namespace kovrel::window
