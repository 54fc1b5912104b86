#include "command_line.h"
#include "command_support.h"
#include "commands.h"

namespace kovrel::command {

int listServers(const settings::IniFile& store, std::string& out)
{
    for (const std::string& name : serverNames(store))
        out += name + "\n";
    return kStatusDone;
}

}  // namespace kovrel::command
