// What the parser and the commands share, kept here once: the length of a
// character, the form of a message, the servers of the settings and the
// settings file itself.
#pragma once

#include "settings/ini_file.h"
#include "settings/server_records.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovrel::command {

// The bytes of one character at the start of text: a whole UTF-8 sequence,
// or a single byte where there is none (a Windows code page's text).
std::size_t characterLength(std::string_view text);

// Every line of a message as the command line writes it: "kovrel: " first,
// the line end last. Nothing for an empty text.
std::string messageLines(std::string_view text);

// The servers in file order: every section but the first "main".
// A file without "main" (edited by hand) has no list to keep, unlike the
// window's: every section is a server then.
std::vector<std::string> serverNames(const settings::IniFile& store);

// The listed server of that name, letter case ignored; nullopt, and the
// message said, when there is none.
std::optional<settings::TWoWServer> findServer(const settings::IniFile& store, const std::string& wanted,
                                               std::string& err);

// The settings file a command reads, opened; null, and the message said, when
// it cannot be read or when the file named outright (namedOutright: by
// --settings) is not there.
std::unique_ptr<settings::IniFile> openCommandSettings(const std::filesystem::path& file, bool namedOutright,
                                                       std::string& err);

}  // namespace kovrel::command
