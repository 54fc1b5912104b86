/*
 * Walks a PE file from the DOS header through the COFF and optional headers to the section table,
 * then down the resource tree to the version block and the manifest. readExecutable drives the
 * walk and returns what it has gathered as soon as a step fails, so the machine can be known
 * without a version. Image translates the addresses used inside the resources into file offsets.
 * Sizes and counts taken from the file are checked against limits before a buffer is allocated for
 * them.
 */
#include "executable_file.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kovrel::client {

namespace {

constexpr std::uint16_t machineI386 = 0x14c;
constexpr std::uint16_t machineX86_64 = 0x8664;
constexpr std::uint16_t machineArm64 = 0xaa64;
constexpr std::uint16_t magicPe32 = 0x10b;
constexpr std::uint16_t magicPe32Plus = 0x20b;
constexpr std::uint32_t resourceDirectoryIndex = 2;
constexpr std::uint32_t versionResourceType = 16;
constexpr std::uint32_t manifestResourceType = 24;
// In a resource directory entry this bit of the target marks a subdirectory; in the name it marks
// a string name instead of a number.
constexpr std::uint32_t highBit = 0x80000000u;
constexpr std::uint32_t fixedFileInfoSignature = 0xfeef04bdu;
constexpr std::size_t fixedFileInfoSize = 52;
// The UTF-16 key "VS_VERSION_INFO" and its terminator follow the three
// 16-bit header words; the fixed info starts at the next 32-bit boundary.
constexpr std::size_t versionKeyOffset = 6;
// The key takes 16 UTF-16 units, 32 bytes, from offset 6 to 38; rounding up to a multiple of 4
// gives 40.
constexpr std::size_t fixedFileInfoOffset = 40;
// The Windows loader refuses more sections; real resource directories hold a
// few dozen entries, and a version block's own length field is 16 bits wide.
constexpr std::uint32_t maxSections = 96;
constexpr std::uint32_t maxDirectoryEntries = 4096;
constexpr std::uint32_t maxVersionBlock = 0x10000;
// Manifests are a few KiB; the element sits near the start of any real one.
constexpr std::uint32_t maxManifest = 0x10000;

// Neither this nor le32 checks bounds: the caller must have made sure that the bytes from at on
// exist.
std::uint16_t le16(std::span<const std::byte> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes[at]) |
                                      std::to_integer<unsigned>(bytes[at + 1]) << 8);
}

std::uint32_t le32(std::span<const std::byte> bytes, std::size_t at)
{
    const std::uint32_t low = le16(bytes, at);
    const std::uint32_t high = le16(bytes, at + 2);
    return low | high << 16;
}

// One row of the section table, reduced to what address translation needs. readExecutable fills it
// by position, so the field order must match the initialiser there.
struct Section {
    std::uint32_t virtualAddress = 0;
    std::uint32_t virtualSize = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawOffset = 0;
};

// The target without its high bit is an offset from the start of the resource section's tree, not
// an address in the image.
struct DirectoryEntry {
    std::uint32_t name = 0;
    std::uint32_t target = 0;
    bool isDirectory() const { return (target & highBit) != 0; }
    std::uint32_t offset() const { return target & ~highBit; }
};

// Maps addresses of the loaded image (RVAs) to file offsets. It keeps a reference to the byte
// source, which must outlive it.
class Image {
public:
    Image(ByteSource& bytes, std::vector<Section> sections) : bytes_(bytes), sections_(std::move(sections)) {}

    // Reads [rva, rva + out.size()) when it lies wholly in one section's file data.
    bool readRva(std::uint64_t rva, std::span<std::byte> out) const
    {
        // With a section at address 0x1000 and file offset 0x400, address 0x1010 is read from
        // 0x410. A section that cannot hold the whole range is passed over, and a range spanning
        // two sections fails.
        for (const Section& section : sections_) {
            if (rva < section.virtualAddress)
                continue;
            const std::uint64_t within = rva - section.virtualAddress;
            // Bytes past the virtual size are zeros in memory, not file data.
            const std::uint64_t extent =
                section.virtualSize == 0 ? section.rawSize : std::min(section.virtualSize, section.rawSize);
            // Testing within first keeps the subtraction from going below zero.
            if (within > extent || out.size() > extent - within)
                continue;
            return bytes_.readAt(std::uint64_t{section.rawOffset} + within, out);
        }
        return false;
    }

private:
    ByteSource& bytes_;
    std::vector<Section> sections_;
};

std::optional<std::vector<DirectoryEntry>> readDirectory(const Image& image, std::uint64_t resourceBase,
                                                         std::uint32_t offset)
{
    std::array<std::byte, 16> header{};
    if (!image.readRva(resourceBase + offset, header))
        return std::nullopt;
    // Entries with string names and entries with numbers are counted separately but stored in one
    // run. Adding in 32 bits cannot overflow, as two 16-bit counts reach at most 131070.
    const std::uint32_t count = std::uint32_t{le16(header, 12)} + le16(header, 14);
    if (count > maxDirectoryEntries)
        return std::nullopt;
    // The limit on count keeps this buffer at 32 KiB or less.
    std::vector<std::byte> raw(std::size_t{count} * 8);
    if (!image.readRva(resourceBase + offset + 16, raw))
        return std::nullopt;
    std::vector<DirectoryEntry> entries(count);
    for (std::size_t i = 0; i < count; ++i)
        entries[i] = {le32(raw, i * 8), le32(raw, i * 8 + 4)};
    return entries;
}

// The data of a resource of the type: its first name, then its first
// language, at most maxSize bytes of it; none below minSize. The tree's depth
// is fixed, so a directory naming itself ends the walk instead of looping.
std::optional<std::vector<std::byte>> readResource(const Image& image, std::uint32_t resourceRva,
                                                   std::uint32_t resourceType, std::uint32_t minSize,
                                                   std::uint32_t maxSize)
{
    const auto types = readDirectory(image, resourceRva, 0);
    if (!types)
        return std::nullopt;
    // A type with a string name has the high bit set in name, so it cannot equal one of the small
    // type numbers.
    const auto type = std::find_if(types->begin(), types->end(), [resourceType](const DirectoryEntry& entry) {
        return entry.name == resourceType;
    });
    if (type == types->end() || !type->isDirectory())
        return std::nullopt;
    const auto names = readDirectory(image, resourceRva, type->offset());
    if (!names || names->empty() || !names->front().isDirectory())
        return std::nullopt;
    // Three levels lie above the data: type, name, language. The first two must lead to
    // directories and the language entry must not.
    const auto languages = readDirectory(image, resourceRva, names->front().offset());
    if (!languages || languages->empty() || languages->front().isDirectory())
        return std::nullopt;

    std::array<std::byte, 16> dataEntry{};
    if (!image.readRva(std::uint64_t{resourceRva} + languages->front().offset(), dataEntry))
        return std::nullopt;
    // Unlike the offsets in the tree, this one is an address in the image, so the resource base is
    // not added when the block is read.
    const std::uint32_t dataRva = le32(dataEntry, 0);
    // A larger resource is cut to maxSize, not rejected; only one below minSize counts as missing.
    const std::uint32_t dataSize = std::min(le32(dataEntry, 4), maxSize);
    if (dataSize < minSize)
        return std::nullopt;
    std::vector<std::byte> block(dataSize);
    if (!image.readRva(dataRva, block))
        return std::nullopt;
    return block;
}

// The element's name in the manifest's bytes, as UTF-8 (or any ASCII-based
// code page) or as UTF-16 in either byte order: no XML is parsed.
bool namesExecutionLevel(std::span<const std::byte> manifest)
{
    constexpr std::string_view name = "requestedExecutionLevel";
    // The stride is the bytes per character and first is where the character's own byte lies
    // within them; the other byte must be zero. An 'r' is 72 for (1, 0), 72 00 for (2, 0) and 00
    // 72 for (2, 1), all in hex.
    const auto foundWithStride = [&](std::size_t stride, std::size_t first) {
        const std::size_t length = name.size() * stride;
        // Adding to at instead of subtracting from the size lets a manifest shorter than the name
        // end the loop at once. Each byte position is tried, so the text need not be aligned.
        for (std::size_t at = 0; at + length <= manifest.size(); ++at) {
            bool same = true;
            for (std::size_t i = 0; i < length && same; ++i) {
                const auto byte = std::to_integer<unsigned char>(manifest[at + i]);
                same = i % stride == first ? byte == static_cast<unsigned char>(name[i / stride]) : byte == 0;
            }
            if (same)
                return true;
        }
        return false;
    };
    return foundWithStride(1, 0) || foundWithStride(2, 0) || foundWithStride(2, 1);
}

bool hasVersionKey(std::span<const std::byte> block)
{
    constexpr std::string_view key("VS_VERSION_INFO\0", 16);  // the key and its terminating zero
    // At least 38 bytes are needed, 6 before the key and 32 for it, before le16 may read them.
    if (block.size() < versionKeyOffset + key.size() * 2)
        return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (le16(block, versionKeyOffset + i * 2) != static_cast<unsigned char>(key[i]))
            return false;
    return true;
}

std::optional<ClientVersion> fixedFileVersion(std::span<const std::byte> block)
{
    // The whole 52-byte structure has to fit, so the version fields read after a match lie inside
    // the block.
    const auto signatureAt = [&](std::size_t at) {
        return at + fixedFileInfoSize <= block.size() && le32(block, at) == fixedFileInfoSignature;
    };
    std::optional<std::size_t> found;
    if (hasVersionKey(block) && signatureAt(fixedFileInfoOffset)) {
        found = fixedFileInfoOffset;
    } else {
        // Blocks that other tools wrote with another key or padding still
        // hold the fixed info at some 32-bit boundary.
        for (std::size_t at = 0; at + fixedFileInfoSize <= block.size() && !found; at += 4)
            if (signatureAt(at))
                found = at;
    }
    if (!found)
        return std::nullopt;
    // Each half packs two 16-bit numbers, the higher one first. 3.3.5.12340 is stored as
    // 0x00030003 and 0x00053034, since 12340 is 0x3034.
    const std::uint32_t high = le32(block, *found + 8);
    const std::uint32_t low = le32(block, *found + 12);
    // An all-zero version counts as none, which lets identifyClient go on to .build.info.
    if (high == 0 && low == 0)
        return std::nullopt;
    return ClientVersion{high >> 16, high & 0xffff, low >> 16, low & 0xffff};
}

Machine machineFromCode(std::uint16_t code)
{
    switch (code) {
    case machineI386:
        return Machine::i386;
    case machineX86_64:
        return Machine::x86_64;
    case machineArm64:
        return Machine::arm64;
    default:
        return Machine::unknown;
    }
}

}  // namespace

Bitness bitnessOf(Machine machine)
{
    switch (machine) {
    case Machine::i386:
        return Bitness::bits32;
    case Machine::x86_64:
    case Machine::arm64:
        return Bitness::bits64;
    case Machine::unknown:
        break;
    }
    return Bitness::unknown;
}

ExecutableFacts readExecutable(ByteSource& bytes)
{
    ExecutableFacts facts;
    std::array<std::byte, 64> dos{};
    if (!bytes.readAt(0, dos) || le16(dos, 0) != 0x5a4d)  // "MZ"
        return facts;
    // Held in 64 bits so that adding header sizes to an offset near 4 GiB does not wrap.
    const std::uint64_t peHeader = le32(dos, 0x3c);
    std::array<std::byte, 24> coff{};
    if (!bytes.readAt(peHeader, coff) || le32(coff, 0) != 0x00004550)  // "PE\0\0"
        return facts;
    facts.machine = machineFromCode(le16(coff, 4));
    const std::uint32_t sectionCount = le16(coff, 6);
    const std::uint32_t optionalSize = le16(coff, 20);

    const std::uint64_t optional = peHeader + coff.size();
    std::array<std::byte, 2> magic{};
    if (!bytes.readAt(optional, magic))
        return facts;
    // The count of data directories sits at a different offset in the two header formats, because
    // the 64-bit one has wider fields before it.
    std::uint64_t directoryCountAt = 0;
    if (le16(magic, 0) == magicPe32)
        directoryCountAt = 92;
    else if (le16(magic, 0) == magicPe32Plus)
        directoryCountAt = 108;
    else
        return facts;
    // The end of the third directory entry, the resource one: 92 + 4 + 3 * 8 = 120 for PE32 and
    // 136 for PE32+. The optional header has to reach that far by its own declared size.
    const std::uint64_t resourceEntryEnd =
        directoryCountAt + 4 + (std::uint64_t{resourceDirectoryIndex} + 1) * 8;
    if (resourceEntryEnd > optionalSize)
        return facts;
    std::vector<std::byte> header(resourceEntryEnd);
    // The entry at index 2 exists only if the count is at least 3.
    if (!bytes.readAt(optional, header) || le32(header, directoryCountAt) <= resourceDirectoryIndex)
        return facts;
    const std::uint32_t resourceRva = le32(header, resourceEntryEnd - 8);
    if (resourceRva == 0)
        return facts;

    if (sectionCount > maxSections)
        return facts;
    std::vector<std::byte> table(std::size_t{sectionCount} * 40);
    // The section table starts after the declared size of the optional header, which may be larger
    // than the part read above.
    if (!bytes.readAt(optional + optionalSize, table))
        return facts;
    std::vector<Section> sections(sectionCount);
    for (std::size_t i = 0; i < sectionCount; ++i)
        sections[i] = {le32(table, i * 40 + 12), le32(table, i * 40 + 8), le32(table, i * 40 + 16),
                       le32(table, i * 40 + 20)};

    const Image image(bytes, std::move(sections));
    // The version and the manifest are looked up independently, so a failure in one leaves the
    // other's result intact.
    if (const auto block =
            readResource(image, resourceRva, versionResourceType, fixedFileInfoSize, maxVersionBlock))
        facts.fileVersion = fixedFileVersion(*block);
    if (const auto manifest = readResource(image, resourceRva, manifestResourceType, 1, maxManifest))
        facts.requestsExecutionLevel = namesExecutionLevel(*manifest);
    return facts;
}

}  // namespace kovrel::client
