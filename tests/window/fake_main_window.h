// The main window's logic under test: a fake view that records what is shown
// and answers the questions asked, fake status probes, and the work posted to
// the window's thread, run when a test says.
#pragma once

#include "support/temp_folder.h"
#include "window/colours.h"
#include "window/main_window_logic.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>

namespace kovrel::testing {

using namespace kovrel::window;
namespace fs = std::filesystem;

// Lets a test run MainWindowLogic without a window, a network or a timer. The logic calls the
// view, which records what it is shown and answers questions from queues the test has filled, and
// it starts probes that are only noted until the test finishes them. Work finished on other
// threads goes into PostedWork and runs on the test's thread when runNext is called. Window ties
// these together on a settings file in a temporary folder and has already called FormCreate when
// its constructor returns.
class FakeView : public MainWindowView {
public:
    std::vector<std::string> names;
    // No row is selected until the logic or the test chooses one.
    int row = -1;
    Details details;
    std::string gamePath, client, status, latency, reason;
    Rgb statusColour;
    std::map<Control, bool> enabled;
    bool expanded = false;
    bool closed = false;
    std::vector<Message> messages;
    std::deque<MessageAnswer> answers;  // for Yes/No boxes; No when empty
    // Two ways to cancel: a null entry in the queue, or an empty queue. A null entry lets one
    // dialog be cancelled and a later one answered.
    std::deque<std::optional<std::string>> pickedFiles;
    std::deque<std::optional<kovrel::settings::TWoWServer>> dialogAnswers;
    std::vector<std::pair<DialogMode, std::string>> dialogsAsked;  // mode and the address offered

    void showServerNames(ServerNames shown) override
    {
        names = *shown;
        // New names drop all the old marks, since a row may now be another server. It also sizes
        // the list that showServerMark indexes.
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
        // Kept as well as the latest status, so a test can see a caption that was soon replaced by
        // another.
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
    // Nothing fires by itself: only the delay is kept, and a test calls the logic when it wants
    // the time to be up. Any timer but ProbeRepeat is stored in checkAfter.
    void schedule(Timer timer, std::chrono::milliseconds after) override
    {
        (timer == Timer::ProbeRepeat ? repeatAfter : checkAfter) = after;
    }
    void showDetailPanel(bool on) override { expanded = on; }
    std::vector<ServerMark> marks;  // by row
    std::chrono::milliseconds checkAfter{0};
    void showServerMark(int shownRow, const ServerMark& mark) override
    {
        // Throws for a row outside the names last shown, so a mark for a server that is gone fails
        // the test.
        marks.at(static_cast<std::size_t>(shownRow)) = mark;
    }
    // The last row is before the first, so the list shows no rows until a test sets a range.
    std::pair<int, int> visible{0, -1};  // the rows the list shows
    std::pair<int, int> visibleRows() const override { return visible; }
    MessageAnswer showMessage(const Message& message) override
    {
        messages.push_back(message);
        // Boxes with only an OK button take nothing from the queue, so a test queues answers for
        // its questions alone and need not count the notices between them.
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
    std::vector<std::string> executablesOffered;
    std::optional<std::string> pickExecutable(const std::string& offered) override
    {
        executablesOffered.push_back(offered);
        if (pickedFiles.empty())
            return std::nullopt;
        auto file = pickedFiles.front();
        pickedFiles.pop_front();
        return file;
    }
    std::optional<kovrel::settings::TWoWServer>
    askServer(DialogMode mode, const kovrel::settings::TWoWServer& initial) override
    {
        // Recorded before the answer is looked up, so a cancelled dialog still counts as asked.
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
    void showClientPlaces(const kovrel::settings::IniFile&, const std::string& serverName) override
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

// A probe's number is its place in started, counted from one: the first start returns 1 and its
// address is started[0]. Entries are never removed, so a number is not used twice, and 0 is never
// given out.
class FakeProbes : public StatusProbes {
public:
    std::vector<std::string> started;
    std::vector<std::uint64_t> stopped;
    std::set<std::uint64_t> running;
    // The highest count reached at one time, for checking a limit on probes that run side by side.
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
        // Numbers rise in the order of starting and the set is sorted, which gives oldest first.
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
        // The function holds a pointer to this object, so the object must outlive whatever may
        // still post.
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
            // The condition is tested under the lock, so work posted before the call is found at
            // once; the ten seconds pass only when nothing comes.
            if (!arrived_.wait_for(lock, std::chrono::seconds(10), [this] { return !queue_.empty(); }))
                return false;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        // Run with the lock released: the work may itself cause more to be posted, and posting
        // takes the same mutex.
        work();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> queue_;
};

// Three servers told apart by port. Only A has a comment and only B has a game path of its own, so
// a selection shows which server's details were taken.
inline const std::string kThree =
    "[main]\r\nwowpath=/g/Wow.exe\r\n[A]\r\nAddress=127.0.0.1:1\r\nComments=first\r\n"
    "[B]\r\nAddress=127.0.0.1:2\r\nAltPath=/alt/Wow.exe\r\n[C]\r\nAddress=127.0.0.1:3\r\n";

inline std::vector<fs::path> noClients(const std::atomic<bool>&)
{
    return {};
}

// The logic is declared last and so destroyed first, while the view, the probes and the queue it
// uses still exist; the folder goes last of all.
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
        // An empty text means no settings file is written, which is the first start of the
        // program.
        if (!file.empty())
            writeBytes(settings, file);
        logic = std::make_unique<MainWindowLogic>(view, probes, posted.poster(), std::move(clear),
                                                  MainWindowLogic::kRepeatInterval, std::move(checkTiming),
                                                  std::move(search), startConfirmation);
        logic->FormCreate(settings);
    }
    // A control the logic has not touched yet reads as off.
    bool on(Control control) { return view.enabled[control]; }
    // Reports a result for the probe, as the front end carries it to the window's thread.
    void finish(std::uint64_t probe, ProbeReport report)
    {
        // Taken out before the logic hears of it, so a probe started in answer is not counted
        // beside the finished one in mostRunning.
        probes.running.erase(probe);
        logic->probeFinished(probe, report);
    }
};

}  // namespace kovrel::testing
