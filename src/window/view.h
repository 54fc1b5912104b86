// What a front end offers the window logic: the main window's controls, the
// questions it can ask the player, and a way to run work on its own thread.
// Texts are bytes in the settings file's encoding.
#pragma once

#include "settings/server_records.h"
#include "translations.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kovrel::window {

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

enum class Control { addbtn, rembtn, editbtn, pathbtn, playbtn };

enum class MessageIcon { None, Information, Question, Error };
enum class MessageButtons { Ok, YesNo };  // Yes/No boxes have No as the default button
enum class MessageAnswer { Ok, Yes, No };

struct Message {
    std::string caption;
    std::string text;  // "\r" stands for a line break
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    std::string details{};  // below the text, smaller: the system's reason
};

// The detail panel's texts; all empty when no server is selected.
struct Details {
    std::string address;
    std::string comments;
    std::string preloader;  // "Yes", "No" (in the window's language) or empty
    std::string altPath;    // "Yes", "No" or empty
    bool operator==(const Details&) const = default;
};

enum class DialogMode { Add, Edit };

// What the Wine dialog shows: the program that starts the game on Linux and why.
struct WineQuestion {
    std::string program;  // empty when none will
    std::string reason;   // why this one, or why none
    bool chosen = false;  // the player's own (Wine= in the settings)
    // Why the program just chosen was refused, shown in the dialog so the
    // player can choose again; empty at first.
    std::string refused{};
    bool operator==(const WineQuestion&) const = default;
};
enum class WineAnswer { Close, Choose, Automatic };
// A choice of one row from a list (the WTF snapshots to put back).
struct ListQuestion {
    std::string caption;
    std::string text;
    std::vector<std::string> rows;
};

// A listed server's mark while every server is checked.
enum class ServerState : std::uint8_t { Unchecked, Online, Offline };
struct ServerMark {
    ServerState state = ServerState::Unchecked;  // Unchecked: the row shows no mark
    Rgb colour{};                                // the dot's: the status colours, green or red
    std::string latency;                         // "12 ms" while online, else empty
    std::string description;                     // "Online, 12 ms", "Offline: refused"
    bool operator==(const ServerMark&) const = default;
};

// The servers' names in list order, as the settings file holds their bytes.
using ServerNames = std::shared_ptr<const std::vector<std::string>>;

// The window's timers: each asks for one call of MainWindowLogic::timerElapsed.
enum class Timer { ProbeRepeat, ServerChecks };
inline constexpr Timer kTimers[] = {Timer::ProbeRepeat, Timer::ServerChecks};

class MainWindowView {
public:
    virtual ~MainWindowView() = default;

    // The language of the texts the window logic shows: the system's.
    virtual const text::Translation& language() const { return shownLanguage(); }

    // The list's names, shared with the window logic, which never changes them
    // but replaces them whole: a long list is held once.
    virtual void showServerNames(ServerNames names) = 0;
    // Selects the row without reporting a click; -1 clears the selection.
    virtual void selectRow(int row) = 0;
    virtual int selectedRow() const = 0;

    virtual void showDetails(const Details& details) = 0;
    // The game executable, and the client it is ("World of Warcraft 3.3.5.12340, 32-bit", or empty).
    virtual void showGamePath(const std::string& path, const std::string& client) = 0;
    virtual void showStatus(const std::string& caption, Rgb colour) = 0;
    // The connect's duration ("12 ms") and why a server is offline; empty when there is nothing to say.
    virtual void showStatusDetails(const std::string& latency, const std::string& reason) = 0;
    virtual void enable(Control control, bool enabled) = 0;
    // Play's tooltip: why it is off, or empty for none.
    virtual void showPlayToolTip(const std::string& text) = 0;
    // Asks for MainWindowLogic::timerElapsed(timer) once the time has passed,
    // in place of a call asked for before; zero cancels it.
    virtual void schedule(Timer timer, std::chrono::milliseconds after) = 0;
    virtual void showDetailPanel(bool expanded) = 0;
    // The row's mark: a small dot in the mark's colour with the latency beside
    // it, and the description as the row's tooltip and accessible description.
    // An Unchecked mark removes what the row showed. Rows start without marks
    // whenever showServerNames fills the list.
    virtual void showServerMark(int row, const ServerMark& mark) = 0;
    // The first and last rows the list shows now, which the check of every
    // server takes first; {0, -1} when it shows none.
    virtual std::pair<int, int> visibleRows() const = 0;

    virtual MessageAnswer showMessage(const Message& message) = 0;
    // The folders of the game clients found on this system, the first found
    // first: the file dialogs offer them as places and open in the first
    // while they have no file of their own to offer again. Chosen for nothing.
    virtual void showGameFolders(const std::vector<std::string>& folders) = 0;
    // The file-open dialog for executables, offering the file given (opening
    // in its folder; in the first game folder when it is empty); nullopt when cancelled.
    virtual std::optional<std::string> pickExecutable(const std::string& offered) = 0;
    // The Wine dialog (Linux only: the Windows program has none) as a question;
    // then, for Choose, a file dialog for any program, nullopt when cancelled.
    virtual WineAnswer askWine(const WineQuestion&) { return WineAnswer::Close; }
    virtual std::optional<std::string> pickProgram() { return std::nullopt; }
    // The server dialog as a question: the fields, or nullopt when cancelled.
    virtual std::optional<settings::TWoWServer> askServer(DialogMode mode,
                                                          const settings::TWoWServer& initial) = 0;
    // The list as a question: the row chosen, or nullopt when cancelled.
    virtual std::optional<std::size_t> askChoice(const ListQuestion& question) = 0;
    virtual void closeWindow() = 0;
    // The "Where the client looks" window for the server, modal; it reads the
    // server from the store itself (ClientPlacesLogic).
    virtual void showClientPlaces(const settings::IniFile& store, const std::string& serverName) = 0;
    // The file dialog for a server list (".wtf", ".txt"): one to open, or
    // (forSaving) a name to write to; nullopt when cancelled.
    virtual std::optional<std::string> pickServerList(bool forSaving) = 0;
};

// Runs a function later on the window's thread (Qt: a queued call; Win32: a
// posted message). Functions posted after the window is gone never run.
using PostToWindow = std::function<void(std::function<void()>)>;

}  // namespace kovrel::window
