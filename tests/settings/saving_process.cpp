// Saves servers one after another as fast as it can, as a second Kovrel
// would: "saving_process <settings file> <name prefix> <count>".
#include "settings/server_records.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    kovrel::settings::IniFile store(argv[1]);
    const int count = std::stoi(argv[3]);
    try {
        for (int i = 0; i < count; ++i)
            kovrel::settings::SaveServer(store, std::string(argv[2]) + std::to_string(i), "127.0.0.1:3724",
                                         "", "", "");
    } catch (const kovrel::settings::WriteError& error) {
        std::fprintf(stderr, "%s: %s\n", error.what(), error.reason().c_str());
        return 1;
    }
    return 0;
}
