// One file has one lock on its changes, whichever spelling of its path a
// Kovrel was given: two spellings with two locks would let two writers
// replace the file at once, and one of them lose the other's servers.
#include "files/file_lock.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cwctype>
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

}  // namespace
