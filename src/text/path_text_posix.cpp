#include "path_text.h"

namespace kovrel::text {

std::filesystem::path pathFromText(std::string_view text)
{
    return std::filesystem::path(std::string(text));
}

std::string textFromPath(const std::filesystem::path& path)
{
    return path.native();
}

// The bytes are the path's own: every path is held exactly.
std::optional<std::string> textFromPathExactly(const std::filesystem::path& path)
{
    return path.native();
}

}  // namespace kovrel::text
