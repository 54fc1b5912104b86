/*
 * Runs the import and export of a server list for the command line. Both functions turn the user's
 * file name into a path, hand it to the settings code and put the result into words: what was
 * imported goes to out, what was left out or failed to err. A std::exception ends here as a line
 * in err and kStatusFailed.
 */
#include "command_line.h"
#include "commands.h"
#include "settings/server_list_file.h"
#include "text/path_text.h"

#include <exception>

namespace kovrel::command {

int importList(settings::IniFile& store, const std::string& file, std::string& out, std::string& err)
{
    try {
        const settings::ImportResult result = settings::importServerList(store, text::pathFromText(file));
        for (const std::string& name : result.added)
            out += "Added " + name + "\n";
        if (result.alreadyListed > 0)
            out += std::to_string(result.alreadyListed) + " already in your list\n";
        // Servers left out do not fail the import, which still returns kStatusDone. A count of 3
        // reads "left out 3 servers whose names hold".
        if (result.leftOut > 0)
            err += "kovrel: left out " + std::to_string(result.leftOut) +
                   (result.leftOut == 1 ? " server whose name holds" : " servers whose names hold") +
                   " a line break or a NUL\n";
        // A file whose servers are all listed already does name some, so all three results must be
        // empty before this is said.
        if (result.added.empty() && result.alreadyListed == 0 && result.leftOut == 0)
            err += "kovrel: " + file + " names no server (no set realmlist or SET portal line)\n";
        return kStatusDone;
    } catch (const settings::WriteError& error) {
        // Caught ahead of the general handler, so that the reason is printed too.
        err += "kovrel: " + std::string(error.what()) + ": " + error.reason() + "\n";
        return kStatusFailed;
    } catch (const std::exception& error) {
        err += "kovrel: " + std::string(error.what()) + "\n";
        return kStatusFailed;
    }
}

int exportList(const settings::IniFile& store, const std::string& file, std::string& err)
{
    try {
        const settings::ExportResult result = settings::exportServerList(store, text::pathFromText(file));
        for (const std::string& name : result.leftOut)
            err += "kovrel: left out " + name + ": its address cannot be written as a set realmlist line\n";
        return kStatusDone;
    } catch (const std::exception& error) {
        err += "kovrel: " + std::string(error.what()) + "\n";
        return kStatusFailed;
    }
}

}  // namespace kovrel::command
