#include "program_start.h"

#include "client/byte_source.h"
#include "client/executable_file.h"
#include "wine_choice.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace kovrel::launch {

namespace {

std::string lowerExtension(const fs::path& file)
{
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Read without ever waiting: a FIFO swapped in for the file is not read.
bool startsWith(const fs::path& file, std::string_view magic)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    std::string head(magic.size(), '\0');
    const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      ::read(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size());
    ::close(fd);
    return read && head == magic;
}

bool isExecutableFile(const fs::path& file)
{
    struct stat st {};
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
    return ::lstat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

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
    return bytes && client::bitnessOf(client::readExecutable(*bytes).machine) == client::Bitness::bits32;
}

}  // namespace

std::optional<fs::path> winePrefixFor(const fs::path& file)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec).lexically_normal();
    if (ec)
        return std::nullopt;
    const fs::path home = homeFolder();
    for (fs::path folder = absolute.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (!ownedByUser(folder))
            break;
        std::error_code kind;
        if (fs::is_directory(folder / "drive_c", kind) && fs::is_regular_file(folder / "system.reg", kind) &&
            ownedPrivately(folder) && ownedPrivately(folder / "drive_c") &&
            ownedPrivately(folder / "system.reg"))
            return folder;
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
    plan.command = {wine.program.string()};
    plan.command.insert(plan.command.end(), arguments.begin(), arguments.end());
    return plan;
}

StartPlan planStart(const fs::path& file)
{
    return planStart(file, StartOptions{});
}

std::string startPlanned(const StartPlan& plan)
{
    if (plan.command.empty())
        return plan.refusal.empty() ? "nothing to start" : plan.refusal;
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
    // The program's standard streams: never Kovrel's own, which may be a pipe
    // that a caller reads to its end (out=$(kovrel --play X)), and would then
    // wait for the game to exit.
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);

    // The error of chdir or exec, if any, comes back through a pipe that a
    // successful exec closes.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        const int error = errno;
        if (nothing >= 0)
            ::close(nothing);
        return std::strerror(error);
    }
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        if (nothing >= 0)
            ::close(nothing);
        return std::strerror(error);
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on. A second fork detaches the
        // program: it is adopted by init and outlives this one.
        ::close(report[0]);
        ::setsid();
        const pid_t program = ::fork();
        if (program != 0) {
            if (program < 0) {
                const int error = errno;
                [[maybe_unused]] auto n = ::write(report[1], &error, sizeof error);
            }
            ::_exit(0);
        }
        if (nothing >= 0) {
            ::dup2(nothing, STDIN_FILENO);
            ::dup2(nothing, STDOUT_FILENO);
            ::dup2(nothing, STDERR_FILENO);
        }
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
            const int error = errno;
            [[maybe_unused]] auto n = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::execve(argv[0], argv.data(), envp.data());
        const int error = errno;
        [[maybe_unused]] auto n = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    if (nothing >= 0)
        ::close(nothing);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    return got == 0 ? std::string() : std::string(std::strerror(error));
}

}  // namespace kovrel::launch
