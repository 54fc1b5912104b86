/*
 * Identifies a client from its executable first, turning to the install's build info only when
 * that gives no version, and maps a version to the places it reads its server from.
 */
#include "client_info.h"

#include "client/build_info.h"

#include <tuple>

namespace kovrel::client {

ClientInfo identifyClient(const std::filesystem::path& gameExecutable)
{
    ClientInfo info;
    if (const auto file = openRegularFile(gameExecutable)) {
        const ExecutableFacts facts = readExecutable(*file);
        info.machine = facts.machine;
        info.bitness = bitnessOf(facts.machine);
        // Machine and bitness are already stored here, so they are kept even when the version has
        // to come from the build info.
        if (facts.fileVersion) {
            info.version = facts.fileVersion;
            info.versionSource = VersionSource::versionResource;
            return info;
        }
    }
    if (const auto version = installBuildInfoVersion(gameExecutable)) {
        info.version = version;
        info.versionSource = VersionSource::buildInfo;
    }
    return info;
}

ClientTargets targetsFor(std::optional<ClientVersion> version)
{
    if (!version)
        return {};
    // Tuples compare number by number from the left, so 5.0.3 stays below {5, 0, 4} while 5.1.0
    // passes it.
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

}  // namespace kovrel::client
