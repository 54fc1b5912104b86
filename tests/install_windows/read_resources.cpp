// Prints what Windows reads from a program's resources, for the install test:
// the version resource's numbers and strings, the sizes in its icon group, and
// its manifest, which goes to a file of its own.
// Usage: read_resources <program> <manifest output file>
#include "resource_ids.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

namespace {

// The first call measures and the second converts. With -1 the size includes the terminator, so
// the string is one shorter and the terminator lands on its own closing zero. If the conversion
// fails, the size is 0 and the result empty.
std::string utf8Of(const wchar_t* wide)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::string versionText(DWORD high, DWORD low)
{
    char text[64];
    std::snprintf(text, sizeof text, "%lu.%lu.%lu.%lu", static_cast<unsigned long>(HIWORD(high)),
                  static_cast<unsigned long>(LOWORD(high)), static_cast<unsigned long>(HIWORD(low)),
                  static_cast<unsigned long>(LOWORD(low)));
    return text;
}

// Fails when the version block, its fixed info or its translation can't be read. A missing string
// is only printed as missing and doesn't change the result.
bool printVersion(const wchar_t* program)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program, &ignored);
    if (size == 0) {
        std::printf("no version resource (error %lu)\n", static_cast<unsigned long>(GetLastError()));
        return false;
    }
    // The queries below return pointers into this buffer, so it must outlive every use of them.
    std::vector<char> block(size);
    if (!GetFileVersionInfoW(program, 0, size, block.data()))
        return false;

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed)
        return false;
    std::printf("FILEVERSION %s\n", versionText(fixed->dwFileVersionMS, fixed->dwFileVersionLS).c_str());
    std::printf("PRODUCTVERSION %s\n",
                versionText(fixed->dwProductVersionMS, fixed->dwProductVersionLS).c_str());
    std::printf("FILETYPE %s\n", fixed->dwFileType == VFT_APP ? "application" : "other");

    WORD* translation = nullptr;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                        &length) ||
        length < 2 * sizeof(WORD))
        return false;
    // Only the first language and code page pair is used, the language in hexadecimal and the code
    // page in decimal.
    std::printf("Translation %04x %u\n", translation[0], translation[1]);

    wchar_t table[32];
    // String tables are named by both numbers as eight hex digits: 0x0409 and 0x04b0 give
    // "040904b0".
    std::swprintf(table, 32, L"%04x%04x", translation[0], translation[1]);
    for (const wchar_t* name : {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName",
                                L"LegalCopyright", L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
        const std::wstring key = std::wstring(L"\\StringFileInfo\\") + table + L"\\" + name;
        wchar_t* value = nullptr;
        if (VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) && value)
            std::printf("%s %s\n", utf8Of(name).c_str(), utf8Of(value).c_str());
        else
            std::printf("%s missing\n", utf8Of(name).c_str());
    }
    return true;
}

#pragma pack(push, 2)
// Packed to 2 bytes the entry takes 14 bytes, as stored in the resource. Default alignment would
// round it up to 16, and every entry after the first would be read from the wrong place.
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colourCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
struct GroupIconHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
#pragma pack(pop)

// Returns memory that belongs to the module, so it is not freed and lasts only while the module is
// loaded. The size is left alone when the resource isn't found, so callers start it at 0.
const void* resourceData(HMODULE module, const wchar_t* type, int id, DWORD* size)
{
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!resource)
        return nullptr;
    HGLOBAL loaded = LoadResource(module, resource);
    *size = SizeofResource(module, resource);
    return loaded ? LockResource(loaded) : nullptr;
}

void printIcons(HMODULE module)
{
    DWORD size = 0;
    const auto* group = static_cast<const char*>(resourceData(module, RT_GROUP_ICON, IDI_KOVREL, &size));
    if (!group || size < sizeof(GroupIconHeader)) {
        std::printf("icon missing\n");
        return;
    }
    GroupIconHeader header;
    std::memcpy(&header, group, sizeof header);
    std::printf("icon");
    // The count is the resource's own claim, so the size limits it too: 34 bytes hold the 6-byte
    // header and two entries, even if the count says 3.
    for (WORD i = 0; i < header.count && sizeof header + (i + 1) * sizeof(GroupIconEntry) <= size; ++i) {
        GroupIconEntry entry;
        std::memcpy(&entry, group + sizeof header + i * sizeof entry, sizeof entry);
        DWORD imageSize = 0;
        // An image counts as present only if its size also matches the one its entry gives.
        const bool present = resourceData(module, RT_ICON, entry.id, &imageSize) && imageSize == entry.bytes;
        // The width and height are single bytes, where 0 stands for 256.
        std::printf(" %dx%d-%ubit%s", entry.width ? entry.width : 256, entry.height ? entry.height : 256,
                    entry.bitCount, present ? "" : "(image missing)");
    }
    std::printf("\n");
}

bool writeManifest(HMODULE module, const wchar_t* output)
{
    DWORD size = 0;
    const void* manifest = resourceData(module, RT_MANIFEST, 1, &size);
    if (!manifest) {
        std::printf("manifest missing\n");
        return false;
    }
    // Binary mode writes the manifest's bytes unchanged, without turning line feeds into CR LF.
    FILE* file = _wfopen(output, L"wb");
    if (!file)
        return false;
    const bool written = std::fwrite(manifest, 1, size, file) == size;
    // Closing comes first so that it happens even after a short write; it can fail too, when
    // buffered bytes can't be written.
    return std::fclose(file) == 0 && written;
}

}  // namespace

// Exits with 2 for wrong arguments, 1 when loading, the version or the manifest fails, and 0
// otherwise. Missing icons show only in the output.
int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: read_resources <program> <manifest output file>\n");
        return 2;
    }
    // Keeps line ends as a bare "\n" in the output.
    _setmode(_fileno(stdout), _O_BINARY);
    bool ok = printVersion(argv[1]);
    // Loaded as data, the program's code isn't run, so one built for another machine can be read
    // as well.
    HMODULE module =
        LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) {
        std::printf("cannot load %s (error %lu)\n", utf8Of(argv[1]).c_str(),
                    static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    printIcons(module);
    // The call stands before "&& ok" so that the manifest is written even when the version part
    // failed.
    ok = writeManifest(module, argv[2]) && ok;
    std::fflush(stdout);
    return ok ? 0 : 1;
}
