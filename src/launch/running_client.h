// Whether the game client is running already: it rewrites WTF/Config.wtf when
// it exits, undoing what Play wrote there.
#pragma once

#include <filesystem>

namespace kovrel::launch {

// True when a process of this user runs the executable: natively (its
// program is the file), or under Wine or another starter (an argument names
// the file, as a path, as a path relative to the process's folder, or as a
// Windows path "X:\...", resolved through the process's Wine prefix,
// Z: being the root). On Windows, a process whose image is the file (found
// through the process list and each process's image path).
bool clientRunning(const std::filesystem::path& gameExecutable);

}  // namespace kovrel::launch
