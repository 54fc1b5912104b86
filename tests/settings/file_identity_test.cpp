// The identity the settings store compares to notice a file changed behind
// its back: on Windows the volume's file id stands in for the inode.
#include "files/file_replace.h"
#include "settings/ini_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;
using kovrel::files::identifyFile;
using kovrel::settings::IniFile;
using kovrel::testing::readBytes;
using kovrel::testing::TempFolder;
using kovrel::testing::writeBytes;

namespace {

// Gives the file the other's modification time to the system's last digit
// (fs::last_write_time keeps whole seconds on Windows).
void copyModificationTime(const fs::path& from, const fs::path& to)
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
    fs::last_write_time(to, fs::last_write_time(from));
#endif
}

TEST(FileIdentity, TellsFilesApartAndFollowsOneFile)
{
    TempFolder folder;
    const fs::path file = folder / "kovrel.ini";
    writeBytes(file, "[main]\r\n");
    writeBytes(folder / "other.ini", "[main]\r\n");
    const auto first = identifyFile(file);
    ASSERT_TRUE(first.exists);
    EXPECT_NE(first.inode, identifyFile(folder / "other.ini").inode) << "two files, one id";

    kovrel::files::writeFileInPlace(file, "[main]\r\nFullInfo=1\r\n");
    const auto rewritten = identifyFile(file);
    EXPECT_EQ(rewritten.inode, first.inode) << "a file rewritten in place is still that file";
    EXPECT_EQ(rewritten.size, 20u);

    EXPECT_FALSE(identifyFile(folder / "missing.ini").exists);
}

// An editor that saves by writing a new file and renaming it over the old
// one can leave the same size and time: only the id tells them apart.
TEST(FileIdentity, AFileReplacedByOneOfTheSameSizeAndTimeIsAnother)
{
    TempFolder folder;
    const fs::path file = folder / "kovrel.ini";
    const fs::path replacement = folder / "kovrel.ini.new";
    writeBytes(file, "[main]\r\nwowpath=a\r\n");
    writeBytes(replacement, "[main]\r\nwowpath=b\r\n");
    copyModificationTime(file, replacement);
    const auto before = identifyFile(file);

    fs::rename(replacement, file);

    const auto after = identifyFile(file);
    ASSERT_TRUE(after.exists);
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(after.mtimeNs, before.mtimeNs);
    EXPECT_NE(after.inode, before.inode);
    EXPECT_NE(after, before);
}

// Another program rewrites the settings between the selection of a server and
// Play, keeping the file's size and times (an editor followed by touch -d, or
// two saves within a time stamp's resolution): what Play reads, once it has
// asked for the file anew, and what a later save keeps come from the file as
// it is now, never from what the store read before.
TEST(FileIdentity, RewritesKeepingSizeAndTimesAreReadBeforeActing)
{
    TempFolder folder;
    const fs::path file = folder / "kovrel.ini";
    const std::string before =
        "[main]\r\nwowpath=a\r\n[Alpha]\r\nAddress=127.0.0.1\r\n[Bravo]\r\nAddress=127.0.0.2\r\n";
    const auto inPlace = [&](const std::string& bytes) {
        writeBytes(folder / "times", "");
        copyModificationTime(file, folder / "times");
        kovrel::files::writeFileInPlace(file, bytes);
        copyModificationTime(folder / "times", file);
    };
    const auto replaced = [&](const std::string& bytes) {
        writeBytes(folder / "new.ini", bytes);
        copyModificationTime(file, folder / "new.ini");
        fs::rename(folder / "new.ini", file);
    };
    struct Case {
        const char* name;
        std::function<void(const std::string&)> rewrite;
        std::string after;
        std::string bravo;  // Bravo's address in the file after the rewrite
    };
    const Case cases[] = {
        {"two sections swapped in place", inPlace,
         "[main]\r\nwowpath=a\r\n[Bravo]\r\nAddress=127.0.0.1\r\n[Alpha]\r\nAddress=127.0.0.2\r\n",
         "127.0.0.1"},
        {"an address changed in place", inPlace,
         "[main]\r\nwowpath=a\r\n[Alpha]\r\nAddress=127.0.0.1\r\n[Bravo]\r\nAddress=127.0.0.9\r\n",
         "127.0.0.9"},
        {"a server removed and another added in place", inPlace,
         "[main]\r\nwowpath=a\r\n[Alpha]\r\nAddress=127.0.0.1\r\n[Carla]\r\nAddress=127.0.0.2\r\n", ""},
        {"replaced by a file of the same size and time", replaced,
         "[main]\r\nwowpath=a\r\n[Bravo]\r\nAddress=127.0.0.1\r\n[Alpha]\r\nAddress=127.0.0.2\r\n",
         "127.0.0.1"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.after.size(), before.size()) << c.name;
        writeBytes(file, before);
        IniFile store(file);
        ASSERT_EQ(store.ReadString("Bravo", "Address"), "127.0.0.2") << c.name;

        c.rewrite(c.after);
        store.readAnew();
        EXPECT_EQ(store.ReadString("Bravo", "Address"), c.bravo) << c.name;

        writeBytes(file, before);
        IniFile saving(file);
        ASSERT_EQ(saving.ReadString("Bravo", "Address"), "127.0.0.2") << c.name;
        c.rewrite(c.after);
        saving.WriteString("main", "FullInfo", "1");
        std::string saved = c.after;
        saved.replace(saved.find("wowpath=a\r\n"), 11, "wowpath=a\r\nFullInfo=1\r\n");
        EXPECT_EQ(readBytes(file), saved) << c.name << ": the other program's change was undone";
    }
}

}  // namespace
