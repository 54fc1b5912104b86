#include "program_start.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
// shellapi.h needs the declarations of windows.h.
#include <shellapi.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace kovrel::launch {

std::optional<fs::path> winePrefixFor(const fs::path& file)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    if (ec)
        return std::nullopt;
    for (fs::path folder = absolute.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        std::error_code kind;
        if (fs::is_directory(folder / "drive_c", kind) && fs::is_regular_file(folder / "system.reg", kind))
            return folder;
        if (folder == folder.root_path())
            break;
    }
    return std::nullopt;
}

#ifdef _WIN32

std::optional<std::vector<std::string>> commandFor(const fs::path& file)
{
    if (!fs::is_regular_file(file))
        return std::nullopt;
    return std::vector<std::string>{file.string()};
}

bool startProgram(const fs::path& file)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    const std::wstring path = file.wstring();
    info.lpFile = path.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) != FALSE;
}

#else

namespace {

std::string lowerExtension(const fs::path& file)
{
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool startsWith(const fs::path& file, std::string_view magic)
{
    std::ifstream in(file, std::ios::binary);
    std::string head(magic.size(), '\0');
    return in.read(head.data(), static_cast<std::streamsize>(head.size())) && head == magic;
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
        const fs::path candidate = fs::path(folder.empty() ? "." : std::string(folder)) / name;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> commandFor(const fs::path& file)
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return std::nullopt;
    // An absolute path keeps a name beginning with "-" from reading as an option.
    const std::string target = fs::absolute(file, ec).string();
    const std::string extension = lowerExtension(file);
    const bool batch = extension == ".bat";
    const bool windows = batch || extension == ".exe" || extension == ".com" || startsWith(file, "MZ");
    if (!windows)
        return isExecutableFile(file) ? std::optional(std::vector<std::string>{target}) : std::nullopt;
    const auto wine = findOnPath("wine");
    if (!wine)
        return std::nullopt;
    if (batch)
        return std::vector<std::string>{wine->string(), "cmd", "/c", target};
    return std::vector<std::string>{wine->string(), target};
}

bool startProgram(const fs::path& file)
{
    const auto command = commandFor(file);
    if (!command)
        return false;
    std::vector<char*> argv;
    for (const auto& argument : *command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // A Windows program runs in the Wine prefix it is installed in, unless the
    // player chose one; everything else of the environment is inherited.
    std::vector<char*> envp;
    for (char** variable = environ; *variable; ++variable)
        envp.push_back(*variable);
    std::string prefixVariable;
    const bool throughWine = command->size() > 1;
    if (throughWine && !std::getenv("WINEPREFIX")) {
        if (const auto prefix = winePrefixFor(file)) {
            prefixVariable = "WINEPREFIX=" + prefix->string();
            envp.push_back(prefixVariable.data());
        }
    }
    envp.push_back(nullptr);

    // The exec error, if any, comes back through a pipe that a successful exec closes.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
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
        ::execve(argv[0], argv.data(), envp.data());
        const int error = errno;
        [[maybe_unused]] auto n = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    return got == 0;
}

#endif

}  // namespace kovrel::launch
