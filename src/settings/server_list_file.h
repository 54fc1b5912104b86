// Server lists as servers publish them and as players share them: a
// realmlist.wtf, or a list of "set realmlist" / SET portal lines, each server's
// name and comment in "# Name:" and "# Comment:" lines above its line. Only
// names, addresses and comments travel: never a program path, a preloader, an
// argument or a Wine setting, so a shared list cannot make Kovrel run anything.
#pragma once

#include "ini_file.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovrel::settings {

// The address a line published for the client's files names: "set realmlist
// logon.example.org" or SET portal "logon.example.org:3724", in any letter
// case, quotes or none; nullopt for anything else.
std::optional<std::string> publishedAddress(std::string_view line);

struct ListedServer {
    std::string name;  // empty: the list gave none
    std::string address;
    std::string comments;
    bool operator==(const ListedServer&) const = default;
};

// One server for every line that names an address and is not commented out
// ("#", "//", "--" or ";" before it is no such line), in order; each takes the
// "# Name:" and "# Comment:" lines since the previous server's line, and
// without a "# Name:" line the text of a comment line directly above its line
// as its name ("# Frostmourne (3.3.5a)" names it "Frostmourne (3.3.5a)").
std::vector<ListedServer> readServerList(std::string_view text);

// The list as readServerList reads it back: a heading comment, then for each
// server its "# Name:" line, a "# Comment:" line when it has one, and
// "set realmlist <address>", CR LF line ends. A server whose address no such
// line can carry (empty, blanks or a double quote in it) is left out.
std::string writeServerList(const std::vector<ListedServer>& servers);

// Whether an address can be written as a line the list reads back.
bool listableAddress(std::string_view address);

struct ImportResult {
    std::vector<std::string> added;  // the names given, in order
    std::size_t leftOut = 0;         // servers whose name holds a NUL or a line break, not added
    std::size_t alreadyListed = 0;   // servers the list has already, by name and address, not added
};

// Reads the file (through files::RegularFile: a FIFO or device is refused) and
// adds one server per listed line, in one replacement of the settings file
// under its lock. A server whose name (letter case ignored; or that name as an
// import numbered it, "Name (2)") and address (exactly) are a server's there, or
// one added before it, is counted as already listed and not added. The others
// are named as listed (else by their address), made unique against
// the servers there and each other (" (2)", " (3)", ...; "main" is never a
// server's name), each with its comment and no preloader or game path. Nothing else
// in the settings changes. Throws std::runtime_error naming the file and the
// reason when it cannot be read, WriteError when the settings cannot be saved.
ImportResult importServerList(IniFile& store, const std::filesystem::path& file);

struct ExportResult {
    std::size_t written = 0;
    std::vector<std::string> leftOut;  // servers whose address no line can carry
};

// Writes every server's name, address and comment to the file, replacing it in
// one step. Throws std::runtime_error naming the file and the reason.
ExportResult exportServerList(const IniFile& store, const std::filesystem::path& file);

}  // namespace kovrel::settings
