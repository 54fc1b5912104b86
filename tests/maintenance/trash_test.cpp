// Screenshots to the trash, where the desktop can put them back.
#include "maintenance/trash.h"
#include "support/go_on.h"
#include "support/platform.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <regex>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace kovrel::maintenance;
using namespace kovrel::testing;

namespace {

#ifndef _WIN32

std::string unescapeUrl(const std::string& text)
{
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 2 < text.size()) {
            bytes += static_cast<char>(std::stoi(text.substr(at + 1, 2), nullptr, 16));
            at += 2;
        } else {
            bytes += text[at];
        }
    }
    return bytes;
}

// The Path= of a .trashinfo, checked for the format the desktop reads (and
// the mark of the Kovrel that wrote it, a key the desktop passes over).
std::string recordedPath(const fs::path& info)
{
    const std::string text = readBytes(info);
    std::smatch found;
    const std::regex format(
        "\\[Trash "
        "Info\\]\nPath=([A-Za-z0-9%/._~!*'()-]+)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n"
        "X-Kovrel-Pid=\\d+\n");
    if (!std::regex_match(text, found, format))
        return "malformed: " + text;
    return unescapeUrl(found[1]);
}

TEST(Trash, ScreenshotsGoToTheHomeTrashWithTheirInfoAndCanBePutBack)
{
    TempFolder temp;
    ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", (temp / "data").string());
    const fs::path shots = temp / "World of Warcraft" / "Screenshots";
    writeBytes(shots / "WoWScrnShot_010227_035100.jpg", "picture one");
    writeBytes(shots / "Album 100%" / "b.tga", "picture two");
    writeBytes(temp / "data" / "Trash" / "files" / "WoWScrnShot_010227_035100.jpg", "an older one");
    writeBytes(temp / "data" / "Trash" / "info" / "WoWScrnShot_010227_035100.jpg.trashinfo", "its info");
    // Left without its info by another program: never replaced either.
    writeBytes(temp / "data" / "Trash" / "files" / "Album 100%" / "x", "not ours");

    const TrashResult result = moveContentsToTrash(shots, kGoOn);
    EXPECT_EQ(result.moved, 2u);
    EXPECT_EQ(result.kept.failures, 0u) << result.kept.firstReason;
    EXPECT_TRUE(fs::is_empty(shots));
    EXPECT_TRUE(fs::is_directory(shots)) << "the folder itself stays";

    const fs::path trash = temp / "data" / "Trash";
    EXPECT_EQ(readBytes(trash / "files" / "WoWScrnShot_010227_035100.jpg"), "an older one");
    EXPECT_EQ(readBytes(trash / "files" / "Album 100%" / "x"), "not ours");
    EXPECT_FALSE(fs::exists(trash / "info" / "Album 100%.trashinfo"));
    const struct {
        const char* trashed;
        fs::path original;
    } cases[] = {
        {"WoWScrnShot_010227_035100.jpg.2", shots / "WoWScrnShot_010227_035100.jpg"},
        {"Album 100%.2", shots / "Album 100%"},
    };
    for (const auto& c : cases) {
        const std::string path = recordedPath(trash / "info" / (std::string(c.trashed) + ".trashinfo"));
        EXPECT_EQ(path, c.original.string()) << c.trashed;
        // What the desktop's "Restore" does: the file back to its recorded place.
        fs::rename(trash / "files" / c.trashed, path);
    }
    EXPECT_EQ(readBytes(shots / "WoWScrnShot_010227_035100.jpg"), "picture one");
    EXPECT_EQ(readBytes(shots / "Album 100%" / "b.tga"), "picture two");
}

// A move killed after its .trashinfo was written and before its file was
// moved in leaves the info alone; the next move removes it, and only it.
TEST(Trash, AnInfoLeftByAKilledMoveIsRemovedByTheNextMove)
{
    TempFolder temp;
    ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", (temp / "data").string());
    const fs::path trash = temp / "data" / "Trash";
    const auto trashOne = [&temp](const std::string& name, bool inEndedProcess) {
        const fs::path shots = temp / ("shots of " + name);
        writeBytes(shots / name, name);
        if (!inEndedProcess)
            return moveContentsToTrash(shots, kGoOn).moved == 1;
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(moveContentsToTrash(shots, kGoOn).moved == 1 ? 0 : 1);
        int status = 0;
        return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    const struct {
        const char* name;
        bool byKovrel;
        bool writerEnded;  // the Kovrel that wrote it is no longer running
        bool fileThere;
        bool removed;
    } cases[] = {
        {"another-program-without-its-file.jpg", false, false, false, false},
        {"another-program-with-its-file.jpg", false, false, true, false},
        {"kovrel-still-running.jpg", true, false, false, false},
        {"kovrel-ended-with-its-file.jpg", true, true, true, false},
        {"kovrel-ended-killed-before-its-file.jpg", true, true, false, true},
    };
    for (const auto& c : cases) {
        const fs::path info = trash / "info" / (std::string(c.name) + ".trashinfo");
        if (c.byKovrel) {
            ASSERT_TRUE(trashOne(c.name, c.writerEnded)) << c.name;
            ASSERT_TRUE(fs::exists(info)) << c.name;
        } else {
            writeBytes(info, "[Trash Info]\nPath=/elsewhere/" + std::string(c.name) +
                                 "\nDeletionDate=2027-01-02T03:51:52\n");
            if (c.fileThere)
                writeBytes(trash / "files" / c.name, "theirs");
        }
        if (!c.fileThere)
            fs::remove(trash / "files" / c.name);
    }

    ASSERT_TRUE(trashOne("WoWScrnShot_010227_035100.jpg", false));
    EXPECT_TRUE(fs::exists(trash / "files" / "WoWScrnShot_010227_035100.jpg"));
    for (const auto& c : cases) {
        const fs::path info = trash / "info" / (std::string(c.name) + ".trashinfo");
        EXPECT_EQ(fs::exists(info), !c.removed) << c.name;
        EXPECT_EQ(fs::exists(trash / "files" / c.name), c.fileThere) << c.name;
    }
}

// Another file system, told by an injected device check: its own trash at
// its top folder, the path recorded relative to it.
TEST(Trash, OnAnotherFileSystemTheTrashIsThatFileSystemsOwn)
{
    const std::string uid = std::to_string(::geteuid());
    const struct {
        const char* name;
        std::function<void(const fs::path& top)> arrange;
        const char* trash;  // relative to the top folder; null: no trash can be made
    } cases[] = {
        {"ItsOwnTrashIsMade", [](const fs::path&) {}, ".Trash-<uid>"},
        {"ASharedStickyTrashHoldsAFolderPerUser",
         [](const fs::path& top) {
             fs::create_directory(top / ".Trash");
             ::chmod((top / ".Trash").c_str(), 01777);
         },
         ".Trash/<uid>"},
        {"ASharedTrashWithoutTheStickyBitIsPassedOver",
         [](const fs::path& top) {
             fs::create_directory(top / ".Trash");
             ::chmod((top / ".Trash").c_str(), 0777);
         },
         ".Trash-<uid>"},
        {"NoTrashCanBeMade",
         [](const fs::path& top) { writeBytes(top / (".Trash-" + std::to_string(::geteuid())), "a file"); },
         nullptr},
    };
    for (const auto& c : cases) {
        TempFolder temp;
        const fs::path top = temp / "games-disk";
        const fs::path shots = top / "World of Warcraft" / "Screenshots";
        writeBytes(shots / "a.jpg", "a");
        c.arrange(top);
        TrashPlaces places;
        places.homeTrash = temp / "home" / "Trash";
        places.deviceOf = [&top](const fs::path& path) -> std::uint64_t {
            const std::string text = fs::absolute(path).lexically_normal().string();
            return text.rfind(top.string(), 0) == 0 ? 2 : 1;
        };
        places.topFolderOf = [&top](const fs::path&) { return top; };

        const TrashResult result = moveContentsToTrash(shots, kGoOn, places);
        EXPECT_FALSE(fs::exists(places.homeTrash)) << c.name << ": never the home trash";
        if (!c.trash) {
            EXPECT_EQ(result.moved, 0u) << c.name;
            EXPECT_EQ(result.kept.failures, 1u) << c.name;
            EXPECT_EQ(result.kept.firstReason, "no trash can be made on its file system") << c.name;
            EXPECT_EQ(readBytes(shots / "a.jpg"), "a") << c.name << ": left where it was";
            continue;
        }
        std::string trashName = c.trash;
        trashName.replace(trashName.find("<uid>"), 5, uid);
        const fs::path trash = top / trashName;
        EXPECT_EQ(result.moved, 1u) << c.name << ": " << result.kept.firstReason;
        EXPECT_EQ(readBytes(trash / "files" / "a.jpg"), "a") << c.name;
        EXPECT_EQ(recordedPath(trash / "info" / "a.jpg.trashinfo"), "World of Warcraft/Screenshots/a.jpg")
            << c.name;
        struct stat st {};
        ASSERT_EQ(::lstat(trash.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << c.name << ": the user's own";
    }
}

#else

// Whatever the system's Recycle Bin does, nothing is lost: each screenshot is
// in the Recycle Bin or where it was, and the ones kept are named. Wine 8's
// file operation object does not perform deletions ("Not implemented"), so
// there every screenshot stays and the player is asked.
TEST(Trash, EveryScreenshotIsRecycledOrLeftWhereItWas)
{
    TempFolder temp;
    const fs::path shots = temp / "Screenshots";
    writeBytes(shots / "a.jpg", "a");
    writeBytes(shots / "b.jpg", "b");
    const TrashResult result = moveContentsToTrash(shots, kGoOn);
    EXPECT_EQ(result.moved + result.kept.failures, 2u);
    std::size_t left = 0;
    for (const char* name : {"a.jpg", "b.jpg"})
        left += fs::exists(shots / name) ? 1 : 0;
    EXPECT_EQ(left, result.kept.failures);
    if (result.kept.failures > 0) {
        EXPECT_EQ(result.kept.firstReason.rfind("the Recycle Bin", 0), 0u) << result.kept.firstReason;
    }
    if (underWine()) {
        EXPECT_EQ(result.kept.failures, 2u) << "Wine has taken them: its Recycle Bin works now";
    }
}

#endif

}  // namespace
