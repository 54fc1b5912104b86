#include "command_line.h"
#include "command_support.h"
#include "commands.h"

namespace kovrel::command {

int listServers(const settings::IniFile& store, bool withDetails, std::string& out)
{
    for (const std::string& name : serverNames(store)) {
        out += name;
        if (withDetails) {
            // The address always has its column, empty or not; the names are
            // labelled, so that a missing one shifts nothing a reader looks for.
            out += "\t" + settings::ServerAddress(store, name);
            const settings::LoginNames names = settings::LoadLoginNames(store, name);
            if (!names.accountName.empty())
                out += "\taccount " + names.accountName;
            if (!names.realmName.empty())
                out += "\trealm " + names.realmName;
        }
        out += "\n";
    }
    return kStatusDone;
}

}  // namespace kovrel::command
