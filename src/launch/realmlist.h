// The game's realmlist file: one line naming the server the client logs in to.
#pragma once

#include "virtual_store.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovrel::launch {

// The folder part of the game executable's path, up to and including its last
// separator; empty for a bare file name.
std::string gameFolder(const std::string& gameExecutable);

// "realmlist.wtf" in the folder of the game executable (the text up to and
// including its last separator).
std::filesystem::path realmlistPath(const std::string& gameExecutable);

// Throws std::runtime_error naming the file and the reason when this user
// could not write it; writes nothing.
void checkRealmlistWritable(const std::filesystem::path& file);

// Why this user could not write the file, the system's reason (the file's
// rights included, write_access.h); nullopt when it can. With makeFolders,
// folders missing on the way count as made by the write when the nearest
// existing one lets them be made.
std::optional<std::string> writeRefusal(const std::filesystem::path& file, bool makeFolders = false);

// Throws std::runtime_error for a file that cannot be written: failWriting's
// message, or, for a client that is not virtualised and sits in a protected
// folder, one that says what the player can do about it.
[[noreturn]] void refuseWriting(const std::filesystem::path& file, const std::string& reason,
                                const ClientVirtualisation& virtualStore);

// The files Play writes for one realmlist the client reads, each checked: the
// file itself, and for a virtualised client its VirtualStore copy when there
// is one (the client reads that instead) or in its place when the file cannot
// be written (the copy is then what the client reads). Throws
// std::runtime_error naming the file and the reason.
std::vector<std::filesystem::path> realmlistWrites(const std::filesystem::path& file,
                                                   const ClientVirtualisation& virtualStore);

// Makes the missing folders on the way to a VirtualStore copy. Throws
// std::runtime_error naming the file and the system's reason.
void makeFoldersFor(const std::filesystem::path& file);

// Creates or truncates the file in place (a linked file stays a link) and
// writes "set realmlist " and the address, with no line end. Throws
// std::runtime_error naming the file and the system's reason.
void writeRealmlist(const std::filesystem::path& file, std::string_view address);

// Throws std::runtime_error "Unable to write <file>: <reason>", the message of
// every file Play writes that it could not.
[[noreturn]] void failWriting(const std::filesystem::path& file, const std::string& reason);

// Throws std::runtime_error "<file> is too large (N MB)" for a realmlist
// larger than any realmlist is: its old bytes are kept while it is written.
void refuseTooLargeRealmlist(const std::filesystem::path& file);

// Throws std::runtime_error naming the link and where it leads when the file
// in the game folder, or a folder on its way there, is a link that leads out
// of the game folder: a game unpacked from an archive holding such links would
// otherwise have Play replace any file of the player's. A link that stays
// inside is written through.
void refuseLinksOutOf(const std::filesystem::path& gameFolder, const std::filesystem::path& file);

}  // namespace kovrel::launch
