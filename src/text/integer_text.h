// Integers written as text, read the way the classic runtime reads them; the
// settings store reads flags with it and the status probe reads ports.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kovrel::text {

// Leading blanks and a sign allowed, hexadecimal after "$", "0x" or "0X";
// nothing after the digits. Values outside the 32-bit range are not integers.
std::optional<std::int32_t> parseInteger(std::string_view text);

}  // namespace kovrel::text
