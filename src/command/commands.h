// The commands the dispatch runs, one file each. Each reads the opened
// settings, adds its texts to out and err and returns the exit status.
#pragma once

#include "settings/ini_file.h"

#include <string>
#include <vector>

namespace kovrel::command {

// --list: the servers' names, one a line; with --long (withDetails) each
// followed by its address and the login names kept for it, tab-separated.
int listServers(const settings::IniFile& store, bool withDetails, std::string& out);

// --play: the server's files written and its game or preloader started.
int play(const settings::IniFile& store, const std::string& wanted, std::string& err);

// --check, with --fix when fix: where the server's client looks and what it needs.
int check(const settings::IniFile& store, const std::string& wanted, bool fix, std::string& out,
          std::string& err);

// --import and --export: the server list read from a file, or written to one.
int importList(settings::IniFile& store, const std::string& file, std::string& out, std::string& err);
int exportList(const settings::IniFile& store, const std::string& file, std::string& err);

// --restore-wtf: the kept copies of the WTF folder listed, or the chosen one put back.
int restoreWtf(const settings::IniFile& store, const std::vector<std::string>& chosen, std::string& out,
               std::string& err);

}  // namespace kovrel::command
