// Windows' file virtualisation (UAC): a 32-bit program without
// requestedExecutionLevel in its manifest, started from a folder under
// Program Files, Windows or ProgramData, reads a file there from the user's
// VirtualStore whenever a copy exists there, and writes there. Kovrel itself
// is never virtualised, so it looks at and writes those copies itself.
#pragma once

#include "client/executable_file.h"

#include <filesystem>
#include <vector>

namespace kovrel::launch {

// The folders whose files are virtualised, and where the copies live.
struct VirtualStorePlaces {
    std::vector<std::filesystem::path> protectedFolders;
    std::filesystem::path root;  // %LOCALAPPDATA%\VirtualStore
};

// On Windows the known folders Program Files, Program Files (x86), Windows
// and ProgramData, and the local application data's VirtualStore; elsewhere
// none: nothing is virtualised there.
VirtualStorePlaces systemVirtualStorePlaces();

// Whether the path is the folder or lies inside it: full paths compared
// component by component, ASCII letters in any case, so "C:\Program Files"
// holds "c:\program files\WoW" but not "C:\Program Files Old\WoW".
bool isUnder(const std::filesystem::path& path, const std::filesystem::path& folder);

// The protected folder of the places that holds the path; empty when none.
std::filesystem::path protectedFolderOf(const std::filesystem::path& path, const VirtualStorePlaces& places);

// Where the system keeps a virtualised program's copy of the file: the root,
// then the file's full path without its drive ("C:\Program Files
// (x86)\WoW\realmlist.wtf" becomes "<root>\Program Files (x86)\WoW\realmlist.wtf").
std::filesystem::path virtualStorePath(const std::filesystem::path& file, const std::filesystem::path& root);

// How the system treats the file access of a game client.
struct ClientVirtualisation {
    bool virtualised = false;
    std::filesystem::path protectedFolder;  // the one holding the game folder; empty when none
    std::filesystem::path root;             // of the copies, when virtualised

    // The copy the client reads instead of the file, when there is one.
    std::filesystem::path copyOf(const std::filesystem::path& file) const
    {
        return virtualStorePath(file, root);
    }
    // Whether the file is one of those copies.
    bool isCopy(const std::filesystem::path& file) const { return virtualised && isUnder(file, root); }
};

// The rule: a 32-bit executable whose manifest names no requested execution
// level, in a folder under one of the protected folders, is virtualised.
ClientVirtualisation virtualisationOf(const client::ExecutableFacts& facts,
                                      const std::filesystem::path& gameExecutable,
                                      const VirtualStorePlaces& places);

// The rule for the executable's file, its headers read; on Linux never
// virtualised and in no protected folder (Wine redirects nothing).
ClientVirtualisation clientVirtualisation(const std::filesystem::path& gameExecutable,
                                          const VirtualStorePlaces& places = systemVirtualStorePlaces());

}  // namespace kovrel::launch
