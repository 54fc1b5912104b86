// A game client's install for the tests of what a client needs: its
// executable (a file of the install) with the version given, or, without one, no version resource
// and the install's .build.info naming a retail 10.2.7 client.
#pragma once

#include "client/pe_builder.h"
#include "support/temp_folder.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace kovrel::testing {

inline void writeClientInstall(const std::filesystem::path& install, const std::filesystem::path& game,
                               const std::optional<std::array<std::uint16_t, 4>>& version)
{
    PeOptions pe;
    if (version)
        pe.fileVersion = *version;
    else
        pe.resources = PeOptions::Resources::withoutVersion;
    writeBytes(game, buildPe(pe).bytes);
    if (!version)
        writeBytes(install / ".build.info", "Branch!STRING:0|Active!DEC:1|Version!STRING:0|Product!STRING:0\n"
                                            "eu|1|10.2.7.54577|wow\n");
}

}  // namespace kovrel::testing
