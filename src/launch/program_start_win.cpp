#include "program_start.h"

#include "text/path_text.h"

#include <cwctype>

#include <windows.h>

namespace fs = std::filesystem;

namespace kovrel::launch {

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

std::string systemMessage(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length && buffer ? std::wstring(buffer, length) : std::wstring();
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.'))
        text.pop_back();
    if (text.empty())
        return "error " + std::to_string(error);
    return text::textFromPath(fs::path(text));
}

}  // namespace

StartPlan planStart(const fs::path& file)
{
    StartPlan plan;
    std::error_code ec;
    plan.file = fs::absolute(file, ec);
    plan.workingFolder = plan.file.parent_path();
    const auto status = fs::status(file, ec);
    if (!fs::exists(status)) {
        plan.refusal = "no such file";
        return plan;
    }
    // Only programs and batch files start: a document or a folder would open
    // in whatever the system associates with it, which is no game.
    if (!fs::is_regular_file(status)) {
        plan.refusal = "not a program";
        return plan;
    }
    const auto line = commandLineFor(file);
    if (!line) {
        plan.refusal =
            isBatchFile(file) ? "the command interpreter would change a path holding %" : "not a program";
        return plan;
    }
    const std::string path = text::textFromPath(plan.file);
    plan.command =
        isBatchFile(file) ? std::vector<std::string>{"cmd.exe", "/c", path} : std::vector<std::string>{path};
    return plan;
}

std::string startPlanned(const StartPlan& plan)
{
    const auto line = commandLineFor(plan.file);
    if (!line)
        return "not a program";
    const std::wstring application = isBatchFile(plan.file) ? commandInterpreter() : plan.file.wstring();
    std::wstring commandLine = isBatchFile(plan.file) ? L"\"" + application + L"\" " + *line : *line;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    const std::wstring folder = plan.workingFolder.wstring();
    if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP, nullptr, folder.empty() ? nullptr : folder.c_str(),
                        &startup, &process))
        return systemMessage(GetLastError());
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {};
}

}  // namespace kovrel::launch
