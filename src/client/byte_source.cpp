/*
 * Implements reads at explicit offsets over memory and over an opened file, behind one interface.
 * Both check the whole range against the size first, and a failed read is reported as false.
 * openRegularFile likewise turns system errors into null, so callers handle only one kind of
 * failure.
 */
#include "byte_source.h"

#include "files/file_read.h"

#include <cstring>
#include <system_error>

namespace kovrel::client {

bool MemoryBytes::readAt(std::uint64_t offset, std::span<std::byte> out)
{
    // Subtracting after the first test avoids offset + out.size(), which could wrap around for a
    // huge offset.
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset)
        return false;
    // An empty span may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!out.empty())
        std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return true;
}

namespace {

class FileBytes final : public ByteSource {
public:
    explicit FileBytes(std::unique_ptr<files::RegularFile> file) : file_(std::move(file)) {}

    std::uint64_t size() const override { return file_->identity().size; }

    bool readAt(std::uint64_t offset, std::span<std::byte> out) override
    {
        if (offset > size() || out.size() > size() - offset)
            return false;
        try {
            // A file that shrank since it was opened ends the read.
            return file_->readAt(offset, out) == out.size();
        } catch (const std::system_error&) {
            return false;
        }
    }

private:
    std::unique_ptr<files::RegularFile> file_;
};

}  // namespace

std::unique_ptr<ByteSource> openRegularFile(const std::filesystem::path& path)
{
    try {
        auto file = files::RegularFile::open(path);
        if (!file)
            return nullptr;
        return std::make_unique<FileBytes>(std::move(file));
    } catch (const std::system_error&) {
        return nullptr;
    }
}

}  // namespace kovrel::client
