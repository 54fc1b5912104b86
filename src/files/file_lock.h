// Keeps two Kovrel processes from changing one file at once: each holds the
// lock from its read of the file to its replacement, so neither replaces the
// file with a content that lacks what the other one has just written.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace kovrel::files {

class ChangeLock {
public:
    // Waits for the lock on the file's changes at most for the limit, then
    // throws std::system_error (lockHeldElsewhere()).
    // Where the system has no lock to give (a folder that cannot be opened, a
    // file system without locks), nothing is locked and nothing is waited for.
    explicit ChangeLock(const std::filesystem::path& file,
                        std::chrono::milliseconds limit = std::chrono::seconds(10));
    ~ChangeLock();
    ChangeLock(const ChangeLock&) = delete;
    ChangeLock& operator=(const ChangeLock&) = delete;

private:
    std::intptr_t handle_ = -1;
};

#ifdef _WIN32
// The one form of a file's path that its lock is named after: full, long,
// its folder's links resolved, without the "\\?\" prefix, in capitals.
std::wstring canonicalLockPath(const std::filesystem::path& file);
#endif

// The reason a ChangeLock gives when another process held it too long.
std::error_code lockHeldElsewhere();

}  // namespace kovrel::files
