/*
 * Gathers what the virtualisation rule needs from Windows, the known folders and the executable's
 * headers, and leaves the decision to virtualisationOf.
 */
#include "virtual_store.h"

#include "client/byte_source.h"
#include "settings/known_folder_win.h"

namespace fs = std::filesystem;

namespace kovrel::launch {

VirtualStorePlaces systemVirtualStorePlaces()
{
    VirtualStorePlaces places;
    for (REFKNOWNFOLDERID which :
         {FOLDERID_ProgramFilesX86, FOLDERID_ProgramFiles, FOLDERID_Windows, FOLDERID_ProgramData}) {
        fs::path folder = settings::detail::knownFolder(which);
        // In a 32-bit process both Program Files ids can give the same folder; the duplicate is
        // harmless, as the search stops at the first match.
        if (!folder.empty())
            places.protectedFolders.push_back(std::move(folder));
    }
    // Without this folder root stays empty, and virtualisationOf then calls no client virtualised.
    if (const fs::path local = settings::detail::knownFolder(FOLDERID_LocalAppData); !local.empty())
        places.root = local / "VirtualStore";
    return places;
}

ClientVirtualisation clientVirtualisation(const fs::path& gameExecutable, const VirtualStorePlaces& places)
{
    client::ExecutableFacts facts;
    if (const auto file = client::openRegularFile(gameExecutable))
        facts = client::readExecutable(*file);
    return virtualisationOf(facts, gameExecutable, places);
}

}  // namespace kovrel::launch
