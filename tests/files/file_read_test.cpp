// Files read whole are held to a bound fitting their kind: a file of a
// terabyte where a configuration should be is refused, never read into memory.
#include "files/file_read.h"
#include "files/file_replace.h"
#include "support/file_times.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>

namespace fs = std::filesystem;
using namespace kovrel::files;
using namespace kovrel::testing;

namespace {

// A file of the size that takes no room on disk (sparse where the file
// system allows); false where no file of that size can be made (under Wine,
// a terabyte).
bool makeFileOfSize(const fs::path& file, std::uintmax_t size)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).put('x');
    std::error_code ec;
    fs::resize_file(file, size, ec);
    return !ec;
}

TEST(ReadRegularFile, RefusesAFileOverItsBoundAndNamesIt)
{
    TempFolder folder;
    const struct {
        const char* name;
        std::uintmax_t size;
        std::uintmax_t bound;
        const char* tooLarge;  // the message, or null when it is read
    } cases[] = {
        {"at the bound", 4096, 4096, nullptr},
        {"one byte over", 4097, 4096, "is too large (1 MB)"},
        {"a terabyte of Config.wtf", std::uintmax_t{1} << 40, kMaxConfigSize, "is too large (1048576 MB)"},
        {"a 300 MB list", std::uintmax_t{300} << 20, kMaxServerListSize, "is too large (300 MB)"},
    };
    for (const auto& c : cases) {
        const fs::path file = folder / c.name;
        if (!makeFileOfSize(file, c.size)) {
            std::cout << "no file of " << c.size << " bytes can be made here: " << c.name << " not tried\n";
            continue;
        }
        if (!c.tooLarge) {
            const auto bytes = readRegularFile(file, c.bound);
            ASSERT_TRUE(bytes) << c.name;
            EXPECT_EQ(bytes->size(), c.size) << c.name;
            continue;
        }
        try {
            readRegularFile(file, c.bound);
            ADD_FAILURE() << c.name << " was read";
        } catch (const FileTooLarge& error) {
            EXPECT_EQ(std::string(error.what()), file.string() + " " + c.tooLarge) << c.name;
            EXPECT_EQ(error.code(), std::make_error_code(std::errc::file_too_large)) << c.name;
        }
    }
}

// The identity the settings store compares to notice a file changed behind
// its back: on Windows the volume's file id stands in for the inode.
TEST(FileIdentity, TellsFilesApartAndFollowsOneFile)
{
    TempFolder folder;
    const fs::path file = folder / "kovrel.ini";
    writeBytes(file, "[main]\r\n");
    writeBytes(folder / "other.ini", "[main]\r\n");
    const auto first = identifyFile(file);
    ASSERT_TRUE(first.exists);
    EXPECT_NE(first.inode, identifyFile(folder / "other.ini").inode) << "two files, one id";

    writeFileInPlace(file, "[main]\r\nFullInfo=1\r\n");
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

}  // namespace
