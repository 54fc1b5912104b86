// The checks of every server, under test: a list of servers that answer by
// their port, the clock the checks are planned on, and the answers given.
#pragma once

#include "window/fake_main_window.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace kovrel::testing {

// A settings file listing servers S0, S1, ... at 127.0.0.1:1, :2, ...
inline std::string serversFile(int count)
{
    std::string file = "[main]\r\nwowpath=/g/Wow.exe\r\n";
    for (int i = 0; i < count; ++i)
        file += "[S" + std::to_string(i) + "]\r\nAddress=127.0.0.1:" + std::to_string(i + 1) + "\r\n";
    return file;
}

inline std::uint16_t portOf(const std::string& address)
{
    return static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
}

// The servers of these tests answer by their port: an even port in as many
// milliseconds, an odd one refuses.
inline ProbeReport answerOf(const std::string& address)
{
    const int port = portOf(address);
    if (port % 2 == 0)
        return {ProbeOutcome::Online, std::chrono::milliseconds(port), ""};
    return {ProbeOutcome::Offline, std::chrono::milliseconds(0), "refused"};
}

// The clock the checks are planned on, moved by the test.
struct CheckClock {
    static constexpr std::chrono::milliseconds kInterval{60000};
    static constexpr std::chrono::milliseconds kGiveUp{10000};
    static constexpr std::chrono::milliseconds kGap{250};
    std::chrono::steady_clock::time_point now{};
    CheckTiming timing()
    {
        return {kInterval, kGiveUp, kGap, [this] { return now; }};
    }
    // Lets the gap between two checks pass, and the window run the checks.
    void nextGap(Window& window)
    {
        now += kGap;
        window.logic->timerElapsed(Timer::ServerChecks);
    }
};

// Answers the oldest probe under way but the selected server's; false when none runs.
inline bool answerOneCheck(Window& window, std::uint64_t selectedProbe)
{
    for (const auto probe : window.probes.running) {
        if (probe == selectedProbe)
            continue;
        window.finish(probe, answerOf(window.probes.started[probe - 1]));
        return true;
    }
    return false;
}

}  // namespace kovrel::testing
