// The one conversion between the program's 8-bit text (settings values, the
// game paths they hold, messages) and file system paths: the system's ANSI
// code page on Windows, the bytes as they are (UTF-8) elsewhere. Files are
// always opened through the path, never through a narrow string.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kovrel::text {

std::filesystem::path pathFromText(std::string_view text);
std::string textFromPath(const std::filesystem::path& path);

}  // namespace kovrel::text
