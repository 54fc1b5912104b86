/*
 * Decides from an executable's facts and its folder whether its file access is redirected, and
 * works out where the redirected copies lie. virtualisationOf finds the protected folder through
 * protectedFolderOf and isUnder, which compare paths split into components. No file is opened
 * here: the facts and the places come from the caller.
 */
#include "virtual_store.h"

#include "text/ascii_case.h"

#include <algorithm>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace kovrel::launch {

namespace {

// Its components, without the empty last one of a trailing separator.
std::vector<fs::path::string_type> components(const fs::path& path)
{
    std::error_code ec;
    fs::path full = fs::absolute(path, ec);
    if (ec)
        full = path;
    std::vector<fs::path::string_type> parts;
    // Normalised before the split, so "C:\Games\..\Windows" counts as inside "C:\Windows".
    for (const fs::path& part : full.lexically_normal())
        if (!part.empty())
            parts.push_back(part.native());
    return parts;
}

bool sameComponent(const fs::path::string_type& a, const fs::path::string_type& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](auto x, auto y) { return text::lowerAscii(x) == text::lowerAscii(y); });
}

}  // namespace

bool isUnder(const fs::path& path, const fs::path& folder)
{
    // Without components a folder would pass as the start of every path.
    if (folder.empty())
        return false;
    const auto inner = components(path);
    const auto outer = components(folder);
    // The size test comes first because std::equal gets no end for inner and would read past a
    // shorter path.
    return outer.size() <= inner.size() &&
           std::equal(outer.begin(), outer.end(), inner.begin(), sameComponent);
}

fs::path protectedFolderOf(const fs::path& path, const VirtualStorePlaces& places)
{
    const auto found = std::find_if(places.protectedFolders.begin(), places.protectedFolders.end(),
                                    [&](const fs::path& folder) { return isUnder(path, folder); });
    return found == places.protectedFolders.end() ? fs::path() : *found;
}

fs::path virtualStorePath(const fs::path& file, const fs::path& root)
{
    std::error_code ec;
    const fs::path full = fs::absolute(file, ec);
    // relative_path drops the drive and the leading separator; joined with an absolute path,
    // operator/ would discard the root.
    return root / (ec ? file : full).lexically_normal().relative_path();
}

ClientVirtualisation virtualisationOf(const client::ExecutableFacts& facts, const fs::path& gameExecutable,
                                      const VirtualStorePlaces& places)
{
    ClientVirtualisation result;
    result.protectedFolder = protectedFolderOf(gameExecutable.parent_path(), places);
    result.virtualised = !result.protectedFolder.empty() && !places.root.empty() &&
                         client::bitnessOf(facts.machine) == client::Bitness::bits32 &&
                         !facts.requestsExecutionLevel;
    // Otherwise root stays empty and copyOf gives a mere relative path, so virtualised has to be
    // checked first.
    if (result.virtualised)
        result.root = places.root;
    return result;
}

}  // namespace kovrel::launch
