#include "program_start.h"

#include "client/byte_source.h"
#include "client/executable_file.h"
#include "text/ascii_case.h"
#include "wine_choice.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX has the program declare this variable itself; startPlanned copies its entries.
extern char** environ;

namespace fs = std::filesystem;

namespace kovrel::launch {

namespace {

std::string lowerExtension(const fs::path& file)
{
    return text::loweredAscii(file.extension().string());
}

// Read without ever waiting: a FIFO swapped in for the file is not read.
bool startsWith(const fs::path& file, std::string_view magic)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    std::string head(magic.size(), '\0');
    // The type is checked on the open descriptor, so it is the type of the very file being read. A
    // file shorter than the magic gives a short read and does not match.
    const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      ::read(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size());
    ::close(fd);
    return read && head == magic;
}

bool isExecutableFile(const fs::path& file)
{
    struct stat st {};
    // stat follows links, so a link to a program counts. The regular-file test is needed because
    // folders usually carry the execute bit as well.
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
}

std::optional<fs::path> findOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        const auto colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        // Only absolute folders: a relative one (or an empty entry, the
        // current folder) would name another file once the game starts in
        // its own folder, such as a "wine" planted beside the game.
        const fs::path candidate = fs::path(std::string(folder)) / name;
        if (candidate.is_absolute() && isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

// A folder that is this user's alone: owned by the user and writable by
// nobody else. A prefix elsewhere could be another user's, whose registry and
// drive_c would then run the player's game.
bool ownedPrivately(const fs::path& path)
{
    struct stat st {};
    // lstat judges the entry itself, not what a link points to. Mode 0755 passes and 0775 fails; a
    // link on Linux has mode 0777, so a linked drive_c is not accepted.
    return ::lstat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Ownership alone, whatever the mode: it decides whether the upward search may go on, while
// ownedPrivately decides whether a folder is accepted as the prefix.
bool ownedByUser(const fs::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

// A program named by a setting: a path when it holds a slash, else a name on PATH.
std::optional<fs::path> namedProgram(const std::string& name)
{
    if (name.find('/') == std::string::npos)
        return findOnPath(name);
    std::error_code ec;
    // Made absolute now, because the started program's process changes its folder before exec and
    // a relative path would then point elsewhere.
    const fs::path program = fs::absolute(name, ec);
    return !ec && isExecutableFile(program) ? std::optional<fs::path>(program) : std::nullopt;
}

struct WineChoice {
    std::optional<fs::path> wine;
    std::string refusal;
    WineReason reason = WineReason::None;
};

bool ownedByUserOrRoot(const struct stat& st)
{
    return st.st_uid == ::geteuid() || st.st_uid == 0;
}

// Why a program Kovrel starts on the player's behalf (a Wine, umu-run) is not
// to be run: a file that another user owns or that others may change, or in
// a folder where others may put another file in its place (unless only each
// file's owner may, as in /tmp); empty when it may run.
std::string untrustedProgram(const fs::path& program)
{
    std::error_code ec;
    const fs::path file = fs::canonical(program, ec);
    struct stat st {};
    if (ec || !file.is_absolute() || ::stat(file.c_str(), &st) != 0)
        return program.string() + " cannot be found";
    if (!ownedByUserOrRoot(st))
        return program.string() + " belongs to another user";
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return "other users can change " + program.string();
    struct stat folder {};
    if (::stat(file.parent_path().c_str(), &folder) != 0 || !ownedByUserOrRoot(folder) ||
        ((folder.st_mode & (S_IWGRP | S_IWOTH)) && !(folder.st_mode & S_ISVTX)))
        return "other users can put another program in place of " + program.string();
    return {};
}

// The chosen Wine, unless it is not to be run.
WineChoice trusted(WineChoice choice)
{
    if (choice.wine) {
        if (const std::string reason = untrustedProgram(*choice.wine); !reason.empty())
            return {std::nullopt, "Wine is not started: " + reason, choice.reason};
    }
    return choice;
}

// The player's choice first (the setting, then WINE), then what the game's
// own installation says (its Lutris runner), then the system's Wine.
WineChoice chooseWine(const fs::path& file, const StartOptions& options)
{
    if (!options.wine.empty()) {
        if (const auto wine = namedProgram(options.wine))
            return {wine, {}, WineReason::Setting};
        return {std::nullopt, "The Wine set in kovrel.ini (Wine=" + options.wine + ") is not a program",
                WineReason::Setting};
    }
    if (const char* variable = std::getenv("WINE"); variable && *variable) {
        if (const auto wine = namedProgram(variable))
            return {wine, {}, WineReason::Variable};
        return {std::nullopt,
                std::string("The Wine set in the WINE variable (") + variable + ") is not a program",
                WineReason::Variable};
    }
    if (const auto runner = file.empty() ? std::nullopt : lutrisWineFor(file))
        return {runner, {}, WineReason::Lutris};
    if (const auto wine = findOnPath("wine"))
        return {wine, {}, WineReason::Path};
    return {std::nullopt, "Wine is not installed (no wine on PATH)", WineReason::None};
}

// The prefix a Windows program runs in: the player's WINEPREFIX, else the one it is installed in.
std::optional<fs::path> runningPrefix(const fs::path& file)
{
    if (const char* preset = std::getenv("WINEPREFIX"))
        return fs::path(preset);
    return winePrefixFor(file);
}

bool is32BitWindowsProgram(const fs::path& file)
{
    const auto bytes = client::openRegularFile(file);
    // A file that cannot be opened gives false, so it does not cause a 32-bit refusal by itself.
    return bytes && client::bitnessOf(client::readExecutable(*bytes).machine) == client::Bitness::bits32;
}

// A 64-bit prefix made while Wine had no 32-bit part: its syswow64 folder,
// where the 32-bit system libraries go, holds none. Wine then ends at once
// ("could not load kernel32.dll") for every 32-bit program, and installing
// the 32-bit part later does not mend the prefix. A prefix not made yet is
// made by Wine with what it has; a 32-bit prefix has no syswow64.
bool lacks32BitSide(const fs::path& prefix)
{
    std::error_code ec;
    const fs::path syswow64 = prefix / "drive_c" / "windows" / "syswow64";
    return fs::is_directory(syswow64, ec) && !fs::exists(syswow64 / "kernel32.dll", ec);
}

// A path as the shell takes it, whatever it holds.
std::string shellQuoted(const fs::path& path)
{
    std::string quoted = "'";
    for (char c : path.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// What the player does about a prefix without its 32-bit part, as commands
// to type: the old prefix is moved aside, never deleted.
std::string no32BitSideRefusal(const fs::path& prefix, const fs::path& program, bool programInside)
{
    std::string text = "This 32-bit game cannot run in the Wine prefix " + prefix.string() +
                       ": it was made without Wine's 32-bit part (its drive_c/windows/syswow64 holds no "
                       "kernel32.dll), and installing that part later does not add it. ";
    if (programInside) {
        // The game is inside the prefix: a new prefix beside it, and the game moved into it.
        const fs::path fresh = prefix.string() + "-32bit";
        const fs::path gameFolder = program.parent_path();
        const fs::path moved = fresh / gameFolder.lexically_relative(prefix);
        return text + "Make a new prefix and move the game into it:\nWINEPREFIX=" + shellQuoted(fresh) +
               " wineboot --init && mkdir -p " + shellQuoted(moved.parent_path()) + " && mv " +
               shellQuoted(gameFolder) + " " + shellQuoted(moved) + "\nthen choose " +
               (moved / program.filename()).string() + " under Path to WoW.";
    }
    return text + "Move it aside and let Wine make it anew:\nmv " + shellQuoted(prefix) + " " +
           shellQuoted(prefix.string() + "-64bit-only") + " && WINEPREFIX=" + shellQuoted(prefix) +
           " wineboot --init";
}

}  // namespace

std::optional<fs::path> winePrefixFor(const fs::path& file)
{
    std::error_code ec;
    // Normalizing removes ".." parts; otherwise parent_path would only strip the text and the walk
    // would not climb folder by folder.
    const fs::path absolute = fs::absolute(file, ec).lexically_normal();
    if (ec)
        return std::nullopt;
    const fs::path home = homeFolder();
    // For "/games/pfx/drive_c/WoW/WoW.exe" the folders tried are WoW, drive_c and then pfx, which
    // holds both drive_c and system.reg and is returned if the ownership tests pass.
    for (fs::path folder = absolute.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (!ownedByUser(folder))
            break;
        std::error_code kind;
        if (fs::is_directory(folder / "drive_c", kind) && fs::is_regular_file(folder / "system.reg", kind) &&
            ownedPrivately(folder) && ownedPrivately(folder / "drive_c") &&
            ownedPrivately(folder / "system.reg"))
            return folder;
        // Tested after the folder itself, so the home folder can still be a prefix. The root is
        // its own parent, so without this stop the loop would not end there.
        if (folder == folder.root_path() || (!home.empty() && folder == home))
            break;
    }
    return std::nullopt;
}

namespace {

// The program that starts a Windows program at the absolute path, which runs
// in that prefix (none: no game, or none found).
WineInUse wineFor(const fs::path& absolute, const std::optional<fs::path>& prefix,
                  const StartOptions& options)
{
    // Plain Wine would upgrade a Proton prefix to its own version and break it for Steam.
    if (prefix && protonAppId(*prefix)) {
        const auto umu = findOnPath("umu-run");
        if (!umu)
            return {{},
                    WineReason::UmuRun,
                    "This game's prefix belongs to Steam's Proton; plain Wine would upgrade it. Install "
                    "umu-launcher to start it, or start it from Steam."};
        if (const std::string reason = untrustedProgram(*umu); !reason.empty())
            return {{}, WineReason::UmuRun, "umu-run is not started: " + reason};
        return {*umu, WineReason::UmuRun, {}};
    }
    const WineChoice wine = trusted(chooseWine(absolute, options));
    return {wine.wine.value_or(fs::path()), wine.reason, wine.refusal};
}

}  // namespace

WineInUse wineInUse(const fs::path& file, const StartOptions& options)
{
    std::error_code ec;
    // No game: what would run any Windows program.
    const fs::path absolute = file.empty() ? fs::path() : fs::absolute(file, ec);
    return wineFor(absolute, absolute.empty() ? std::nullopt : runningPrefix(absolute), options);
}

std::string wineRefusal(const fs::path& program)
{
    if (!program.is_absolute())
        return program.string() + " is not a full path";
    if (!isExecutableFile(program))
        return program.string() + " is not a program";
    return untrustedProgram(program);
}

StartPlan planStart(const fs::path& file, const StartOptions& options)
{
    StartPlan plan;
    std::error_code ec;
    // An absolute path keeps a name beginning with "-" from reading as an option.
    plan.file = fs::absolute(file, ec);
    plan.workingFolder = plan.file.parent_path();
    struct stat st {};
    if (::stat(plan.file.c_str(), &st) != 0) {
        plan.refusal = std::strerror(errno);
        return plan;
    }
    if (!S_ISREG(st.st_mode)) {
        plan.refusal = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a program";
        return plan;
    }
    const std::string target = plan.file.string();
    const std::string extension = lowerExtension(file);
    const bool batch = extension == ".bat";
    const bool windows = batch || extension == ".exe" || extension == ".com" || startsWith(plan.file, "MZ");
    if (!windows) {
        if (!isExecutableFile(plan.file))
            plan.refusal = "not a program (no execute permission)";
        else
            plan.command = {target};
        return plan;
    }
    const char* presetPrefix = std::getenv("WINEPREFIX");
    const std::optional<fs::path> prefix = runningPrefix(plan.file);
    // A Windows program runs in the Wine prefix it is installed in, unless the
    // player chose one.
    if (!presetPrefix && prefix)
        plan.environment.push_back("WINEPREFIX=" + prefix->string());
    const std::vector<std::string> arguments =
        batch ? std::vector<std::string>{"cmd", "/c", target} : std::vector<std::string>{target};

    // The prefix found above, not looked for again.
    const WineInUse wine = wineFor(plan.file, prefix, options);
    if (wine.program.empty()) {
        plan.environment.clear();
        plan.refusal = wine.refusal;
        return plan;
    }
    if (wine.reason == WineReason::UmuRun) {
        plan.command = {wine.program.string()};
        plan.command.insert(plan.command.end(), arguments.begin(), arguments.end());
        if (!std::getenv("GAMEID"))
            plan.environment.push_back("GAMEID=umu-" + protonAppId(*prefix).value_or(""));
        return plan;
    }
    if ((options.needs32Bit || is32BitWindowsProgram(plan.file)) &&
        wineRuns32BitPrograms(wine.program) == false) {
        plan.environment.clear();
        plan.refusal = isDebianWine(wine.program)
                           ? "This 32-bit game needs the 32-bit part of Wine: dpkg --add-architecture i386 "
                             "&& apt update && apt install wine32:i386"
                           : "This 32-bit game needs the 32-bit part of Wine, which " +
                                 wine.program.string() +
                                 " lacks: set Wine= in kovrel.ini to a Wine that runs 32-bit programs";
        return plan;
    }
    if (options.needs32Bit || is32BitWindowsProgram(plan.file)) {
        // The prefix Wine runs it in: the player's, the one it is installed in, else Wine's own.
        const fs::path home = homeFolder();
        const std::optional<fs::path> used = presetPrefix   ? std::optional<fs::path>(fs::path(presetPrefix))
                                             : prefix       ? prefix
                                             : home.empty() ? std::nullopt
                                                            : std::optional<fs::path>(home / ".wine");
        if (used && lacks32BitSide(*used)) {
            plan.environment.clear();
            plan.refusal =
                no32BitSideRefusal(*used, plan.file, presetPrefix == nullptr && prefix.has_value());
            return plan;
        }
    }
    plan.command = {wine.program.string()};
    plan.command.insert(plan.command.end(), arguments.begin(), arguments.end());
    return plan;
}

StartPlan planStart(const fs::path& file)
{
    return planStart(file, StartOptions{});
}

namespace {

// What the watching process reports of the program: one message, written
// whole (a pipe takes up to PIPE_BUF bytes in one piece).
struct WatchMessage {
    std::int32_t status = 0;  // the program's wait status
};

// The start log is kept to this size: past it, the log starts again, so that
// what the program wrote last is always there.
constexpr off_t kStartLogBound = off_t{256} * 1024;
constexpr char kLinesLeftOut[] = "(earlier lines left out)\n";

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// Writes the whole buffer; async-signal-safe.
void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return;
        data += wrote;
        size -= static_cast<size_t>(wrote);
    }
}

void reportErrno(int fd)
{
    const int error = errno;
    writeAll(fd, reinterpret_cast<const char*>(&error), sizeof error);
}

// Closes every descriptor from `first` on; async-signal-safe.
void closeFrom(int first)
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, 0) == 0)
        return;
#endif
    for (int fd = first; fd < 4096; ++fd)
        ::close(fd);
}

// The descriptors the watching process keeps, at fixed numbers from 3 on.
enum Kept : int { kReport = 3, kOutputRead, kOutputWrite, kLog, kExecReport, kNothing, kFirstNotKept };

// Moves the descriptors to their fixed numbers and closes every other one, so
// that the watcher, which lives as long as the game, holds none of this
// process's files, locks, sockets or display connection. Async-signal-safe.
void keepOnly(const int (&fds)[kFirstNotKept - kReport])
{
    int moved[kFirstNotKept - kReport];
    for (int at = 0; at < kFirstNotKept - kReport; ++at)
        moved[at] = fds[at] < 0 ? -1 : ::fcntl(fds[at], F_DUPFD, 64);
    for (int at = 0; at < kFirstNotKept - kReport; ++at) {
        if (moved[at] >= 0)
            ::dup2(moved[at], kReport + at);
        else
            ::close(kReport + at);
    }
    closeFrom(kFirstNotKept);
}

// Copies what the program wrote into the log, starting the log again at its
// bound; async-signal-safe.
void copyToLog(const char* data, size_t size, off_t& logged)
{
    if (logged + static_cast<off_t>(size) > kStartLogBound) {
        if (::ftruncate(kLog, 0) == 0 && ::lseek(kLog, 0, SEEK_SET) == 0) {
            writeAll(kLog, kLinesLeftOut, sizeof kLinesLeftOut - 1);
            logged = sizeof kLinesLeftOut - 1;
        }
    }
    if (size > static_cast<size_t>(kStartLogBound))
        return;
    writeAll(kLog, data, size);
    logged += static_cast<off_t>(size);
}

// Reads what the program wrote that is there now (everything, once it has
// ended); false at the end of its output.
bool drainOutput(bool hasOutput, off_t& logged)
{
    if (!hasOutput)
        return false;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(kOutputRead, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (got <= 0)
            return false;
        copyToLog(buffer, static_cast<size_t>(got), logged);
    }
}

// The watching process: starts the program, tells the starter how it ended
// (when the starter still listens), and copies its output into the log until
// it and whatever it started have closed it. Only async-signal-safe calls.
[[noreturn]] void watchProgram(char* const argv[], char* const envp[], const char* folder, bool hasOutput)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);
    const pid_t program = ::fork();
    if (program < 0) {
        reportErrno(kExecReport);
        ::_exit(127);
    }
    if (program == 0) {
        ::dup2(kNothing, STDIN_FILENO);
        ::dup2(hasOutput ? kOutputWrite : kNothing, STDOUT_FILENO);
        ::dup2(hasOutput ? kOutputWrite : kNothing, STDERR_FILENO);
        ::fcntl(kExecReport, F_SETFD, FD_CLOEXEC);
        for (int fd : {int(kReport), int(kOutputRead), int(kOutputWrite), int(kLog), int(kNothing)})
            ::close(fd);
        if (folder[0] != '\0' && ::chdir(folder) != 0) {
            reportErrno(kExecReport);
            ::_exit(127);
        }
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &standard, nullptr);
        ::execve(argv[0], argv, envp);
        reportErrno(kExecReport);
        ::_exit(127);
    }
    for (int fd : {int(kExecReport), int(kOutputWrite), int(kNothing)})
        ::close(fd);
    int programEnded = -1;
#ifdef SYS_pidfd_open
    programEnded = static_cast<int>(::syscall(SYS_pidfd_open, program, 0));
#endif
    if (hasOutput)
        ::fcntl(kOutputRead, F_SETFL, O_NONBLOCK);
    off_t logged = 0;
    bool reading = hasOutput;
    bool running = true;
    while (reading || running) {
        struct pollfd fds[2] = {{reading ? int(kOutputRead) : -1, POLLIN, 0}, {programEnded, POLLIN, 0}};
        // Without a process descriptor (kernels before 5.3), the end is looked for every tenth of a second.
        const int timeout = running && programEnded < 0 ? 100 : -1;
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR)
            break;
        if (reading && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            reading = drainOutput(true, logged);
        int status = 0;
        if (running && ::waitpid(program, &status, WNOHANG) == program) {
            running = false;
            closeQuietly(programEnded);
            programEnded = -1;
            // What it wrote before it ended is in the log before the end is told.
            reading = drainOutput(reading, logged);
            const WatchMessage message{status};
            writeAll(kReport, reinterpret_cast<const char*>(&message), sizeof message);
            ::close(kReport);
        }
    }
    ::_exit(0);
}

// The last lines of what the log holds: up to five, from its last 4 KiB.
std::string lastLinesOf(int log)
{
    struct stat st {};
    if (log < 0 || ::fstat(log, &st) != 0 || st.st_size <= 0)
        return {};
    constexpr off_t kTail = 4096;
    const off_t from = st.st_size > kTail ? st.st_size - kTail : 0;
    std::string tail(static_cast<size_t>(st.st_size - from), '\0');
    const ssize_t got = ::pread(log, tail.data(), tail.size(), from);
    if (got <= 0)
        return {};
    tail.resize(static_cast<size_t>(got));
    return lastLines(tail, from > 0);
}

class WatchedProgram final : public StartWatch {
public:
    WatchedProgram(int report, int log) : report_(report), log_(log)
    {
        if (::pipe2(cancel_, O_CLOEXEC | O_NONBLOCK) != 0)
            cancel_[0] = cancel_[1] = -1;
    }
    ~WatchedProgram() override
    {
        for (int fd : {report_, log_, cancel_[0], cancel_[1]})
            closeQuietly(fd);
    }
    WatchedProgram(const WatchedProgram&) = delete;
    WatchedProgram& operator=(const WatchedProgram&) = delete;

    StartReport wait(std::chrono::milliseconds time) override
    {
        const std::lock_guard lock(waiting_);
        const auto deadline = std::chrono::steady_clock::now() + time;
        while (report_ >= 0) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            struct pollfd fds[2] = {{report_, POLLIN, 0}, {cancel_[0], POLLIN, 0}};
            const int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 60'000)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0 || (fds[1].revents & POLLIN))
                break;
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                readReport();
                break;
            }
        }
        return ended_;
    }

    void cancel() override
    {
        if (cancel_[1] >= 0) {
            const char byte = 1;
            [[maybe_unused]] const auto n = ::write(cancel_[1], &byte, 1);
        }
    }

private:
    void readReport()
    {
        WatchMessage message;
        ssize_t got;
        while ((got = ::read(report_, &message, sizeof message)) < 0 && errno == EINTR) {
        }
        closeQuietly(report_);
        report_ = -1;
        // No message: the watcher itself was ended; the program is not known to have.
        if (got != static_cast<ssize_t>(sizeof message))
            return;
        const int status = message.status;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return;
        ended_.endedAtOnce = true;
        ended_.signalled = WIFSIGNALED(status);
        ended_.status = ended_.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
        ended_.lastLines = lastLinesOf(log_);
    }

    std::mutex waiting_;
    int report_;
    int log_;
    int cancel_[2] = {-1, -1};
    StartReport ended_;
};

// A new, empty log in place of the old one: a program of an earlier start may
// still be writing to that one. -1 when none can be made.
int newStartLog(const fs::path& startLog)
{
    if (startLog.empty())
        return -1;
    std::error_code ec;
    fs::create_directories(startLog.parent_path(), ec);
    std::string pattern = startLog.string() + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::rename(pattern.c_str(), startLog.c_str()) != 0) {
        ::unlink(pattern.c_str());
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

StartedProgram startWatched(const StartPlan& plan, const fs::path& startLog)
{
    if (plan.command.empty())
        return {plan.refusal.empty() ? "nothing to start" : plan.refusal, nullptr};
    std::vector<char*> argv;
    for (const auto& argument : plan.command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** variable = environ; *variable; ++variable)
        envp.push_back(*variable);
    for (const auto& variable : plan.environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    const std::string folder = plan.workingFolder.string();

    // The program's standard streams are never Kovrel's own, which may be a
    // pipe that a caller reads to its end (out=$(kovrel --play X)), and would
    // then wait for the game to exit: its input is /dev/null, its output the log.
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const int log = newStartLog(startLog);
    int output[2] = {-1, -1};
    if (log >= 0 && ::pipe2(output, O_CLOEXEC) != 0)
        output[0] = output[1] = -1;
    const bool hasOutput = output[0] >= 0;
    // The error of chdir or exec, if any, comes through this pipe, which a
    // successful exec closes; the program's end through the other.
    int execReport[2] = {-1, -1};
    int report[2] = {-1, -1};
    const auto closeAll = [&] {
        for (int fd : {nothing, output[0], output[1], execReport[0], execReport[1], report[0], report[1]})
            closeQuietly(fd);
    };
    if (::pipe2(execReport, O_CLOEXEC) != 0 || ::pipe2(report, O_CLOEXEC) != 0) {
        const int error = errno;
        closeAll();
        closeQuietly(log);
        return {std::strerror(error), nullptr};
    }
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        closeAll();
        closeQuietly(log);
        return {std::strerror(error), nullptr};
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on. A second fork detaches the
        // watcher, and with it the program: adopted by init, they outlive this one.
        ::setsid();
        const pid_t watcher = ::fork();
        if (watcher != 0) {
            if (watcher < 0)
                reportErrno(execReport[1]);
            ::_exit(0);
        }
        keepOnly({report[1], output[0], output[1], log, execReport[1], nothing});
        watchProgram(argv.data(), envp.data(), folder.c_str(), hasOutput);
    }
    for (int fd : {nothing, output[0], output[1], execReport[1], report[1]})
        closeQuietly(fd);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    while ((got = ::read(execReport[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(execReport[0]);
    if (got != 0) {
        ::close(report[0]);
        closeQuietly(log);
        return {std::strerror(error), nullptr};
    }
    return {{}, std::make_shared<WatchedProgram>(report[0], log)};
}

}  // namespace kovrel::launch
