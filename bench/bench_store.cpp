// The settings store with 10,000 servers, beside reading and writing a file of the same size.
#include "bench_table.h"
#include "files/file_replace.h"
#include "settings/ini_file.h"
#include "settings/server_list_file.h"
#include "settings/server_records.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

using namespace kovrel::settings;
using namespace kovrel::files;
using namespace kovrel::bench;
namespace fs = std::filesystem;

// Times the settings store on a generated file of 10,000 servers and prints each figure as a ratio
// to plain file work on the same bytes. The reference times come first, then opening and listing,
// then loading, reading, saving and erasing through one shared store, with the operations that
// change the file after those that read it. An import into a nearly empty file follows, with its
// own reference made from the file it leaves behind. A failed self-check aborts the run before its
// figure is printed.
int main()
{
    const fs::path folder = fs::temp_directory_path() / ("kovrel-bench-store-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path ini = folder / "kovrel.ini";
    std::string bytes = "[main]\r\nwowpath=C:\\Games\\WoW\\WoW.exe\r\nFullInfo=1\r\n";
    for (int i = 0; i < 10000; ++i)
        bytes += "[Server " + std::to_string(i) + "]\r\nAddress=127.0.0." + std::to_string(1 + i % 250) +
                 ":3724\r\nPreloader=\r\nAltPath=\r\nComments=Server number " + std::to_string(i) + "\r\n";
    {
        // The temporary stream closes at the end of the statement, so the whole file is written
        // before it is first read.
        std::ofstream(ini, std::ios::binary) << bytes;
    }
    // An odd count, so the median is a real middle run: of 21 sorted times it is the eleventh.
    constexpr int kRuns = 21;

    const double read = medianMicros(kRuns, [&] {
        std::FILE* in = std::fopen(ini.c_str(), "rb");
        std::string content(bytes.size(), '\0');
        if (std::fread(content.data(), 1, content.size(), in) != content.size())
            std::abort();
        std::fclose(in);
    });
    const fs::path copy = folder / "copy.ini";
    const double write = medianMicros(kRuns, [&] { std::ofstream(copy, std::ios::binary) << bytes; });
    const double durable = medianMicros(kRuns, [&] { replaceFileContents(copy, bytes); });
    const double readWrite = read + write;

    // A new store in each run, so that opening the file is part of the figure; the measurements
    // after this one share a store.
    const double list = medianMicros(kRuns, [&] {
        IniFile store(ini);
        (void)ListServerNames(store);
    });
    // Listing once here, untimed, keeps the cost of a first listing out of the load runs.
    IniFile store(ini);
    (void)ListServerNames(store);
    TWoWServer server;
    const double load = medianMicros(kRuns, [&] { LoadServer(store, "Server 5000", server); });
    const std::vector<std::string> names = ListServerNames(store).value();
    std::size_t found = 0;
    const double every = medianMicros(5, [&] {
        for (const auto& name : names)
            found += store.ReadString(name, "Address").empty() ? 0 : 1;
    });
    // Five runs over 10,000 names must find 50,000 addresses. The 5 here is the run count above,
    // and the two have to change together.
    if (found != 5 * names.size())
        std::abort();
    const double save =
        medianMicros(kRuns, [&] { SaveServer(store, "Server 5000", "127.0.0.1:3724", "edited", "", ""); });
    // The reset puts Server 9999 back before each run, outside the timing; without it, runs after
    // the first would have nothing to erase.
    const double erase = medianMicros(
        kRuns, [&] { EraseServer(store, "Server 9999"); },
        [&] { SaveServer(store, "Server 9999", "127.0.0.1:3724", "", "", ""); });

    std::printf("| settings store, %zu KiB file of 10,000 servers | kovrel | reference | | ratio |\n",
                bytes.size() / 1024);
    printTimeRow("open and list the servers", list, "read + write the file", readWrite);
    printTimeRow("load one server", load, "read + write the file", readWrite);
    printTimeRow("save one server", save, "read + write the file", readWrite);
    printTimeRow("every server's address, one by one", every, "read + write the file", readWrite);
    printTimeRow("erase one server", erase, "read + write the file", readWrite);
    // The same figure as above, now against a replace that also syncs.
    printTimeRow("save one server", save, "synced replace of the file", durable);

    // An import of 100,000 listed servers into an empty list, beside a synced
    // replace of a settings file as large as the one it makes.
    const fs::path listFile = folder / "list.txt";
    {
        std::ofstream out(listFile, std::ios::binary);
        for (int i = 0; i < 100000; ++i)
            out << "# Name: Listed " << i % 1000 << "\r\nset realmlist 127.0.0." << 1 + i % 250 << ":"
                << 1000 + i % 50000 << "\r\n";
    }
    const fs::path imported = folder / "imported.ini";
    // The reset writes the target back to a bare [main] section before each run, so that every
    // import starts from an empty list.
    const double import = medianMicros(
        3,
        [&] {
            IniFile target(imported);
            if (importServerList(target, listFile).added.size() != 100000)
                std::abort();
        },
        [&] { std::ofstream(imported, std::ios::binary) << "[main]\r\n"; });
    // No reset follows the last run, so the file still holds the full import, and its bytes give
    // the reference the same size.
    std::string importedBytes;
    {
        std::ifstream in(imported, std::ios::binary);
        importedBytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const double importedReplace = medianMicros(3, [&] { replaceFileContents(copy, importedBytes); });
    printTimeRow("import 100,000 listed servers (1,000 names, 100 each)", import,
                 "synced replace of the file it makes", importedReplace);
    fs::remove_all(folder);
}
