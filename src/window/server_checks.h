// The check of every listed server, which the player may turn on: each row
// shows whether its server accepts a connection. Checking many servers must
// stay gentle on them and on the player's network: the rows the player can
// see go first, then the list in turn; checks start at a bounded rate, a few
// at a time, each server at most once an interval, and only while the window
// is shown. Nothing is kept for a server before it is checked, so a long list
// costs no more than a short one.
#pragma once

#include "view.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kovrel::window {

class StatusProbes;
struct ProbeReport;

struct CheckTiming {
    // Once a minute at most: a list of twenty servers costs each of them one
    // connect a minute.
    std::chrono::milliseconds interval{60000};
    // A check without a result by then is given up: its address cannot be
    // probed (a probe's own timeout is 4 s).
    std::chrono::milliseconds giveUp{10000};
    // Between the starts of two checks: four connects a second at most, however
    // long the list (10,000 servers take about 42 minutes a round).
    std::chrono::milliseconds gap{250};
    // The time the checks are planned on; the steady clock unless a test passes another.
    std::function<std::chrono::steady_clock::time_point()> now{};
};

class ServerChecks {
public:
    // Checks under way at once. The selected server's own probe, which the
    // player asked for and which never waits, makes at most four connects at a time.
    static constexpr int kMaxRunning = 3;

    // The address of a listed server, by name.
    using AddressOf = std::function<std::string(const std::string& name)>;

    // The names are the list as the window shows it, kept up to date by the
    // owner, which calls listChanged after each change.
    ServerChecks(MainWindowView& view, StatusProbes& probes, const ServerNames& names, AddressOf addressOf,
                 CheckTiming timing);
    ~ServerChecks();
    ServerChecks(const ServerChecks&) = delete;
    ServerChecks& operator=(const ServerChecks&) = delete;

    bool on() const { return on_; }
    // Turning the check off stops its probes and removes every mark.
    void setOn(bool on);

    // The list was filled anew: new servers are checked in their turn, removed
    // ones no longer, and the rows get their marks back.
    void listChanged();
    // A server was saved anew (its address may differ): its mark goes until it is checked again.
    void forget(const std::string& name);

    // Starts the check that is due, if the rate and the checks under way allow
    // one, and asks the view to call again when the next one may start.
    void run();
    // Stops every check under way; they count as made. Used while the window is
    // minimised or closing.
    void pause();

    // True when the probe was one of the checks; its row shows the result.
    bool probeFinished(std::uint64_t probe, const ProbeReport& report);
    // The server that the window's own probe watches (the selected one): the
    // checks leave it out, and its mark follows that probe's results.
    void watch(const std::string& name) { watched_ = name; }
    void serverProbed(const std::string& name, const ProbeReport& report);

    ServerMark markOf(const ProbeReport& report) const;

private:
    using Clock = std::chrono::steady_clock;

    // A server checked at least once, or under way.
    struct Server {
        int row = -1;  // its row as last shown; -1 once it left the list
        Clock::time_point started{};
        std::uint64_t probe = 0;  // of the check under way
        ServerMark mark;
    };

    Clock::time_point now() const;
    bool due(const std::string& name, Clock::time_point time) const;
    // The next row to check, if one is due; taking it moves the list's round on.
    std::optional<int> nextDueRow(Clock::time_point time, bool take);
    void start(int row, Clock::time_point time);
    void stopRunning();
    void show(const Server& server);

    MainWindowView& view_;
    StatusProbes& probes_;
    AddressOf addressOf_;
    CheckTiming timing_;
    bool on_ = false;
    std::string watched_;
    const ServerNames& names_;  // the logic's, replaced whole when the list changes
    // Only the servers checked since the check was turned on, by the name's bytes.
    std::unordered_map<std::string, Server> servers_;
    std::map<std::uint64_t, std::string> running_;  // by probe
    std::size_t turn_ = 0;                          // the row the list's round goes on from
    std::optional<Clock::time_point> lastStart_;
    bool searchedAll_ = false;  // the last search looked at the whole list
};

}  // namespace kovrel::window
