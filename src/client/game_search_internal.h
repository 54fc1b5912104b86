// What the client search asks of the platform.
#pragma once

#include <filesystem>

namespace kovrel::client {

// Whether the entry is a link of any kind: a symbolic link, or on Windows any
// reparse point (a junction too), which the standard library's status there
// does not tell.
bool isLink(const std::filesystem::directory_entry& entry);

}  // namespace kovrel::client
