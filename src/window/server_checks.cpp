#include "server_checks.h"

#include "main_window_logic.h"

#include <algorithm>
#include <system_error>

namespace kovrel::window {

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

ServerMark ServerChecks::markOf(const ProbeReport& report)
{
    if (report.outcome == 0) {
        const std::string latency = std::to_string(report.duration.count()) + " ms";
        return {ServerState::Online, MainWindowLogic::kGreen, latency, "Online, " + latency};
    }
    return {ServerState::Offline,
            MainWindowLogic::kRed,
            {},
            report.reason.empty() ? std::string("Offline") : "Offline: " + report.reason};
}

void ServerChecks::setOn(bool on)
{
    if (on == on_)
        return;
    on_ = on;
    if (on) {
        findRows();
        const auto due = now();
        for (const std::string& name : *names_)
            queue(name, servers_[name], due);
        return;
    }
    stopRunning();
    for (const auto& [name, server] : servers_)
        if (server.mark.state != ServerState::Unchecked)
            show(name, {});
    servers_.clear();
    rows_.clear();
    dueOrder_.clear();
    view_.schedule(Timer::ServerChecks, std::chrono::milliseconds(0));
}

void ServerChecks::findRows()
{
    rows_.clear();
    rows_.reserve(names_->size());
    for (std::size_t row = 0; row < names_->size(); ++row)
        rows_.emplace((*names_)[row],
                      static_cast<int>(row));  // a name listed twice is its first row, as loaded
}

void ServerChecks::listChanged()
{
    if (!on_)
        return;
    findRows();
    for (auto it = servers_.begin(); it != servers_.end();) {
        if (rows_.count(it->first)) {
            ++it;
            continue;
        }
        if (it->second.probe != 0) {
            probes_.stop(it->second.probe);
            running_.erase(it->second.probe);
        }
        unqueue(it->second);
        it = servers_.erase(it);
    }
    const auto due = now();
    for (const std::string& name : *names_) {
        const auto [it, added] = servers_.try_emplace(name);
        if (added)
            queue(name, it->second, due);
        else if (it->second.mark.state != ServerState::Unchecked)
            show(name, it->second.mark);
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
        server.probe = 0;
    }
    server.mark = {};
    show(name, server.mark);
    queue(name, server, now());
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
        queue(it->second, server, server.started + timing_.interval);
        it = running_.erase(it);
    }
    const auto freeSlot = [&] { return static_cast<int>(running_.size()) < kMaxRunning; };
    while (freeSlot() && !dueOrder_.empty() && dueOrder_.begin()->first.first <= time) {
        const std::string name = dueOrder_.begin()->second;
        Server& server = servers_.at(name);
        if (name == watched_) {
            queue(name, server, time + timing_.interval);
            continue;
        }
        unqueue(server);
        server.started = time;
        std::uint64_t probe = 0;
        try {
            probe = probes_.start(addressOf_(name));
        } catch (const std::system_error&) {
            // No thread to be had now: this server waits for its next turn.
        }
        if (probe == 0) {
            queue(name, server, time + timing_.interval);
            break;
        }
        server.probe = probe;
        running_.emplace(probe, name);
    }

    std::optional<Clock::time_point> next;
    if (freeSlot() && !dueOrder_.empty())
        next = dueOrder_.begin()->first.first;
    for (const auto& [probe, name] : running_) {
        const auto givenUp = servers_.at(name).started + timing_.giveUp;
        next = next ? std::min(*next, givenUp) : givenUp;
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
    const std::string name = it->second;
    running_.erase(it);
    Server& server = servers_.at(name);
    server.probe = 0;
    server.mark = markOf(report);
    queue(name, server, server.started + timing_.interval);
    show(name, server.mark);
    run();
    return true;
}

void ServerChecks::serverProbed(const std::string& name, const ProbeReport& report)
{
    const auto it = servers_.find(name);
    if (!on_ || it == servers_.end())
        return;
    it->second.mark = markOf(report);
    show(name, it->second.mark);
}

void ServerChecks::queue(const std::string& name, Server& server, Clock::time_point due)
{
    unqueue(server);
    server.due = DueKey{due, ++queued_};
    dueOrder_.emplace(*server.due, name);
}

void ServerChecks::unqueue(Server& server)
{
    if (server.due)
        dueOrder_.erase(*server.due);
    server.due.reset();
}

void ServerChecks::stopRunning()
{
    for (const auto& [probe, name] : running_) {
        probes_.stop(probe);
        Server& server = servers_.at(name);
        server.probe = 0;
        queue(name, server, server.started + timing_.interval);
    }
    running_.clear();
}

void ServerChecks::show(const std::string& name, const ServerMark& mark)
{
    const auto row = rows_.find(name);
    if (row != rows_.end())
        view_.showServerMark(row->second, mark);
}

}  // namespace kovrel::window
