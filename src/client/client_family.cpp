/*
 * Sorts clients into families by version and engine, and recognises patched executables and
 * launchers by parts of their file names. The tests in familyOf run in a fixed order, since a
 * client can meet more than one of them.
 */
#include "client_family.h"

#include "text/ascii_case.h"

#include <algorithm>
#include <tuple>

namespace kovrel::client {

namespace {

bool containsIgnoringCase(std::string_view text, std::string_view part)
{
    const auto found = std::search(text.begin(), text.end(), part.begin(), part.end(),
                                   [](char a, char b) { return text::lowerAscii(a) == text::lowerAscii(b); });
    return found != text.end();
}

// The modern engine's Classic numbers: each is the first of its line.
bool modernClassicNumber(const ClientVersion& version)
{
    using Release = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
    const Release release{version.major, version.minor, version.patch};
    const Release firsts[] = {{1, 14, 4}, {2, 5, 0}, {3, 4, 0}, {4, 4, 0}, {5, 5, 0}};
    // The major number must match as well, because tuples compare from the left: 2.4.3 is above
    // 1.14.4 yet belongs to no modern line. 3.4.1 passes against 3.4.0, while 3.3.5 does not.
    return std::ranges::any_of(firsts, [&](const Release& first) {
        return std::get<0>(first) == version.major && release >= first;
    });
}

}  // namespace

ClientFamily familyOf(const ClientInfo& info)
{
    // This comes before the engine test because a 7.3.5 client in "_retail_" also counts as modern
    // engine.
    if (info.version && (info.version->major == 6 || info.version->major == 7))
        return ClientFamily::needsPatchedExecutableOrLauncher;
    if (info.modernEngine)
        return ClientFamily::needsPatchingLauncher;
    if (!info.version)
        return ClientFamily::filesSuffice;
    if (info.version->major >= 8 || modernClassicNumber(*info.version))
        return ClientFamily::needsPatchingLauncher;
    return ClientFamily::filesSuffice;
}

bool namesPatchedExecutable(std::string_view fileName)
{
    return containsIgnoringCase(fileName, "patch");
}

bool namesPatchingLauncher(std::string_view fileName)
{
    return containsIgnoringCase(fileName, "launch") || containsIgnoringCase(fileName, "patch");
}

}  // namespace kovrel::client
