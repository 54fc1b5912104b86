// The check of every listed server, which the player may turn on: each row
// shows whether its server accepts a connection. Checking many servers must
// stay gentle on them and on the player's network, so checks run a few at a
// time, each server at most once an interval, and only while the window is shown.
#pragma once

#include "view.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kovrel::window {

class StatusProbes;
struct ProbeReport;

struct CheckTiming {
    // Once a minute: a list of twenty servers costs each of them one connect a
    // minute and the player one connect every three seconds.
    std::chrono::milliseconds interval{60000};
    // A check without a result by then is given up: its address cannot be
    // probed (a probe's own timeout is 4 s).
    std::chrono::milliseconds giveUp{10000};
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

    // The list was filled anew: new servers are checked soon, removed ones no
    // longer, and the rows get their marks back.
    void listChanged();
    // A server was saved anew (its address may differ): its mark goes until it is checked again.
    void forget(const std::string& name);

    // Starts the checks that are due while fewer than kMaxRunning run, and asks
    // the view to call again when the next one is due.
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

    static ServerMark markOf(const ProbeReport& report);

private:
    using Clock = std::chrono::steady_clock;
    // When a server is due, then its place in the list, so that servers due at
    // once go in list order.
    using DueKey = std::pair<Clock::time_point, std::uint64_t>;

    struct Server {
        std::optional<DueKey> due;
        std::uint64_t probe = 0;  // of the check under way
        Clock::time_point started{};
        ServerMark mark;
    };

    Clock::time_point now() const;
    void queue(const std::string& name, Server& server, Clock::time_point due);
    void unqueue(Server& server);
    void stopRunning();
    void show(const std::string& name, const ServerMark& mark);
    void findRows();

    MainWindowView& view_;
    StatusProbes& probes_;
    AddressOf addressOf_;
    CheckTiming timing_;
    bool on_ = false;
    std::string watched_;
    const ServerNames& names_;  // the logic's, replaced whole when the list changes
    // Both only while the check is on: a long list costs nothing otherwise.
    std::unordered_map<std::string, Server> servers_;  // by the name's bytes
    std::unordered_map<std::string, int> rows_;
    std::map<DueKey, std::string> dueOrder_;
    std::map<std::uint64_t, std::string> running_;  // by probe
    std::uint64_t queued_ = 0;                      // servers queued so far, for the order of equal times
};

}  // namespace kovrel::window
