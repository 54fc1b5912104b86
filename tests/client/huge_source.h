// Bytes that claim a terabyte: the given first bytes, then zeros. Every byte
// handed out is counted, so a test sees how much a parser read.
#pragma once

#include "client/byte_source.h"

#include <string>

namespace kovrel::testing {

class HugeSource final : public kovrel::client::ByteSource {
public:
    explicit HugeSource(std::string prefix) : prefix_(std::move(prefix)) {}
    std::uint64_t size() const override { return std::uint64_t{1} << 40; }
    bool readAt(std::uint64_t offset, std::span<std::byte> out) override
    {
        if (offset > size() || out.size() > size() - offset)
            return false;
        bytesRead += out.size();
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = offset + i < prefix_.size() ? static_cast<std::byte>(prefix_[offset + i]) : std::byte{0};
        return true;
    }
    std::uint64_t bytesRead = 0;

private:
    std::string prefix_;
};

}  // namespace kovrel::testing
