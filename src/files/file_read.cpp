#include "file_read.h"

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
        piece(std::string_view(reinterpret_cast<const char*>(buffer.data()), n));
        offset += n;
    }
    return file->identity();
}

std::optional<std::string> readRegularFile(const fs::path& path)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(identifyFile(path).size));
    if (!readRegularFileInPieces(path, [&bytes](std::string_view piece) { bytes.append(piece); }))
        return std::nullopt;
    return bytes;
}

std::string readWholeFile(const fs::path& path)
{
    try {
        return readRegularFile(path).value_or(std::string());
    } catch (const std::system_error&) {
        return {};
    }
}

}  // namespace kovrel::files
