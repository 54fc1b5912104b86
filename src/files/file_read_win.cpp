#include "file_read.h"

#include "file_replace_internal.h"

#include <system_error>

#include <windows.h>

#include <winternl.h>

namespace fs = std::filesystem;

namespace kovrel::files {

namespace {

// By file id: a file replaced by another with the same size and time is still told apart.
// The size, times and file index are asked for one by one: the call that
// answers all at once also asks for the volume's serial number, which Wine
// answers through another process (its mount manager) at every call.
FileIdentity identityOf(HANDLE file)
{
    FILE_STANDARD_INFO standard{};
    FILE_BASIC_INFO basic{};
    FILE_INTERNAL_INFORMATION index{};
    IO_STATUS_BLOCK status{};
    if (!GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) ||
        !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ||
        NtQueryInformationFile(file, &status, &index, sizeof index, FileInternalInformation) < 0)
        return {};
    // 100 ns ticks since 1601, counted from 1970 so that nanoseconds fit.
    constexpr std::int64_t kTicksBefore1970 = 116444736000000000;
    FileIdentity id;
    id.exists = true;
    id.size = static_cast<std::uintmax_t>(standard.EndOfFile.QuadPart);
    id.mtimeNs = (basic.LastWriteTime.QuadPart - kTicksBefore1970) * 100;
    id.ctimeNs = (basic.ChangeTime.QuadPart - kTicksBefore1970) * 100;
    id.inode = static_cast<std::uint64_t>(index.IndexNumber.QuadPart);
    return id;
}

class WindowsFile final : public RegularFile {
public:
    WindowsFile(HANDLE file, FileIdentity identity) : file_(file), identity_(identity) {}
    ~WindowsFile() override { CloseHandle(file_); }
    WindowsFile(const WindowsFile&) = delete;
    WindowsFile& operator=(const WindowsFile&) = delete;

    const FileIdentity& identity() const override { return identity_; }

    std::size_t readAt(std::uint64_t offset, std::span<std::byte> out) override
    {
        std::size_t filled = 0;
        while (filled < out.size()) {
            const std::uint64_t at = offset + filled;
            OVERLAPPED where{};
            where.Offset = static_cast<DWORD>(at);
            where.OffsetHigh = static_cast<DWORD>(at >> 32);
            const auto wanted = static_cast<DWORD>(std::min<std::size_t>(out.size() - filled, 1u << 30));
            DWORD read = 0;
            if (!ReadFile(file_, out.data() + filled, wanted, &read, &where)) {
                if (GetLastError() == ERROR_HANDLE_EOF)
                    break;
                throwLastError("read");
            }
            if (read == 0)
                break;
            filled += read;
        }
        return filled;
    }

private:
    HANDLE file_;
    FileIdentity identity_;
};

}  // namespace

// Windows has no FIFOs in the file system; devices and folders are no regular
// files, so they are refused before anything is opened.
std::unique_ptr<RegularFile> RegularFile::open(const fs::path& path)
{
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (!fs::exists(status))
        return nullptr;
    if (!fs::is_regular_file(status))
        throw std::system_error(notARegularFile(), "open");
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            return nullptr;
        throwLastError("open");
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        throw std::system_error(notARegularFile(), "open");
    }
    return std::make_unique<WindowsFile>(file, identityOf(file));
}

FileIdentity identifyFile(const fs::path& path)
{
    HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    const FileIdentity id = identityOf(file);
    CloseHandle(file);
    return id;
}

}  // namespace kovrel::files
