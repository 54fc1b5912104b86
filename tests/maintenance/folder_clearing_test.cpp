/*
 * Builds small trees in a temporary folder, clears them with clearFolderContents and compares what
 * is left on disk with the ClearResult. The walk calls back into the tests in two ways: the
 * progress callback, which lets it go on while it returns true, and an optional callback that is
 * handed a folder's path. Tests use them to change the tree under the walk, sample the open
 * handles or stop early. What can be done with links differs by system, so makeLink decides
 * whether a link test can run at all and linksRemovable which outcome it expects.
 */
#include "maintenance/folder_clearing.h"
#include "support/go_on.h"
#include "support/platform.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mount.h>
#endif

#include <algorithm>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace kovrel::maintenance;
using namespace kovrel::testing;

namespace {

// Lists everything below the folder as relative paths with forward slashes, so one expected list
// serves Windows and Linux alike.
std::vector<std::string> remaining(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).generic_string());
    // Directory iteration has no specified order, so only sorted names can be compared with a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
}

// What the design calls hidden: on Windows the attribute; on Linux the
// leading dot the name has already.
void markHidden(const fs::path& path)
{
#ifdef _WIN32
    // The hidden bit is added to the attributes already there; passing it alone would replace
    // them.
    SetFileAttributesW(path.c_str(), GetFileAttributesW(path.c_str()) | FILE_ATTRIBUTE_HIDDEN);
#else
    (void)path;
#endif
}

TEST(FolderSearch, TheFirstPresentCandidateWins)
{
    TempFolder game;
    const fs::path before = fs::current_path();
    fs::create_directories(game / "Cache" / "WDB");
    fs::create_directories(game / "WDB");
    // A plain file under a candidate's name: being present is not enough, it has to be a folder.
    writeBytes(game / "WTF", "a file, not a folder");
    fs::create_directories(game / "elsewhere" / "shots");
    const bool linked = makeLink(game / "elsewhere" / "shots", game / "Screenshots");

    EXPECT_EQ(firstPresentFolder({game / "Cache/WDB", game / "WDB"}), game / "Cache/WDB");
    // With the first candidate gone the same list must fall through to the second, which shows
    // that order decides and not the depth of the path.
    fs::remove(game / "Cache" / "WDB");
    EXPECT_EQ(firstPresentFolder({game / "Cache/WDB", game / "WDB"}), game / "WDB");
    EXPECT_EQ(firstPresentFolder({game / "WTF"}), std::nullopt);
    EXPECT_EQ(firstPresentFolder({game / "Missing"}), std::nullopt);
    // A link to a folder counts as present, and the answer is the path of the link itself, not of
    // its target.
    if (linked) {
        EXPECT_EQ(firstPresentFolder({game / "Screenshots"}), game / "Screenshots");
    }
    EXPECT_EQ(fs::current_path(), before);  // the search leaves the current folder alone
}

TEST(FolderClearing, EmptiesATreeButKeepsHiddenFoldersAndReportsThem)
{
    TempFolder game;
    const auto wdb = game / "WDB";
    writeBytes(wdb / "creaturecache.wdb", "x");
    // A leading dot protects folders only: this file goes, while the .svn folder below stays with
    // its contents.
    writeBytes(wdb / ".hidden-file", "x");
    writeBytes(wdb / "a" / "b" / "c" / "deep.wdb", "x");
    writeBytes(wdb / "a" / "sibling.wdb", "x");
    writeBytes(wdb / "a" / ".svn" / "entries", "kept");
    fs::create_directories(wdb / "empty");
    markHidden(wdb / "a" / ".svn");

    const auto cwd = fs::current_path();
    const ClearResult result = clearFolderContents(wdb, kGoOn);
    // A hidden folder left in place is reported as a failure, although nothing went wrong while
    // removing the rest.
    EXPECT_TRUE(result.failed);
    EXPECT_FALSE(result.cancelled);
    // The folder a survives only because it holds .svn; its file, the branch b/c and the empty
    // folder are gone.
    EXPECT_EQ(remaining(wdb), (std::vector<std::string>{"a", "a/.svn", "a/.svn/entries"}));
    EXPECT_EQ(fs::current_path(), cwd);
}

TEST(FolderClearing, ReadOnlyFilesAndTheirFoldersStay)
{
    TempFolder game;
    const auto wtf = game / "WTF";
    writeBytes(wtf / "a" / "b" / "c" / "locked.wtf", "kept");
    writeBytes(wtf / "a" / "b" / "c" / "open.wtf", "x");
    writeBytes(wtf / "a" / "b" / "sibling.wtf", "x");
    writeBytes(wtf / "top-locked.wtf", "kept");
    writeBytes(wtf / "other" / "open.wtf", "x");
    // 0444 and 0400 have no write bit for anyone, which is what keeps these two files.
    fs::permissions(wtf / "a" / "b" / "c" / "locked.wtf", fs::perms(0444));
    fs::permissions(wtf / "top-locked.wtf", fs::perms(0400));
#ifndef _WIN32
    // Writable by its group: no one is asked, it goes.
    writeBytes(wtf / "group-writable.wtf", "x");
    // 0460 lets the owner only read but the group write, so one write bit anywhere is enough for
    // the file to go.
    fs::permissions(wtf / "group-writable.wtf", fs::perms(0460));
#endif
    // makeLink stands first so that the link is made on each system; it is expected to stay only
    // where links cannot be removed.
    const bool linkKept =
        makeLink(wtf / "top-locked.wtf", wtf / "link to a locked file") && !linksRemovable();

    EXPECT_TRUE(clearFolderContents(wtf, kGoOn).failed);
    std::vector<std::string> kept{"a", "a/b", "a/b/c", "a/b/c/locked.wtf", "top-locked.wtf"};
    // Position 4 keeps the list sorted: the four paths starting with a come before the link, and
    // top-locked.wtf after it.
    if (linkKept)
        kept.insert(kept.begin() + 4, "link to a locked file");
    EXPECT_EQ(remaining(wtf), kept);
}

TEST(FolderClearing, AnEmptyFolderIsCleared)
{
    TempFolder game;
    fs::create_directory(game / "WTF");
    // Nothing to delete is a success, and the folder that was passed in is itself never removed.
    EXPECT_FALSE(clearFolderContents(game / "WTF", kGoOn).failed);
    EXPECT_TRUE(fs::is_directory(game / "WTF"));
}

TEST(FolderClearing, LinksAreRemovedNeverFollowed)
{
    TempFolder game;
    // The canaries lie outside WTF and can be reached from it only through a link, so losing one
    // proves that a link was followed.
    writeBytes(game / "outside" / "canary", "alive");
    writeBytes(game / "outside" / "sub" / "canary", "alive");
    writeBytes(game / "outside-file", "alive");
    const auto wtf = game / "WTF";
    fs::create_directories(wtf / "Account");
    if (!makeLink(game / "outside", wtf / "Account" / "link-to-folder"))
        GTEST_SKIP() << "links cannot be made here (Windows without a junction or the privilege)";
    const bool fileLinked = makeLink(game / "outside-file", wtf / "link-to-file");
    // The error is taken in ec so that a system refusing the dangling link does not end the test
    // with an exception.
    std::error_code ec;
    fs::create_symlink(game / "nowhere", wtf / "dangling", ec);

    const ClearResult result = clearFolderContents(wtf, kGoOn);
    EXPECT_EQ(readBytes(game / "outside" / "canary"), "alive");
    EXPECT_EQ(readBytes(game / "outside" / "sub" / "canary"), "alive");
    EXPECT_EQ(readBytes(game / "outside-file"), "alive");
    if (linksRemovable()) {
        EXPECT_FALSE(result.failed);
        EXPECT_TRUE(remaining(wtf).empty());
    } else {
        // Kept and named, as no call here removes a link without its target.
        EXPECT_EQ(result.failures, fileLinked ? 3u : 2u);  // the links, and the folder holding one
        EXPECT_EQ(result.firstReason, "a link that cannot be removed without following it");
        EXPECT_TRUE(fs::exists(wtf / "Account" / "link-to-folder"));
        EXPECT_EQ(fs::exists(wtf / "link-to-file"), fileLinked);
    }
}

TEST(FolderClearing, ALinkedTargetFolderHasItsContentsClearedAndStaysALink)
{
    TempFolder game;
    writeBytes(game / "other disk" / "shots" / "shot1.jpg", "x");
    if (!makeLink(game / "other disk" / "shots", game / "Screenshots"))
        GTEST_SKIP() << "links cannot be made here (Windows without a junction or the privilege)";
    // The folder passed in may itself be a link and is entered through it, unlike links met during
    // the walk, which are not followed.
    EXPECT_FALSE(clearFolderContents(game / "Screenshots", kGoOn).failed);
    EXPECT_TRUE(isLink(game / "Screenshots"));
    EXPECT_TRUE(fs::is_directory(game / "other disk" / "shots"));
    EXPECT_TRUE(remaining(game / "other disk" / "shots").empty());
}

#ifndef _WIN32
// A folder mounted inside the cleared one leads to another file system, or
// elsewhere on this one: it is never entered.
TEST(FolderClearing, MountedFoldersInsideAreLeftAlone)
{
    TempFolder game;
    writeBytes(game / "outside" / "canary", "alive");
    const auto shots = game / "Screenshots";
    writeBytes(shots / "shot.jpg", "x");
    fs::create_directories(shots / "bind");
    fs::create_directories(shots / "deeper" / "disk");
    // Unmounted however the test ends, before the temporary folder goes.
    struct Mounted {
        // Stays empty until the mount has succeeded, so a skip or a failed assertion before that
        // unmounts nothing.
        fs::path at;
        // Both objects are declared after the temporary folder and so are destroyed before it;
        // otherwise its removal could reach into the mounted folders. MNT_DETACH detaches a mount
        // even while it is in use.
        ~Mounted()
        {
            if (!at.empty())
                ::umount2(at.c_str(), MNT_DETACH);
        }
    } bind, disk;
    // A bind mount within one file system has the same device number on both sides, so comparing
    // devices cannot reveal it; the tmpfs below covers the case where the numbers differ.
    if (::mount((game / "outside").c_str(), (shots / "bind").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "mounting is not allowed here: " << std::strerror(errno);
    bind.at = shots / "bind";
    ASSERT_EQ(::mount("tmpfs", (shots / "deeper" / "disk").c_str(), "tmpfs", 0, nullptr), 0);
    disk.at = shots / "deeper" / "disk";
    // Written after the mount, so the file lies in the tmpfs and not in the folder beneath it.
    writeBytes(shots / "deeper" / "disk" / "canary", "alive");

    const ClearResult result = clearFolderContents(shots, kGoOn);
    EXPECT_EQ(readBytes(game / "outside" / "canary"), "alive");
    EXPECT_EQ(readBytes(shots / "deeper" / "disk" / "canary"), "alive");
    EXPECT_TRUE(result.failed);
    // Only shot.jpg is gone; deeper has to stay because it holds a mount point.
    EXPECT_EQ(remaining(shots), (std::vector<std::string>{"bind", "bind/canary", "deeper", "deeper/disk",
                                                          "deeper/disk/canary"}));
}

#endif

TEST(FolderClearing, AFolderSwappedForALinkDuringTheWalkIsNotFollowed)
{
    TempFolder game;
    writeBytes(game / "outside" / "canary", "alive");
    const auto wdb = game / "WDB";
    writeBytes(wdb / "sub" / "file", "x");
    writeBytes(wdb / "later" / "file", "x");
    // Tried before the walk, so a system without links skips the test instead of failing inside
    // the callback.
    if (!makeLink(game / "outside", game / "probe-link"))
        GTEST_SKIP() << "links cannot be made here (Windows without a junction or the privilege)";
    int swaps = 0;
    const ClearResult result = clearFolderContents(wdb, kGoOn, [&](const fs::path& folder) {
        if (folder.filename() == "sub") {
            // The real folder is replaced by a link of the same name after the walk has learned of
            // it, so whatever it found out earlier about the entry no longer holds.
            fs::remove_all(folder);
            if (makeLink(game / "outside", folder))
                ++swaps;
        }
    });
    // Without exactly one swap the checks below would prove nothing.
    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(readBytes(game / "outside" / "canary"), "alive");
    if (linksRemovable()) {
        EXPECT_FALSE(result.failed);
        EXPECT_TRUE(remaining(wdb).empty());
    } else {
        // One failure, the link: the cleared folder itself is not counted for still holding it,
        // whereas a subfolder such as Account above is.
        EXPECT_EQ(result.failures, 1u);
        EXPECT_EQ(result.firstFailure, wdb / "sub");
        EXPECT_EQ(result.firstReason, "a link that cannot be removed without following it");
    }
}

TEST(FolderClearing, EntriesThatVanishMeanwhileCountAsDone)
{
    TempFolder game;
    const auto wdb = game / "WDB";
    for (int i = 0; i < 20; ++i)
        writeBytes(wdb / ("f" + std::to_string(i)), "x");
    fs::create_directories(wdb / "d1" / "inner");
    fs::create_directories(wdb / "d2" / "inner");
    // Another program empties the folder as far as it can as soon as the walk
    // has begun (Wine refuses to remove a folder the walk holds open).
    const ClearResult result = clearFolderContents(wdb, [&] {
        // Removals that are refused are ignored here; what is left is the walk's own work.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(wdb))
            fs::remove_all(entry.path(), ec);
        return true;
    });
    EXPECT_FALSE(result.failed);
    EXPECT_TRUE(remaining(wdb).empty());
}

#ifdef _WIN32

// Deeper than the 260 characters of a plain Windows path.
TEST(FolderClearing, ATreeDeeperThan260CharactersIsCleared)
{
    TempFolder game;
    const auto wdb = game / "WDB";
    fs::create_directory(wdb);
    std::wstring deep = L"\\\\?\\" + fs::absolute(wdb).wstring();
    for (wchar_t& c : deep)
        if (c == L'/')
            c = L'\\';
    // Each level adds 29 characters, a backslash and a name of 28, so 40 levels add 1160 to the
    // path.
    for (int level = 0; level < 40; ++level) {
        deep += L"\\a folder name of some length";
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr)) << level;
        HANDLE file = CreateFileW((deep + L"\\file.wdb").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // The file was opened without sharing, so a handle left open would keep the clearing from
        // deleting it.
        CloseHandle(file);
    }
    ASSERT_GT(deep.size(), 1000u);
    const ClearResult result = clearFolderContents(wdb, kGoOn);
    EXPECT_FALSE(result.failed) << result.firstFailure << ": " << result.firstReason;
    EXPECT_TRUE(fs::is_empty(wdb));
}

#else

int openDescriptors()
{
    // The iterator's own handle is counted as well, but in each call, so it cancels out when two
    // counts are compared.
    return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST(FolderClearing, AVeryDeepTreeIsClearedWithFewHandles)
{
    TempFolder game;
    const auto wdb = game / "WDB";
    fs::create_directory(wdb);
    // Deeper than any path the system accepts at once, so it is built relative to handles.
    constexpr int kDepth = 3000;
    // Each level adds 6 characters to the path, about 18000 in all, while Linux takes at most 4096
    // in one call. Only the current folder's handle is kept open on the way down.
    int fd = ::open(wdb.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < kDepth; ++level) {
        ASSERT_EQ(::mkdirat(fd, "level", 0755), 0);
        const int file = ::openat(fd, "file", O_WRONLY | O_CREAT, 0644);
        ::close(file);
        const int next = ::openat(fd, "level", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    ::close(fd);
    const int handlesBefore = openDescriptors();
    int mostHandles = 0;
    const ClearResult result = clearFolderContents(wdb, [&] {
        // Sampled at each progress call, so the highest count during the walk is caught and not
        // just the one at its end.
        mostHandles = std::max(mostHandles, openDescriptors());
        return true;
    });
    EXPECT_FALSE(result.failed);
    EXPECT_TRUE(fs::is_empty(wdb));
    EXPECT_EQ(openDescriptors(), handlesBefore);
    // With 3000 levels, a walk that kept one handle open per level would go far beyond this bound.
    EXPECT_LT(mostHandles - handlesBefore, 100);
}

#endif

TEST(FolderClearing, TheWalkStopsWhenAsked)
{
    TempFolder game;
    for (int i = 0; i < 10; ++i)
        writeBytes(game / "WDB" / ("f" + std::to_string(i)), "x");
    int entries = 0;
    // The third call is the first to return false, yet 7 of the 10 files remain: the stop takes
    // effect after the third file, not before it.
    const ClearResult result = clearFolderContents(game / "WDB", [&] { return ++entries < 3; });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(remaining(game / "WDB").size(), 7u);
}

TEST(FolderClearing, AFolderThatCannotBeOpenedFails)
{
    TempFolder game;
    // A missing target is a failure, unlike entries inside it that vanish during the walk.
    EXPECT_TRUE(clearFolderContents(game / "missing", kGoOn).failed);
}

}  // namespace
