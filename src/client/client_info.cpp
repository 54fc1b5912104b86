/*
 * Identifies a client from its executable and install folder, then derives from that which files
 * name its server and how to describe it. The executable's version resource is preferred;
 * .build.info is consulted only when that gives no version. The modernEngine flag set on the way
 * later overrides the version number in targetsFor.
 */
#include "client_info.h"

#include "text/ascii_case.h"

#include "client/build_info.h"

#include <algorithm>
#include <string_view>
#include <tuple>

namespace kovrel::client {

using text::startsWithIgnoreCase;

// Told by the executable's name, the install's layout and the product that
// .build.info names, since modern Classic numbers itself 1.x to 5.x.
ClientInfo identifyClient(const std::filesystem::path& gameExecutable)
{
    ClientInfo info;
    const bool battleNetFolder = !productOfFolder(gameExecutable.parent_path().filename().string()).empty();
    info.modernEngine =
        battleNetFolder || startsWithIgnoreCase(gameExecutable.filename().string(), "WowClassic");
    if (const auto file = openRegularFile(gameExecutable)) {
        const ExecutableFacts facts = readExecutable(*file);
        // Machine and bitness are kept even when the version has to come from .build.info.
        info.machine = facts.machine;
        info.bitness = bitnessOf(facts.machine);
        if (facts.fileVersion) {
            info.version = facts.fileVersion;
            info.versionSource = VersionSource::versionResource;
            return info;
        }
    }
    const BuildInfoRow row = installBuildInfo(gameExecutable);
    if (row.version) {
        info.version = row.version;
        info.versionSource = VersionSource::buildInfo;
        // The prefix also covers longer products such as "wow_classic_era". A flag already set by
        // folder or file name is never cleared here.
        info.modernEngine = info.modernEngine || startsWithIgnoreCase(row.product, "wow_classic");
    }
    return info;
}

ClientTargets targetsFor(std::optional<ClientVersion> version)
{
    if (!version)
        return {};
    // The build is left out of the comparison. 5.0.3 gets the locale realmlists but not
    // configRealmList, which begins with 5.0.4.
    const auto release = std::tie(version->major, version->minor, version->patch);
    using Release = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
    ClientTargets targets;
    targets.versionKnown = true;
    targets.rootRealmlist = true;
    targets.localeRealmlists = release >= Release{3, 0, 0};
    targets.configRealmList = release >= Release{5, 0, 4};
    targets.configPortal = release >= Release{6, 0, 0};
    return targets;
}

ClientTargets targetsFor(const ClientInfo& info)
{
    if (!info.modernEngine)
        return targetsFor(info.version);
    // The values follow the field order of ClientTargets. versionKnown is true even if no version
    // was found, because the engine alone settles the answer.
    return {true, true, true, true, true};
}

std::string describeClient(const std::filesystem::path& gameExecutable)
{
    return describeClient(identifyClient(gameExecutable));
}

std::string describeClient(const ClientInfo& info)
{
    if (!info.version)
        return {};
    std::string text = "World of Warcraft " + toString(*info.version);
    // The enumerators of Bitness have the values 32 and 64, so the cast gives the number to print.
    if (info.bitness != Bitness::unknown)
        text += ", " + std::to_string(static_cast<int>(info.bitness)) + "-bit";
    return text;
}

}  // namespace kovrel::client
