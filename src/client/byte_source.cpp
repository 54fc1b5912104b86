/*
 * Copies requested bytes out of memory after a bounds check whose subtraction, unlike a sum,
 * cannot overflow.
 */
#include "byte_source.h"

#include <cstring>

namespace kovrel::client {

bool MemoryBytes::readAt(std::uint64_t offset, std::span<std::byte> out)
{
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset)
        return false;
    if (!out.empty())
        std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return true;
}

}  // namespace kovrel::client
