// What each client family needs beyond its files: told by the version and the
// engine, and the names that say an executable or a preloader patches it.
#include "client/client_family.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kovrel::client;

namespace {

TEST(ClientFamily, TheVersionAndTheEngineTellTheFamily)
{
    constexpr auto files = ClientFamily::filesSuffice;
    constexpr auto patched = ClientFamily::needsPatchedExecutableOrLauncher;
    constexpr auto launcher = ClientFamily::needsPatchingLauncher;
    const struct {
        std::optional<ClientVersion> version;
        bool modernEngine;
        ClientFamily expected;
    } cases[] = {
        {ClientVersion{1, 12, 1, 5875}, false, files},
        {ClientVersion{2, 4, 3, 8606}, false, files},
        {ClientVersion{3, 3, 5, 12340}, false, files},
        {ClientVersion{4, 3, 4, 15595}, false, files},
        {ClientVersion{5, 4, 8, 18414}, false, files},
        {ClientVersion{6, 2, 4, 21742}, false, patched},
        {ClientVersion{7, 3, 5, 26972}, false, patched},
        {ClientVersion{8, 3, 7, 35662}, false, launcher},
        {ClientVersion{11, 0, 7, 58238}, false, launcher},
        // The modern engine's Classic, by its number alone (an executable
        // renamed outside its Battle.net folder) or by its engine.
        {ClientVersion{1, 14, 3, 44403}, false, files},
        {ClientVersion{1, 14, 4, 51146}, false, launcher},
        {ClientVersion{1, 15, 5, 57638}, false, launcher},
        {ClientVersion{2, 5, 4, 44833}, false, launcher},
        {ClientVersion{3, 4, 3, 52237}, false, launcher},
        {ClientVersion{4, 4, 1, 58158}, false, launcher},
        {ClientVersion{5, 5, 0, 61208}, false, launcher},
        {ClientVersion{1, 13, 2, 31650}, true, launcher},
        {std::nullopt, true, launcher},
        // Nothing is known to be missing for a client of unknown version.
        {std::nullopt, false, files},
    };
    for (const auto& c : cases) {
        ClientInfo info;
        info.version = c.version;
        info.modernEngine = c.modernEngine;
        SCOPED_TRACE((c.version ? toString(*c.version) : std::string("unknown")) +
                     (c.modernEngine ? " modern engine" : ""));
        EXPECT_EQ(familyOf(info), c.expected);
    }
}

TEST(ClientFamily, PatchedExecutablesAndPatchingLaunchersAreToldByName)
{
    const struct {
        const char* name;
        bool patchedExecutable;
        bool patchingLauncher;
    } cases[] = {
        {"Wow_Patched.exe", true, true},     {"WowPatched.exe", true, true}, {"WOW-PATCH.EXE", true, true},
        {"CustomLauncher.exe", false, true}, {"LAUNCH.sh", false, true},     {"Wow.exe", false, false},
        {"Wow-64.exe", false, false},        {"pat.exe", false, false},      {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(namesPatchedExecutable(c.name), c.patchedExecutable);
        EXPECT_EQ(namesPatchingLauncher(c.name), c.patchingLauncher);
    }
}

}  // namespace
