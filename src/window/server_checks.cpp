#include "server_checks.h"

#include "colours.h"
#include "server_status.h"

#include <algorithm>
#include <system_error>

namespace kovrel::window {

namespace {

// Rows of the list looked at for the next due server in one run: the servers
// passed over are those checked within the interval, as many as the rate
// allows, unless a name is listed many times over.
constexpr std::size_t kMaxSearch = 10000;

}  // namespace

ServerChecks::ServerChecks(MainWindowView& view, StatusProbes& probes, const ServerNames& names,
                           AddressOf addressOf, CheckTiming timing)
    : view_(view), probes_(probes), addressOf_(std::move(addressOf)), timing_(std::move(timing)),
      names_(names)
{
}

ServerChecks::~ServerChecks()
{
    for (const auto& [probe, name] : running_)
        probes_.stop(probe);
}

ServerChecks::Clock::time_point ServerChecks::now() const
{
    return timing_.now ? timing_.now() : Clock::now();
}

ServerMark ServerChecks::markOf(const ProbeReport& report) const
{
    if (report.outcome == ProbeOutcome::Online) {
        const std::string latency =
            text::say(view_.language(), "%1 ms", {std::to_string(report.duration.count())});
        return {ServerState::Online, kGreen, latency, text::say(view_.language(), "Online, %1", {latency})};
    }
    return {ServerState::Offline,
            kRed,
            {},
            report.reason.empty() ? text::say(view_.language(), "Offline")
                                  : text::say(view_.language(), "Offline: %1", {report.reason})};
}

void ServerChecks::setOn(bool on)
{
    if (on == on_)
        return;
    on_ = on;
    turn_ = 0;
    lastStart_.reset();
    if (on)
        return;
    stopRunning();
    for (const auto& [name, server] : servers_)
        if (server.mark.state != ServerState::Unchecked && server.row >= 0)
            view_.showServerMark(server.row, {});
    servers_.clear();
    view_.schedule(Timer::ServerChecks, std::chrono::milliseconds(0));
}

void ServerChecks::listChanged()
{
    if (!on_)
        return;
    const auto& names = *names_;
    if (turn_ >= names.size())
        turn_ = 0;
    if (servers_.empty())
        return;
    for (auto& [name, server] : servers_)
        server.row = -1;
    // A name listed twice is marked in its first row, as loaded.
    for (std::size_t row = 0; row < names.size(); ++row) {
        const auto it = servers_.find(names[row]);
        if (it != servers_.end() && it->second.row < 0)
            it->second.row = static_cast<int>(row);
    }
    for (auto it = servers_.begin(); it != servers_.end();) {
        Server& server = it->second;
        if (server.row >= 0) {
            if (server.mark.state != ServerState::Unchecked)
                show(server);
            ++it;
            continue;
        }
        if (server.probe != 0) {
            probes_.stop(server.probe);
            running_.erase(server.probe);
        }
        it = servers_.erase(it);
    }
}

void ServerChecks::forget(const std::string& name)
{
    const auto it = servers_.find(name);
    if (!on_ || it == servers_.end())
        return;
    Server& server = it->second;
    if (server.probe != 0) {
        probes_.stop(server.probe);
        running_.erase(server.probe);
    }
    if (server.row >= 0)
        view_.showServerMark(server.row, {});
    servers_.erase(it);
}

bool ServerChecks::due(const std::string& name, Clock::time_point time) const
{
    if (name == watched_)
        return false;
    const auto it = servers_.find(name);
    return it == servers_.end() || (it->second.probe == 0 && time - it->second.started >= timing_.interval);
}

// The rows the player sees first, in their order; then the list in turn.
std::optional<int> ServerChecks::nextDueRow(Clock::time_point time, bool take)
{
    const auto& names = *names_;
    const int count = static_cast<int>(names.size());
    // Of the rows shown, the one whose check is oldest (never checked first),
    // so that a short interval does not keep checking the top rows only.
    const auto [first, last] = view_.visibleRows();
    std::optional<int> shown;
    std::optional<Clock::time_point> oldest;
    for (int row = std::max(first, 0); row <= std::min(last, count - 1); ++row) {
        const std::string& name = names[static_cast<std::size_t>(row)];
        if (!due(name, time))
            continue;
        const auto checked = servers_.find(name);
        if (checked == servers_.end())
            return row;
        if (!oldest || checked->second.started < *oldest) {
            oldest = checked->second.started;
            shown = row;
        }
    }
    if (shown)
        return shown;
    const std::size_t search = std::min(names.size(), kMaxSearch);
    searchedAll_ = search == names.size();
    for (std::size_t step = 0; step < search; ++step) {
        const std::size_t row = (turn_ + step) % names.size();
        if (due(names[row], time)) {
            if (take)
                turn_ = (row + 1) % names.size();
            return static_cast<int>(row);
        }
    }
    if (take && !names.empty())
        turn_ = (turn_ + search) % names.size();
    return std::nullopt;
}

void ServerChecks::start(int row, Clock::time_point time)
{
    const std::string& name = (*names_)[static_cast<std::size_t>(row)];
    Server& server = servers_[name];
    if (server.row < 0)
        server.row = row;
    server.started = time;
    lastStart_ = time;
    std::uint64_t probe = 0;
    try {
        probe = probes_.start(addressOf_(name));
    } catch (const std::system_error&) {
        // No thread to be had now: this server waits for its next turn.
    }
    if (probe == 0)
        return;
    server.probe = probe;
    running_.emplace(probe, name);
}

void ServerChecks::run()
{
    if (!on_)
        return;
    const auto time = now();
    for (auto it = running_.begin(); it != running_.end();) {
        Server& server = servers_.at(it->second);
        if (time - server.started < timing_.giveUp) {
            ++it;
            continue;
        }
        probes_.stop(it->first);
        server.probe = 0;
        it = running_.erase(it);
    }

    const bool slotFree = static_cast<int>(running_.size()) < kMaxRunning;
    const bool rateAllows = !lastStart_ || time - *lastStart_ >= timing_.gap;
    searchedAll_ = false;
    std::optional<int> dueRow;
    if (slotFree)
        dueRow = nextDueRow(time, rateAllows);
    const bool started = dueRow && rateAllows;
    if (started)
        start(*dueRow, time);

    std::optional<Clock::time_point> next;
    const auto sooner = [&next](Clock::time_point at) { next = next ? std::min(*next, at) : at; };
    for (const auto& [probe, name] : running_)
        sooner(servers_.at(name).started + timing_.giveUp);
    if (static_cast<int>(running_.size()) < kMaxRunning) {
        // After a start, or while the gap holds a due server back, the next
        // may start a gap after the last.
        if (dueRow || !searchedAll_) {
            sooner(lastStart_.value_or(time) + timing_.gap);
        } else {
            // No server is due: the next one is when the first interval ends.
            for (const auto& [name, server] : servers_)
                if (server.probe == 0 && name != watched_)
                    sooner(
                        std::max(server.started + timing_.interval, lastStart_.value_or(time) + timing_.gap));
        }
    }
    if (!next) {
        view_.schedule(Timer::ServerChecks, std::chrono::milliseconds(0));
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - time);
    view_.schedule(Timer::ServerChecks, std::max(wait, std::chrono::milliseconds(1)));
}

void ServerChecks::pause()
{
    stopRunning();
    view_.schedule(Timer::ServerChecks, std::chrono::milliseconds(0));
}

bool ServerChecks::probeFinished(std::uint64_t probe, const ProbeReport& report)
{
    const auto it = running_.find(probe);
    if (it == running_.end())
        return false;
    Server& server = servers_.at(it->second);
    running_.erase(it);
    server.probe = 0;
    server.mark = markOf(report);
    show(server);
    run();
    return true;
}

void ServerChecks::serverProbed(const std::string& name, const ProbeReport& report)
{
    if (!on_)
        return;
    Server& server = servers_[name];
    if (server.row < 0) {
        const int selected = view_.selectedRow();
        const auto& names = *names_;
        if (selected >= 0 && static_cast<std::size_t>(selected) < names.size() &&
            names[static_cast<std::size_t>(selected)] == name)
            server.row = selected;
        else
            server.row = static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
        if (static_cast<std::size_t>(server.row) >= names.size()) {
            servers_.erase(name);
            return;
        }
    }
    // The window's own probe counts as the server's check.
    server.started = now();
    server.mark = markOf(report);
    show(server);
}

void ServerChecks::stopRunning()
{
    for (const auto& [probe, name] : running_) {
        probes_.stop(probe);
        servers_.at(name).probe = 0;
    }
    running_.clear();
}

void ServerChecks::show(const Server& server)
{
    if (server.row >= 0)
        view_.showServerMark(server.row, server.mark);
}

}  // namespace kovrel::window
