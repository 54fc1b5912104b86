/*
 * Walks /proc to learn whether another process of this user runs the game. Each process is first
 * judged by its program link, then by its arguments, which give the game away when the program is
 * Wine or another starter. ProcessArguments turns an argument into a Unix path, and both sides are
 * made canonical before they are compared. Whatever cannot be read counts as no match, so a
 * process that ends during the walk does no harm to it.
 */
#include "running_client.h"

#include "text/ascii_case.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kovrel::launch {

namespace {

// A command line or an environment longer than this is cut: the game's path
// comes early in either.
constexpr std::size_t kMaxProcFile = std::size_t{256} * 1024;

// Reads until the end, since files in /proc do not tell their size beforehand. The limit is tested
// before each read, so the result can pass it by almost one buffer. A file that cannot be opened
// gives an empty string.
std::string readProcFile(const std::string& path)
{
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[8192];
    ssize_t n;
    while (bytes.size() < kMaxProcFile && (n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

std::optional<fs::path> readLink(const std::string& path)
{
    std::error_code ec;
    fs::path target = fs::read_symlink(path, ec);
    return ec ? std::nullopt : std::optional<fs::path>(std::move(target));
}

fs::path canonicalOr(const fs::path& path)
{
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : canonical;
}

// The "NAME=" value of a process's environment; empty when unset.
std::string environmentValue(const std::string& environment, std::string_view name)
{
    // Entries are separated by zero bytes: in "A=1", zero, "HOME=/h", the first ends at 3, the
    // next starts at 4 and yields "/h". std::min covers a last entry that was cut before its zero
    // byte.
    std::size_t pos = 0;
    while (pos < environment.size()) {
        const std::size_t end = std::min(environment.find('\0', pos), environment.size());
        const std::string_view entry(environment.data() + pos, end - pos);
        // Testing for '=' right after the name keeps "HOME" from matching "HOMEPAGE=x", and the
        // size test makes that index valid.
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=')
            return std::string(entry.substr(name.size() + 1));
        pos = end + 1;
    }
    return {};
}

// Made anew for each process, because the working folder and the Wine prefix differ between
// processes.
class ProcessArguments {
public:
    explicit ProcessArguments(std::string proc) : proc_(std::move(proc)) {}

    // The Unix path an argument names, relative ones against the process's
    // folder, Windows ones through its Wine prefix's drive links.
    std::optional<fs::path> unixPath(const std::string& argument)
    {
        const bool windows = argument.size() >= 3 && std::isalpha(static_cast<unsigned char>(argument[0])) &&
                             argument[1] == ':' && (argument[2] == '\\' || argument[2] == '/');
        if (!windows) {
            if (argument.starts_with('/'))
                return fs::path(argument);
            const auto folder = readLink(proc_ + "/cwd");
            return folder ? std::optional<fs::path>(*folder / argument) : std::nullopt;
        }
        // Dropping the separator with the drive keeps the rest relative; an absolute right-hand
        // side would replace the drive's target when joined. "C:\Games\game.exe" gives
        // "Games/game.exe" and drive "c:". If the link "c:" holds "../drive_c", the path is
        // "dosdevices/../drive_c/Games/game.exe" under the prefix, and canonicalOr later removes
        // the "..".
        std::string rest = argument.substr(3);
        std::replace(rest.begin(), rest.end(), '\\', '/');
        const std::string drive = text::loweredAscii(argument.substr(0, 2));
        const fs::path driveLink = winePrefix() / "dosdevices" / drive;
        if (const auto target = readLink(driveLink.string()))
            return (target->is_absolute() ? *target : driveLink.parent_path() / *target) / rest;
        // Wine maps Z: to the root unless told otherwise.
        if (drive == "z:")
            return fs::path("/") / rest;
        return std::nullopt;
    }

private:
    fs::path winePrefix()
    {
        // Read only when a Windows path turns up, and at most once per process: an empty result is
        // kept as well.
        if (!prefix_) {
            const std::string environment = readProcFile(proc_ + "/environ");
            std::string prefix = environmentValue(environment, "WINEPREFIX");
            if (prefix.empty()) {
                const std::string home = environmentValue(environment, "HOME");
                prefix = home.empty() ? std::string() : home + "/.wine";
            }
            prefix_ = prefix;
        }
        return *prefix_;
    }

    std::string proc_;
    std::optional<fs::path> prefix_;
};

// The game must be canonical already and gameName in lower case, as clientRunning prepares them;
// otherwise the comparisons here miss.
bool runsFile(const std::string& proc, const fs::path& game, const std::string& gameName)
{
    if (const auto program = readLink(proc + "/exe"); program && *program == game)
        return true;
    const std::string commandLine = readProcFile(proc + "/cmdline");
    ProcessArguments arguments(proc);
    std::size_t pos = 0;
    while (pos < commandLine.size()) {
        const std::size_t end = std::min(commandLine.find('\0', pos), commandLine.size());
        const std::string argument = commandLine.substr(pos, end - pos);
        pos = end + 1;
        // Only arguments ending in the game's file name are looked at closely;
        // Windows paths match in any letter case.
        const std::size_t slash = argument.find_last_of("/\\");
        const std::string name = slash == std::string::npos ? argument : argument.substr(slash + 1);
        if (text::loweredAscii(name) != gameName)
            continue;
        // The name test above spares most arguments this step, which may read links and the
        // process's environment.
        const auto path = arguments.unixPath(argument);
        if (path && canonicalOr(*path) == game)
            return true;
    }
    return false;
}

}  // namespace

bool clientRunning(const fs::path& gameExecutable)
{
    std::error_code ec;
    // The /exe links hold resolved paths, so a game reached through a link would not match without
    // this.
    const fs::path game = canonicalOr(fs::absolute(gameExecutable, ec));
    if (ec || !game.has_filename())
        return false;
    const std::string gameName = text::loweredAscii(game.filename().string());
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return false;
    const std::string self = std::to_string(::getpid());
    bool running = false;
    while (const dirent* entry = ::readdir(proc)) {
        const std::string pid = entry->d_name;
        // Only folders named by a number are processes. Kovrel's own is left out.
        if (pid.empty() ||
            !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }) || pid == self)
            continue;
        const std::string folder = "/proc/" + pid;
        struct stat st {};
        // The folder's owner is the process's user; a stat that fails usually means the process
        // has just ended.
        if (::stat(folder.c_str(), &st) != 0 || st.st_uid != ::geteuid())
            continue;
        if (runsFile(folder, game, gameName)) {
            running = true;
            break;
        }
    }
    ::closedir(proc);
    return running;
}

}  // namespace kovrel::launch
