// Starting the game or a preloader as a program of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovrel::launch {

// How a file is started, worked out before anything is written.
struct StartPlan {
    std::filesystem::path file;            // absolute
    std::vector<std::string> command;      // the program and its arguments; the file is one of them
    std::filesystem::path workingFolder;   // the folder holding the file
    std::vector<std::string> environment;  // "NAME=value" entries added to the inherited ones
    std::string refusal;                   // why the file cannot be started; empty when it can
};

// What the caller knows about starting a Windows program on Linux.
struct StartOptions {
    std::string wine;         // the "Wine" setting: a path, or a name looked up on PATH; empty when unset
    bool needs32Bit = false;  // the game behind the program is a 32-bit one
};

// On Linux: a native program directly, a Windows program through Wine
// ("wine <file>"), a batch file through Wine's command interpreter
// ("wine cmd /c <file>"); a Windows program installed in a Wine prefix gets it
// as WINEPREFIX unless one is set. The Wine is the options' one, else the
// WINE variable's, else the runner of the Lutris game the file belongs to,
// else "wine" on PATH; a Proton prefix (.../compatdata/<id>/pfx) is run
// through umu-run, never plain Wine. A 32-bit program (or options.needs32Bit)
// is refused when that Wine is known not to run 32-bit programs. On Windows:
// a program (.exe, .com) itself, a batch file (.bat, .cmd) through cmd.exe,
// the options playing no part. Anything else is refused, with the reason.
StartPlan planStart(const std::filesystem::path& file, const StartOptions& options);

// planStart with no options.
StartPlan planStart(const std::filesystem::path& file);

// Why a Wine is the one that starts a Windows program on Linux.
enum class WineReason : std::uint8_t {
    Setting,   // Wine= in kovrel.ini
    Variable,  // the WINE variable
    Lutris,    // the runner of the Lutris game the file belongs to
    Path,      // "wine" on PATH
    UmuRun,    // umu-run, for a game in a Proton prefix
    None,      // none: Wine is not installed
};

// The Wine planStart runs the file with on Linux, and why; its program empty
// with the refusal when none will run. On Windows no Wine plays a part.
struct WineInUse {
    std::filesystem::path program;
    WineReason reason = WineReason::None;
    std::string refusal;
};
WineInUse wineInUse(const std::filesystem::path& file, const StartOptions& options);

// Why the program may not be the Wine a player sets: not a full path, not a
// program, or one that another user owns or others may change or replace (the
// rule every Wine started passes); empty when it may.
std::string wineRefusal(const std::filesystem::path& program);

// How long a started program is watched before it counts as on its way: a
// Wine that cannot run the game ends within a second, a game that runs is
// still there, a preloader that hands over to the game ends with status 0.
inline constexpr std::chrono::milliseconds kStartConfirmation{3000};

// What a started program did while it was watched.
struct StartReport {
    bool endedAtOnce = false;  // it ended with a status other than 0 within the time
    int status = 0;            // its exit status, or the signal that ended it
    bool signalled = false;    // status is a signal number
    std::string lastLines;     // the last lines it wrote (up to five), line ends "\n"
};

// A program just started: its first moments can be watched, off the window's
// thread. The program outlives the watch; destroying the watch never ends it.
class StartWatch {
public:
    virtual ~StartWatch() = default;
    // Waits until the program ends or the time has passed, whichever comes
    // first, or until cancel() is called.
    virtual StartReport wait(std::chrono::milliseconds time) = 0;
    // Ends a wait under way (or the next one) at once; callable from any thread.
    virtual void cancel() = 0;
};

struct StartedProgram {
    std::string failure;                // why it did not start; empty when it did
    std::shared_ptr<StartWatch> watch;  // set when it started
};

// Starts a plan without a refusal, detached, in its working folder, with this
// process's environment plus the plan's entries and no arguments. What the
// program writes to its standard output and error goes to the start log (a
// new file at that path, replacing what an earlier start left; none when the
// path is empty), kept small.
StartedProgram startWatched(const StartPlan& plan, const std::filesystem::path& startLog);

// The last five lines of the end of a program's output (blank lines left
// out, each ending in "\n"); cutAtStart: the text begins inside a line,
// which is left out.
std::string lastLines(std::string_view tail, bool cutAtStart);

// The Wine prefix a Windows program is installed in: the nearest folder above
// it that holds both "drive_c" and "system.reg", all three owned by this user
// and writable by nobody else; the search stops at the first folder this user
// does not own, and at the home folder. nullopt outside any such prefix.
std::optional<std::filesystem::path> winePrefixFor(const std::filesystem::path& file);

}  // namespace kovrel::launch
