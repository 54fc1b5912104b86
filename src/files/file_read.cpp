/*
 * Reads a regular file from start to end through one buffer of kReadPieceSize, either handing each
 * piece to a callback or gathering the bytes in a string. Both loops advance the offset by what
 * readAt returned and end at the first read of zero bytes.
 */
#include "file_read.h"

#include "text/path_text.h"

#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace kovrel::files {

std::optional<FileIdentity> readRegularFileInPieces(const fs::path& path,
                                                    const std::function<void(std::string_view)>& piece)
{
    const auto file = RegularFile::open(path);
    if (!file)
        return std::nullopt;
    std::vector<std::byte> buffer(kReadPieceSize);
    std::uint64_t offset = 0;
    for (;;) {
        const std::size_t n = file->readAt(offset, buffer);
        if (n == 0)
            break;
        // The view points into the buffer, which the next read overwrites: a callback that keeps
        // the bytes must copy them.
        piece(std::string_view(reinterpret_cast<const char*>(buffer.data()), n));
        offset += n;
    }
    return file->identity();
}

// The size is rounded up to whole MB of 1 << 20 bytes, so 1048577 bytes are reported as 2 MB.
FileTooLarge::FileTooLarge(const fs::path& file, std::uintmax_t size)
    : std::system_error(std::make_error_code(std::errc::file_too_large)),
      message_(text::textFromPath(file) + " is too large (" + std::to_string((size + (1 << 20) - 1) >> 20) +
               " MB)")
{
}

std::optional<std::string> readRegularFile(const fs::path& path, std::uintmax_t maxSize)
{
    const auto file = RegularFile::open(path);
    if (!file)
        return std::nullopt;
    // Exactly maxSize bytes are accepted; more are refused before memory is reserved for them.
    if (file->identity().size > maxSize)
        throw FileTooLarge(path, file->identity().size);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(file->identity().size));
    std::vector<std::byte> buffer(kReadPieceSize);
    for (;;) {
        const std::size_t n = file->readAt(bytes.size(), buffer);
        if (n == 0)
            break;
        // A file that grows while it is read is held to the same bound.
        if (bytes.size() + n > maxSize)
            throw FileTooLarge(path, bytes.size() + n);
        bytes.append(reinterpret_cast<const char*>(buffer.data()), n);
    }
    return bytes;
}

}  // namespace kovrel::files
