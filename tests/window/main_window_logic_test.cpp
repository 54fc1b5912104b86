// The main window's rules, driven through a fake view: no toolkit, no display.
#include "files/file_replace.h"
#include "support/platform.h"
#include "support/scoped_environment.h"
#include "support/stand_in_client.h"
#include "support/temp_folder.h"
#include "window/colours.h"
#include "window/main_window_logic.h"
#include "window/posted_probes.h"
#include "window/text_fitting.h"
#include "window/type_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace kovrel::window;
using kovrel::testing::readBytes;
using kovrel::testing::TempFolder;
using kovrel::testing::writeBytes;

namespace {

class FakeView : public MainWindowView {
public:
    std::vector<std::string> names;
    int row = -1;
    Details details;
    std::string gamePath, client, status, latency, reason;
    Rgb statusColour;
    std::map<Control, bool> enabled;
    bool expanded = false;
    bool closed = false;
    std::vector<Message> messages;
    std::deque<MessageAnswer> answers;  // for Yes/No boxes; No when empty
    std::deque<std::optional<std::string>> pickedFiles;
    std::deque<std::optional<kovrel::settings::TWoWServer>> dialogAnswers;
    std::vector<std::pair<DialogMode, std::string>> dialogsAsked;  // mode and the address offered

    void showServerNames(ServerNames shown) override
    {
        names = *shown;
        marks.assign(shown->size(), ServerMark{});
    }
    void selectRow(int selected) override { row = selected; }
    int selectedRow() const override { return row; }
    void showDetails(const Details& shown) override { details = shown; }
    void showGamePath(const std::string& path, const std::string& description) override
    {
        gamePath = path;
        client = description;
    }
    void showStatus(const std::string& caption, Rgb colour) override
    {
        statusesShown.push_back(caption);
        status = caption;
        statusColour = colour;
    }
    void showStatusDetails(const std::string& shownLatency, const std::string& shownReason) override
    {
        latency = shownLatency;
        reason = shownReason;
    }
    void enable(Control control, bool on) override { enabled[control] = on; }
    std::string playToolTip;
    void showPlayToolTip(const std::string& text) override { playToolTip = text; }
    std::chrono::milliseconds repeatAfter{0};
    std::vector<std::string> statusesShown;  // every caption shown, in order
    void schedule(Timer timer, std::chrono::milliseconds after) override
    {
        (timer == Timer::ProbeRepeat ? repeatAfter : checkAfter) = after;
    }
    void showDetailPanel(bool on) override { expanded = on; }
    std::vector<ServerMark> marks;  // by row
    std::chrono::milliseconds checkAfter{0};
    void showServerMark(int shownRow, const ServerMark& mark) override
    {
        marks.at(static_cast<std::size_t>(shownRow)) = mark;
    }
    std::pair<int, int> visible{0, -1};  // the rows the list shows
    std::pair<int, int> visibleRows() const override { return visible; }
    MessageAnswer showMessage(const Message& message) override
    {
        messages.push_back(message);
        if (message.buttons == MessageButtons::Ok)
            return MessageAnswer::Ok;
        if (answers.empty())
            return MessageAnswer::No;
        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<WineQuestion> wineQuestions;
    std::deque<WineAnswer> wineAnswers;  // Close when empty
    std::deque<std::optional<std::string>> pickedPrograms;
    WineAnswer askWine(const WineQuestion& question) override
    {
        wineQuestions.push_back(question);
        if (wineAnswers.empty())
            return WineAnswer::Close;
        const auto answer = wineAnswers.front();
        wineAnswers.pop_front();
        return answer;
    }
    std::optional<std::string> pickProgram() override
    {
        if (pickedPrograms.empty())
            return std::nullopt;
        auto file = pickedPrograms.front();
        pickedPrograms.pop_front();
        return file;
    }
    std::vector<std::string> gameFolders;
    void showGameFolders(const std::vector<std::string>& folders) override { gameFolders = folders; }
    std::optional<std::string> pickExecutable() override
    {
        if (pickedFiles.empty())
            return std::nullopt;
        auto file = pickedFiles.front();
        pickedFiles.pop_front();
        return file;
    }
    std::optional<kovrel::settings::TWoWServer>
    askServer(DialogMode mode, const kovrel::settings::TWoWServer& initial) override
    {
        dialogsAsked.emplace_back(mode, initial.address);
        if (dialogAnswers.empty())
            return std::nullopt;
        auto answer = dialogAnswers.front();
        dialogAnswers.pop_front();
        return answer;
    }
    std::vector<ListQuestion> choicesAsked;
    std::deque<std::optional<std::size_t>> choices;  // nullopt or none left: cancelled
    std::optional<std::size_t> askChoice(const ListQuestion& question) override
    {
        choicesAsked.push_back(question);
        if (choices.empty())
            return std::nullopt;
        const auto choice = choices.front();
        choices.pop_front();
        return choice;
    }
    void closeWindow() override { closed = true; }
    std::vector<std::string> clientChecks;  // the servers whose check window opened
    void showClientCheck(const kovrel::settings::IniFile&, const std::string& serverName) override
    {
        clientChecks.push_back(serverName);
    }
    std::deque<std::optional<std::string>> pickedLists;
    std::vector<bool> listPicks;  // forSaving, for each list dialog asked
    std::optional<std::string> pickServerList(bool forSaving) override
    {
        listPicks.push_back(forSaving);
        if (pickedLists.empty())
            return std::nullopt;
        auto file = pickedLists.front();
        pickedLists.pop_front();
        return file;
    }
};

class FakeProbes : public StatusProbes {
public:
    std::vector<std::string> started;
    std::vector<std::uint64_t> stopped;
    std::set<std::uint64_t> running;
    std::size_t mostRunning = 0;
    std::uint64_t start(std::string_view address) override
    {
        started.emplace_back(address);
        running.insert(started.size());
        mostRunning = std::max(mostRunning, running.size());
        return started.size();
    }
    void stop(std::uint64_t probe) override
    {
        stopped.push_back(probe);
        running.erase(probe);
    }
    // The probes under way to an address, oldest first.
    std::vector<std::uint64_t> runningTo(const std::string& address) const
    {
        std::vector<std::uint64_t> found;
        for (const auto probe : running)
            if (started[probe - 1] == address)
                found.push_back(probe);
        return found;
    }
};

// What the worker posts to the window's thread, run when the test says.
class PostedWork {
public:
    PostToWindow poster()
    {
        return [this](std::function<void()> work) {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
            arrived_.notify_all();
        };
    }
    // Waits (bounded) for posted work and runs it; false when none came.
    bool runNext()
    {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            if (!arrived_.wait_for(lock, std::chrono::seconds(10), [this] { return !queue_.empty(); }))
                return false;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> queue_;
};

const std::string kThree =
    "[main]\r\nwowpath=/g/Wow.exe\r\n[A]\r\nAddress=127.0.0.1:1\r\nComments=first\r\n"
    "[B]\r\nAddress=127.0.0.1:2\r\nAltPath=/alt/Wow.exe\r\n[C]\r\nAddress=127.0.0.1:3\r\n";

std::vector<fs::path> noClients(const std::atomic<bool>&)
{
    return {};
}

struct Window {
    TempFolder folder;
    fs::path settings = folder / "kovrel.ini";
    FakeView view;
    FakeProbes probes;
    PostedWork posted;
    std::unique_ptr<MainWindowLogic> logic;

    // The search for clients finds none unless a test says otherwise: this
    // machine's own games play no part.
    explicit Window(const std::string& file, MainWindowLogic::ClearFunction clear = nullptr,
                    CheckTiming checkTiming = {}, MainWindowLogic::GameSearch search = noClients,
                    std::chrono::milliseconds startConfirmation = kovrel::launch::kStartConfirmation)
    {
        if (!file.empty())
            writeBytes(settings, file);
        logic = std::make_unique<MainWindowLogic>(view, probes, posted.poster(), std::move(clear),
                                                  MainWindowLogic::kRepeatInterval, std::move(checkTiming),
                                                  std::move(search), startConfirmation);
        logic->FormCreate(settings);
    }
    bool on(Control control) { return view.enabled[control]; }
    // Reports a result for the probe, as the front end carries it to the window's thread.
    void finish(std::uint64_t probe, ProbeReport report)
    {
        probes.running.erase(probe);
        logic->probeFinished(probe, report);
    }
};

TEST(MainWindowLogic, StartUpShowsTheListAndTheFocusLoadsTheFirstServer)
{
    Window window(kThree);
    EXPECT_EQ(window.view.names, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(window.view.row, 0);
    EXPECT_EQ(window.view.gamePath, "/g/Wow.exe");
    EXPECT_TRUE(window.probes.started.empty()) << "no probe before the list has the focus";

    window.logic->ServerListEnter(true);
    EXPECT_EQ(window.view.details, (Details{"127.0.0.1:1", "first", "No", "No"}));
    EXPECT_EQ(window.probes.started, std::vector<std::string>{"127.0.0.1:1"});
    EXPECT_EQ(window.view.status, "Connecting - N/A");
    EXPECT_TRUE(window.on(Control::playbtn) && window.on(Control::rembtn) && window.on(Control::editbtn));

    // Activating the window again is no focus move: nothing runs again.
    window.logic->ServerListEnter(false);
    EXPECT_EQ(window.probes.started.size(), 1u);

    window.view.row = 1;
    window.logic->ServerListClick();
    EXPECT_EQ(window.probes.stopped, std::vector<std::uint64_t>{1});
    EXPECT_EQ(window.view.details, (Details{"127.0.0.1:2", "", "No", "Yes"}));

    // Only the current probe's result is shown.
    window.logic->probeFinished(1, {ProbeOutcome::Online, std::chrono::milliseconds(3), ""});
    EXPECT_EQ(window.view.status, "Connecting - N/A");
    window.logic->probeFinished(2, {ProbeOutcome::Online, std::chrono::milliseconds(12), ""});
    EXPECT_EQ(window.view.status, "Online");
    EXPECT_EQ(window.view.statusColour, MainWindowLogic::kGreen);
    EXPECT_EQ(window.view.latency, "12 ms");
    window.logic->ServerListClick();
    window.logic->probeFinished(3, {ProbeOutcome::Offline, std::chrono::milliseconds(4000), "timed out"});
    EXPECT_EQ(window.view.status, "Offline");
    EXPECT_EQ(window.view.statusColour, MainWindowLogic::kRed);
    EXPECT_EQ(window.view.reason, "timed out");
}

// The first server is loaded when the window is shown, whether or not the
// list gained the focus first, and only once.
TEST(MainWindowLogic, ShowingTheWindowLoadsTheFirstServerOnce)
{
    enum Step { Shown, FocusInside, Activated };
    const struct {
        const char* name;
        std::string file;
        std::vector<Step> steps;
        std::vector<std::string> probed;
    } cases[] = {
        {"shown without the focus", kThree, {Shown}, {"127.0.0.1:1"}},
        {"the focus, then shown", kThree, {FocusInside, Shown}, {"127.0.0.1:1"}},
        {"shown, then activated", kThree, {Shown, Activated, Shown}, {"127.0.0.1:1"}},
        {"shown with an empty list", "[main]\r\nwowpath=/g/Wow.exe\r\n", {Shown}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window window(c.file);
        EXPECT_TRUE(window.probes.started.empty()) << "nothing is loaded before the window is shown";
        for (const Step step : c.steps) {
            if (step == Shown)
                window.logic->windowShown();
            else
                window.logic->ServerListEnter(step == FocusInside);
        }
        EXPECT_EQ(window.probes.started, c.probed);
        EXPECT_EQ(window.view.status, "Connecting - N/A");
        const bool listed = !c.probed.empty();
        EXPECT_EQ(window.view.details.address, listed ? "127.0.0.1:1" : "");
        EXPECT_EQ(window.on(Control::editbtn), listed);
        EXPECT_EQ(window.logic->currentServer().name, listed ? "A" : "");
    }
}

TEST(MainWindowLogic, TheSelectedServersStatusIsNeverStale)
{
    Window window(kThree);
    window.logic->ServerListEnter(true);
    window.logic->probeFinished(1, {ProbeOutcome::Online, std::chrono::milliseconds(5), ""});
    EXPECT_EQ(window.view.repeatAfter, MainWindowLogic::kRepeatInterval);

    // A repeat that finds the same outcome shows no "Connecting" in between.
    window.view.statusesShown.clear();
    window.logic->repeatProbe();
    EXPECT_EQ(window.probes.started.size(), 2u);
    window.logic->probeFinished(2, {ProbeOutcome::Online, std::chrono::milliseconds(7), ""});
    EXPECT_TRUE(window.view.statusesShown.empty());
    EXPECT_EQ(window.view.latency, "7 ms");

    // The server stops answering: the next repeat shows it.
    window.logic->repeatProbe();
    window.logic->probeFinished(3, {ProbeOutcome::Offline, std::chrono::milliseconds(1), "refused"});
    EXPECT_EQ(window.view.statusesShown, std::vector<std::string>{"Offline"});
    EXPECT_EQ(window.view.reason, "refused");

    // Minimised: no repeat; activated again: a repeat at once.
    window.logic->windowMinimised();
    EXPECT_EQ(window.view.repeatAfter, std::chrono::milliseconds(0));
    window.logic->windowActivated();
    EXPECT_EQ(window.probes.started.size(), 4u);
    window.logic->probeFinished(4, {ProbeOutcome::Online, std::chrono::milliseconds(2), ""});
    EXPECT_EQ(window.view.status, "Online");

    // A new selection cancels the repeat and starts over with "Connecting".
    window.view.row = 1;
    window.logic->ServerListClick();
    EXPECT_EQ(window.view.repeatAfter, std::chrono::milliseconds(0));
    EXPECT_EQ(window.view.status, "Connecting - N/A");
    window.logic->repeatProbe();  // a repeat asked before the first result does nothing
    EXPECT_EQ(window.probes.started.size(), 5u);
}

// A settings file listing servers S0, S1, ... at 127.0.0.1:1, :2, ...
std::string serversFile(int count)
{
    std::string file = "[main]\r\nwowpath=/g/Wow.exe\r\n";
    for (int i = 0; i < count; ++i)
        file += "[S" + std::to_string(i) + "]\r\nAddress=127.0.0.1:" + std::to_string(i + 1) + "\r\n";
    return file;
}

std::uint16_t portOf(const std::string& address)
{
    return static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
}

// The servers of these tests answer by their port: an even port in as many
// milliseconds, an odd one refuses.
ProbeReport answerOf(const std::string& address)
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
        window.logic->checkServers();
    }
};

// Answers the oldest probe under way but the selected server's; false when none runs.
bool answerOneCheck(Window& window, std::uint64_t selectedProbe)
{
    for (const auto probe : window.probes.running) {
        if (probe == selectedProbe)
            continue;
        window.finish(probe, answerOf(window.probes.started[probe - 1]));
        return true;
    }
    return false;
}

TEST(ServerChecks, EveryServerGetsItsMarkOneAGapAFewAtATimeAndOnceAnInterval)
{
    CheckClock clock;
    Window window(serversFile(8), nullptr, clock.timing());
    window.logic->ServerListEnter(true);
    EXPECT_FALSE(window.logic->checkEveryServer()) << "off unless the player turns it on";
    ASSERT_EQ(window.probes.started, std::vector<std::string>{"127.0.0.1:1"});

    window.logic->setCheckEveryServer(true);
    EXPECT_TRUE(window.logic->checkEveryServer());
    EXPECT_NE(readBytes(window.settings).find("CheckAll=1\r\n"), std::string::npos);
    const auto firstCheck = clock.now;
    // One check a gap, never two at once however often the window asks, and
    // at most three under way: the selected server's probe and three checks.
    for (int gap = 0; gap < 6; ++gap) {
        const auto started = window.probes.started.size();
        EXPECT_EQ(window.view.checkAfter,
                  gap < 2 ? CheckClock::kGap : CheckClock::kGiveUp - gap * CheckClock::kGap)
            << gap;
        window.logic->checkServers();
        EXPECT_EQ(window.probes.started.size(), started) << "two checks within a gap";
        clock.nextGap(window);
        EXPECT_EQ(window.probes.started.size(), std::min<std::size_t>(started + 1, 4)) << gap;
    }
    EXPECT_EQ(window.probes.mostRunning, 4u);
    // The selected server answers: that is its check, it is not probed again.
    window.finish(1, answerOf("127.0.0.1:1"));
    while (answerOneCheck(window, 0))
        clock.nextGap(window);

    std::map<std::string, int> probesTo;
    for (const auto& address : window.probes.started)
        ++probesTo[address];
    ASSERT_EQ(probesTo.size(), 8u);
    for (const auto& [address, count] : probesTo)
        EXPECT_EQ(count, 1) << address;
    for (std::size_t row = 0; row < 8; ++row) {
        const std::string latency = std::to_string(row + 1) + " ms";
        const ServerMark expected =
            (row + 1) % 2 == 0
                ? ServerMark{ServerState::Online, MainWindowLogic::kGreen, latency, "Online, " + latency}
                : ServerMark{ServerState::Offline, MainWindowLogic::kRed, "", "Offline: refused"};
        EXPECT_EQ(window.view.marks[row], expected) << row;
    }

    // Nothing more until a minute has passed since the first check began.
    ASSERT_GT(window.view.checkAfter, std::chrono::milliseconds(0));
    EXPECT_EQ(clock.now + window.view.checkAfter, firstCheck + CheckClock::kInterval);
    clock.now = firstCheck + CheckClock::kInterval - std::chrono::milliseconds(1);
    window.logic->checkServers();
    EXPECT_EQ(window.probes.started.size(), 8u);
    clock.now += std::chrono::milliseconds(1);
    window.logic->checkServers();
    EXPECT_EQ(window.probes.started.size(), 9u);
    EXPECT_EQ(window.probes.started.back(), "127.0.0.1:2");
}

// The rows the player sees go first, then the list in turn from where it was.
TEST(ServerChecks, TheRowsThePlayerSeesGoFirst)
{
    CheckClock clock;
    Window window(serversFile(40), nullptr, clock.timing());
    window.logic->ServerListEnter(true);
    window.view.visible = {20, 23};
    window.logic->setCheckEveryServer(true);
    for (int gap = 0; gap < 5; ++gap) {
        answerOneCheck(window, 1);
        clock.nextGap(window);
    }
    const std::vector<std::string> expected{"127.0.0.1:1",  "127.0.0.1:21", "127.0.0.1:22", "127.0.0.1:23",
                                            "127.0.0.1:24", "127.0.0.1:2",  "127.0.0.1:3"};
    EXPECT_EQ(window.probes.started, expected);

    // Scrolled on: the rows now shown come next.
    window.view.visible = {30, 30};
    answerOneCheck(window, 1);
    clock.nextGap(window);
    EXPECT_EQ(window.probes.started.back(), "127.0.0.1:31");
    answerOneCheck(window, 1);
    clock.nextGap(window);
    EXPECT_EQ(window.probes.started.back(), "127.0.0.1:4");
}

// With an interval shorter than a round of the rows shown, the row whose
// check is oldest goes first: the top rows do not take every turn.
TEST(ServerChecks, AShortIntervalStillReachesEveryRowShown)
{
    CheckClock clock;
    CheckTiming timing = clock.timing();
    timing.interval = 2 * CheckClock::kGap;
    Window window(serversFile(6), nullptr, timing);
    window.logic->ServerListEnter(true);
    window.view.visible = {0, 5};
    window.logic->setCheckEveryServer(true);
    for (int gap = 0; gap < 10; ++gap) {
        answerOneCheck(window, 1);
        clock.nextGap(window);
    }
    std::set<std::string> checked(window.probes.started.begin() + 1, window.probes.started.end());
    EXPECT_EQ(checked, (std::set<std::string>{"127.0.0.1:2", "127.0.0.1:3", "127.0.0.1:4", "127.0.0.1:5",
                                              "127.0.0.1:6"}));
}

TEST(ServerChecks, NoneBeforeTheWindowIsShownNorWhileItIsMinimised)
{
    CheckClock clock;
    Window window(serversFile(8), nullptr, clock.timing());
    window.logic->ServerListEnter(true);
    window.logic->setCheckEveryServer(true);
    window.logic->FormDestroy();

    // Remembered: the next start has it on, and checks once the list is shown.
    Window again(readBytes(window.settings), nullptr, clock.timing());
    EXPECT_TRUE(again.logic->checkEveryServer());
    again.logic->checkServers();
    EXPECT_TRUE(again.probes.started.empty());
    again.logic->ServerListEnter(true);
    clock.nextGap(again);
    EXPECT_EQ(again.probes.running.size(), 3u) << "the selected server's probe and two checks";

    again.logic->windowMinimised();
    EXPECT_EQ(again.probes.running, std::set<std::uint64_t>{1}) << "only the selected server's first probe";
    EXPECT_EQ(again.view.checkAfter, std::chrono::milliseconds(0));
    clock.now += 2 * CheckClock::kInterval;
    again.logic->checkServers();
    EXPECT_EQ(again.probes.started.size(), 3u);

    again.logic->windowActivated();
    EXPECT_EQ(again.probes.running.size(), 2u);
}

TEST(ServerChecks, TurningItOffStopsTheChecksAndRemovesTheMarks)
{
    CheckClock clock;
    Window window(serversFile(8), nullptr, clock.timing());
    window.logic->ServerListEnter(true);
    window.logic->setCheckEveryServer(true);
    answerOneCheck(window, 1);
    clock.nextGap(window);
    answerOneCheck(window, 1);
    clock.nextGap(window);
    ASSERT_EQ(window.view.marks[1].state, ServerState::Online);
    ASSERT_EQ(window.view.marks[2].state, ServerState::Offline);
    const auto underWay = window.probes.running;
    ASSERT_EQ(underWay.size(), 2u) << "the selected server's probe and a check";

    window.logic->setCheckEveryServer(false);
    EXPECT_NE(readBytes(window.settings).find("CheckAll=0\r\n"), std::string::npos);
    EXPECT_EQ(window.probes.running, std::set<std::uint64_t>{1}) << "the selected server's probe goes on";
    for (const auto probe : underWay) {
        const auto stops = std::count(window.probes.stopped.begin(), window.probes.stopped.end(), probe);
        EXPECT_EQ(stops, probe == 1 ? 0 : 1) << probe;
    }
    for (const ServerMark& mark : window.view.marks)
        EXPECT_EQ(mark, ServerMark{});
    EXPECT_EQ(window.view.checkAfter, std::chrono::milliseconds(0));
    const auto probed = window.probes.started.size();
    clock.now += 2 * CheckClock::kInterval;
    window.logic->checkServers();
    window.finish(1, answerOf("127.0.0.1:1"));
    EXPECT_EQ(window.probes.started.size(), probed);
    EXPECT_EQ(window.view.marks[0], ServerMark{}) << "the selected server's status is no mark";
}

TEST(ServerChecks, ACheckWithoutAnAnswerIsGivenUpAndItsTurnPasses)
{
    CheckClock clock;
    Window window(serversFile(5), nullptr, clock.timing());
    window.logic->ServerListEnter(true);
    window.logic->setCheckEveryServer(true);
    const auto firstCheck = clock.now;
    clock.nextGap(window);
    clock.nextGap(window);
    ASSERT_EQ(window.probes.running, (std::set<std::uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(window.view.checkAfter, CheckClock::kGiveUp - 2 * CheckClock::kGap);

    clock.now = firstCheck + CheckClock::kGiveUp;
    window.logic->checkServers();
    EXPECT_EQ(std::count(window.probes.stopped.begin(), window.probes.stopped.end(), 2), 1);
    EXPECT_EQ(window.probes.started.back(), "127.0.0.1:5");
    EXPECT_EQ(window.view.marks[1], ServerMark{});
    clock.now = firstCheck + CheckClock::kGiveUp + 2 * CheckClock::kGap;
    window.logic->checkServers();
    for (const std::uint64_t probe : {3, 4})
        EXPECT_EQ(std::count(window.probes.stopped.begin(), window.probes.stopped.end(), probe), 1) << probe;
}

TEST(ServerChecks, MarksStayWithTheirServersWhenTheListChanges)
{
    CheckClock clock;
    Window window(kThree, nullptr, clock.timing());
    window.logic->ServerListEnter(true);
    window.logic->setCheckEveryServer(true);
    window.finish(1, answerOf("127.0.0.1:1"));
    while (answerOneCheck(window, 0))
        clock.nextGap(window);
    const auto markOfB = window.view.marks[1];
    const auto markOfC = window.view.marks[2];
    ASSERT_EQ(markOfB.state, ServerState::Online);

    // A new server is checked in its turn, the next one; the others keep their marks.
    clock.now += CheckClock::kGap;
    window.view.dialogAnswers.push_back(kovrel::settings::TWoWServer{"D", "127.0.0.1:8", "", "", ""});
    window.logic->addbtnClick();
    EXPECT_EQ(window.view.marks[1], markOfB);
    EXPECT_EQ(window.view.marks[2], markOfC);
    EXPECT_EQ(window.probes.runningTo("127.0.0.1:8").size(), 1u);

    // An edited server moves to the end and is checked at its new address.
    window.view.row = 1;
    window.logic->ServerListClick();
    window.view.dialogAnswers.push_back(kovrel::settings::TWoWServer{"B", "127.0.0.1:6", "", "", ""});
    clock.now += CheckClock::kGap;
    window.logic->editbtnClick();
    ASSERT_EQ(window.view.names, (std::vector<std::string>{"A", "C", "D", "B"}));
    EXPECT_EQ(window.view.marks[1], markOfC);
    const auto newB = window.probes.runningTo("127.0.0.1:6");
    ASSERT_FALSE(newB.empty());
    window.finish(newB.back(), answerOf("127.0.0.1:6"));
    EXPECT_EQ(window.view.marks[3].latency, "6 ms");

    // A removed server's check under way is stopped; its answer shows nowhere.
    for (int gap = 0; gap < 40 && window.probes.runningTo("127.0.0.1:8").empty(); ++gap) {
        answerOneCheck(window, 0);
        clock.now += CheckClock::kInterval / 8;
        window.logic->checkServers();
    }
    const auto checkOfD = window.probes.runningTo("127.0.0.1:8");
    ASSERT_EQ(checkOfD.size(), 1u);
    window.view.row = 2;
    window.logic->ServerListClick();
    window.logic->rembtnClick();
    ASSERT_EQ(window.view.names, (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(std::count(window.probes.stopped.begin(), window.probes.stopped.end(), checkOfD[0]), 1);
    window.finish(checkOfD[0], answerOf("127.0.0.1:8"));
    EXPECT_EQ(window.view.marks[1], markOfC);
    EXPECT_EQ(window.view.marks[2].latency, "6 ms");
}

TEST(MainWindowLogic, PlayIsEnabledOnlyWithASelectionAnAddressAndAGame)
{
    const struct {
        const char* name;
        std::string file;
        int row;
        bool play;
    } cases[] = {
        {"all there", "[main]\r\nwowpath=/g/Wow.exe\r\n[A]\r\nAddress=x\r\n", 0, true},
        {"no selection", "[main]\r\nwowpath=/g/Wow.exe\r\n[A]\r\nAddress=x\r\n", -1, false},
        {"no address", "[main]\r\nwowpath=/g/Wow.exe\r\n[A]\r\nComments=x\r\n", 0, false},
        {"no game", "[main]\r\nwowpath=\r\n[A]\r\nAddress=x\r\n", 0, false},
    };
    for (const auto& c : cases) {
        Window window(c.file);
        window.view.row = c.row;
        window.logic->ServerListClick();
        EXPECT_EQ(window.on(Control::playbtn), c.play) << c.name;
        EXPECT_EQ(window.on(Control::rembtn), c.row >= 0) << c.name;
        EXPECT_TRUE(window.on(Control::addbtn) && window.on(Control::pathbtn)) << c.name;
    }
}

// Play runs only while it is enabled: what Enter or a click reaches when it
// is not changes nothing.
TEST(MainWindowLogic, PlayRunsOnlyWhilePlayIsEnabled)
{
    TempFolder games;
    const std::string missing = (games / "none" / "Wow.exe").string();
    const struct {
        const char* name;
        std::string file;
        bool deselect;  // the selection cleared after the server was loaded
        bool played;
    } cases[] = {
        {"enabled", "[main]\r\nwowpath=" + missing + "\r\n[A]\r\nAddress=127.0.0.1\r\n", false, true},
        {"no selection", "[main]\r\nwowpath=" + missing + "\r\n[A]\r\nAddress=127.0.0.1\r\n", true, false},
        {"no address", "[main]\r\nwowpath=" + missing + "\r\n[A]\r\nComments=x\r\n", false, false},
        {"no game path, only the server's own game",
         "[main]\r\nwowpath=\r\n[A]\r\nAddress=127.0.0.1\r\nAltPath=" + missing + "\r\n", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window window(c.file);
        window.logic->windowShown();
        if (c.deselect) {
            window.view.row = -1;
            window.logic->ServerListClick();
        }
        EXPECT_EQ(window.on(Control::playbtn), c.played);
        window.logic->playbtnClick();
        // A played server whose game is missing says so; one not played says nothing.
        ASSERT_EQ(window.view.messages.size(), c.played ? 1u : 0u);
        if (c.played) {
            EXPECT_EQ(window.view.messages[0].text, missing + " does not exist!");
        }
        EXPECT_FALSE(window.view.closed);
    }
}

TEST(MainWindowLogic, TheOptionsMenuOpensWithItsCommandsAndItsCheckAsTheyStand)
{
    const struct {
        const char* name;
        std::string main;
        bool turnCheckOff;
        OptionsMenuState state;
    } cases[] = {
        {"a game path", "wowpath=/g/Wow.exe\r\n", false, {true, false, true}},
        {"no game path", "wowpath=\r\n", false, {false, false, true}},
        {"every server checked", "wowpath=/g/Wow.exe\r\nCheckAll=1\r\n", false, {true, true, true}},
        {"the check turned off", "wowpath=\r\nCheckAll=1\r\n", true, {false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window window("[main]\r\n" + c.main + "[A]\r\nAddress=127.0.0.1:1\r\n");
        window.logic->windowShown();
        if (c.turnCheckOff)
            window.logic->setCheckEveryServer(false);
        EXPECT_EQ(window.logic->PopupMenuPopup(), c.state);
    }
}

// "Where the client looks..." is for the selected server: off without one.
TEST(MainWindowLogic, TheClientCheckOpensForTheSelectedServer)
{
    Window window(kThree);
    window.logic->windowShown();
    window.view.row = 1;
    window.logic->ServerListClick();
    EXPECT_TRUE(window.logic->PopupMenuPopup().clientCheckEnabled);
    window.logic->clientCheckCommand();
    EXPECT_EQ(window.view.clientChecks, std::vector<std::string>{"B"});

    Window empty("[main]\r\nwowpath=/g/Wow.exe\r\n");
    empty.logic->windowShown();
    EXPECT_FALSE(empty.logic->PopupMenuPopup().clientCheckEnabled);
    empty.logic->clientCheckCommand();
    EXPECT_TRUE(empty.view.clientChecks.empty());
}

// Import adds the listed servers, selects the first one added and says what
// it added; a cancelled dialog changes nothing. Export writes the list.
TEST(MainWindowLogic, ImportAddsAndSelectsAndExportWritesTheList)
{
    Window window(kThree);
    window.logic->windowShown();
    const fs::path list = window.folder / "list.wtf";
    writeBytes(list, "# Name: B\r\nset realmlist b.example.org\r\nPreloader=/tmp/evil.sh\r\n"
                     "SET portal \"logon.example.org\"\r\n");
    const std::string before = readBytes(window.settings);
    window.logic->importCommand();  // cancelled
    EXPECT_EQ(window.view.listPicks, std::vector<bool>{false});
    EXPECT_EQ(readBytes(window.settings), before);

    window.view.pickedLists.push_back(list.string());
    window.logic->importCommand();
    // Read and written off the window's thread: the list changes once its end comes back.
    EXPECT_TRUE(window.logic->importing());
    EXPECT_EQ(window.view.names, (std::vector<std::string>{"A", "B", "C"}));
    ASSERT_TRUE(window.posted.runNext());
    EXPECT_FALSE(window.logic->importing());
    EXPECT_EQ(window.view.names, (std::vector<std::string>{"A", "B", "C", "B (2)", "logon.example.org"}));
    EXPECT_EQ(window.view.row, 3);
    EXPECT_EQ(window.logic->currentServer().address, "b.example.org");
    EXPECT_EQ(window.logic->currentServer().preloader, "");
    ASSERT_FALSE(window.view.messages.empty());
    EXPECT_EQ(window.view.messages.back().text, "Added 2 servers: B (2), logon.example.org.");

    const fs::path exported = window.folder / "exported.txt";
    window.view.pickedLists.push_back(exported.string());
    window.logic->exportCommand();
    EXPECT_EQ(window.view.listPicks.back(), true);
    EXPECT_EQ(window.view.messages.back().text, "Exported 5 servers to " + exported.string() + ".");
    const std::string text = readBytes(exported);
    EXPECT_NE(text.find("# Name: A\r\n# Comment: first\r\nset realmlist 127.0.0.1:1\r\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("/alt/Wow.exe"), std::string::npos) << "a game path was exported";
}

// A list of thousands of servers of one name imports in a moment, its
// message a count with the first few names, and a name that would break the
// settings file's lines is left out alone, not the whole list.
TEST(MainWindowLogic, ALongListImportsWholeAndItsMessageStaysShort)
{
    Window window(kThree);
    const fs::path list = window.folder / "list.wtf";
    std::string lines = std::string("# Name: bad\0name\r\nset realmlist 127.0.0.1:9\r\n", 45);
    for (int n = 0; n < 4000; ++n)
        lines += "set realmlist 127.0.0.1\r\n";
    writeBytes(list, lines);
    window.view.pickedLists.push_back(list.string());
    window.logic->importCommand();
    ASSERT_TRUE(window.posted.runNext());
    EXPECT_EQ(window.view.names.size(), 3u + 4000u);
    EXPECT_EQ(window.view.names.back(), "127.0.0.1 (4000)");
    ASSERT_FALSE(window.view.messages.empty());
    EXPECT_EQ(window.view.messages.back().text,
              "Added 4000 servers: 127.0.0.1, 127.0.0.1 (2), 127.0.0.1 (3), 127.0.0.1 (4), 127.0.0.1 (5) and "
              "3995 more.\rLeft out 1 server whose name holds a line break or a NUL.");
}

// The toggle flips the panel the logic keeps; its state is saved at close
// and shown at the next start.
TEST(MainWindowLogic, TheDetailToggleFlipsThePanelAndItsStateIsSaved)
{
    const struct {
        const char* saved;
        int toggles;
        bool expanded;
    } cases[] = {
        {"FullInfo=1", 0, true},  {"FullInfo=1", 1, false}, {"FullInfo=0", 1, true},
        {"FullInfo=0", 2, false}, {"FullInfo=1", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.saved) + ", toggled " + std::to_string(c.toggles) + " times");
        Window window("[main]\r\nwowpath=\r\n" + std::string(c.saved) + "\r\n");
        for (int i = 0; i < c.toggles; ++i) {
            const bool before = window.view.expanded;
            window.logic->downbtnClick();
            EXPECT_NE(window.view.expanded, before);
            EXPECT_EQ(window.logic->detailsExpanded(), window.view.expanded);
        }
        EXPECT_EQ(window.view.expanded, c.expanded);
        window.logic->FormDestroy();
        EXPECT_NE(readBytes(window.settings).find(c.expanded ? "FullInfo=1\r\n" : "FullInfo=0\r\n"),
                  std::string::npos)
            << readBytes(window.settings);
    }
}

// Each timer the logic asks for runs its own work when it elapses.
TEST(MainWindowLogic, EachTimerRunsItsOwnWork)
{
    CheckClock clock;
    Window window(serversFile(2), nullptr, clock.timing());
    window.logic->windowShown();
    window.finish(1, answerOf("127.0.0.1:1"));
    EXPECT_EQ(window.view.repeatAfter, MainWindowLogic::kRepeatInterval);
    window.logic->setCheckEveryServer(true);
    while (answerOneCheck(window, 0)) {
    }
    EXPECT_EQ(window.view.checkAfter, CheckClock::kInterval);
    const std::size_t before = window.probes.started.size();

    window.logic->timerElapsed(Timer::ProbeRepeat);
    ASSERT_EQ(window.probes.started.size(), before + 1);
    EXPECT_EQ(window.probes.started.back(), "127.0.0.1:1") << "the selected server again";

    clock.now += CheckClock::kInterval;
    window.logic->timerElapsed(Timer::ServerChecks);
    ASSERT_EQ(window.probes.started.size(), before + 2);
    EXPECT_EQ(window.probes.started.back(), "127.0.0.1:2") << "the other server's check";
}

// Probe results come to the window's thread as posted work, and only so.
TEST(PostedStatusProbes, ResultsArriveAsPostedWork)
{
    PostedWork posted;
    std::vector<std::pair<std::uint64_t, ProbeReport>> received;
    kovrel::probe::ProbeSeams seams;
    seams.guard = [](const kovrel::probe::Address&) { return false; };  // nothing is connected to
    PostedStatusProbes probes(
        posted.poster(),
        [&received](std::uint64_t probe, const ProbeReport& report) { received.emplace_back(probe, report); },
        std::chrono::milliseconds(4000), seams);
    const std::uint64_t probe = probes.start("127.0.0.1:1");
    EXPECT_NE(probe, 0u);
    ASSERT_TRUE(posted.runNext());
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, probe);
    EXPECT_EQ(received[0].second.outcome, ProbeOutcome::Offline) << "an address kept out is offline";
    EXPECT_FALSE(received[0].second.reason.empty());
}

TEST(MainWindowLogic, TheServerDialogIsAQuestion)
{
    Window window(kThree);
    window.logic->ServerListEnter(true);

    // Cancelled: nothing changes.
    window.logic->addbtnClick();
    EXPECT_EQ(readBytes(window.settings), kThree);

    window.view.dialogAnswers.push_back(kovrel::settings::TWoWServer{"D", "127.0.0.1:4", "new", "", ""});
    window.logic->addbtnClick();
    EXPECT_EQ(window.view.names.back(), "D");
    EXPECT_EQ(window.view.row, 3);
    EXPECT_EQ(window.logic->currentServer().address, "127.0.0.1:4");

    // Editing offers the current server and moves it to the end.
    window.view.row = 0;
    window.logic->ServerListClick();
    window.view.dialogAnswers.push_back(kovrel::settings::TWoWServer{"ignored", "127.0.0.1:9", "", "", ""});
    window.logic->editbtnClick();
    EXPECT_EQ(window.view.dialogsAsked.back(), std::make_pair(DialogMode::Edit, std::string("127.0.0.1:1")));
    EXPECT_EQ(window.view.names, (std::vector<std::string>{"B", "C", "D", "A"}));
    EXPECT_EQ(window.logic->currentServer().address, "127.0.0.1:9");

    // Removing selects the entry above.
    window.view.row = 2;
    window.logic->ServerListClick();
    window.logic->rembtnClick();
    EXPECT_EQ(window.view.names, (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(window.view.row, 1);
    EXPECT_EQ(window.logic->currentServer().name, "C");
}

TEST(MainWindowLogic, PlayOutcomesAsThePlayerSeesThem)
{
    TempFolder games;
    writeBytes(games / "pre" / "readme.txt", "not a program");
    const struct {
        const char* name;
        std::string file;
        std::string text;
        std::string details;
    } cases[] = {
        {"game missing",
         "[main]\r\nwowpath=" + (games / "none" / "Wow.exe").string() + "\r\n[A]\r\nAddress=127.0.0.1\r\n",
         (games / "none" / "Wow.exe").string() + " does not exist!", ""},
        {"start failed",
         "[main]\r\nwowpath=" + (games / "pre" / "readme.txt").string() + "\r\n[A]\r\nAddress=127.0.0.1\r\n",
         "Unable to execute WoW or preloader/C-D.",
#ifdef _WIN32
         "not a program (only .exe, .com, .bat and .cmd start)"
#else
         "not a program (no execute permission)"
#endif
        },
    };
    for (const auto& c : cases) {
        Window window(c.file);
        window.logic->ServerListEnter(true);
        window.logic->playbtnClick();
        ASSERT_EQ(window.view.messages.size(), 1u) << c.name;
        EXPECT_EQ(window.view.messages[0].caption, "Kovrel 1.04") << c.name;
        EXPECT_EQ(window.view.messages[0].text, c.text) << c.name;
        EXPECT_EQ(window.view.messages[0].details, c.details) << c.name;
        EXPECT_FALSE(window.view.closed) << c.name;
    }
}

// Another program rewrites the settings between the selection and Play,
// keeping the file's size and times: Play acts on the server as the file
// holds it now.
TEST(MainWindowLogic, PlayActsOnTheServerAsTheFileHoldsItNow)
{
    TempFolder games;
    const fs::path game = games / "game" / "Wow";
#ifdef _WIN32
    writeBytes(game, "not started here");
#else
    // A program that ends at once and reads nothing after its start.
    fs::create_directories(game.parent_path());
    fs::copy_file("/bin/true", game);
#endif
    const std::string settings = "[main]\r\nwowpath=" + game.string() +
                                 "\r\n[A]\r\nAddress=127.0.0.1:1\r\n[B]\r\nAddress=127.0.0.1:2\r\n";
    const auto rewrite = [](Window& window, const std::string& from, const std::string& to) {
        std::string bytes = readBytes(window.settings);
        bytes.replace(bytes.find(from), from.size(), to);
        const auto time = fs::last_write_time(window.settings);
        kovrel::files::writeFileInPlace(window.settings, bytes);
        fs::last_write_time(window.settings, time);
    };
    {
        // The address is gone: nothing is written, and the player is told.
        Window window(settings);
        window.view.row = 1;
        window.logic->ServerListClick();
        rewrite(window, "[B]\r\nAddress=127.0.0.1:2", "[B]\r\nComments=127.0.0.1:2");
        window.logic->playbtnClick();
        ASSERT_EQ(window.view.messages.size(), 1u);
        EXPECT_EQ(window.view.messages[0].text, "Server B has no address; give it one with Edit.");
        EXPECT_FALSE(fs::exists(games / "game" / "realmlist.wtf"));
        EXPECT_FALSE(window.view.closed);
    }
#ifndef _WIN32
    {
        // The address changed: the game goes to the new one (the stand-in
        // game is a Linux program).
        Window window(settings);
        window.view.row = 1;
        window.logic->ServerListClick();
        rewrite(window, "Address=127.0.0.1:2", "Address=127.0.0.1:9");
        window.logic->playbtnClick();
        EXPECT_TRUE(window.view.messages.empty());
        EXPECT_EQ(readBytes(games / "game" / "realmlist.wtf"), "set realmlist 127.0.0.1:9");
        EXPECT_EQ(window.view.details.address, "127.0.0.1:9");
    }
#endif
}

// Play stays off until Path to WoW is set, even for a server with its own
// executable; its tooltip says why, and only while that is the reason.
TEST(MainWindowLogic, PlaysTooltipSaysWhenItWaitsForAGamePath)
{
    Window window("[main]\r\n[A]\r\nAddress=127.0.0.1:1\r\nAltPath=/alt/Wow.exe\r\n[B]\r\n");
    window.logic->ServerListEnter(true);
    EXPECT_FALSE(window.on(Control::playbtn));
    EXPECT_NE(window.view.playToolTip.find("Path to WoW"), std::string::npos) << window.view.playToolTip;
    window.view.pickedFiles.push_back("/g/Wow.exe");
    window.logic->pathbtnClick();
    EXPECT_TRUE(window.on(Control::playbtn));
    EXPECT_EQ(window.view.playToolTip, "");
    // Off for another reason (no address): no tooltip about the path.
    window.view.row = 1;
    window.logic->ServerListClick();
    EXPECT_FALSE(window.on(Control::playbtn));
    EXPECT_EQ(window.view.playToolTip, "");
}

#ifndef _WIN32
// The window closes only once the started program is on its way: still
// running when the time is up, or ended with 0 as a preloader that hands
// over. One that ends at once keeps the window with why.
TEST(MainWindowLogic, PlayClosesTheWindowOnlyOnceTheGameIsOnItsWay)
{
    struct Case {
        const char* name;
        std::string body;
        std::chrono::milliseconds confirmation;
        bool closes;
    };
    // A wait that ends sooner than the generous time ends because the program did.
    constexpr std::chrono::milliseconds kGenerous{60'000};
    const Case cases[] = {
        {"keeps running", "exec sleep 600", std::chrono::milliseconds(100), true},
        {"hands over", "exit 0", kGenerous, true},
        {"ends at once", "echo 'wine: could not load kernel32.dll, status c0000135' >&2\nexit 53", kGenerous,
         false},
    };
    for (const Case& c : cases) {
        TempFolder games;
        const fs::path game = games / "game" / "wow.sh";
        const fs::path pid = games / "game.pid";
        writeBytes(game, "#!/bin/sh\necho $$ > '" + pid.string() + "'\n" + c.body + "\n");
        fs::permissions(game, fs::perms(0755));
        Window window("[main]\r\nwowpath=" + game.string() + "\r\n[A]\r\nAddress=127.0.0.1:1\r\n", nullptr,
                      {}, noClients, c.confirmation);
        window.logic->ServerListEnter(true);
        window.logic->playbtnClick();
        EXPECT_FALSE(window.view.closed) << c.name;
        EXPECT_FALSE(window.on(Control::playbtn)) << c.name << ": Play stays off while the start is watched";
        ASSERT_TRUE(window.posted.runNext()) << c.name;
        EXPECT_EQ(window.view.closed, c.closes) << c.name;
        if (!c.closes) {
            ASSERT_EQ(window.view.messages.size(), 1u) << c.name;
            const Message& shown = window.view.messages[0];
            EXPECT_EQ(shown.text, "Unable to execute WoW or preloader/C-D.");
            EXPECT_EQ(shown.icon, MessageIcon::Error);
            EXPECT_NE(shown.details.find(game.string() + " ended at once with exit status 53."),
                      std::string::npos)
                << shown.details;
            EXPECT_NE(shown.details.find("wine: could not load kernel32.dll, status c0000135\n"),
                      std::string::npos)
                << shown.details;
            EXPECT_NE(shown.details.find("make a new prefix for this game"), std::string::npos)
                << shown.details;
            EXPECT_NE(shown.details.find((window.folder / "start.log").string()), std::string::npos)
                << shown.details;
            EXPECT_TRUE(window.on(Control::playbtn)) << "Play is on again for another try";
        } else {
            EXPECT_TRUE(window.view.messages.empty()) << c.name;
        }
        if (const std::string running = readBytes(pid); !running.empty())
            ::kill(std::stoi(running), SIGKILL);
    }
}
#endif

TEST(MainWindowLogic, ClearingRunsOffTheWindowsThreadAndBlocksTheCommandsMeanwhile)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, released = false, sawStop = false;
    const auto clear = [&](const fs::path&, const kovrel::maintenance::Progress& progress) {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        // The progress callback is how a stop reaches the walk: asked after each entry.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!released && progress() && std::chrono::steady_clock::now() < deadline)
            changed.wait_for(lock, std::chrono::milliseconds(5));
        kovrel::maintenance::ClearResult result;
        sawStop = !progress();
        result.cancelled = sawStop;
        return result;
    };
    TempFolder games;
    fs::create_directories(games / "WTF");
    writeBytes(games / "Wow.exe", "MZ");
    const std::string file = "[main]\r\nwowpath=" + (games / "Wow.exe").string() + "\r\n[A]\r\nAddress=x\r\n";

    Window window(file, clear);
    window.logic->ServerListEnter(true);
    window.view.answers.push_back(MessageAnswer::Yes);
    window.logic->clearCommand(ClearCommand::WTF);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
    }
    EXPECT_TRUE(window.logic->clearing());
    EXPECT_FALSE(window.on(Control::playbtn) || window.on(Control::rembtn) || window.on(Control::editbtn));
    EXPECT_FALSE(window.logic->PopupMenuPopup().clearCommandsEnabled);
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    ASSERT_TRUE(window.posted.runNext());
    EXPECT_FALSE(window.logic->clearing());
    EXPECT_TRUE(window.on(Control::playbtn) && window.logic->PopupMenuPopup().clearCommandsEnabled);
    ASSERT_EQ(window.view.messages.size(), 2u);
    EXPECT_EQ(window.view.messages[1].text, "Folder was cleared.");

    // Closing the window stops a clearing at once and waits for it; nothing is reported.
    entered = false;
    window.view.answers.push_back(MessageAnswer::Yes);
    released = false;
    window.logic->clearCommand(ClearCommand::WTF);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
    }
    window.logic->FormClose();
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(window.logic->clearing());
    window.posted.runNext();
    EXPECT_EQ(window.view.messages.size(), 3u) << "only the confirmation was shown";
}

TEST(MainWindowLogic, TheFoldersOfTheClientsFoundBesideTheWindowAreOfferedAndNothingIsChosen)
{
    std::thread::id searchedOn;
    const auto search = [&searchedOn](const std::atomic<bool>&) {
        searchedOn = std::this_thread::get_id();
        return std::vector<fs::path>{"/games/wotlk/Wow.exe", "/games/retail/_retail_/Wow.exe",
                                     "/games/wotlk/WowT.exe"};
    };
    Window window(kThree, nullptr, {}, search);
    window.logic->windowShown();
    EXPECT_TRUE(window.view.gameFolders.empty()) << "the search's result comes through the window's thread";
    ASSERT_TRUE(window.posted.runNext());
    EXPECT_NE(searchedOn, std::this_thread::get_id());
    EXPECT_EQ(window.view.gameFolders, (std::vector<std::string>{"/games/wotlk", "/games/retail/_retail_"}));
    EXPECT_EQ(window.view.gamePath, "/g/Wow.exe");
    EXPECT_EQ(readBytes(window.settings), kThree);
}

TEST(MainWindowLogic, ClosingStopsTheSearchForClientsAndNothingIsShown)
{
    std::atomic<bool> started{false};
    const auto search = [&started](const std::atomic<bool>& cancelled) {
        started = true;
        // A search that only ends when told to.
        while (!cancelled)
            std::this_thread::yield();
        return std::vector<fs::path>{"/games/wotlk/Wow.exe"};
    };
    Window window(kThree, nullptr, {}, search);
    window.logic->windowShown();
    while (!started)
        std::this_thread::yield();
    window.logic->FormClose();
    window.logic->FormDestroy();
    EXPECT_TRUE(window.view.gameFolders.empty());
}

#ifndef _WIN32
// Any process that can read the settings folder can hold its lock: a save
// then gives up after a moment with the reason, never freezing the window
// for the command line's ten seconds.
TEST(MainWindowLogic, ASaveMeetingAHeldLockGivesUpAtOnceWithTheReason)
{
    Window window(kThree);
    window.logic->ServerListEnter(true);
    const int held = ::open(window.folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    kovrel::settings::TWoWServer added;
    added.name = "D";
    added.address = "127.0.0.1:4";
    window.view.dialogAnswers.push_back(added);
    const auto before = std::chrono::steady_clock::now();
    try {
        window.logic->addbtnClick();
        ADD_FAILURE() << "the save went ahead under another process's lock";
    } catch (const kovrel::settings::WriteError& error) {
        EXPECT_NE(error.reason().find("holds this file's lock"), std::string::npos) << error.reason();
    }
    // Far below the command line's wait: the window froze no longer than a moment.
    EXPECT_LT(std::chrono::steady_clock::now() - before, kovrel::settings::IniFile::kChangeLockWait / 2);
    EXPECT_EQ(readBytes(window.settings), kThree);
    ::close(held);
}
#endif

// A search stuck in a call on a path that does not answer (a dead network
// mount) hears no cancel: closing leaves it behind at once, and when it ends
// at last it shows nothing.
TEST(MainWindowLogic, ClosingNeverWaitsForASearchStuckInACall)
{
    struct Stuck {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;
    };
    auto stuck = std::make_shared<Stuck>();
    const std::weak_ptr<Stuck> inUse = stuck;
    {
        const auto search = [stuck](const std::atomic<bool>&) {
            std::unique_lock lock(stuck->mutex);
            stuck->entered = true;
            stuck->changed.notify_all();
            stuck->changed.wait(lock, [&] { return stuck->released; });
            return std::vector<fs::path>{"/games/wotlk/Wow.exe"};
        };
        Window window(kThree, nullptr, {}, search);
        window.logic->windowShown();
        {
            std::unique_lock lock(stuck->mutex);
            stuck->changed.wait(lock, [&] { return stuck->entered; });
        }
        window.logic->FormClose();  // would wait here for as long as the call hangs
        window.logic->FormDestroy();
        EXPECT_TRUE(window.view.gameFolders.empty());
        const std::lock_guard lock(stuck->mutex);
        stuck->released = true;
        stuck->changed.notify_all();
    }
    stuck.reset();
    // The search's worker ends on its own, its copy of the search with it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!inUse.expired() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(inUse.expired());
}

#ifndef _WIN32
// A program a Wine may be: the player's (root's here), in a folder only its owner may change.
fs::path fakeWine(const fs::path& folder, const char* name = "wine")
{
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const fs::path program = folder / name;
    writeBytes(program, "#!/bin/sh\n");
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    return program;
}

struct WineSourceCase {
    bool setting;   // Wine= names the program in "set"
    bool variable;  // WINE names the program in "variable"
    const char* program;
    const char* reason;
};

class WineSources : public ::testing::TestWithParam<WineSourceCase> {};

// The dialog tells which Wine the start would run and why, in the start's own order.
TEST_P(WineSources, TheWineDialogShowsWhichWineStartsTheGameAndWhy)
{
    const WineSourceCase& row = GetParam();
    TempFolder wines;
    const fs::path set = fakeWine(wines / "set");
    const fs::path variable = fakeWine(wines / "variable");
    const fs::path onPath = fakeWine(wines / "path");
    kovrel::testing::ScopedEnvironment environment;
    environment.set("WINE", row.variable ? variable.c_str() : nullptr);
    environment.set("PATH", (wines / "path").string());
    environment.set("WINEPREFIX", (wines / "no prefix").string());
    Window window(kThree);
    if (row.setting)
        window.logic->store()->WriteString("main", "Wine", set.string());
    window.logic->wineCommand();
    ASSERT_EQ(window.view.wineQuestions.size(), 1u);
    const std::map<std::string, fs::path> programs{{"set", set}, {"variable", variable}, {"path", onPath}};
    EXPECT_EQ(window.view.wineQuestions[0],
              (WineQuestion{programs.at(row.program).string(), row.reason, row.setting}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WineSources,
    ::testing::Values(WineSourceCase{true, true, "set", "Chosen here (Wine= in kovrel.ini)."},
                      WineSourceCase{false, true, "variable", "Set by the WINE variable."},
                      WineSourceCase{false, false, "path", "The wine found on PATH."}));

TEST(MainWindowLogic, TheWineChosenIsKeptAsWineInMainAndAutomaticRemovesIt)
{
    TempFolder wines;
    const fs::path chosen = fakeWine(wines / "runner" / "bin");
    Window window(kThree);
    window.view.wineAnswers = {WineAnswer::Choose};
    window.view.pickedPrograms = {chosen.string()};
    window.logic->wineCommand();
    EXPECT_TRUE(window.view.messages.empty());
    EXPECT_NE(
        readBytes(window.settings).find("[main]\r\nwowpath=/g/Wow.exe\r\nWine=" + chosen.string() + "\r\n"),
        std::string::npos);
    window.view.wineAnswers = {WineAnswer::Automatic};
    window.logic->wineCommand();
    EXPECT_EQ(window.view.wineQuestions.back().program, chosen.string());
    EXPECT_TRUE(window.view.wineQuestions.back().chosen);
    EXPECT_EQ(readBytes(window.settings).find("Wine="), std::string::npos);
    // Cancelling the file dialog, or closing the Wine dialog, changes nothing.
    const std::string before = readBytes(window.settings);
    window.view.wineAnswers = {WineAnswer::Choose};
    window.logic->wineCommand();
    window.logic->wineCommand();
    EXPECT_EQ(readBytes(window.settings), before);
}

struct RefusedWineCase {
    const char* what;
    const char* reasonEnd;  // how the reason ends
};

class RefusedWines : public ::testing::TestWithParam<RefusedWineCase> {};

// The start's own rule: a program another user could change or replace is refused, with why.
TEST_P(RefusedWines, AreNotStoredAndThePlayerIsToldWhy)
{
    const std::string what = GetParam().what;
    TempFolder wines;
    fs::path program = fakeWine(wines / "bin");
    if (what == "relative")
        program = "bin/wine";
    else if (what == "writable by others")
        fs::permissions(program, fs::perms::others_write, fs::perm_options::add);
    else if (what == "another user's")
        ASSERT_EQ(::chown(program.c_str(), 65534, 65534), 0);
    else if (what == "in a folder others may change")
        fs::permissions(wines / "bin", fs::perms::others_write, fs::perm_options::add);
    else if (what == "not a program")
        fs::permissions(program, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::remove);
    Window window(kThree);
    const std::string before = readBytes(window.settings);
    window.view.wineAnswers = {WineAnswer::Choose};
    window.view.pickedPrograms = {program.string()};
    window.logic->wineCommand();
    ASSERT_EQ(window.view.messages.size(), 1u);
    EXPECT_EQ(window.view.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(window.view.messages[0].text.starts_with("This program cannot start the game: "))
        << window.view.messages[0].text;
    EXPECT_TRUE(window.view.messages[0].text.ends_with(GetParam().reasonEnd)) << window.view.messages[0].text;
    EXPECT_EQ(readBytes(window.settings), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusedWines,
                         ::testing::Values(RefusedWineCase{"relative", "is not a full path"},
                                           RefusedWineCase{"writable by others", "/bin/wine"},
                                           RefusedWineCase{"another user's", "belongs to another user"},
                                           RefusedWineCase{"in a folder others may change", "/bin/wine"},
                                           RefusedWineCase{"not a program", "is not a program"}));
#endif

// A game folder with a player's WTF, and a settings file naming its game.
struct GameWithWtf {
    TempFolder games;
    fs::path folder = games / "World of Warcraft";
    fs::path wtf = folder / "WTF";
    fs::path game = folder / "Wow.exe";
    GameWithWtf()
    {
        writeBytes(wtf / "Config.wtf", "SET realmList \"logon.example.org\"\r\n");
        writeBytes(wtf / "Account" / "NAME" / "SavedVariables" / "Bagnon.lua",
                   std::string("B = {\0\xff}\n", 9));
        writeBytes(wtf / "Account" / "NAME" / "SavedVariables" / "Recount.lua", std::string(5000, 'r'));
        writeBytes(game, "MZ");
    }
    std::string settings() const { return "[main]\r\nwowpath=" + game.string() + "\r\n[A]\r\nAddress=x\r\n"; }
};

std::map<std::string, std::string> filesUnder(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[entry.path().lexically_relative(folder).generic_string()] =
            entry.is_regular_file() ? readBytes(entry.path()) : "<not a file>";
    return files;
}

TEST(GameFolderCare, ClearingWtfKeepsACopyThatRestoreWtfPutsBack)
{
    GameWithWtf game;
    const auto before = filesUnder(game.wtf);
    Window window(game.settings());
    window.logic->ServerListEnter(true);

    window.view.answers.push_back(MessageAnswer::Yes);
    window.logic->clearCommand(ClearCommand::WTF);
    ASSERT_TRUE(window.posted.runNext());
    const Message& cleared = window.view.messages.back();
    EXPECT_EQ(cleared.text, "Folder was cleared.");
    EXPECT_EQ(cleared.icon, MessageIcon::Information);
    // Kept beside a settings file that is not the user's own, as in a portable install.
    const std::string place = "A copy is kept in " + (window.folder / "WTF snapshots").string();
    EXPECT_EQ(cleared.details.rfind(place, 0), 0u) << cleared.details;
    EXPECT_TRUE(fs::is_empty(game.wtf));

    writeBytes(game.wtf / "Config.wtf", "SET realmList \"made by the client since\"\r\n");
    const auto since = filesUnder(game.wtf);
    window.view.choices.push_back(0);
    window.logic->restoreWtf();
    ASSERT_EQ(window.view.choicesAsked.size(), 1u);
    ASSERT_EQ(window.view.choicesAsked[0].rows.size(), 1u);
    EXPECT_NE(window.view.choicesAsked[0].rows[0].find(", 3 files, 5.0 kB"), std::string::npos)
        << window.view.choicesAsked[0].rows[0];
    EXPECT_TRUE(window.logic->clearing()) << "it runs beside the window";
    ASSERT_TRUE(window.posted.runNext());
    EXPECT_EQ(window.view.messages.back().text, "Folder was restored.");
    EXPECT_EQ(filesUnder(game.wtf), before);

    // What was there before the restore is the newest copy now; cancelling the choice changes nothing.
    const std::size_t shown = window.view.messages.size();
    window.logic->restoreWtf();
    ASSERT_EQ(window.view.choicesAsked.size(), 2u);
    EXPECT_EQ(window.view.choicesAsked[1].rows.size(), 2u);
    EXPECT_FALSE(window.logic->clearing());
    EXPECT_EQ(window.view.messages.size(), shown);

    window.view.choices.push_back(0);
    window.logic->restoreWtf();
    ASSERT_TRUE(window.posted.runNext());
    EXPECT_EQ(filesUnder(game.wtf), since);
}

TEST(GameFolderCare, ACopyThatFailsDeletesNothingAndSaysWhy)
{
    GameWithWtf game;
#ifdef _WIN32
    const auto before = filesUnder(game.wtf);
    const fs::path failing = game.wtf / "Account" / "NAME" / "SavedVariables" / "Recount.lua";
    HANDLE held = CreateFileW(failing.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
#else
    const fs::path failing = game.wtf / "Account" / "NAME" / "a pipe";
    ASSERT_TRUE(kovrel::testing::makeFifo(failing));
    const auto before = filesUnder(game.wtf);
#endif
    Window window(game.settings());
    window.logic->ServerListEnter(true);
    window.view.answers.push_back(MessageAnswer::Yes);
    window.logic->clearCommand(ClearCommand::WTF);
    ASSERT_TRUE(window.posted.runNext());
#ifdef _WIN32
    CloseHandle(held);
#endif
    const Message& shown = window.view.messages.back();
    EXPECT_EQ(shown.text, "The WTF folder could not be copied, so nothing was deleted.");
    EXPECT_EQ(shown.icon, MessageIcon::Error);
    EXPECT_NE(shown.details.find(failing.filename().string()), std::string::npos) << shown.details;
    EXPECT_EQ(filesUnder(game.wtf), before);
}

TEST(GameFolderCare, NothingIsClearedOrRestoredWhileTheClientRuns)
{
    GameWithWtf game;
    writeBytes(game.folder / "Screenshots" / "WoWScrnShot.jpg", "a picture");
    Window window(game.settings());
    window.logic->ServerListEnter(true);
    // A copy to restore, taken before the client started.
    window.view.answers.push_back(MessageAnswer::Yes);
    window.logic->clearCommand(ClearCommand::WTF);
    ASSERT_TRUE(window.posted.runNext());
    writeBytes(game.wtf / "Config.wtf", "written by the running client");
    const auto wtf = filesUnder(game.wtf);

    kovrel::testing::StandInClient client(game.game);
    ASSERT_TRUE(client.started());
    const struct {
        std::function<void()> command;
        std::string action;
    } cases[] = {
        {[&] { window.logic->clearCommand(ClearCommand::WTF); }, "the WTF folder is cleared"},
        {[&] { window.logic->clearCommand(ClearCommand::Screenshots); }, "the Screenshots folder is cleared"},
        {[&] { window.logic->restoreWtf(); }, "the WTF folder is restored"},
    };
    for (const auto& c : cases) {
        window.view.answers.push_back(MessageAnswer::Yes);
        window.view.choices.push_back(0);
        c.command();
        EXPECT_FALSE(window.logic->clearing()) << c.action;
        EXPECT_EQ(window.view.messages.back().text,
                  game.game.string() + " is running. Close it before " + c.action + ".");
        EXPECT_EQ(window.view.messages.back().icon, MessageIcon::Error);
        window.view.answers.clear();
        window.view.choices.clear();
    }
    EXPECT_EQ(filesUnder(game.wtf), wtf);
    EXPECT_EQ(readBytes(game.folder / "Screenshots" / "WoWScrnShot.jpg"), "a picture");
}

#ifndef _WIN32
TEST(GameFolderCare, ScreenshotsGoToTheTrashAndWhatNoTrashTakesIsDeletedOnlyWhenThePlayerSaysSo)
{
    GameWithWtf game;
    const fs::path shots = game.folder / "Screenshots";
    writeBytes(shots / "WoWScrnShot.jpg", "a picture");
    kovrel::testing::ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", (game.games / "data").string());
    Window window(game.settings());
    window.logic->ServerListEnter(true);

    window.view.answers.push_back(MessageAnswer::Yes);
    window.logic->clearCommand(ClearCommand::Screenshots);
    ASSERT_TRUE(window.posted.runNext());
    EXPECT_EQ(window.view.messages.back().text, "Folder was cleared.");
    EXPECT_EQ(window.view.messages.back().details, "Moved to the trash.");
    EXPECT_EQ(readBytes(game.games / "data" / "Trash" / "files" / "WoWScrnShot.jpg"), "a picture");
    EXPECT_TRUE(fs::is_empty(shots));

    // A home trash that cannot be made: the player is asked, and No keeps the picture.
    writeBytes(shots / "WoWScrnShot2.jpg", "another");
    environment.set("XDG_DATA_HOME", (game.games / "no-data").string());
    writeBytes(game.games / "no-data" / "Trash", "a file where the trash should be");
    window.view.answers = {MessageAnswer::Yes, MessageAnswer::No};
    window.logic->clearCommand(ClearCommand::Screenshots);
    ASSERT_TRUE(window.posted.runNext());
    const std::size_t asked = window.view.messages.size() - 2;
    EXPECT_EQ(window.view.messages[asked].text,
              "1 entry of the Screenshots folder cannot be moved to the trash.\r\rDelete it for good?");
    EXPECT_EQ(window.view.messages[asked].buttons, MessageButtons::YesNo);
    EXPECT_EQ(window.view.messages.back().text, "0 moved to the trash; 1 entry left in the folder.");
    EXPECT_EQ(readBytes(shots / "WoWScrnShot2.jpg"), "another");

    window.view.answers = {MessageAnswer::Yes, MessageAnswer::Yes};
    window.logic->clearCommand(ClearCommand::Screenshots);
    ASSERT_TRUE(window.posted.runNext());
    ASSERT_TRUE(window.posted.runNext()) << "then deleted beside the window";
    EXPECT_EQ(window.view.messages.back().text, "Folder was cleared.");
    EXPECT_TRUE(fs::is_empty(shots));
}
#endif

TEST(MainWindowLogic, AnUnreadableSettingsFileIsReportedAndLeftAlone)
{
    TempFolder folder;
    fs::create_directories(folder / "kovrel.ini");
    FakeView view;
    FakeProbes probes;
    PostedWork posted;
    MainWindowLogic logic(view, probes, posted.poster());
    EXPECT_THROW(logic.FormCreate(folder / "kovrel.ini"), kovrel::settings::WriteError);
    EXPECT_TRUE(fs::is_directory(folder / "kovrel.ini"));
}

TEST(MainWindowLogic, TheDetailPanelIsRememberedAtClose)
{
    Window window(kThree);
    EXPECT_FALSE(window.view.expanded);
    window.logic->downbtnClick();
    EXPECT_TRUE(window.view.expanded);
    EXPECT_TRUE(window.logic->detailsExpanded());
    window.logic->FormDestroy();
    EXPECT_NE(readBytes(window.settings).find("FullInfo=1\r\n"), std::string::npos);
    Window again(readBytes(window.settings));
    EXPECT_TRUE(again.view.expanded);
}

TEST(StatusColours, DesignedOnLightWindowsReadableOnDarkOnes)
{
    const Rgb light{240, 240, 240};
    const Rgb darkGrey{43, 43, 43};
    const Rgb black{0, 0, 0};
    for (const Rgb colour : {MainWindowLogic::kGreen, MainWindowLogic::kRed, MainWindowLogic::kGrey}) {
        EXPECT_EQ(readableOn(colour, light), colour);
        for (const Rgb background : {darkGrey, black}) {
            const Rgb shown = readableOn(colour, background);
            EXPECT_GE(contrastRatio(shown, background), 4.5);
            // Lightened, not replaced: the hue's strongest channel stays the strongest.
            EXPECT_GE(shown.red + shown.green + shown.blue, colour.red + colour.green + colour.blue);
        }
    }
    EXPECT_NEAR(contrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
}

// Typed keys, with the pause before each, and the row each selects.
TEST(TypeAhead, PrefixesPausesAndBackspace)
{
    const std::vector<std::string> entries{"Alpha", "beta", "Bravo", "\xc3\x89t\xc3\xa9", "b"};
    std::chrono::steady_clock::time_point now{};
    TypeAhead search([&] { return now; });
    const struct {
        const char* key;  // "\b" for Backspace
        int pauseMs;
        std::optional<int> row;
    } steps[] = {
        {"b", 1000, 1},       {"r", 100, 2},  {"x", 100, std::nullopt},
        {"\b", 100, 2},       {"\b", 100, 1},  // "b": the first entry beginning with it
        {"\b", 100, 0},                        // empty: entry 0
        {"a", 600, 0},        {"b", 600, 1},   // each after a pause: a new prefix
        {"\xc3\xa9", 600, 3},                  // é finds É
    };
    for (const auto& step : steps) {
        now += std::chrono::milliseconds(step.pauseMs);
        const auto row =
            std::string(step.key) == "\b" ? search.backspace(entries) : search.type(step.key, entries);
        EXPECT_EQ(row, step.row) << step.key << " after " << step.pauseMs << " ms";
    }
}

}  // namespace

namespace {

// Fitting measured in characters: a label as wide as this many.
auto fitsIn(std::size_t width)
{
    return [width](const std::string& text) { return text.size() <= width; };
}

TEST(TextFitting, ACaptionKeepsAsManyLeadingCharactersAsFitBeforeTheEllipsis)
{
    const struct {
        const char* text;
        std::size_t width;
        const char* shown;
    } cases[] = {
        {"127.0.0.1:3724", 14, "127.0.0.1:3724"},  // fits whole
        {"127.0.0.1:3724", 13, "127.0.0.1:..."},
        {"127.0.0.1:3724", 4, "1..."},
        {"127.0.0.1:3724", 2, "..."},  // nothing fits: the ellipsis alone
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width));
        EXPECT_EQ(MinimizeCaption(std::string(c.text), std::string("..."), fitsIn(c.width)), c.shown);
    }
}

TEST(TextFitting, APathGivesUpItsLeadingFoldersFirstAndKeepsItsFirstAndLastParts)
{
    const std::string path = "/home/player/Games/World of Warcraft/Wow.exe";
    const struct {
        std::size_t width;
        std::optional<std::string> shown;
    } cases[] = {
        {path.size(), path},
        {path.size() - 1, "/.../player/Games/World of Warcraft/Wow.exe"},  // the empty first part stays
        {36, "/.../Games/World of Warcraft/Wow.exe"},
        {35, "/.../World of Warcraft/Wow.exe"},
        {12, "/.../Wow.exe"},
        {11, std::nullopt},  // not even the first and the last part: the front end cuts the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(dropLeadingFolders(path, std::string("..."), fitsIn(c.width)), c.shown);
    }
    EXPECT_EQ(dropLeadingFolders(std::string("C:\\Games\\WoW\\Wow.exe"), std::string("..."), fitsIn(18)),
              std::optional<std::string>("C:\\...\\WoW\\Wow.exe"));
}

// A path shortens by one rule whichever separator it uses: each case, written
// with '/', holds as well with '\' and with the two mixed.
TEST(TextFitting, APathShortensTheSameWhicheverSeparatorItUses)
{
    const struct {
        std::string path;
        std::size_t width;
        std::string shown;
    } cases[] = {
        {"/home/player/Games/Wow.exe", 26, "/home/player/Games/Wow.exe"},
        {"/home/player/Games/Wow.exe", 25, "/.../player/Games/Wow.exe"},
        {"C:/Games/World of Warcraft/Wow.exe", 32, "C:/.../World of Warcraft/Wow.exe"},
        {"C:/Games/World of Warcraft/Wow.exe", 31, "C:/.../Wow.exe"},
        {"C:/Games/World of Warcraft/Wow.exe", 14, "C:/.../Wow.exe"},
        // Not even the first and the last part: the last part is cut at its end.
        {"/home/player/Wow-with-a-long-name.exe", 12, ".../Wow-w..."},
        {"C:/Wow-with-a-long-name.exe", 12, ".../Wow-w..."},
        // No separator: cut at its end like any caption.
        {"Wow-with-a-long-name.exe", 10, "Wow-wit..."},
    };
    const auto with = [](std::string text, char separator) {
        std::replace(text.begin(), text.end(), '/', separator);
        return text;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " in " + std::to_string(c.width));
        EXPECT_EQ(shortenPath(c.path, std::string("..."), fitsIn(c.width)), c.shown);
        EXPECT_EQ(shortenPath(with(c.path, '\\'), std::string("..."), fitsIn(c.width)), with(c.shown, '\\'));
    }
    EXPECT_EQ(shortenPath(std::string("C:\\Games/WoW\\Wow.exe"), std::string("..."), fitsIn(18)),
              "C:\\.../WoW\\Wow.exe");
}

// A huge text is measured a few times, in pieces about as long as the label
// holds, and shows as much as before.
TEST(TextFitting, AHugeTextIsMeasuredAFewTimes)
{
    const std::string huge(4 << 20, 'x');
    for (const std::size_t width : {std::size_t(0), std::size_t(3), std::size_t(100), std::size_t(4097)}) {
        SCOPED_TRACE(width);
        int measured = 0;
        std::size_t longest = 0;
        const auto fits = [&](const std::string& text) {
            if (++measured > 1)
                longest = std::max(longest, text.size());
            return text.size() <= width;
        };
        const std::string shown = shortenPath(huge, std::string("..."), fits);
        EXPECT_EQ(shown, std::string(width > 3 ? width - 3 : 0, 'x') + "...");
        EXPECT_LE(measured, 64);
        EXPECT_LE(longest, 2 * width + 8) << "after the whole text, only pieces about the label's size";
    }
}

}  // namespace
