// Reading a regular file without waiting on anything else, and telling
// whether a file is still the one that was read; each platform's calls in a
// file of its own (file_read_posix.cpp, file_read_win.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace kovrel::files {

struct FileIdentity {
    bool exists = false;
    std::uintmax_t size = 0;
    std::int64_t mtimeNs = 0;
    // When the file's content or attributes last changed, which no program can set back.
    std::int64_t ctimeNs = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Size, modification time and identity of the file a path leads to (links followed).
FileIdentity identifyFile(const std::filesystem::path& path);

// A regular file opened for reading without waiting on anything: a FIFO, a
// device or a folder where the file should be is refused, never waited on.
// The one place where files are read at an offset.
class RegularFile {
public:
    // The file at the path (links followed); nullptr when nothing is there.
    // Throws std::system_error when what is there cannot be opened or is not
    // a regular file (its message then "not a regular file").
    static std::unique_ptr<RegularFile> open(const std::filesystem::path& path);

    virtual ~RegularFile() = default;
    // What the opened file is: its size, time and id when it was opened.
    virtual const FileIdentity& identity() const = 0;
    // Fills out from the offset on, as far as the file goes: the bytes read,
    // fewer only at its end. Throws std::system_error when a read fails.
    virtual std::size_t readAt(std::uint64_t offset, std::span<std::byte> out) = 0;
};

// A file larger than its kind ever is: a file of a terabyte where a
// configuration should be is refused rather than read into memory. Its
// message names the file: "<file> is too large (N MB)".
class FileTooLarge : public std::system_error {
public:
    FileTooLarge(const std::filesystem::path& file, std::uintmax_t size);
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// The most a file of each kind Kovrel reads whole may hold.
inline constexpr std::uintmax_t kMaxRealmlistSize = std::uintmax_t{1} << 20;     // realmlist.wtf: one line
inline constexpr std::uintmax_t kMaxConfigSize = std::uintmax_t{16} << 20;       // WTF/Config.wtf: a few KB
inline constexpr std::uintmax_t kMaxServerListSize = std::uintmax_t{256} << 20;  // a list to import

// The bytes of a regular file, read without ever waiting on a FIFO; nullopt
// when nothing is there. Throws FileTooLarge when it holds more than maxSize
// bytes (when opened, or as it grows while read), std::system_error when it
// cannot be read, or is not a regular file (its message then "not a regular
// file").
std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::uintmax_t maxSize);

// The size of the buffer readRegularFileInPieces reads through: every piece it
// hands over has this size, but the last, which may be shorter.
#ifdef _WIN32
inline constexpr std::size_t kReadPieceSize = std::size_t{64} * 1024;
#else
inline constexpr std::size_t kReadPieceSize = std::size_t{16} * 1024;
#endif

// The same, reading the file through a small buffer: each piece of its bytes
// goes to the callback, in order. Returns what the opened file was, or nullopt
// when nothing is there; throws as readRegularFile does.
std::optional<FileIdentity> readRegularFileInPieces(const std::filesystem::path& path,
                                                    const std::function<void(std::string_view)>& piece);

}  // namespace kovrel::files
