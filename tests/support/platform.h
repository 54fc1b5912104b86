// The few calls tests make that differ between Linux and Windows.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace kovrel::testing {

// Sets the variable, or removes it when value is null.
inline void setEnvironment(const char* name, const char* value)
{
#ifdef _WIN32
    _putenv_s(name, value ? value : "");
#else
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
#endif
}

// A FIFO at the path; false where the system has none (Windows).
inline bool makeFifo(const std::filesystem::path& path)
{
#ifdef _WIN32
    (void)path;
    return false;
#else
    return ::mkfifo(path.c_str(), 0644) == 0;
#endif
}

// True when the tests run on Wine rather than on Windows itself.
inline bool underWine()
{
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

#ifdef _WIN32
// The Unix name of a path under Wine; empty elsewhere.
inline std::wstring wineUnixName(const std::filesystem::path& path)
{
    using UnixName = char*(CDECL*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* name = unixName ? unixName(std::filesystem::absolute(path).c_str()) : nullptr;
    if (!name)
        return {};
    const std::string narrow = name;
    HeapFree(GetProcessHeap(), 0, name);
    return std::filesystem::path(std::u8string(narrow.begin(), narrow.end())).wstring();
}

// Starts a program of the Unix side under Wine; its end cannot be waited on.
inline bool startUnixProgram(const wchar_t* program, std::wstring command)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    return CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process);
}

// Removes a test's folder under Wine with the system's rm, which never follows
// a link: Windows calls there would delete what a link leads to.
inline bool removeUnderWine(const std::filesystem::path& folder)
{
    if (!underWine())
        return false;
    const std::wstring name = wineUnixName(folder);
    return !name.empty() && startUnixProgram(L"Z:\\bin\\rm", L"rm -rf \"" + name + L"\"");
}

// Under Wine a Unix link is what Windows calls see as a link: made by starting
// the system's ln, whose end cannot be waited on, so the link's folder is
// watched until it appears.
inline bool makeWineLink(const std::filesystem::path& target, const std::filesystem::path& link)
{
    const std::wstring from = wineUnixName(target), to = wineUnixName(link);
    if (from.empty() || to.empty())
        return false;
    HANDLE watch = FindFirstChangeNotificationW(link.parent_path().c_str(), FALSE,
                                                FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME);
    if (watch == INVALID_HANDLE_VALUE)
        return false;
    bool made = false;
    if (startUnixProgram(L"Z:\\bin\\ln", L"ln -s \"" + from + L"\" \"" + to + L"\"")) {
        for (;;) {
            if (GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES) {
                made = true;
                break;
            }
            if (WaitForSingleObject(watch, 30000) != WAIT_OBJECT_0 || !FindNextChangeNotification(watch))
                break;
        }
    }
    FindCloseChangeNotification(watch);
    return made;
}
#endif

// Makes a link to an existing file or folder: a symbolic link where the system
// lets this user make one, else a junction to a folder on Windows (no
// privilege needed), a Unix link under Wine. False when none can be made.
inline bool makeLink(const std::filesystem::path& target, const std::filesystem::path& link)
{
    std::error_code ec;
    const bool folder = std::filesystem::is_directory(target, ec);
    if (folder)
        std::filesystem::create_directory_symlink(target, link, ec);
    else
        std::filesystem::create_symlink(target, link, ec);
    if (!ec && std::filesystem::is_symlink(std::filesystem::symlink_status(link, ec)))
        return true;
#ifdef _WIN32
    if (underWine())
        return makeWineLink(target, link);
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(),
                            SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE |
                                (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0)))
        return true;
    if (!folder)
        return false;
    std::wstring command = L"cmd.exe /d /c mklink /J \"" + std::filesystem::absolute(link).wstring() +
                           L"\" \"" + std::filesystem::absolute(target).wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
        return false;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code == 0;
#else
    return false;
#endif
}

// Whether the path is a link itself (a folder link only, under Wine).
inline bool isLink(const std::filesystem::path& path)
{
    std::error_code ec;
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return true;
#endif
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec));
}

// Whether the path is still a link to the target: under Wine, where a link to
// a file looks like the file, the same file (a plain copy would be another).
inline bool linksTo(const std::filesystem::path& link, const std::filesystem::path& target)
{
#ifdef _WIN32
    if (underWine()) {
        const auto id = [](const std::filesystem::path& path) {
            HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            BY_HANDLE_FILE_INFORMATION info{};
            const bool known = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
            if (file != INVALID_HANDLE_VALUE)
                CloseHandle(file);
            return known ? (static_cast<unsigned long long>(info.nFileIndexHigh) << 32 | info.nFileIndexLow)
                         : 0ull;
        };
        return id(link) != 0 && id(link) == id(target);
    }
#endif
    (void)target;
    return isLink(link);
}

// Whether removing a link removes only the link. Wine's file calls act on a
// Unix link's target, so there a link can be made but never removed as one.
inline bool linksRemovable()
{
    return !underWine();
}

}  // namespace kovrel::testing
