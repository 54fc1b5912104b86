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

// Makes a link to a file or folder; false where the system refuses (Wine
// cannot make reparse points, Windows needs a privilege or developer mode).
inline bool makeLink(const std::filesystem::path& target, const std::filesystem::path& link)
{
    std::error_code ec;
    if (std::filesystem::is_directory(target, ec))
        std::filesystem::create_directory_symlink(target, link, ec);
    else
        std::filesystem::create_symlink(target, link, ec);
    return !ec && std::filesystem::is_symlink(std::filesystem::symlink_status(link, ec));
}

}  // namespace kovrel::testing
