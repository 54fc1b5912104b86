// A folder the Windows shell names (FOLDERID_...), for the parts of Kovrel
// that keep or look at files in the user's or the system's folders.
#pragma once

#include <filesystem>

#include <windows.h>

#include <knownfolders.h>
#include <shtypes.h>

namespace kovrel::settings::detail {

// The known folder as the system names it, wide: no environment variable,
// no code page in between; empty when the system does not say.
std::filesystem::path knownFolder(REFKNOWNFOLDERID which);

}  // namespace kovrel::settings::detail
