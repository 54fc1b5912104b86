// The identity the settings store compares to notice a file changed behind
// its back: on Windows the volume's file id stands in for the inode.
#include "files/file_replace.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;
using kovrel::files::identifyFile;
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

// The settings store reads a section's lines from the file when the section
// is first used: only from the very file it read before, never from another
// content put in its place.
TEST(FileIdentity, ARangeIsReadOnlyFromTheFileThatWasRead)
{
    TempFolder folder;
    const fs::path file = folder / "kovrel.ini";
    const std::string content = "[main]\r\nwowpath=a\r\n[Realm]\r\nAddress=127.0.0.1\r\n";
    struct Case {
        const char* name;
        std::function<void()> change;  // done after the file was read
        std::optional<std::string> range;
    };
    const Case cases[] = {
        {"unchanged", [] {}, std::string("Address=127.0.0.1")},
        {"rewritten in place", [&] { kovrel::files::writeFileInPlace(file, "[main]\r\n"); }, std::nullopt},
        {"replaced by one of the same size and time",
         [&] {
             writeBytes(folder / "new.ini", "[main]\r\nwowpath=b\r\n[Other]\r\nAddress=127.0.0.2\r\n");
             copyModificationTime(file, folder / "new.ini");
             fs::rename(folder / "new.ini", file);
         },
         std::nullopt},
        {"removed", [&] { fs::remove(file); }, std::nullopt},
        {"a folder in its place", [&] { fs::remove(file), fs::create_directory(file); }, std::nullopt},
    };
    for (const auto& c : cases) {
        std::error_code ec;
        fs::remove_all(file, ec);
        writeBytes(file, content);
        std::string pieces;
        const auto read = kovrel::files::readRegularFileInPieces(
            file, [&](std::string_view piece) { pieces.append(piece); });
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(pieces, content) << c.name;
        c.change();
        EXPECT_EQ(kovrel::files::readRangeOfSameFile(file, *read, content.find("Address"), 17), c.range)
            << c.name;
    }
    fs::remove_all(file);
    writeBytes(file, content);
    const auto read = kovrel::files::readRegularFileInPieces(file, [](std::string_view) {});
    EXPECT_EQ(kovrel::files::readRangeOfSameFile(file, *read, content.size() - 2, 3), std::nullopt)
        << "past the end";
}

}  // namespace
