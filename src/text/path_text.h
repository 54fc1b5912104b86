// The one conversion between the program's 8-bit text (settings values, the
// game paths they hold, messages) and file system paths: the system's ANSI
// code page on Windows, the bytes as they are (UTF-8) elsewhere. Files are
// always opened through the path, never through a narrow string.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kovrel::text {

std::filesystem::path pathFromText(std::string_view text);
std::string textFromPath(const std::filesystem::path& path);

// The path as text only when the text names exactly this path: nullopt when
// a character of it is missing from the code page (a Czech or Japanese name
// under a Western one), where textFromPath would put '?' in its place. A path
// picked or typed is checked with it before it goes into the settings.
std::optional<std::string> textFromPathExactly(const std::filesystem::path& path);

inline bool representable(const std::filesystem::path& path)
{
    return textFromPathExactly(path).has_value();
}

}  // namespace kovrel::text
