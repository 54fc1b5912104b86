#pragma once

#include <filesystem>

namespace kovrel::maintenance {

// Runs the test hook, if one is set, before a subfolder is entered.
void runBeforeEnterHook(const std::filesystem::path& folder);

}  // namespace kovrel::maintenance
