/*
 * Checks how a client version is read from a .build.info table and where that table is looked for.
 * The first test hands tables over as text, the second lays files out in a temporary folder and
 * asks by the executable's path, and the last reads through a source that counts its bytes.
 * Wherever two tables or rows compete, their versions differ, so the result shows which one was
 * used.
 */
#include "client/build_info.h"
#include "client_printers.h"
#include "huge_source.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using namespace kovrel::client;
using namespace kovrel::testing;

namespace {

TEST(BuildInfo, TheFirstActiveRowsVersion)
{
    // The part after '!' is the column's type; rows are matched to columns by position.
    const std::string header =
        "Branch!STRING:0|Active!DEC:1|Build Key!HEX:16|Version!STRING:0|Product!STRING:0\n";
    // An active row wins over an earlier inactive one, and among active rows the first wins.
    // Columns are found by name, in either letter case and in different positions; CRLF, blank
    // lines and a missing final line end are accepted. A row too short for the version column, or
    // with an empty or malformed version, gives nullopt.
    const std::pair<std::string, std::optional<ClientVersion>> cases[] = {
        {header + "eu|1|abcd|1.14.3.44403|wow_classic_era\n", ClientVersion{1, 14, 3, 44403}},
        {header + "eu|0|abcd|1.14.3.44403|wow_classic_era\nus|1|ef01|3.4.3.52237|wow_classic\n",
         ClientVersion{3, 4, 3, 52237}},
        {header + "eu|1|abcd|3.4.3.52237|wow_classic\nus|1|ef01|1.14.3.44403|wow_classic_era\n",
         ClientVersion{3, 4, 3, 52237}},
        // No active row: the first row.
        {header + "eu|0|abcd|1.14.3.44403|a\nus|0|ef01|3.4.3.52237|b\n", ClientVersion{1, 14, 3, 44403}},
        {"Version!STRING:0|Branch!STRING:0\n3.4.3.52237|eu", ClientVersion{3, 4, 3, 52237}},
        {"Branch!STRING:0|Active!DEC:1|Version!STRING:0\r\n\r\neu|1|3.4.3.52237\r\n",
         ClientVersion{3, 4, 3, 52237}},
        {"branch!STRING:0|active!DEC:1|version!STRING:0\neu|1|1.14.3.44403\n",
         ClientVersion{1, 14, 3, 44403}},
        {header, std::nullopt},
        {"", std::nullopt},
        {"Branch!STRING:0|Active!DEC:1\neu|1\n", std::nullopt},
        {header + "eu|1|abcd\n", std::nullopt},
        {header + "eu|1|abcd|not a version|x\n", std::nullopt},
        {header + "eu|1|abcd||x\n", std::nullopt},
        {std::string(4, '\0'), std::nullopt},
    };
    for (const auto& [table, version] : cases) {
        SCOPED_TRACE(table);
        EXPECT_EQ(buildInfoVersion(std::string_view(table)), version);
    }
}

TEST(BuildInfo, TheInstallRootIsTheExecutablesFolderOrItsParent)
{
    const std::string fixture = readBytes(KOVREL_CLIENT_FIXTURES "/classic.build.info");
    // A missing fixture would otherwise surface below as a wrong version.
    ASSERT_FALSE(fixture.empty());
    const std::string other = "Active!DEC:1|Version!STRING:0\n1|1.14.3.44403\n";
    struct Case {
        const char* name;
        const char* executable;
        std::vector<std::pair<const char*, std::string>> files;
        std::optional<ClientVersion> version;
    };
    // The folder of the executable is tried first and its parent second, also when the first file
    // exists but yields no version. The search stops there.
    const Case cases[] = {
        {"beside", "WowClassic.exe", {{".build.info", fixture}}, ClientVersion{3, 4, 3, 52237}},
        {"in the parent",
         "_classic_/WowClassic.exe",
         {{".build.info", fixture}},
         ClientVersion{3, 4, 3, 52237}},
        {"beside wins over the parent",
         "_classic_/WowClassic.exe",
         {{".build.info", fixture}, {"_classic_/.build.info", other}},
         ClientVersion{1, 14, 3, 44403}},
        {"an unreadable one beside: the parent's",
         "_classic_/WowClassic.exe",
         {{".build.info", fixture}, {"_classic_/.build.info", "garbage"}},
         ClientVersion{3, 4, 3, 52237}},
        {"two levels up is not looked at",
         "a/_classic_/WowClassic.exe",
         {{".build.info", fixture}},
         std::nullopt},
        {"none", "Wow.exe", {}, std::nullopt},
    };
    for (const auto& [name, executable, files, version] : cases) {
        SCOPED_TRACE(name);
        // A new folder for each case, so that no table from an earlier one is found.
        TempFolder folder;
        for (const auto& [path, bytes] : files)
            writeBytes(folder / path, bytes);
        EXPECT_EQ(installBuildInfoVersion(folder / executable), version);
    }
}

TEST(BuildInfo, AHugeFileIsReadOnlyAtItsStart)
{
    HugeSource source("Active!DEC:1|Version!STRING:0\n1|3.4.3.52237\n");
    EXPECT_EQ(buildInfoVersion(source), (ClientVersion{3, 4, 3, 52237}));
    // The row lies at the very start, and at most 1 MiB may be read to find it.
    EXPECT_LE(source.bytesRead, 1024u * 1024);
}

}  // namespace
