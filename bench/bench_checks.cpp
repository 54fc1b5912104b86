// The check of every server with 10,000 and 1,000,000 servers: how many
// connects it makes a second, and the longest step it takes on the window's
// thread (turning it on, each start, each result), on a simulated clock with
// probes that answer at once.
#include "bench_table.h"
#include "window/main_window_logic.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include <unistd.h>

using namespace kovrel::window;
using kovrel::settings::TWoWServer;
using namespace kovrel::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Drives the main window's logic through two simulated minutes of server checks, with no window,
// network or waiting. The logic gets a view that draws nothing and probes that merely hand out
// numbers, while the measuring loop plays timer and network: it moves the clock, fires the check
// timer, then reports the running probes as online. Two clocks are in use: the simulated one the
// logic is given, and the real one that times its steps. The settings file must be written before
// the logic is created, and is removed after the logic is closed.
class QuietView : public MainWindowView {
public:
    // Holds the row last passed to selectRow, so that selectedRow agrees with what the logic
    // selected; -1 until then.
    int row = -1;
    void showServerNames(ServerNames) override {}
    void selectRow(int selected) override { row = selected; }
    int selectedRow() const override { return row; }
    void showDetails(const Details&) override {}
    void showGamePath(const std::string&, const std::string&) override {}
    void showStatus(const std::string&, Rgb) override {}
    void showStatusDetails(const std::string&, const std::string&) override {}
    void enable(Control, bool) override {}
    void showPlayToolTip(const std::string&) override {}
    void schedule(Timer, std::chrono::milliseconds) override {}
    void showDetailPanel(bool) override {}
    void showServerMark(int, const ServerMark&) override {}
    std::pair<int, int> visibleRows() const override { return {0, 20}; }
    MessageAnswer showMessage(const Message&) override { return MessageAnswer::Ok; }
    void showGameFolders(const std::vector<std::string>&) override {}
    std::optional<std::string> pickExecutable(const std::string&) override { return std::nullopt; }
    std::optional<TWoWServer> askServer(DialogMode, const TWoWServer&) override { return std::nullopt; }
    std::optional<std::size_t> askChoice(const ListQuestion&) override { return std::nullopt; }
    void closeWindow() override {}
    void showClientPlaces(const kovrel::settings::IniFile&, const std::string&) override {}
    std::optional<std::string> pickServerList(bool) override { return std::nullopt; }
};

// Opens no connection: a started probe stays in running until the measuring loop answers it or the
// logic stops it.
class AnsweringProbes : public StatusProbes {
public:
    std::set<std::uint64_t> running;
    // Never lowered, so it gives each probe a new number, from 1 on, and the difference between
    // two readings is the number of starts between them.
    std::uint64_t started = 0;
    std::uint64_t start(std::string_view) override
    {
        running.insert(++started);
        return started;
    }
    void stop(std::uint64_t probe) override { running.erase(probe); }
};

void measure(std::size_t servers)
{
    const fs::path folder = fs::temp_directory_path() / ("kovrel-bench-checks-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    {
        // The enclosing block closes the file, which flushes it, before the logic is given its
        // path.
        std::ofstream file(folder / "kovrel.ini", std::ios::binary);
        file << "[main]\r\nwowpath=\r\n";
        for (std::size_t i = 0; i < servers; ++i)
            file << "[Server " << i << "]\r\nAddress=127.0.0." << 1 + i % 250 << ":3724\r\n";
    }
    // The clock function below reads this variable by reference. It is declared before the logic,
    // so it outlives it.
    Clock::time_point now{};
    CheckTiming timing;
    timing.now = [&now] { return now; };
    QuietView view;
    AnsweringProbes probes;
    MainWindowLogic logic(
        view, probes, [](std::function<void()>) {}, {}, MainWindowLogic::kRepeatInterval, timing);
    logic.FormCreate(folder / "kovrel.ini");
    logic.windowShown();

    double longest = 0;
    // Runs one step and keeps the longest real time so far, in microseconds.
    const auto timed = [&longest](const std::function<void()>& step) {
        const auto begin = Clock::now();
        step();
        longest = std::max(longest, std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
    };
    // Turning it on saves the setting: a synced replace of the whole file,
    // which is not the checks' doing and is shown apart.
    timed([&] { logic.setCheckEveryServer(true); });
    const double turningOn = longest;
    longest = 0;
    // Probes started before the loop are left out of the rate.
    const std::uint64_t before = probes.started;
    const auto simulated = std::chrono::minutes(2);
    // The view's schedule does nothing, so the loop has to fire the timer itself, once a gap: with
    // a gap of 250 ms, two minutes make 480 passes.
    for (auto passed = Clock::duration::zero(); passed < simulated; passed += timing.gap) {
        // The clock moves first, so that a whole gap has passed when the timer fires.
        now += timing.gap;
        timed([&] { logic.timerElapsed(Timer::ServerChecks); });
        // Walks a copy, because the body erases from running and the logic may start or stop
        // probes while it takes a result. A probe started meanwhile waits for a later pass.
        for (const auto probe : std::set<std::uint64_t>(probes.running)) {
            probes.running.erase(probe);
            timed([&] {
                logic.probeFinished(probe,
                                    ProbeReport{ProbeOutcome::Online, std::chrono::milliseconds(12), {}});
            });
        }
    }
    const double perSecond =
        static_cast<double>(probes.started - before) / std::chrono::duration<double>(simulated).count();
    logic.setCheckEveryServer(false);
    logic.FormClose();
    fs::remove_all(folder);

    const std::string what = "check every server, " + std::to_string(servers) + " servers: ";
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.2f", perSecond);
    // 480 starts in 120 simulated seconds give 4.00 and a ratio of 1.00. The 4 and the 250 ms are
    // written out, not taken from timing.gap, so they have to change with it.
    printRow(what + "connects a second", rate, "one start a gap of 250 ms", "4.00", perSecond / 4);
    // Both times are in microseconds, so 50000 is 50 ms and a ratio above 1.00 means a step went
    // over it.
    printTimeRow(what + "longest step of the checks on the window's thread", longest,
                 "the 50 ms a step may take", 50000);
    printTimeRow(what + "turning it on (the setting saved)", turningOn, "the 50 ms a step may take", 50000);
}

}  // namespace

int main()
{
    std::printf("| check of every server, simulated two minutes | kovrel | reference | | ratio |\n");
    measure(10000);
    measure(1000000);
}
