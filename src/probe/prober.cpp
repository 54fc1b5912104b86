#include "prober.h"

#include "address_parts.h"
#include "socket_system.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <stdexcept>
#include <system_error>

namespace kovrel::probe {

using Clock = std::chrono::steady_clock;

// What a probe's worker, its lookup and the prober share; the lookup may outlive both.
struct ProbeState {
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<bool> stopped{false};
    std::atomic<bool> lookupAbandoned{false};   // the probe timed out before its lookup began
    std::optional<std::vector<Address>> found;  // the lookup's answer once it came
    system::StopSignal stopSignal;
    // Held while the result is delivered, so that stop() can wait for a delivery under way.
    std::mutex delivering;
    std::atomic<std::thread::id> deliveringOn{};
    std::atomic<bool> finished{false};

    void stop()
    {
        {
            std::lock_guard lock(mutex);
            stopped = true;
        }
        changed.notify_all();
        stopSignal.raise();
        // Called from the delivery itself, the delivery is what runs: nothing to wait for.
        if (deliveringOn.load() != std::this_thread::get_id())
            std::lock_guard wait(delivering);
    }
};

namespace {

// True for a name the system could look up: labels of letters, digits, "-" and
// "_", none empty, at most 63 characters each and 253 in all.
bool isLookupName(const std::string& host)
{
    if (host.empty() || host.size() > 253)
        return false;
    std::size_t label = 0;
    for (char c : host) {
        if (c == '.') {
            if (label == 0)
                return false;
            label = 0;
            continue;
        }
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '-' || c == '_';
        if (!allowed || ++label > 63)
            return false;
    }
    return true;
}

// Runs lookups on at most kMaxRunningLookups threads of its own. It is never
// destroyed and its threads are detached: one may wait for a name server when
// the program ends, and nothing should wait for it then.
class LookupPool {
public:
    static LookupPool& instance()
    {
        static LookupPool* pool = new LookupPool;
        return *pool;
    }

    void submit(std::function<void()> job)
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        work_.notify_one();
        // Each idle thread takes one job; a thread is added for each job beyond them.
        if (queue_.size() > static_cast<std::size_t>(idle_) && threads_ < kMaxRunningLookups) {
            try {
                std::thread(&LookupPool::serve, this).detach();
                ++threads_;
            } catch (const std::system_error&) {
                // No thread to be had: the job waits for a running one, or its probe times out.
            }
        }
    }

private:
    // An idle thread ends after this long, so that a quiet program keeps none.
    static constexpr auto kIdleExpiry = std::chrono::seconds(1);

    void serve()
    {
        system::nameThisThread(kLookupThreadName);
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            const bool hasWork = work_.wait_for(lock, kIdleExpiry, [this] { return !queue_.empty(); });
            --idle_;
            if (!hasWork) {
                --threads_;
                return;
            }
            auto job = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::deque<std::function<void()>> queue_;
    int threads_ = 0;
    int idle_ = 0;
};

std::chrono::milliseconds since(Clock::time_point begin)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin);
}

ProbeResult offline(Clock::time_point begin, std::string reason)
{
    return {Offline, since(begin), std::move(reason)};
}

// The addresses of a name, asked of the pool; none when the probe stopped first.
std::optional<std::vector<Address>> lookUp(const std::shared_ptr<ProbeState>& state, const std::string& host,
                                           const HostResolver& resolver, Clock::time_point deadline,
                                           bool& timedOut)
{
    HostResolver resolve = resolver ? resolver : HostResolver(system::lookUpName);
    // The job holds its own share of the state: it may finish after the probe and the prober are gone.
    LookupPool::instance().submit([state, host, resolve = std::move(resolve)] {
        if (state->stopped || state->lookupAbandoned)
            return;
        auto addresses = resolve(host);
        {
            std::lock_guard lock(state->mutex);
            state->found = std::move(addresses);
        }
        state->changed.notify_all();
    });
    std::unique_lock lock(state->mutex);
    state->changed.wait_until(lock, deadline, [&] { return state->stopped || state->found.has_value(); });
    if (state->stopped)
        return std::nullopt;
    if (!state->found) {
        state->lookupAbandoned = true;
        timedOut = true;
        return std::vector<Address>();
    }
    return std::move(*state->found);
}

// The probe's result, or none when it was stopped first.
std::optional<ProbeResult> probe(const std::shared_ptr<ProbeState>& state, const Endpoint& endpoint,
                                 const ProbeSeams& seams, Clock::time_point begin, Clock::time_point deadline)
{
    if (!state->stopSignal.failure().empty())
        return offline(begin, state->stopSignal.failure());
    std::vector<Address> candidates;
    if (auto literal = system::numericAddress(endpoint.host)) {
        candidates.push_back(*literal);
    } else if (!isLookupName(endpoint.host)) {
        return offline(begin, "name not found");
    } else {
        bool timedOut = false;
        auto found = lookUp(state, endpoint.host, seams.resolver, deadline, timedOut);
        if (!found)
            return std::nullopt;
        if (timedOut)
            return offline(begin, "timed out");
        if (found->empty())
            return offline(begin, "name not found");
        candidates = std::move(*found);
    }
    // An address the guard keeps out counts as one that cannot be reached.
    std::string reason = "unreachable";
    for (const Address& address : candidates) {
        if (state->stopped)
            return std::nullopt;
        if (seams.guard && !seams.guard(address))
            continue;
        const auto attempt = Clock::now();
        const auto outcome = system::connectOnce(address, endpoint.port, deadline, state->stopSignal);
        switch (outcome.status) {
        case system::ConnectStatus::Connected:
            return ProbeResult{Online, since(attempt), {}};
        case system::ConnectStatus::Stopped:
            return std::nullopt;
        case system::ConnectStatus::TimedOut:
            if (Clock::now() >= deadline)
                return offline(begin, "timed out");
            reason = "timed out";
            break;
        case system::ConnectStatus::Refused:
            reason = "refused";
            break;
        case system::ConnectStatus::Unreachable:
            reason = "unreachable";
            break;
        case system::ConnectStatus::Failed:
            reason = outcome.reason;
            break;
        }
    }
    return offline(begin, reason);
}

// Where an address leads, or none when it cannot be probed.
std::optional<Endpoint> probedEndpoint(std::string_view address)
{
    try {
        Endpoint endpoint = endpointOf(address);
        if (endpoint.host.empty())
            return std::nullopt;
        return endpoint;
    } catch (const ConversionError&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<Address> Address::fromText(std::string_view text)
{
    return system::numericAddress(text);
}

Prober::Prober(Deliver deliver, std::chrono::milliseconds timeout, ProbeSeams seams)
    : deliver_(std::move(deliver)), timeout_(timeout), seams_(std::move(seams))
{
}

Prober::~Prober()
{
    std::map<std::uint64_t, Running> running;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        running.swap(running_);
    }
    for (auto& [id, probe] : running)
        probe.state->stop();
    for (auto& [id, probe] : running)
        probe.worker.join();
}

std::uint64_t Prober::start(std::string_view address)
{
    const auto begin = Clock::now();
    std::lock_guard lock(mutex_);
    reapFinished();
    const std::uint64_t id = ++lastId_;
    const auto endpoint = probedEndpoint(address);
    if (!endpoint || closing_)
        return id;
    auto state = std::make_shared<ProbeState>();
    std::thread worker([this, state, id, endpoint = *endpoint, begin, deadline = begin + timeout_] {
        auto result = probe(state, endpoint, seams_, begin, deadline);
        if (result) {
            std::lock_guard delivering(state->delivering);
            if (!state->stopped) {
                state->deliveringOn = std::this_thread::get_id();
                deliver_(id, *result);
                state->deliveringOn = std::thread::id();
            }
        }
        state->finished = true;
    });
    running_.emplace(id, Running{std::move(state), std::move(worker)});
    return id;
}

void Prober::stop(std::uint64_t probe)
{
    std::shared_ptr<ProbeState> state;
    {
        std::lock_guard lock(mutex_);
        reapFinished();
        const auto it = running_.find(probe);
        if (it == running_.end())
            return;
        state = it->second.state;
    }
    // Outside the lock: a delivery under way may start or stop other probes.
    state->stop();
}

std::size_t Prober::running()
{
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [id, probe] : running_)
        count += probe.state->finished || probe.state->stopped ? 0 : 1;
    return count;
}

// Joins the workers that have ended; each is past its last step, so none is waited for.
void Prober::reapFinished()
{
    for (auto it = running_.begin(); it != running_.end();) {
        if (it->second.state->finished && it->second.worker.get_id() != std::this_thread::get_id()) {
            it->second.worker.join();
            it = running_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace kovrel::probe
