// Small Windows executables (PE files) made from the format's published
// layout: headers, a code section and a resource section holding a version
// resource and, when asked, a manifest. The offsets of every part are kept so tests can damage them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kovrel::testing {

struct PeOptions {
    std::uint16_t machine = 0x14c;
    bool pe32Plus = false;
    enum class Resources { none, withoutVersion, withVersion } resources = Resources::withVersion;
    std::array<std::uint16_t, 4> fileVersion{3, 3, 5, 12340};
    // Extra bytes between the version key and the fixed info, as some tools write.
    std::size_t paddingBeforeFixedInfo = 0;
    // The bytes of an RT_MANIFEST resource (type 24); none when empty.
    std::string manifest{};
};

// A manifest as linkers write them, with or without requestedExecutionLevel.
inline std::string manifestText(bool withExecutionLevel)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                       "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
                       "<dependency><dependentAssembly><assemblyIdentity type=\"win32\" "
                       "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"/>"
                       "</dependentAssembly></dependency>\r\n";
    if (withExecutionLevel)
        text += "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\"><security><requestedPrivileges>"
                "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"
                "</requestedPrivileges></security></trustInfo>\r\n";
    return text + "</assembly>\r\n";
}

// The text as UTF-16 (little-endian, after its byte-order mark), as some resource compilers keep it.
inline std::string utf16Text(const std::string& text)
{
    std::string wide("\xff\xfe", 2);
    for (char c : text)
        wide.append(1, c).append(1, '\0');
    return wide;
}

struct PeImage {
    std::string bytes;
    std::size_t coffHeader = 0;         // "PE\0\0" and the COFF header
    std::size_t coffEnd = 0;            // where the optional header starts
    std::size_t resourceDirectory = 0;  // data directory 2: RVA, size
    std::size_t sectionTable = 0;
    std::size_t resourceSectionHeader = 0;
    std::size_t typeDirectory = 0;     // the root: one entry per resource type
    std::size_t versionTypeEntry = 0;  // its entry for type 16
    std::size_t nameDirectory = 0;
    std::size_t languageDirectory = 0;
    std::size_t dataEntry = 0;
    std::size_t versionBlock = 0;
    std::size_t fixedFileInfo = 0;
    std::size_t versionBlockEnd = 0;
    std::size_t manifestTypeEntry = 0;  // the root's entry for type 24
    std::size_t manifestDataEntry = 0;
    std::size_t manifest = 0;  // its bytes

    // Writes the low 16 bits, lowest byte first as PE files store them. Nothing checks the range:
    // at and at + 1 must lie inside bytes.
    void put16(std::size_t at, std::uint32_t value)
    {
        bytes[at] = static_cast<char>(value & 0xff);
        bytes[at + 1] = static_cast<char>(value >> 8 & 0xff);
    }
    void put32(std::size_t at, std::uint32_t value)
    {
        put16(at, value & 0xffff);
        put16(at + 2, value >> 16);
    }
    // A view into bytes, valid only while the image lives and its string isn't resized.
    std::span<const std::byte> span() const { return std::as_bytes(std::span(bytes)); }
};

inline PeImage buildPe(const PeOptions& options = {})
{
    constexpr std::size_t peHeader = 0x40;
    constexpr std::uint32_t textRva = 0x1000;
    constexpr std::uint32_t resourceRva = 0x2000;
    constexpr std::size_t textRaw = 0x200;
    constexpr std::size_t resourceRaw = 0x400;
    constexpr std::size_t rawSize = 0x200;
    // The manifest's directories and data follow the version resource.
    constexpr std::size_t manifestParts = 0x100;
    constexpr std::size_t manifestData = 0x140;
    const bool withManifest = !options.manifest.empty();
    const std::size_t resourceSize =
        withManifest ? (manifestData + options.manifest.size() + rawSize - 1) / rawSize * rawSize : rawSize;

    PeImage image;
    image.bytes.assign(resourceRaw + resourceSize, '\0');
    image.bytes[0] = 'M';
    image.bytes[1] = 'Z';
    image.put32(0x3c, peHeader);

    image.coffHeader = peHeader;
    image.bytes.replace(peHeader, 4, std::string("PE\0\0", 4));
    const std::size_t optionalSize = options.pe32Plus ? 240 : 224;
    image.put16(peHeader + 4, options.machine);
    image.put16(peHeader + 6, 2);
    image.put16(peHeader + 20, optionalSize);
    image.put16(peHeader + 22, 0x0102);  // executable, 32-bit words

    const std::size_t optional = peHeader + 24;
    image.coffEnd = optional;
    image.put16(optional, options.pe32Plus ? 0x20b : 0x10b);
    const std::size_t directories = optional + (options.pe32Plus ? 112 : 96);
    image.put32(directories - 4, 16);
    image.resourceDirectory = directories + 2 * 8;

    image.sectionTable = optional + optionalSize;
    const auto section = [&](std::size_t at, const char* name, std::uint32_t rva, std::uint32_t used,
                             std::size_t raw, std::size_t size) {
        image.bytes.replace(at, 8, std::string(name).append(8 - std::string(name).size(), '\0'));
        image.put32(at + 8, used);
        image.put32(at + 12, rva);
        image.put32(at + 16, static_cast<std::uint32_t>(size));
        image.put32(at + 20, static_cast<std::uint32_t>(raw));
    };
    section(image.sectionTable, ".text", textRva, 0x10, textRaw, rawSize);
    image.bytes[textRaw] = static_cast<char>(0xc3);  // ret

    // The resource tree, each part's offset relative to the section's start.
    image.resourceSectionHeader = image.sectionTable + 40;
    const auto at = [&](std::size_t offset) { return resourceRaw + offset; };
    const bool withVersion = options.resources == PeOptions::Resources::withVersion;
    image.typeDirectory = at(0);
    image.put16(image.typeDirectory + 14, 1 + (withVersion ? 1 : 0) + (withManifest ? 1 : 0));
    image.put32(image.typeDirectory + 16, 3);  // icons, an empty directory
    image.put32(image.typeDirectory + 20, 0x80000000u | 0x20);
    image.versionTypeEntry = image.typeDirectory + 24;
    if (withVersion) {
        image.put32(image.versionTypeEntry, 16);
        image.put32(image.versionTypeEntry + 4, 0x80000000u | 0x30);
    }
    image.nameDirectory = at(0x30);
    image.put16(image.nameDirectory + 14, 1);
    image.put32(image.nameDirectory + 16, 1);
    image.put32(image.nameDirectory + 20, 0x80000000u | 0x48);
    image.languageDirectory = at(0x48);
    image.put16(image.languageDirectory + 14, 1);
    image.put32(image.languageDirectory + 16, 0x409);
    image.put32(image.languageDirectory + 20, 0x60);
    image.dataEntry = at(0x60);

    image.versionBlock = at(0x70);
    const std::string key("V\0S\0_\0V\0E\0R\0S\0I\0O\0N\0_\0I\0N\0F\0O\0\0\0", 32);
    image.bytes.replace(image.versionBlock + 6, key.size(), key);
    image.fixedFileInfo = image.versionBlock + 40 + options.paddingBeforeFixedInfo;
    const std::size_t fixed = image.fixedFileInfo;
    image.put32(fixed, 0xfeef04bd);
    image.put32(fixed + 4, 0x00010000);
    const auto& v = options.fileVersion;
    image.put32(fixed + 8, static_cast<std::uint32_t>(v[0]) << 16 | v[1]);
    image.put32(fixed + 12, static_cast<std::uint32_t>(v[2]) << 16 | v[3]);
    // A product version unlike the file version, so mixing them up shows.
    image.put32(fixed + 16, 0x00090009);
    image.put32(fixed + 20, 0x00090009);
    image.put32(fixed + 24, 0x3f);
    image.put32(fixed + 32, 0x00040004);
    image.put32(fixed + 36, 1);
    image.versionBlockEnd = fixed + 52;
    const auto blockSize = static_cast<std::uint32_t>(image.versionBlockEnd - image.versionBlock);
    image.put16(image.versionBlock, blockSize);
    image.put16(image.versionBlock + 2, 52);
    image.put32(image.dataEntry, resourceRva + 0x70);
    image.put32(image.dataEntry + 4, blockSize);

    std::size_t usedEnd = image.versionBlockEnd;
    if (withManifest) {
        // Its entry follows type 16's in the root, as entries go in order of type.
        image.manifestTypeEntry = image.versionTypeEntry + (withVersion ? 8 : 0);
        image.put32(image.manifestTypeEntry, 24);
        image.put32(image.manifestTypeEntry + 4, 0x80000000u | manifestParts);
        const std::size_t names = at(manifestParts);
        image.put16(names + 14, 1);
        image.put32(names + 16, 1);  // CREATEPROCESS_MANIFEST_RESOURCE_ID
        image.put32(names + 20, 0x80000000u | (manifestParts + 0x18));
        const std::size_t languages = at(manifestParts + 0x18);
        image.put16(languages + 14, 1);
        image.put32(languages + 16, 0x409);
        image.put32(languages + 20, static_cast<std::uint32_t>(manifestParts + 0x30));
        image.manifestDataEntry = at(manifestParts + 0x30);
        image.manifest = at(manifestData);
        image.bytes.replace(image.manifest, options.manifest.size(), options.manifest);
        image.put32(image.manifestDataEntry, static_cast<std::uint32_t>(resourceRva + manifestData));
        image.put32(image.manifestDataEntry + 4, static_cast<std::uint32_t>(options.manifest.size()));
        usedEnd = image.manifest + options.manifest.size();
    }
    const auto used = static_cast<std::uint32_t>(usedEnd - resourceRaw);
    section(image.resourceSectionHeader, ".rsrc", resourceRva, used, resourceRaw, resourceSize);
    if (options.resources != PeOptions::Resources::none) {
        image.put32(image.resourceDirectory, resourceRva);
        image.put32(image.resourceDirectory + 4, used);
    }
    return image;
}

}  // namespace kovrel::testing
