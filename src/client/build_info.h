// The version a modern install records in ".build.info" at its root: a table
// of '|'-separated columns whose first line names them ("Active!DEC:1",
// "Version!STRING:0", ...).
#pragma once

#include "client/byte_source.h"
#include "client/client_version.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kovrel::client {

// The row of the table a client uses: its version and its product ("wow",
// "wow_classic", "wow_classic_era", "wowt", ...; empty without that column).
struct BuildInfoRow {
    std::optional<ClientVersion> version;
    std::string product;
};

// The row of the product given, when it is there; else the first row whose
// Active column is 1, else the first row. Its version is none when there is
// no Version column or the value is no version.
BuildInfoRow buildInfoRow(std::string_view table, std::string_view product = {});

// The Version column of the first row whose Active column is 1, else of the
// first row; none when there is no such column or the value is no version.
std::optional<ClientVersion> buildInfoVersion(std::string_view table);

// The same from the first MiB of the bytes at most: the file is never read whole.
std::optional<ClientVersion> buildInfoVersion(ByteSource& bytes);

// ".build.info" of the game executable's folder, else of its parent (the
// install root above "_retail_" or "_classic_"). A file there that is no
// regular file is skipped, never waited on.
std::optional<ClientVersion> installBuildInfoVersion(const std::filesystem::path& gameExecutable);

// The row of that file that belongs to the executable: the product of its
// folder ("_classic_era_": "wow_classic_era") when the file lists it.
BuildInfoRow installBuildInfo(const std::filesystem::path& gameExecutable);

// The product a Battle.net install keeps in a folder of this name: "_retail_"
// is "wow", "_classic_era_" "wow_classic_era"; empty for any other folder.
std::string productOfFolder(std::string_view folder);

}  // namespace kovrel::client
