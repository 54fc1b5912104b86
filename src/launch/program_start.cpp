#include "program_start.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

#ifdef _WIN32
#include <cwctype>
#include <windows.h>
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

namespace {

std::wstring lowerExtension(const fs::path& file)
{
    std::wstring extension = file.extension().wstring();
    for (wchar_t& c : extension)
        c = static_cast<wchar_t>(towlower(c));
    return extension;
}

bool isBatchFile(const fs::path& file)
{
    const std::wstring extension = lowerExtension(file);
    return extension == L".bat" || extension == L".cmd";
}

// The whole command line that starts exactly the file: a program by its quoted
// path; a batch file through the command interpreter, which would expand "%"
// even inside quotes, so such a path is refused.
std::optional<std::wstring> commandLineFor(const fs::path& file)
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return std::nullopt;
    const std::wstring path = fs::absolute(file, ec).wstring();
    if (ec || path.find(L'"') != std::wstring::npos)
        return std::nullopt;
    const std::wstring extension = lowerExtension(file);
    if (extension == L".exe" || extension == L".com")
        return L"\"" + path + L"\"";
    if (isBatchFile(file) && path.find(L'%') == std::wstring::npos)
        return L"/d /v:off /s /c \"\"" + path + L"\"\"";
    return std::nullopt;
}

std::wstring commandInterpreter()
{
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"ComSpec", buffer, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        return buffer;
    const UINT folder = GetSystemDirectoryW(buffer, MAX_PATH);
    return (folder > 0 && folder < MAX_PATH ? std::wstring(buffer) : std::wstring(L"C:\\Windows\\System32")) +
           L"\\cmd.exe";
}

}  // namespace

std::optional<std::vector<std::string>> commandFor(const fs::path& file)
{
    const auto line = commandLineFor(file);
    if (!line)
        return std::nullopt;
    const std::string path = fs::absolute(file).string();
    if (isBatchFile(file))
        return std::vector<std::string>{"cmd.exe", "/c", path};
    return std::vector<std::string>{path};
}

bool startProgram(const fs::path& file)
{
    // Only programs and batch files start: a document or a folder would open
    // in whatever the system associates with it, which is no game.
    const auto line = commandLineFor(file);
    if (!line) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return false;
    }
    const std::wstring application = isBatchFile(file) ? commandInterpreter() : fs::absolute(file).wstring();
    std::wstring commandLine = isBatchFile(file) ? L"\"" + application + L"\" " + *line : *line;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process))
        return false;  // GetLastError() keeps the system's reason
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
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
