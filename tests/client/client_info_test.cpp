#include "client/client_info.h"
#include "client_printers.h"
#include "pe_builder.h"
#include "support/platform.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <array>

namespace fs = std::filesystem;
using namespace kovrel::client;
using namespace kovrel::testing;

namespace {

// Its version differs from the 3.3.5.12340 that buildPe() puts into an image, so the two sources
// cannot be confused.
const std::string buildInfo = "Branch!STRING:0|Active!DEC:1|Version!STRING:0|Product!STRING:0\n"
                              "eu|1|3.4.3.52237|wow_classic\n";

TEST(IdentifyClient, TheVersionResourceFirstThenTheInstallsBuildInfo)
{
    using Resources = PeOptions::Resources;
    // A 64-bit image without a version resource, which leaves .build.info as the only place for a
    // version.
    const std::string unversioned64 = buildPe({0x8664, true, Resources::withoutVersion}).bytes;
    struct Case {
        const char* name;
        const char* executable;
        std::vector<std::pair<const char*, std::string>> files;
        ClientInfo expected;
    };
    // Machine and version are found independently: a shell script has no machine but still gets
    // the version of the table beside it. An expected {} means nothing is known. In the last row,
    // writing Wow.exe/file turns Wow.exe into a folder.
    const Case cases[] = {
        {"versioned 32-bit",
         "Wow.exe",
         {{"Wow.exe", buildPe().bytes}},
         {Machine::i386, Bitness::bits32, ClientVersion{3, 3, 5, 12340}, VersionSource::versionResource}},
        {"the version resource wins over .build.info",
         "Wow.exe",
         {{"Wow.exe", buildPe().bytes}, {".build.info", buildInfo}},
         {Machine::i386, Bitness::bits32, ClientVersion{3, 3, 5, 12340}, VersionSource::versionResource}},
        {"unversioned 64-bit beside .build.info",
         "Wow.exe",
         {{"Wow.exe", unversioned64}, {".build.info", buildInfo}},
         {Machine::x86_64, Bitness::bits64, ClientVersion{3, 4, 3, 52237}, VersionSource::buildInfo}},
        {"unversioned 64-bit below the install root",
         "_classic_/WowClassic.exe",
         {{"_classic_/WowClassic.exe", unversioned64}, {".build.info", buildInfo}},
         {Machine::x86_64, Bitness::bits64, ClientVersion{3, 4, 3, 52237}, VersionSource::buildInfo}},
        {"unversioned without .build.info",
         "Wow.exe",
         {{"Wow.exe", unversioned64}},
         {Machine::x86_64, Bitness::bits64, std::nullopt, VersionSource::none}},
        {"no PE file beside .build.info",
         "Wow.exe",
         {{"Wow.exe", "#!/bin/sh\n"}, {".build.info", buildInfo}},
         {Machine::unknown, Bitness::unknown, ClientVersion{3, 4, 3, 52237}, VersionSource::buildInfo}},
        {"missing executable", "Wow.exe", {}, {}},
        {"empty executable", "Wow.exe", {{"Wow.exe", ""}}, {}},
        {"a folder as executable", "Wow.exe", {{"Wow.exe/file", "x"}}, {}},
    };
    for (const auto& [name, executable, files, expected] : cases) {
        SCOPED_TRACE(name);
        TempFolder folder;
        for (const auto& [path, bytes] : files)
            writeBytes(folder / path, bytes);
        const ClientInfo info = identifyClient(folder / executable);
        // Compared field by field, so a failure names the one that differs.
        EXPECT_EQ(info.machine, expected.machine);
        EXPECT_EQ(info.bitness, expected.bitness);
        EXPECT_EQ(info.version, expected.version);
        EXPECT_EQ(info.versionSource, expected.versionSource);
    }
}

// Modern Classic numbers itself 1.x to 5.x but runs on the engine of 6.0 and
// later: it is told by its executable's name, the install's layout, or the
// product .build.info names; it then reads what 6.0 and later read.
TEST(IdentifyClient, ModernClientsByNameLayoutOrProduct)
{
    using Resources = PeOptions::Resources;
    const auto versioned = [](std::array<std::uint16_t, 4> version) {
        PeOptions pe;
        pe.machine = 0x8664;
        pe.pe32Plus = true;
        pe.fileVersion = version;
        return buildPe(pe).bytes;
    };
    const std::string unversioned = buildPe({0x8664, true, Resources::withoutVersion}).bytes;
    const std::string battleNet = "Branch!STRING:0|Active!DEC:1|Version!STRING:0|Product!STRING:0\n"
                                  "eu|1|11.0.7.58238|wow\n"
                                  "eu|1|1.15.5.58555|wow_classic_era\n"
                                  "eu|1|4.4.1.58158|wow_classic\n";
    const std::string classicFirst = "Branch!STRING:0|Active!DEC:1|Version!STRING:0|Product!STRING:0\n"
                                     "eu|1|1.15.5.58555|wow_classic_era\n";
    const struct {
        const char* name;
        const char* executable;
        std::vector<std::pair<const char*, std::string>> files;
        bool modern;
        std::optional<ClientVersion> version;
    } cases[] = {
        {"WowClassic.exe 1.15",
         "WowClassic.exe",
         {{"WowClassic.exe", versioned({1, 15, 5, 58555})}},
         true,
         ClientVersion{1, 15, 5, 58555}},
        {"Wow.exe 1.15 in _classic_era_",
         "_classic_era_/Wow.exe",
         {{"_classic_era_/Wow.exe", versioned({1, 15, 5, 58555})}},
         true,
         ClientVersion{1, 15, 5, 58555}},
        {"4.4 in _classic_",
         "_classic_/Wow.exe",
         {{"_classic_/Wow.exe", versioned({4, 4, 1, 58158})}},
         true,
         ClientVersion{4, 4, 1, 58158}},
        {"unversioned in _classic_era_ takes its own product's row",
         "_classic_era_/Wow.exe",
         {{"_classic_era_/Wow.exe", unversioned}, {".build.info", battleNet}},
         true,
         ClientVersion{1, 15, 5, 58555}},
        {"unversioned in _retail_",
         "_retail_/Wow.exe",
         {{"_retail_/Wow.exe", unversioned}, {".build.info", battleNet}},
         true,
         ClientVersion{11, 0, 7, 58238}},
        {"unversioned beside a .build.info of a classic product",
         "Wow.exe",
         {{"Wow.exe", unversioned}, {".build.info", classicFirst}},
         true,
         ClientVersion{1, 15, 5, 58555}},
        {"1.12 in its own folder",
         "World of Warcraft/Wow.exe",
         {{"World of Warcraft/Wow.exe", versioned({1, 12, 1, 5875})}},
         false,
         ClientVersion{1, 12, 1, 5875}},
        {"3.3.5 in its own folder",
         "WoW 3.3.5/Wow.exe",
         {{"WoW 3.3.5/Wow.exe", versioned({3, 3, 5, 12340})}},
         false,
         ClientVersion{3, 3, 5, 12340}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        for (const auto& [path, bytes] : c.files)
            writeBytes(folder / path, bytes);
        const ClientInfo info = identifyClient(folder / c.executable);
        EXPECT_EQ(info.modernEngine, c.modern);
        EXPECT_EQ(info.version, c.version);
        const ClientTargets targets = targetsFor(info);
        EXPECT_EQ(targets.configPortal, c.modern || (c.version && c.version->major >= 6));
        EXPECT_EQ(targets.configRealmList,
                  c.modern || (c.version && *c.version >= ClientVersion{5, 0, 4, 0}));
        EXPECT_TRUE(targets.rootRealmlist);
    }
}

// Nobody writes to these FIFOs: an ordinary open would wait for ever.
TEST(IdentifyClient, AFifoIsNeverWaitedOn)
{
    TempFolder folder;
    if (!makeFifo(folder / "Wow.exe"))
        GTEST_SKIP() << "this system has no FIFOs in its file system";
    // The first FIFO could be made, so failing to make a second one is an error and no reason to
    // skip.
    ASSERT_TRUE(makeFifo(folder / ".build.info"));
    const ClientInfo info = identifyClient(folder / "Wow.exe");
    EXPECT_EQ(info.machine, Machine::unknown);
    EXPECT_EQ(info.version, std::nullopt);
}

// An 8 GiB file that takes no disk space: an MZ header sending the reader
// far inside, zeros everywhere else.
TEST(IdentifyClient, AHugeSparseFileIsUnknown)
{
    TempFolder folder;
    const fs::path executable = folder / "Wow.exe";
    PeImage header = buildPe();
    // Offset 0x3c of an MZ header holds the position of the PE header. 0xffffff00 lies just below
    // 4 GiB, well inside the 8 GiB file, so the reader finds zeros there instead of a signature.
    header.put32(0x3c, 0xffffff00);
    // Keeps the 64 bytes of the MZ header, which end with the four bytes just changed; the rest of
    // the image is dropped.
    writeBytes(executable, header.bytes.substr(0, 64));
    writeBytes(folder / ".build.info", "");
    std::error_code ec;
    // The operand is widened before the shift, since 8 << 30 does not fit a 32-bit int. Growing a
    // file this way fills it with zeros.
    fs::resize_file(executable, std::uintmax_t{8} << 30, ec);
    // Skipped after a failure, because a second call would overwrite ec and lose the reason given
    // in the skip message.
    if (!ec)
        fs::resize_file(folder / ".build.info", std::uintmax_t{8} << 30, ec);
    if (ec)
        GTEST_SKIP() << "no 8 GiB file can be made here: " << ec.message();
    const ClientInfo info = identifyClient(executable);
    EXPECT_EQ(info.machine, Machine::unknown);
    EXPECT_EQ(info.version, std::nullopt);
}

}  // namespace
