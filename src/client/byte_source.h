// Bytes read at explicit offsets, from a file or from memory, so the parsers
// never need a whole file and can be fed from memory (tests, fuzzing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace kovrel::client {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Fills all of out from offset on; false when any of it lies beyond the
    // end or the read fails.
    virtual bool readAt(std::uint64_t offset, std::span<std::byte> out) = 0;
};

class MemoryBytes final : public ByteSource {
public:
    explicit MemoryBytes(std::span<const std::byte> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool readAt(std::uint64_t offset, std::span<std::byte> out) override;

private:
    std::span<const std::byte> bytes_;
};

// The regular file at the path (links followed), opened for reading; null for
// anything else (missing, a folder, a FIFO, a device). Never waits on a FIFO.
std::unique_ptr<ByteSource> openRegularFile(const std::filesystem::path& path);

}  // namespace kovrel::client
