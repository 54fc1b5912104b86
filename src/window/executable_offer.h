// Where a file dialog for an executable opens: in the folder of the one set.
#pragma once

#include "text/path_text.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace kovrel::window {

// The executable set, offered again by the dialog so that it opens in its
// folder; empty, so that it opens in the first client found, when none is set
// or its folder is gone.
inline std::string offeredExecutable(const std::string& set)
{
    if (set.empty())
        return {};
    std::error_code failed;
    const std::filesystem::path folder = text::pathFromText(set).parent_path();
    return !folder.empty() && std::filesystem::is_directory(folder, failed) ? set : std::string();
}

}  // namespace kovrel::window
