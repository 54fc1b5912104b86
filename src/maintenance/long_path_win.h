// A path as the Windows file calls take it at any depth: its "\\?\" form.
#pragma once

#include <filesystem>
#include <string>

namespace kovrel::maintenance::detail {

std::wstring longPath(const std::filesystem::path& path);

}  // namespace kovrel::maintenance::detail
