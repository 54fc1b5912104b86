#include "program_start.h"

#include "text/path_text.h"
#include "text/system_message.h"
#include "text/wide_buffer_win.h"

#include <algorithm>
#include <cwctype>
#include <vector>

#include <windows.h>

namespace fs = std::filesystem;

namespace kovrel::launch {

using text::systemMessage;

namespace {

// The reasons that are no system message.
constexpr char kFolder[] = "a folder, not a program";
constexpr char kNotAProgram[] = "not a program (only .exe, .com, .bat and .cmd start)";
constexpr char kPercentInBatchPath[] = "the command interpreter would change a path holding %";
constexpr char kTooLong[] = "the path is too long for Windows to start (no short name)";
constexpr char kTooLongForWine[] = "the path is too long for Wine to start (260 characters or more)";

// Wine's CreateProcessW puts the program's long name into a MAX_PATH buffer
// and, when it does not fit, fails with "file not found": under Wine a short
// name does not help.
bool underWine()
{
    static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

using text::filledWide;

// The form of a full path the file calls take at any length.
std::wstring extendedForm(const std::wstring& full)
{
    if (full.starts_with(L"\\\\?\\"))
        return full;
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring plainForm(const std::wstring& extended)
{
    if (extended.starts_with(L"\\\\?\\UNC\\"))
        return L"\\\\" + extended.substr(8);
    if (extended.starts_with(L"\\\\?\\"))
        return extended.substr(4);
    return extended;
}

std::wstring lowerExtension(const std::wstring& full)
{
    std::wstring extension = fs::path(full).extension().wstring();
    for (wchar_t& c : extension)
        c = static_cast<wchar_t>(towlower(c));
    return extension;
}

bool isBatchFile(const std::wstring& full)
{
    const std::wstring extension = lowerExtension(full);
    return extension == L".bat" || extension == L".cmd";
}

std::wstring commandInterpreter()
{
    std::wstring interpreter = filledWide(
        [](wchar_t* buffer, DWORD size) { return GetEnvironmentVariableW(L"ComSpec", buffer, size); });
    if (!interpreter.empty())
        return interpreter;
    const std::wstring system = filledWide(
        [](wchar_t* buffer, DWORD size) { return static_cast<DWORD>(GetSystemDirectoryW(buffer, size)); });
    return (system.empty() ? std::wstring(L"C:\\Windows\\System32") : system) + L"\\cmd.exe";
}

// What CreateProcessW is given for a file, or why it cannot start.
struct Start {
    std::wstring full;  // the file's full path, at any length
    std::wstring application;
    std::wstring commandLine;
    std::wstring folder;
    std::string refusal;
};

Start startFor(const fs::path& file)
{
    Start start;
    const std::wstring given = file.native();
    start.full = filledWide(
        [&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(given.c_str(), size, buffer, nullptr); });
    if (start.full.empty()) {
        start.refusal = systemMessage(GetLastError(), given);
        return start;
    }
    const DWORD attributes = GetFileAttributesW(extendedForm(start.full).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        start.refusal = systemMessage(GetLastError(), start.full);
        return start;
    }
    // Only programs and batch files start: a document or a folder would open
    // in whatever the system associates with it, which is no game.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        start.refusal = kFolder;
        return start;
    }
    const std::wstring extension = lowerExtension(start.full);
    const bool batch = isBatchFile(start.full);
    if (!batch && extension != L".exe" && extension != L".com") {
        start.refusal = kNotAProgram;
        return start;
    }
    // The command interpreter expands "%" even inside quotes.
    if (batch && start.full.find(L'%') != std::wstring::npos) {
        start.refusal = kPercentInBatchPath;
        return start;
    }
    // CreateProcessW takes neither a program nor a working folder of MAX_PATH
    // characters or more, "\\?\" form or not: the short name stands in.
    std::wstring startable = start.full;
    if (startable.size() >= MAX_PATH && underWine()) {
        start.refusal = kTooLongForWine;
        return start;
    }
    if (startable.size() >= MAX_PATH) {
        const std::wstring extended = extendedForm(start.full);
        startable = plainForm(filledWide(
            [&](wchar_t* buffer, DWORD size) { return GetShortPathNameW(extended.c_str(), buffer, size); }));
        if (startable.empty() || startable.size() >= MAX_PATH) {
            start.refusal = kTooLong;
            return start;
        }
    }
    start.folder = fs::path(startable).parent_path().wstring();
    if (batch) {
        start.application = commandInterpreter();
        start.commandLine = L"\"" + start.application + L"\" /d /v:off /s /c \"\"" + startable + L"\"\"";
    } else {
        start.application = startable;
        start.commandLine = L"\"" + startable + L"\"";
    }
    return start;
}

}  // namespace

WineInUse wineInUse(const fs::path&, const StartOptions&)
{
    return {{}, WineReason::None, "Windows programs start without Wine here"};
}

std::string wineRefusal(const fs::path&)
{
    return "Windows programs start without Wine here";
}

StartPlan planStart(const fs::path& file)
{
    const Start start = startFor(file);
    StartPlan plan;
    plan.file = start.full.empty() ? file : fs::path(start.full);
    plan.workingFolder = plan.file.parent_path();
    plan.refusal = start.refusal;
    if (plan.refusal.empty()) {
        const std::string path = text::textFromPath(plan.file);
        plan.command = isBatchFile(start.full) ? std::vector<std::string>{"cmd.exe", "/c", path}
                                               : std::vector<std::string>{path};
    }
    return plan;
}

// Windows starts its programs itself: there is no Wine to choose.
StartPlan planStart(const fs::path& file, const StartOptions&)
{
    return planStart(file);
}

namespace {

// Closes a handle when it goes.
struct Handle {
    HANDLE value = nullptr;
    explicit Handle(HANDLE handle = nullptr) : value(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle()
    {
        if (value)
            CloseHandle(value);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE release()
    {
        HANDLE handle = value;
        value = nullptr;
        return handle;
    }
};

// The last lines of what the log holds: up to five, from its last 4 KiB.
std::string lastLinesOf(HANDLE log)
{
    LARGE_INTEGER size{};
    if (!log || !GetFileSizeEx(log, &size) || size.QuadPart <= 0)
        return {};
    constexpr LONGLONG kTail = 4096;
    const LONGLONG from = size.QuadPart > kTail ? size.QuadPart - kTail : 0;
    std::string tail(static_cast<size_t>(size.QuadPart - from), '\0');
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(from & 0xffffffff);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD got = 0;
    if (!ReadFile(log, tail.data(), static_cast<DWORD>(tail.size()), &got, &at))
        return {};
    tail.resize(got);
    return lastLines(tail, from > 0);
}

class WatchedProgram final : public StartWatch {
public:
    WatchedProgram(HANDLE process, HANDLE log)
        : process_(process), log_(log), cancelled_(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }

    StartReport wait(std::chrono::milliseconds time) override
    {
        if (!process_.value)
            return ended_;
        const HANDLE waitedFor[2] = {process_.value, cancelled_.value};
        const DWORD count = cancelled_.value ? 2 : 1;
        const auto milliseconds = static_cast<DWORD>(std::min<long long>(time.count(), INFINITE - 1));
        if (WaitForMultipleObjects(count, waitedFor, FALSE, milliseconds) != WAIT_OBJECT_0)
            return ended_;
        DWORD status = 0;
        if (GetExitCodeProcess(process_.value, &status) && status != 0) {
            ended_.endedAtOnce = true;
            ended_.status = static_cast<int>(status);
            ended_.lastLines = lastLinesOf(log_.value);
        }
        CloseHandle(process_.release());
        return ended_;
    }

    void cancel() override
    {
        if (cancelled_.value)
            SetEvent(cancelled_.value);
    }

private:
    Handle process_;
    Handle log_;
    Handle cancelled_;
    StartReport ended_;
};

// The log the program writes its standard output and error to: a new file
// (what an earlier start left is replaced; a game of that start may still
// hold it, and then its log is not replaced but none is kept), and a handle
// of Kovrel's own to read it. Appending, the program's writes never land
// where Kovrel reads.
struct StartLog {
    Handle forProgram;
    Handle forReading;
};

void openStartLog(const fs::path& startLog, StartLog& log)
{
    if (startLog.empty())
        return;
    std::error_code ec;
    fs::create_directories(startLog.parent_path(), ec);
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    log.forProgram.value = CreateFileW(startLog.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log.forProgram.value == INVALID_HANDLE_VALUE) {
        log.forProgram.value = nullptr;
        return;
    }
    log.forReading.value =
        CreateFileW(startLog.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log.forReading.value == INVALID_HANDLE_VALUE)
        log.forReading.value = nullptr;
}

// The start information that hands the program the log, and no other handle
// of Kovrel's, as its standard output and error.
class LogHandedOver {
public:
    explicit LogHandedOver(HANDLE log) : log_(log)
    {
        startup_.StartupInfo.cb = sizeof startup_;
        startup_.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
        startup_.StartupInfo.wShowWindow = SW_SHOWNORMAL;
        if (!log_)
            return;
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attributes_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes_.data());
        if (size == 0 || !InitializeProcThreadAttributeList(list, 1, 0, &size))
            return;
        if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &log_, sizeof log_,
                                       nullptr, nullptr)) {
            DeleteProcThreadAttributeList(list);
            return;
        }
        startup_.lpAttributeList = list;
        startup_.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
        startup_.StartupInfo.hStdInput = nullptr;
        startup_.StartupInfo.hStdOutput = log_;
        startup_.StartupInfo.hStdError = log_;
    }
    ~LogHandedOver()
    {
        if (startup_.lpAttributeList)
            DeleteProcThreadAttributeList(startup_.lpAttributeList);
    }
    LogHandedOver(const LogHandedOver&) = delete;
    LogHandedOver& operator=(const LogHandedOver&) = delete;

    bool handsOver() const { return startup_.lpAttributeList != nullptr; }
    STARTUPINFOW* startup() { return &startup_.StartupInfo; }

private:
    HANDLE log_;
    std::vector<char> attributes_;
    STARTUPINFOEXW startup_{};
};

}  // namespace

StartedProgram startWatched(const StartPlan& plan, const fs::path& startLog)
{
    if (!plan.refusal.empty())
        return {plan.refusal, nullptr};
    // Worked out again: the file may have changed since the plan was made.
    Start start = startFor(plan.file);
    if (!start.refusal.empty())
        return {start.refusal, nullptr};
    StartLog log;
    openStartLog(startLog, log);
    LogHandedOver handOver(log.forProgram.value);
    const DWORD flags = CREATE_NEW_PROCESS_GROUP | (handOver.handsOver() ? EXTENDED_STARTUPINFO_PRESENT : 0);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(start.application.c_str(), start.commandLine.data(), nullptr, nullptr,
                        handOver.handsOver() ? TRUE : FALSE, flags, nullptr, start.folder.c_str(),
                        handOver.startup(), &process))
        return {systemMessage(GetLastError(), start.full), nullptr};
    CloseHandle(process.hThread);
    return {{}, std::make_shared<WatchedProgram>(process.hProcess, log.forReading.release())};
}

}  // namespace kovrel::launch
