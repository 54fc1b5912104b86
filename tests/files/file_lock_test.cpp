// One file has one lock on its changes, whichever spelling of its path a
// Kovrel was given: two spellings with two locks would let two writers
// replace the file at once, and one of them lose the other's servers.
#include "files/file_lock.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cwctype>
#include <fstream>
#include <future>
#include <string>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;
using namespace kovrel::files;
using namespace kovrel::testing;

namespace {

// The spellings of one file's path a player or a shortcut may give.
std::vector<fs::path> spellingsOf(const fs::path& file)
{
    const fs::path folder = file.parent_path();
    std::vector<fs::path> spellings{file, folder / "." / file.filename(),
                                    folder / "sub" / ".." / file.filename()};
#ifdef _WIN32
    spellings.push_back(L"\\\\?\\" + file.native());
    std::wstring lower = file.native();
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(towlower(c));
    spellings.push_back(lower);
#endif
    return spellings;
}

TEST(ChangeLock, EverySpellingOfAPathSharesOneLock)
{
    TempFolder folder;
    fs::create_directories(folder / "sub");
    const fs::path file = folder / "kovrel.ini";
    for (const fs::path& spelling : spellingsOf(file)) {
#ifdef _WIN32
        EXPECT_EQ(canonicalLockPath(spelling), canonicalLockPath(file)) << spelling;
#endif
        const ChangeLock held(file);
        // Another writer: a thread of its own, since a thread may take its own lock again.
        std::error_code refused;
        std::thread([&] {
            try {
                const ChangeLock second(spelling, std::chrono::milliseconds(0));
            } catch (const std::system_error& error) {
                refused = error.code();
            }
        }).join();
        EXPECT_EQ(refused, lockHeldElsewhere()) << spelling << " got a lock of its own";
    }
}

// A replacement leaves the file's name empty for a moment: the lock one Kovrel
// takes then and the one another takes while the file is there are one lock.
TEST(ChangeLock, TheLockIsTheSameWhetherOrNotTheFileIsThere)
{
    for (const bool thereWhenHeld : {false, true}) {
        SCOPED_TRACE(thereWhenHeld ? "held while the file is there" : "held while no file is there");
        TempFolder folder;
        const fs::path settings = folder / "kovrel.ini";
        if (thereWhenHeld)
            std::ofstream(settings) << "[main]\n";
        const ChangeLock held(settings);
        if (thereWhenHeld)
            fs::remove(settings);
        else
            std::ofstream(settings) << "[main]\n";
        // Another thread asks, as another process would: a lock the holder
        // keeps makes it wait out its limit and give up.
        auto other = std::async(std::launch::async, [&settings] {
            try {
                ChangeLock second(settings, std::chrono::milliseconds(200));
                return false;
            } catch (const std::system_error& error) {
                return error.code() == lockHeldElsewhere();
            }
        });
        EXPECT_TRUE(other.get()) << "a second Kovrel took the lock the first one holds";
    }
}

}  // namespace
