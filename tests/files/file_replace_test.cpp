// What replacements killed half-way leave beside a file: removed when their
// process has ended, and only then.
#include "files/file_replace.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace kovrel::files;
using namespace kovrel::testing;

namespace {

TEST(FileReplace, LeftoverTemporaryFilesOfEndedProcessesAreRemoved)
{
    TempFolder folder;
    const auto path = folder / "kovrel.ini";
    writeBytes(path, "[main]\r\nwowpath=\r\n");
#ifdef _WIN32
    // No process has an id that is not a multiple of four.
    const unsigned long ended = 4001;
    const unsigned long parent = GetCurrentProcessId();  // running, like a second Kovrel
    const unsigned long self = GetCurrentProcessId();
#else
    // A process that has ended: its id is free again.
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);
    const pid_t parent = getppid();
    const pid_t self = getpid();
#endif
    const std::string stale = ".kovrel.ini.tmp-" + std::to_string(ended) + "-3";
    const std::string live = ".kovrel.ini.tmp-" + std::to_string(parent) + "-0";
    const std::string own = ".kovrel.ini.tmp-" + std::to_string(self) + "-7";
    for (const std::string& name : {stale, live, own, std::string(".kovrel.ini.tmp-x-1"),
                                    std::string(".other.ini.tmp-") + std::to_string(ended) + "-0"})
        writeBytes(folder / name, "half a save");

    removeLeftoverTemporaryFiles(path);

    EXPECT_FALSE(fs::exists(folder / stale));
    for (const std::string& kept : {live, own, std::string(".kovrel.ini.tmp-x-1"),
                                    std::string(".other.ini.tmp-") + std::to_string(ended) + "-0"})
        EXPECT_TRUE(fs::exists(folder / kept)) << kept;
    EXPECT_EQ(readBytes(path), "[main]\r\nwowpath=\r\n");
}

}  // namespace
