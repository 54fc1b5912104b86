#include "client/executable_file.h"
#include "client_printers.h"
#include "huge_source.h"
#include "pe_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace kovrel::client;
using namespace kovrel::testing;

namespace {

// Wraps the image in a byte source, which is what readExecutable takes, so the tests use the same
// entry point for small and huge inputs.
ExecutableFacts readImage(const PeImage& image)
{
    MemoryBytes bytes(image.span());
    return readExecutable(bytes);
}

// The same numbers as the default of PeOptions::fileVersion; rows that leave the version out
// expect this one, so the two must change together.
constexpr ClientVersion wrath{3, 3, 5, 12340};

TEST(ExecutableFile, TellsTheMachineAndTheFileVersion)
{
    using Resources = PeOptions::Resources;
    struct Case {
        const char* name;
        PeOptions options;
        Machine machine;
        std::optional<ClientVersion> version;
    };
    // The braces fill PeOptions in its declared order: machine, pe32Plus, resources, fileVersion,
    // padding. An unknown machine doesn't hide the version, and a version of four zeros counts as
    // none.
    const Case cases[] = {
        {"32-bit", {}, Machine::i386, wrath},
        {"64-bit",
         {0x8664, true, Resources::withVersion, {1, 14, 3, 44403}},
         Machine::x86_64,
         ClientVersion{1, 14, 3, 44403}},
        {"ARM64",
         {0xaa64, true, Resources::withVersion, {10, 2, 0, 52649}},
         Machine::arm64,
         ClientVersion{10, 2, 0, 52649}},
        {"32-bit, resources without a version",
         {0x14c, false, Resources::withoutVersion},
         Machine::i386,
         std::nullopt},
        {"32-bit, no resources", {0x14c, false, Resources::none}, Machine::i386, std::nullopt},
        {"64-bit, no resources", {0x8664, true, Resources::none}, Machine::x86_64, std::nullopt},
        {"fixed info padded further",
         {0x14c, false, Resources::withVersion, {2, 4, 3, 8606}, 4},
         Machine::i386,
         ClientVersion{2, 4, 3, 8606}},
        {"another machine (ARM)", {0x1c4, false, Resources::withVersion}, Machine::unknown, wrath},
        {"all-zero version",
         {0x14c, false, Resources::withVersion, {0, 0, 0, 0}},
         Machine::i386,
         std::nullopt},
    };
    for (const auto& [name, options, machine, version] : cases) {
        SCOPED_TRACE(name);
        const ExecutableFacts facts = readImage(buildPe(options));
        EXPECT_EQ(facts.machine, machine);
        EXPECT_EQ(facts.fileVersion, version);
    }
}

TEST(ExecutableFile, BitnessFollowsTheMachine)
{
    EXPECT_EQ(bitnessOf(Machine::i386), Bitness::bits32);
    EXPECT_EQ(bitnessOf(Machine::x86_64), Bitness::bits64);
    EXPECT_EQ(bitnessOf(Machine::arm64), Bitness::bits64);
    // An unknown machine must not fall back to 32 or 64 bits.
    EXPECT_EQ(bitnessOf(Machine::unknown), Bitness::unknown);
}

// Whatever is damaged, the answer is what the intact parts before it say.
TEST(ExecutableFile, DamagedFilesGiveWhatTheirIntactPartsSay)
{
    struct Case {
        const char* name;
        std::function<void(PeImage&)> damage;
        Machine machine;
        std::optional<ClientVersion> version;
    };
    // A directory has a 16-byte header, and its first entry starts with a 4-byte name or ID, so
    // the entry's target field lies at 16 + 4 = 20.
    const auto entryTarget = [](std::size_t directory) { return directory + 20; };
    // Damage up to the PE signature leaves the machine unknown. Later damage leaves the COFF
    // machine field intact, so those rows expect i386 even when the version is lost.
    const Case cases[] = {
        {"not MZ", [](PeImage& pe) { pe.put16(0, 0x4d5a); }, Machine::unknown, std::nullopt},
        {"e_lfanew beyond the end",
         [](PeImage& pe) { pe.put32(0x3c, static_cast<std::uint32_t>(pe.bytes.size())); }, Machine::unknown,
         std::nullopt},
        {"e_lfanew near 2^32", [](PeImage& pe) { pe.put32(0x3c, 0xfffffffc); }, Machine::unknown,
         std::nullopt},
        {"no PE signature", [](PeImage& pe) { pe.bytes[pe.coffHeader + 2] = 'X'; }, Machine::unknown,
         std::nullopt},
        {"ROM optional header", [](PeImage& pe) { pe.put16(pe.coffEnd, 0x107); }, Machine::i386,
         std::nullopt},
        {"optional header too small for the resource directory",
         [](PeImage& pe) { pe.put16(pe.coffHeader + 20, 96); }, Machine::i386, std::nullopt},
        {"two data directories only", [](PeImage& pe) { pe.put32(pe.coffEnd + 92, 2); }, Machine::i386,
         std::nullopt},
        {"optional header size near 2^16", [](PeImage& pe) { pe.put16(pe.coffHeader + 20, 0xffff); },
         Machine::i386, std::nullopt},
        {"section count near 2^16", [](PeImage& pe) { pe.put16(pe.coffHeader + 6, 0xffff); }, Machine::i386,
         std::nullopt},
        {"resource RVA outside every section", [](PeImage& pe) { pe.put32(pe.resourceDirectory, 0x9000); },
         Machine::i386, std::nullopt},
        {"resource RVA near 2^32", [](PeImage& pe) { pe.put32(pe.resourceDirectory, 0xfffffff0); },
         Machine::i386, std::nullopt},
        {"resource section's file data beyond the end",
         [](PeImage& pe) { pe.put32(pe.resourceSectionHeader + 20, 0xfffffe00); }, Machine::i386,
         std::nullopt},
        {"resource section near 2^32, sizes near 2^32",
         [](PeImage& pe) {
             // Address plus size passes 2^32 here: 0xfffff000 + 0xffffffff would wrap to
             // 0xffffefff in 32 bits, an end below the start. The data entry still says RVA
             // 0x2070, which no section covers once this one has moved.
             pe.put32(pe.resourceSectionHeader + 8, 0xffffffff);
             pe.put32(pe.resourceSectionHeader + 12, 0xfffff000);
             pe.put32(pe.resourceSectionHeader + 16, 0xffffffff);
             pe.put32(pe.resourceDirectory, 0xfffff000);
         },
         Machine::i386, std::nullopt},
        {"version type leads back to the root",
         [](PeImage& pe) { pe.put32(pe.versionTypeEntry + 4, 0x80000000u); }, Machine::i386, std::nullopt},
        {"name directory leads to itself",
         [&](PeImage& pe) {
             // The high bit marks a directory and the rest counts from the root, so the target
             // becomes 0x80000030, the name directory itself. A reader that followed targets
             // without limiting the depth would never finish.
             pe.put32(entryTarget(pe.nameDirectory),
                      0x80000000u | static_cast<std::uint32_t>(pe.nameDirectory - pe.typeDirectory));
         },
         Machine::i386, std::nullopt},
        {"language entry leads to a directory",
         [&](PeImage& pe) { pe.put32(entryTarget(pe.languageDirectory), 0x80000000u); }, Machine::i386,
         std::nullopt},
        {"version type is data, not a directory",
         [](PeImage& pe) { pe.put32(pe.versionTypeEntry + 4, 0x30); }, Machine::i386, std::nullopt},
        {"entry counts near 2^16",
         [](PeImage& pe) {
             // Offsets 12 and 14 hold the counts of named and ID entries. Together they claim
             // 131070 entries of 8 bytes, about a megabyte, in a section with 512 bytes of file
             // data.
             pe.put16(pe.typeDirectory + 12, 0xffff);
             pe.put16(pe.typeDirectory + 14, 0xffff);
         },
         Machine::i386, std::nullopt},
        {"more entries than the section holds", [](PeImage& pe) { pe.put16(pe.typeDirectory + 14, 4000); },
         Machine::i386, std::nullopt},
        {"directory offset near 2^31",
         [&](PeImage& pe) { pe.put32(entryTarget(pe.nameDirectory), 0xfffffff0); }, Machine::i386,
         std::nullopt},
        {"version size near 2^32", [](PeImage& pe) { pe.put32(pe.dataEntry + 4, 0xffffffff); }, Machine::i386,
         std::nullopt},
        {"version RVA near 2^32", [](PeImage& pe) { pe.put32(pe.dataEntry, 0xfffffff0); }, Machine::i386,
         std::nullopt},
        {"version RVA outside every section", [](PeImage& pe) { pe.put32(pe.dataEntry, 0x9000); },
         Machine::i386, std::nullopt},
        {"version data too small for the fixed info", [](PeImage& pe) { pe.put32(pe.dataEntry + 4, 40); },
         Machine::i386, std::nullopt},
        {"no fixed info signature", [](PeImage& pe) { pe.put32(pe.fixedFileInfo, 0xfeef04bc); },
         Machine::i386, std::nullopt},
        {"another key: the fixed info is found by its signature",
         [](PeImage& pe) { pe.bytes[pe.versionBlock + 6] = 'X'; }, Machine::i386, wrath},
        {"version type among named entries",
         [](PeImage& pe) {
             // Named entries carry the high bit: a name, not type 16.
             pe.put32(pe.versionTypeEntry, 0x80000000u | 16);
         },
         Machine::i386, std::nullopt},
    };
    for (const auto& [name, damage, machine, version] : cases) {
        SCOPED_TRACE(name);
        // Each row starts from a fresh default image, so one row's damage can't leak into the
        // next.
        PeImage image = buildPe();
        damage(image);
        const ExecutableFacts facts = readImage(image);
        EXPECT_EQ(facts.machine, machine);
        EXPECT_EQ(facts.fileVersion, version);
    }
}

// Cut at every length: the machine shows once the COFF header is whole, the
// version once the fixed info is.
TEST(ExecutableFile, TruncatedAnywhereGivesWhatWasWhole)
{
    // Both optional header layouts are cut, since their sizes and the place of their data
    // directories differ.
    for (const PeOptions& options : {PeOptions{}, PeOptions{0x8664, true}}) {
        const PeImage whole = buildPe(options);
        const Machine machine = options.pe32Plus ? Machine::x86_64 : Machine::i386;
        // The image has 1536 bytes, so lengths 0 to 1535 are tried. In both layouts the COFF
        // header ends at 88 and the version block at 1228: length 87 gives no machine, 88 gives
        // it, and 1227 still gives no version.
        for (std::size_t length = 0; length < whole.bytes.size(); ++length) {
            SCOPED_TRACE(length);
            // Only the view gets shorter; the offsets used below still come from the whole image.
            MemoryBytes bytes(whole.span().first(length));
            const ExecutableFacts facts = readExecutable(bytes);
            EXPECT_EQ(facts.machine, length >= whole.coffEnd ? machine : Machine::unknown);
            EXPECT_EQ(facts.fileVersion.has_value(), length >= whole.versionBlockEnd);
        }
    }
}

// Windows virtualises the file writes of a 32-bit program whose manifest
// does not name requestedExecutionLevel; anything unreadable names nothing.
TEST(ExecutableFile, TellsWhetherTheManifestRequestsAnExecutionLevel)
{
    using Resources = PeOptions::Resources;
    const auto withManifest = [](std::string manifest, PeOptions options = {}) {
        options.manifest = std::move(manifest);
        return options;
    };
    struct Case {
        const char* name;
        PeOptions options;
        std::function<void(PeImage&)> damage;
        bool requests;
    };
    const auto none = [](PeImage&) {};
    const std::string with = manifestText(true);
    const Case cases[] = {
        {"no manifest", {}, none, false},
        {"a manifest without the element", withManifest(manifestText(false)), none, false},
        {"a manifest with it", withManifest(with), none, true},
        {"a manifest with it, in UTF-16", withManifest(utf16Text(with)), none, true},
        {"64-bit, a manifest with it", withManifest(with, {0x8664, true, Resources::withVersion}), none,
         true},
        {"no version resource, a manifest with it",
         withManifest(with, {0x14c, false, Resources::withoutVersion}), none, true},
        {"the element's name cut short", withManifest("<requestedExecutionLeve"), none, false},
        {"data outside every section", withManifest(with),
         [](PeImage& pe) { pe.put32(pe.manifestDataEntry, 0x9000); }, false},
        {"data RVA near 2^32", withManifest(with),
         [](PeImage& pe) { pe.put32(pe.manifestDataEntry, 0xfffffff0); }, false},
        {"size beyond the section", withManifest(with),
         [](PeImage& pe) { pe.put32(pe.manifestDataEntry + 4, 0x8000); }, false},
        {"size near 2^32", withManifest(with),
         [](PeImage& pe) { pe.put32(pe.manifestDataEntry + 4, 0xffffffff); }, false},
        {"size zero", withManifest(with), [](PeImage& pe) { pe.put32(pe.manifestDataEntry + 4, 0); }, false},
        {"type entry leads to data, not a directory", withManifest(with),
         [](PeImage& pe) { pe.put32(pe.manifestTypeEntry + 4, 0x100); }, false},
        {"type entry leads back to the root", withManifest(with),
         [](PeImage& pe) { pe.put32(pe.manifestTypeEntry + 4, 0x80000000u); }, false},
    };
    for (const auto& [name, options, damage, requests] : cases) {
        SCOPED_TRACE(name);
        PeImage image = buildPe(options);
        damage(image);
        const ExecutableFacts facts = readImage(image);
        EXPECT_EQ(facts.requestsExecutionLevel, requests);
        // The version resource is read as before, beside the manifest.
        if (options.resources == Resources::withVersion) {
            EXPECT_EQ(facts.fileVersion, (ClientVersion{options.fileVersion[0], options.fileVersion[1],
                                                        options.fileVersion[2], options.fileVersion[3]}));
        }
    }
}

TEST(ExecutableFile, AHugeFileIsReadOnlyWhereItsHeadersPoint)
{
    struct Case {
        const char* name;
        std::function<void(PeImage&)> damage;
    };
    // In a source of a terabyte these offsets are inside the file, so reads there succeed and give
    // zeros. The end of the file can't stop the reader as it does for the small images.
    const Case cases[] = {
        {"e_lfanew deep inside", [](PeImage& pe) { pe.put32(0x3c, 0xffffff00); }},
        {"every size near 2^32",
         [](PeImage& pe) {
             pe.put32(pe.resourceSectionHeader + 8, 0xffffffff);
             pe.put32(pe.resourceSectionHeader + 16, 0xffffffff);
             pe.put32(pe.dataEntry + 4, 0xffffffff);
             // 65535 entries of 8 bytes are 524280 bytes, about four times the limit checked
             // below, so taking in the whole table would fail the test.
             pe.put16(pe.typeDirectory + 14, 0xffff);
         }},
        {"version data far out",
         [](PeImage& pe) {
             pe.put32(pe.resourceSectionHeader + 8, 0xffffffff);
             pe.put32(pe.resourceSectionHeader + 16, 0xffffffff);
             // The section now claims almost 4 GB, so this RVA falls inside it and maps to file
             // offset 0xfff00000 - 0x2000 + 0x400 = 0xffefe400, far past the real bytes.
             pe.put32(pe.dataEntry, 0xfff00000);
             pe.put32(pe.dataEntry + 4, 0xffffffff);
         }},
    };
    for (const auto& [name, damage] : cases) {
        SCOPED_TRACE(name);
        PeImage image = buildPe();
        damage(image);
        HugeSource source(image.bytes);
        EXPECT_EQ(readExecutable(source).fileVersion, std::nullopt);
        // The counter adds up every successful read, repeated ones included, so the limit covers
        // the whole parse and not just its largest read.
        EXPECT_LE(source.bytesRead, 128u * 1024);
    }
}

}  // namespace
