// The game's realmlist file: one line naming the server the client logs in to.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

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

// Creates or truncates the file in place (a linked file stays a link) and
// writes "set realmlist " and the address, with no line end. Throws
// std::runtime_error naming the file and the system's reason.
void writeRealmlist(const std::filesystem::path& file, std::string_view address);

// Throws std::runtime_error "Unable to write <file>: <reason>", the message of
// every file Play writes that it could not.
[[noreturn]] void failWriting(const std::filesystem::path& file, const std::string& reason);

}  // namespace kovrel::launch
