// Whether this user may write a file, asked before anything is written.
#pragma once

#include <filesystem>

namespace kovrel::launch {

// Throws std::system_error with the system's reason when this user could not
// write the file: files::checkWritable's refusals and, on Windows, the rights
// the file's security gives (as Program Files refuses a user without
// elevation): the file is opened for writing and closed unchanged, or for a
// missing one a scratch file is made in its folder and removed.
void checkWriteAccess(const std::filesystem::path& file);

}  // namespace kovrel::launch
