// Telling that the game is running already, natively or under Wine, from the
// processes of this user only.
#include "launch/running_client.h"
#include "support/running_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;
using namespace kovrel::launch;
using namespace kovrel::testing;

namespace {

// The game is <folder>/prefix/drive_c/Games/WoW/Wow.exe, inside a Wine prefix
// whose C: leads to drive_c; "<folder>", "<game>" and "<prefix>" in a case's
// texts stand for those paths.
struct RunningCase {
    // Ends up as the last part of the test's name, so each case needs its own, made of letters and
    // digits alone.
    const char* name;
    const char* program;  // "<game>" for the game file itself (a copy of sleep), else /bin/sleep
    const char* argv0;
    // Matters for the relative argument: "Wow.exe" counts as the game when this is the game's own
    // folder, and not when it is <folder>.
    const char* folder;      // working folder
    const char* winePrefix;  // WINEPREFIX of the process; null for none
    bool asNobody;
    bool running;
};

// Lets a failed case be reported by its name; without it GoogleTest would print the raw bytes of
// the struct.
std::ostream& operator<<(std::ostream& out, const RunningCase& c)
{
    return out << c.name;
}

// Apart from the first case the program is /bin/sleep, so the verdict has to come from argv0, the
// working folder, WINEPREFIX and the owner of the process.
const RunningCase kCases[] = {
    {"TheGameItself", "<game>", "sleeper", "<folder>", nullptr, false, true},
    {"AnArgumentNamingIt", "/bin/sleep", "<game>", "<folder>", nullptr, false, true},
    {"ARelativeArgumentInItsFolder", "/bin/sleep", "Wow.exe", "<prefix>/drive_c/Games/WoW", nullptr, false,
     true},
    {"ARelativeArgumentElsewhere", "/bin/sleep", "Wow.exe", "<folder>", nullptr, false, false},
    {"AZDrivePath", "/bin/sleep", "Z:<game\\>", "<folder>", nullptr, false, true},
    {"ACDrivePathInItsPrefix", "/bin/sleep", "C:\\Games\\WoW\\Wow.exe", "<folder>", "<prefix>", false, true},
    {"ACDrivePathInAnotherPrefix", "/bin/sleep", "C:\\Games\\WoW\\Wow.exe", "<folder>", "<folder>/other",
     false, false},
    {"AFileOfTheSameNameElsewhere", "/bin/sleep", "<folder>/copy/Wow.exe", "<folder>", nullptr, false, false},
    {"AnotherUsersProcess", "/bin/sleep", "<game>", "/", nullptr, true, false},
    {"AnotherProgram", "/bin/sleep", "sleep", "<folder>", nullptr, false, false},
};

class RunningClient : public ::testing::TestWithParam<RunningCase> {};

TEST_P(RunningClient, IsFoundFromTheFileItRuns)
{
    const RunningCase& c = GetParam();
    TempFolder folder;
    const fs::path prefix = folder / "prefix";
    const fs::path game = prefix / "drive_c" / "Games" / "WoW" / "Wow.exe";
    fs::create_directories(game.parent_path());
    fs::create_directories(prefix / "dosdevices");
    // The link's target is resolved from dosdevices, so "../drive_c" leads to
    // <folder>/prefix/drive_c, and C:\Games\WoW\Wow.exe is the game file.
    fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
    fs::copy_file("/bin/sleep", game);
    fs::create_directories(folder / "copy");
    fs::copy_file("/bin/sleep", folder / "copy" / "Wow.exe");
    // Replaces the first occurrence of each mark. "<game\>" is a mark of its own and gives the
    // path with backslashes: "Z:<game\>" turns into "Z:" followed by the whole game path in
    // Windows form.
    const auto expand = [&](std::string text) {
        std::string windowsGame = game.string();
        std::replace(windowsGame.begin(), windowsGame.end(), '/', '\\');
        for (const auto& [mark, value] : {std::pair<std::string, std::string>{"<game\\>", windowsGame},
                                          {"<game>", game.string()},
                                          {"<prefix>", prefix.string()},
                                          {"<folder>", folder.path().string()}})
            if (const auto at = text.find(mark); at != std::string::npos)
                text.replace(at, mark.size(), value);
        return text;
    };

    RunningProgramOptions options;
    options.program = expand(c.program);
    options.name = expand(c.argv0);
    options.folder = expand(c.folder);
    if (c.winePrefix)
        options.environment.push_back("WINEPREFIX=" + expand(c.winePrefix));
    options.asNobody = c.asNobody;
    EXPECT_FALSE(clientRunning(game)) << "running before the stand-in started";
    RunningProgram stand(options);
    // Stops here if nothing was started, since the cases that expect false would otherwise pass
    // without testing anything.
    ASSERT_TRUE(stand.started());

    EXPECT_EQ(clientRunning(game), c.running);
}

INSTANTIATE_TEST_SUITE_P(Processes, RunningClient, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
