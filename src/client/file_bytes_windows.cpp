/*
 * Reads a regular file through a standard stream, with a seek before each read. openRegularFile
 * notes the size before opening, and FileBytes bounds its reads by that size.
 */
#include "byte_source.h"

#include <fstream>
#include <limits>

namespace kovrel::client {

namespace {

class FileBytes final : public ByteSource {
public:
    FileBytes(std::ifstream in, std::uint64_t size) : in_(std::move(in)), size_(size) {}

    std::uint64_t size() const override { return size_; }

    bool readAt(std::uint64_t offset, std::span<std::byte> out) override
    {
        constexpr auto maxOffset = static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max());
        // The last test keeps the cast to the signed stream offset below from turning negative.
        if (offset > size_ || out.size() > size_ - offset || offset > maxOffset)
            return false;
        // A read that ran into the end leaves error flags set, which would make this and later
        // reads fail too.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
        // A file that has become shorter than size_ shows up here as a smaller count.
        return static_cast<std::size_t>(in_.gcount()) == out.size();
    }

private:
    std::ifstream in_;
    std::uint64_t size_;
};

}  // namespace

std::unique_ptr<ByteSource> openRegularFile(const std::filesystem::path& path)
{
    // Windows has no FIFOs in the file system; devices and folders are no
    // regular files, so they are refused before anything is opened.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return nullptr;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    return std::make_unique<FileBytes>(std::move(in), static_cast<std::uint64_t>(size));
}

}  // namespace kovrel::client
