// The version a modern install records in ".build.info" at its root: a table
// of '|'-separated columns whose first line names them ("Active!DEC:1",
// "Version!STRING:0", ...).
#pragma once

#include "client/byte_source.h"
#include "client/client_version.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace kovrel::client {

// The Version column of the first row whose Active column is 1, else of the
// first row; none when there is no such column or the value is no version.
std::optional<ClientVersion> buildInfoVersion(std::string_view table);

// The same from the first MiB of the bytes at most: the file is never read whole.
std::optional<ClientVersion> buildInfoVersion(ByteSource& bytes);

// ".build.info" of the game executable's folder, else of its parent (the
// install root above "_retail_" or "_classic_"). A file there that is no
// regular file is skipped, never waited on.
std::optional<ClientVersion> installBuildInfoVersion(const std::filesystem::path& gameExecutable);

}  // namespace kovrel::client
