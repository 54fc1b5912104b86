// The server dialog's rules.
#pragma once

#include <string_view>

namespace kovrel::window {

// The dialog's OK button is enabled while the name and the address are not
// empty and the name is not "main" in any letter case (the settings' own section).
bool serverFieldsAcceptable(std::string_view name, std::string_view address);

// Typed values are at most this many characters.
inline constexpr int kMaxTypedLength = 128;

}  // namespace kovrel::window
