// A file's modification time given to another, for tests of changes that
// keep a file's size and times.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kovrel::testing {

// To the system's last digit (fs::last_write_time keeps whole seconds on Windows).
inline void copyModificationTime(const std::filesystem::path& from, const std::filesystem::path& to)
{
#ifdef _WIN32
    FILETIME time{};
    HANDLE source = CreateFileW(from.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE target = CreateFileW(to.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(source, INVALID_HANDLE_VALUE);
    ASSERT_NE(target, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(GetFileTime(source, nullptr, nullptr, &time));
    EXPECT_TRUE(SetFileTime(target, nullptr, nullptr, &time));
    CloseHandle(source);
    CloseHandle(target);
#else
    std::filesystem::last_write_time(to, std::filesystem::last_write_time(from));
#endif
}

}  // namespace kovrel::testing
