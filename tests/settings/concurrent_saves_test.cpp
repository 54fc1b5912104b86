/*
 * Checks that servers saved by several processes at once all end up in one settings file. The test
 * creates the file, then starts a separate saving program twice on it with different name prefixes
 * and waits for both. Only when both report success does it list the servers and look for each
 * expected name. Starting and waiting are written separately for Windows and for POSIX systems,
 * with the same limit on the wait.
 */
#include "settings/ini_file.h"
#include "settings/server_records.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace fs = std::filesystem;
using namespace kovrel::settings;
using kovrel::testing::TempFolder;

namespace {

// Passed to each program on its command line and used again to build the expected names, so both
// sides count alike.
constexpr int kSavesEach = 150;
constexpr auto kWaitLimit = std::chrono::seconds(180);

// Runs the saving program once for each prefix, all at the same time, and
// waits for every one to end; true when each ended with success.
bool saveTogether(const fs::path& program, const fs::path& settings, const std::vector<std::string>& prefixes)
{
#ifdef _WIN32
    std::vector<HANDLE> processes;
    for (const auto& prefix : prefixes) {
        // Kept in a changeable string because CreateProcessW may write into its command line
        // buffer; the quotes keep paths with blanks whole.
        std::wstring command = L"\"" + program.wstring() + L"\" \"" + settings.wstring() + L"\" " +
                               std::wstring(prefix.begin(), prefix.end()) + L" " +
                               std::to_wstring(kSavesEach);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &started))
            return false;
        CloseHandle(started.hThread);
        processes.push_back(started.hProcess);
    }
    const DWORD limit = static_cast<DWORD>(std::chrono::milliseconds(kWaitLimit).count());
    // With all handles awaited, success is a value from WAIT_OBJECT_0 up to the count less one; a
    // timeout or failure gives a larger number.
    bool ok = WaitForMultipleObjects(static_cast<DWORD>(processes.size()), processes.data(), TRUE, limit) <
              WAIT_OBJECT_0 + processes.size();
    for (HANDLE process : processes) {
        DWORD code = 1;
        ok = ok && GetExitCodeProcess(process, &code) && code == 0;
        CloseHandle(process);
    }
    return ok;
#else
    std::vector<pid_t> children;
    const std::string count = std::to_string(kSavesEach);
    for (const auto& prefix : prefixes) {
        const std::string programText = program.string();
        const std::string settingsText = settings.string();
        char* argv[] = {const_cast<char*>(programText.c_str()), const_cast<char*>(settingsText.c_str()),
                        const_cast<char*>(prefix.c_str()), const_cast<char*>(count.c_str()), nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) != 0)
            return false;
        children.push_back(child);
    }
    bool ok = true;
    // One deadline is shared by all children, so waiting for them in turn does not multiply the
    // limit.
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    for (const pid_t child : children) {
        // The child's end is waited for as an event on its process descriptor,
        // bounded by what is left of the limit.
        const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
        if (descriptor >= 0) {
            pollfd ending{descriptor, POLLIN, 0};
            // Held at zero or more below, since poll takes a negative timeout as no limit.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            while (::poll(&ending, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0))) < 0 &&
                   errno == EINTR) {
            }
            ::close(descriptor);
        }
        int status = 0;
        // After the poll WNOHANG suffices: an ended child is collected at once, while one still
        // running gives 0 and is killed below. Without a descriptor the call blocks until the
        // child ends.
        const pid_t ended = ::waitpid(child, &status, descriptor >= 0 ? WNOHANG : 0);
        if (ended != child) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ok = false;
            continue;
        }
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return ok;
#endif
}

// Two Kovrel processes saving servers at the same time keep every server of
// both: each holds the lock from its read of the file to its replacement.
TEST(ConcurrentSaves, TwoProcessesSavingAtOnceKeepEveryServer)
{
    TempFolder folder;
    const fs::path program =
        folder / ("saving_process" + fs::path(KOVREL_SAVING_PROCESS).extension().string());
    fs::copy_file(KOVREL_SAVING_PROCESS, program);
    const fs::path settings = folder / "kovrel.ini";
    IniFile store(settings);
    // Written before the programs start, because ListServerNames gives no list for a file without
    // "main".
    EnsureMainSection(store);

    ASSERT_TRUE(saveTogether(program, settings, {"Alpha", "Bravo"}));

    const auto names = ListServerNames(store).value();
    const std::set<std::string> kept(names.begin(), names.end());
    std::vector<std::string> lost;
    for (const std::string prefix : {"Alpha", "Bravo"})
        for (int i = 0; i < kSavesEach; ++i)
            if (!kept.contains(prefix + std::to_string(i)))
                lost.push_back(prefix + std::to_string(i));
    EXPECT_TRUE(lost.empty()) << lost.size() << " servers lost, the first " << lost.front();
    // 2 x 150 = 300 names; the set above hides repeats, so this count is what catches a server
    // listed twice.
    EXPECT_EQ(names.size(), 2u * kSavesEach);
}

}  // namespace
