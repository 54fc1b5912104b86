// The selected server's status: its probe, "Connecting", "Online" or
// "Offline" in the status colours, and the repeats that keep it fresh.
#pragma once

#include "view.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovrel::window {

enum class ProbeOutcome : std::uint8_t { Online, Offline };

// A probe's result, as the window shows it.
struct ProbeReport {
    ProbeOutcome outcome = ProbeOutcome::Offline;
    std::chrono::milliseconds duration{0};
    std::string reason;  // why it is offline
};

// Starts and stops the status probes; results come back through
// MainWindowLogic::probeFinished on the window's thread.
class StatusProbes {
public:
    virtual ~StatusProbes() = default;
    virtual std::uint64_t start(std::string_view address) = 0;
    virtual void stop(std::uint64_t probe) = 0;
};

class ServerStatus {
public:
    ServerStatus(MainWindowView& view, StatusProbes& probes, std::chrono::milliseconds repeatInterval);

    // No server is selected: nothing is shown.
    void showNone();
    // A new selection: "Connecting" until its probe answers (none without an address to probe).
    void start(const std::string& address, bool probe = true);
    // Stops the probe under way and the repeat planned.
    void stop();
    // The probe is the status's own, under way.
    bool owns(std::uint64_t probe) const { return probe != 0 && probe == currentProbe_; }
    // False when the probe is not the status's own (or was stopped). The
    // answer plans the next repeat unless the window is minimised.
    bool finished(std::uint64_t probe, const ProbeReport& report, bool minimised);
    // Probes again a server whose status has been shown, never two probes at
    // once; a repeat changes what is shown only when the outcome changes.
    void repeat(const std::string& address);
    // The repeat planned is off (minimised, or activated: a repeat runs at once).
    void cancelRepeat();

private:
    MainWindowView& view_;
    StatusProbes& probes_;
    std::chrono::milliseconds repeatInterval_;
    std::uint64_t currentProbe_ = 0;
    bool repeating_ = false;                    // the current probe is a repeat: "Connecting" is not shown
    std::optional<ProbeOutcome> shownOutcome_;  // of the selected server, once a probe has answered
};

}  // namespace kovrel::window
