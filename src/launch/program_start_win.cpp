#include "program_start.h"

#include "text/path_text.h"
#include "text/system_message.h"

#include <cwctype>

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

// Calls a function that fills a wide buffer and returns the length it wrote,
// or the size it needs when the buffer is too small; empty on failure.
template <typename Fill> std::wstring filled(Fill fill)
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD length = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length + 1);
    }
    return {};
}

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
    std::wstring interpreter =
        filled([](wchar_t* buffer, DWORD size) { return GetEnvironmentVariableW(L"ComSpec", buffer, size); });
    if (!interpreter.empty())
        return interpreter;
    const std::wstring system = filled(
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
    start.full = filled(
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
        startable = plainForm(filled(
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

std::string startPlanned(const StartPlan& plan)
{
    // Worked out again: the file may have changed since the plan was made.
    Start start = startFor(plan.file);
    if (!start.refusal.empty())
        return start.refusal;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(start.application.c_str(), start.commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP, nullptr, start.folder.c_str(), &startup, &process))
        return systemMessage(GetLastError(), start.full);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {};
}

}  // namespace kovrel::launch
