// Which Wine starts a Windows game on Linux: the player's setting, WINE, the
// Lutris game's runner, the system's; Proton prefixes only through umu-run;
// and whether that Wine runs 32-bit programs.
#include "launch/program_start.h"
#include "launch/wine_choice.h"
#include "support/platform.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace kovrel::launch;
using namespace kovrel::testing;

namespace {

// Stands for any user other than the one running the tests. Giving a file away with chown takes
// root rights, so the case that uses this id needs them.
constexpr uid_t kNobody = 65534;

// The fifth byte of an ELF header gives the class, 1 for 32-bit and 2 for 64-bit, and it is the
// only byte in which these two differ. The text is split after \x7f because the E of "ELF" is a
// hex digit and would otherwise be read as part of the escape.
const std::string kElf32 = std::string("\x7f") + "ELF\x01\x01\x01";
const std::string kElf64 = std::string("\x7f") + "ELF\x02\x01\x01";

// The mode is set to exactly 0755 whatever the umask is. Only the owner can write the file then,
// so it passes the ownership checks until a case loosens the mode on purpose.
void writeProgram(const fs::path& file, const std::string& bytes = "#!/bin/sh\nexit 0\n")
{
    writeBytes(file, bytes);
    fs::permissions(file, fs::perms(0755));
}

// The layout function fills an empty folder, and wine names the program in it that is asked about.
struct LoaderCase {
    const char* name;
    std::function<void(const fs::path& root)> layout;
    const char* wine;  // relative to the root
    // Three answers: yes, no, or no value when the files do not settle it. "Cannot tell" must not
    // turn into "no".
    std::optional<bool> runs32Bit;
};

// Lets GoogleTest print a case by its name.
std::ostream& operator<<(std::ostream& out, const LoaderCase& c)
{
    return out << c.name;
}

// The same question is answered from different evidence: a loader beside wine64 in usr/lib/wine,
// the class of the runner's own binary, or the library folders of the runner.
const LoaderCase kLoaders[] = {
    {"DebianWithout32BitLoader",
     [](const fs::path& root) {
         // In this layout wine is a script that says nothing about its class, so the answer has to
         // come from the loaders in usr/lib/wine.
         writeProgram(root / "usr/bin/wine");
         writeProgram(root / "usr/lib/wine/wine64", kElf64);
     },
     "usr/bin/wine", false},
    {"DebianWith32BitLoader",
     [](const fs::path& root) {
         writeProgram(root / "usr/bin/wine");
         writeProgram(root / "usr/lib/wine/wine64", kElf64);
         // This one file turns the answer of the case above from no to yes.
         writeProgram(root / "usr/lib/wine/wine", kElf32);
     },
     "usr/bin/wine", true},
    {"DebianWithAnOddLoaderCannotTell",
     [](const fs::path& root) {
         writeProgram(root / "usr/bin/wine");
         // A loader of the right name that is not an ELF file proves neither answer, so the result
         // is empty and not false.
         writeProgram(root / "usr/lib/wine/wine", "#!/bin/sh\n");
     },
     "usr/bin/wine", std::nullopt},
    {"Runner32BitLoader",
     [](const fs::path& root) {
         writeProgram(root / "runner/bin/wine", kElf32);
         writeProgram(root / "runner/bin/wine64", kElf64);
     },
     "runner/bin/wine", true},
    {"Runner64BitWithThe32BitSide",
     [](const fs::path& root) {
         writeProgram(root / "runner/bin/wine", kElf64);
         // The binary is 64-bit, but the i386-windows folder shows that this Wine carries the
         // 32-bit side, so the class of the binary alone must not decide.
         fs::create_directories(root / "runner/lib/wine/i386-windows");
         fs::create_directories(root / "runner/lib/wine/x86_64-windows");
     },
     "runner/bin/wine", true},
    {"Runner64BitOnly",
     [](const fs::path& root) {
         writeProgram(root / "runner/bin/wine", kElf64);
         // The libraries are there without the 32-bit side, which makes it a firm no. The next
         // case has no library folder at all and so gives no answer.
         fs::create_directories(root / "runner/lib/wine/x86_64-windows");
     },
     "runner/bin/wine", false},
    {"Runner64BitWithoutLibrariesCannotTell",
     [](const fs::path& root) { writeProgram(root / "runner/bin/wine", kElf64); }, "runner/bin/wine",
     std::nullopt},
    {"DebiansWine64NamedWithoutThe32BitLoader",
     [](const fs::path& root) { writeProgram(root / "usr/lib/wine/wine64", kElf64); }, "usr/lib/wine/wine64",
     false},
    {"DebiansWine64NamedWithThe32BitLoader",
     [](const fs::path& root) {
         // The player may name wine64 itself. The loader beside it still decides: yes here, and no
         // in the case above, where it is absent.
         writeProgram(root / "usr/lib/wine/wine64", kElf64);
         writeProgram(root / "usr/lib/wine/wine", kElf32);
     },
     "usr/lib/wine/wine64", true},
    {"AScriptCannotTell", [](const fs::path& root) { writeProgram(root / "bin/wine"); }, "bin/wine",
     std::nullopt},
    {"AFifoIsNotWaitedOn",
     [](const fs::path& root) {
         fs::create_directories(root / "bin");
         // Opening a FIFO for reading blocks until somebody opens it for writing, and nobody does
         // here. A check that simply opened the file would hang the test.
         ASSERT_TRUE(makeFifo(root / "bin/wine"));
     },
     "bin/wine", std::nullopt},
};

class WineLoaders : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(WineLoaders, Tell32BitSupport)
{
    const LoaderCase& c = GetParam();
    TempFolder folder;
    c.layout(folder.path());
    EXPECT_EQ(wineRuns32BitPrograms(folder / c.wine), c.runs32Bit);
}

// The names become part of the test names, so each must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Wine, WineLoaders, ::testing::ValuesIn(kLoaders),
                         [](const auto& info) { return std::string(info.param.name); });

// A home with Lutris games, Wines of every kind, a game in a Wine prefix and
// one in a Proton prefix; "<root>" in a case's texts stands for its folder.
// Runs the rest of a test in another folder, and goes back at its end.
class ScopedCurrentFolder {
public:
    // The old folder is saved by the initialiser, before the body changes it.
    explicit ScopedCurrentFolder(const fs::path& folder) : before_(fs::current_path())
    {
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    // Uses the overload with an error code, because an exception leaving a destructor would end
    // the whole test program.
    ~ScopedCurrentFolder()
    {
        std::error_code ec;
        fs::current_path(before_, ec);
    }
    // A copy would change the folder back a second time, when the first owner may be long gone.
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    fs::path before_;
};

// Each path below is built from the members above it, so the order of declaration matters.
struct Home {
    TempFolder folder;
    ScopedEnvironment environment;
    fs::path home = folder / "home";
    fs::path game = home / "Games/wow/drive_c/WoW/Wow.exe";
    // The number in this path is what the plan must turn into a game id: compatdata/2280/pfx gives
    // GAMEID=umu-2280.
    fs::path protonPrefix = home / ".local/share/Steam/steamapps/compatdata/2280/pfx";
    fs::path protonGame = protonPrefix / "drive_c/WoW/Wow.exe";
    // The folder Kovrel runs in, where a case sets one (last, so the test
    // leaves it before its temporary folder goes).
    std::optional<ScopedCurrentFolder> runsIn;

    // Lays out the state that each case starts from. Its setup function then adds or changes only
    // what the case is about.
    Home()
    {
        environment.set("HOME", home.string());
        // PATH holds nothing but the scratch bin folder, so a Wine installed on the machine cannot
        // be picked up.
        environment.set("PATH", (folder / "bin").string());
        // Cleared so that the settings of whoever runs the tests cannot change which Wine is
        // chosen.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "WINE", "WINEPREFIX", "GAMEID"})
            environment.set(name, nullptr);
        writeProgram(folder / "bin/wine");
        writeProgram(folder / "bin/wine-staging");
        // Lies outside PATH, so it can be chosen only when the setting or WINE names it.
        writeProgram(folder / "custom/wine");
        writeBytes(game, "MZ");
        writeBytes(home / "Games/wow/system.reg", "WINE REGISTRY Version 2\n");
        writeBytes(protonGame, "MZ");
        writeBytes(protonPrefix / "system.reg", "WINE REGISTRY Version 2\n");
    }
    // A Lutris game file and its runner under the data folder.
    void lutrisGame(const fs::path& data, const std::string& yml, const char* runner = "lutris-7.2")
    {
        writeBytes(data / "games/world-of-warcraft-1700000000.yml", yml);
        if (runner)
            writeProgram(data / "runners/wine" / runner / "bin/wine");
    }
    // Replaces every mark, searching from the start again after each replacement, so a value must
    // not contain its own mark. "<home>/Games/wow" becomes the scratch folder's home/Games/wow.
    std::string expand(std::string text) const
    {
        for (const auto& [mark, value] :
             {std::pair<std::string, std::string>{"<root>", folder.path().string()},
              {"<home>", home.string()}})
            for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
                text.replace(at, mark.size(), value);
        return text;
    }
};

// Names the game both by its program and by its prefix, one plain and one in quotes, so both
// styles have to be read. The version is the name of the runner's folder under runners/wine. The
// marks must go through Home::expand before the text is written.
const std::string kLutrisYml = "game:\n  exe: <home>/Games/wow/drive_c/WoW/Wow.exe\n"
                               "  prefix: '<home>/Games/wow'\ngame_slug: world-of-warcraft\n"
                               "name: World of Warcraft\nrunner: wine\nwine:\n  version: lutris-7.2\n";

// Texts may hold marks because the table is built before any scratch folder exists. The test
// expands them.
struct ChoiceCase {
    const char* name;
    std::function<void(Home&)> setup;
    const char* setting;                   // Wine= in kovrel.ini
    bool proton;                           // the game in the Proton prefix
    std::vector<std::string> command;      // without the game; empty when refused
    std::vector<std::string> environment;  // the plan's entries
    // Empty when the game starts. In each refused case the command and the environment are both
    // empty, so a refusal leaves nothing to run.
    std::string refusal;
};

std::ostream& operator<<(std::ostream& out, const ChoiceCase& c)
{
    return out << c.name;
}

// Expected even where the setting and WINE both name a working Wine: the player's choice does not
// override the protection of a Proton prefix.
const std::string kProtonRefusal =
    "This game's prefix belongs to Steam's Proton; plain Wine would upgrade it. "
    "Install umu-launcher to start it, or start it from Steam.";

const ChoiceCase kChoices[] = {
    {"WineOnPath", [](Home&) {}, "", false, {"<root>/bin/wine"}, {"WINEPREFIX=<home>/Games/wow"}, ""},
    {"TheSettingWinsOverAll",
     [](Home& h) {
         // The setting, WINE and the Lutris runner each name a different program, so the resulting
         // command shows which of them won.
         h.environment.set("WINE", h.expand("<root>/bin/wine-staging"));
         h.lutrisGame(h.home / ".local/share/lutris", h.expand(kLutrisYml));
     },
     "<root>/custom/wine",
     false,
     {"<root>/custom/wine"},
     {"WINEPREFIX=<home>/Games/wow"},
     ""},
    {"TheSettingAsANameOnPath",
     [](Home&) {},
     "wine-staging",
     false,
     {"<root>/bin/wine-staging"},
     {"WINEPREFIX=<home>/Games/wow"},
     ""},
    {"ASettingThatIsNoProgramIsRefused",
     [](Home&) {},
     "<root>/missing/wine",
     false,
     {},
     {},
     "The Wine set in kovrel.ini (Wine=<root>/missing/wine) is not a program"},
    {"TheWineVariableWinsOverLutris",
     [](Home& h) {
         // An empty setting counts as not set, and WINE then comes before the Lutris runner.
         h.environment.set("WINE", h.expand("<root>/custom/wine"));
         h.lutrisGame(h.home / ".local/share/lutris", h.expand(kLutrisYml));
     },
     "",
     false,
     {"<root>/custom/wine"},
     {"WINEPREFIX=<home>/Games/wow"},
     ""},
    {"LutrisRunnerOfTheGamesPrefix",
     [](Home& h) { h.lutrisGame(h.home / ".local/share/lutris", h.expand(kLutrisYml)); },
     "",
     false,
     {"<home>/.local/share/lutris/runners/wine/lutris-7.2/bin/wine"},
     {"WINEPREFIX=<home>/Games/wow"},
     ""},
    {"LutrisUnderXdgDataHome",
     [](Home& h) {
         h.environment.set("XDG_DATA_HOME", h.expand("<root>/data"));
         h.lutrisGame(h.folder / "data/lutris", h.expand(kLutrisYml));
         // A second Lutris folder in the usual place also claims the game, but XDG_DATA_HOME takes
         // precedence, so the runner must come from there.
         h.lutrisGame(h.home / ".local/share/lutris", h.expand(kLutrisYml), "other");
     },
     "",
     false,
     {"<root>/data/lutris/runners/wine/lutris-7.2/bin/wine"},
     {"WINEPREFIX=<home>/Games/wow"},
     ""},
    {"LutrisFlatpak",
     [](Home& h) {
         // This game file has no prefix entry, so the game has to be recognised by its exe path
         // alone.
         h.lutrisGame(h.home / ".var/app/net.lutris.Lutris/data/lutris",
                      h.expand("game:\n  exe: \"<home>/Games/wow/drive_c/WoW/Wow.exe\"\nwine:\n"
                               "  version: wine-ge-8-26\n"),
                      "wine-ge-8-26");
     },
     "",
     false,
     {"<home>/.var/app/net.lutris.Lutris/data/lutris/runners/wine/wine-ge-8-26/bin/wine"},
     {"WINEPREFIX=<home>/Games/wow"},
     ""},
    {"LutrisGameInTheOlderConfigurationFolder",
     [](Home& h) {
         // The game file lies under .config and the runner under .local/share, so the runner must
         // not be looked for beside the game file.
         writeBytes(h.home / ".config/lutris/games/world-of-warcraft-1600000000.yml", h.expand(kLutrisYml));
         writeProgram(h.home / ".local/share/lutris/runners/wine/lutris-7.2/bin/wine");
     },
     "",
     false,
     {"<home>/.local/share/lutris/runners/wine/lutris-7.2/bin/wine"},
     {"WINEPREFIX=<home>/Games/wow"},
     ""},
    {"LutrisDefaultRunnerForAGameThatNamesNone",
     [](Home& h) {
         h.lutrisGame(h.home / ".local/share/lutris",
                      h.expand("game:\n  exe: <home>/Games/wow/drive_c/WoW/Wow.exe\nrunner: wine\n"),
                      "lutris-8.0");
         // The game file has no version, so it comes from the general wine.yml: lutris-8.0.
         writeBytes(h.home / ".config/lutris/runners/wine.yml", "wine:\n  version: lutris-8.0\n");
     },
     "",
     false,
     {"<home>/.local/share/lutris/runners/wine/lutris-8.0/bin/wine"},
     {"WINEPREFIX=<home>/Games/wow"},
     ""},
    {"LutrisGameOfAnotherPrefix",
     [](Home& h) {
         // The runner is installed, so falling back to the Wine on PATH can only come from the
         // game file belonging to another prefix.
         h.lutrisGame(h.home / ".local/share/lutris",
                      h.expand("game:\n  exe: <home>/Games/other/x.exe\n  prefix: <home>/Games/other\n"
                               "wine:\n  version: lutris-7.2\n"));
     },
     "",
     false,
     {"<root>/bin/wine"},
     {"WINEPREFIX=<home>/Games/wow"},
     ""},
    {"LutrisRunnerNotInstalled",
     [](Home& h) { h.lutrisGame(h.home / ".local/share/lutris", h.expand(kLutrisYml), nullptr); },
     "",
     false,
     {"<root>/bin/wine"},
     {"WINEPREFIX=<home>/Games/wow"},
     ""},
    {"LutrisVersionLeadingOutOfItsRunners",
     [](Home& h) {
         // Joined as it stands, the version ".." gives runners/wine/../bin/wine, which is
         // runners/bin/wine. That program is put there on purpose, so a choice that followed the
         // dots would find it and fail the case.
         writeProgram(h.home / ".local/share/lutris/runners/bin/wine");
         h.lutrisGame(h.home / ".local/share/lutris",
                      h.expand("game:\n  prefix: <home>/Games/wow\nwine:\n  version: ..\n"), nullptr);
     },
     "",
     false,
     {"<root>/bin/wine"},
     {"WINEPREFIX=<home>/Games/wow"},
     ""},
    {"AWineOfAnotherUserIsRefused",
     [](Home& h) { ASSERT_EQ(::chown(h.expand("<root>/custom/wine").c_str(), kNobody, kNobody), 0); },
     "<root>/custom/wine",
     false,
     {},
     {},
     "Wine is not started: <root>/custom/wine belongs to another user"},
    {"AWineOthersCanChangeIsRefused",
     [](Home& h) { fs::permissions(h.folder / "custom/wine", fs::perms(0777)); },
     "<root>/custom/wine",
     false,
     {},
     {},
     "Wine is not started: other users can change <root>/custom/wine"},
    {"AWineInAFolderOthersCanWriteIsRefused",
     [](Home& h) {
         // The program itself keeps mode 0755, but whoever can write to its folder can rename it
         // and put another in its place. In the next case the sticky bit limits renaming and
         // deleting to the owners, so the same write permission is accepted there.
         fs::permissions(h.folder / "custom", fs::perms(0777));
         h.environment.set("WINE", h.expand("<root>/custom/wine"));
     },
     "",
     false,
     {},
     {},
     "Wine is not started: other users can put another program in place of <root>/custom/wine"},
    {"AWineInAStickyFolderRuns",
     [](Home& h) { fs::permissions(h.folder / "custom", fs::perms(01777)); },
     "<root>/custom/wine",
     false,
     {"<root>/custom/wine"},
     {"WINEPREFIX=<home>/Games/wow"},
     ""},
    {"ALutrisRunnerOthersCanChangeIsRefused",
     [](Home& h) {
         // A runner found through Lutris is held to the same rule as one the player named. It is
         // refused outright, without falling back to the sound Wine on PATH.
         h.lutrisGame(h.home / ".local/share/lutris", h.expand(kLutrisYml));
         fs::permissions(h.home / ".local/share/lutris/runners/wine/lutris-7.2/bin/wine", fs::perms(0777));
     },
     "",
     false,
     {},
     {},
     "Wine is not started: other users can change "
     "<home>/.local/share/lutris/runners/wine/lutris-7.2/bin/wine"},
    {"RelativeFoldersOnPathAreNotSearched",
     [](Home& h) {
         // Relative to the folder Kovrel runs in, which is not the game's.
         h.runsIn.emplace(h.folder / "kovrel runs here");
         writeProgram(fs::current_path() / "kovrel-test-planted/wine");
         // All three entries are relative: an empty one, a folder name and ".". The second would
         // lead to the program just planted, so skipping them is what makes Wine count as not
         // installed.
         h.environment.set("PATH", h.expand(":kovrel-test-planted:."));
     },
     "",
     false,
     {},
     {},
     "Wine is not installed (no wine on PATH)"},
    {"ALutrisPrefixOfTheWholeFileSystemClaimsNoGame",
     [](Home& h) {
         // Every absolute path lies under "/", so this entry would claim the game although it says
         // nothing about it. The runner is installed, so only ignoring the prefix leads to the
         // Wine on PATH.
         h.lutrisGame(h.home / ".local/share/lutris", "game:\n  prefix: /\nwine:\n  version: lutris-7.2\n");
     },
     "",
     false,
     {"<root>/bin/wine"},
     {"WINEPREFIX=<home>/Games/wow"},
     ""},
    {"ProtonThroughUmu",
     [](Home& h) { writeProgram(h.folder / "bin/umu-run"); },
     "<root>/custom/wine",
     true,
     {"<root>/bin/umu-run"},
     {"WINEPREFIX=<home>/.local/share/Steam/steamapps/compatdata/2280/pfx", "GAMEID=umu-2280"},
     ""},
    {"ProtonKeepsThePlayersGameId",
     [](Home& h) {
         // The player's GAMEID is already in the environment, so the plan must not list one of its
         // own. Its entries are only what the start has to add.
         writeProgram(h.folder / "bin/umu-run");
         h.environment.set("GAMEID", "umu-wow");
     },
     "",
     true,
     {"<root>/bin/umu-run"},
     {"WINEPREFIX=<home>/.local/share/Steam/steamapps/compatdata/2280/pfx"},
     ""},
    {"ProtonChosenThroughWinePrefix",
     [](Home& h) {
         writeProgram(h.folder / "bin/umu-run");
         // The game lies in the plain prefix, but the player's WINEPREFIX points to the Proton one
         // and decides. The trailing slash must not hide the 2280 in the path. WINEPREFIX is
         // already set, so the plan adds only GAMEID.
         h.environment.set("WINEPREFIX", h.protonPrefix.string() + "/");
     },
     "",
     false,
     {"<root>/bin/umu-run"},
     {"GAMEID=umu-2280"},
     ""},
    {"AnUmuOthersCanChangeIsRefused",
     [](Home& h) {
         // The launcher gets the same permission check as Wine, with its own name in the message.
         writeProgram(h.folder / "bin/umu-run");
         fs::permissions(h.folder / "bin/umu-run", fs::perms(0777));
     },
     "",
     true,
     {},
     {},
     "umu-run is not started: other users can change <root>/bin/umu-run"},
    {"ProtonWithoutUmuIsRefused",
     [](Home& h) { h.environment.set("WINE", h.expand("<root>/custom/wine")); },
     "<root>/custom/wine",
     true,
     {},
     {},
     kProtonRefusal},
};

class WineChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(WineChoice, PicksTheWineThePlayerAndTheGameAskFor)
{
    const ChoiceCase& c = GetParam();
    // Each case gets a fresh home, and its setup must run before the plan is made, as planning
    // looks at the files and the environment as they are then.
    Home home;
    c.setup(home);
    const fs::path game = c.proton ? home.protonGame : home.game;

    const StartPlan plan = planStart(game, StartOptions{home.expand(c.setting), false});

    // The refusal is compared first, so that a failure shows the reason before the command that is
    // missing because of it.
    EXPECT_EQ(plan.refusal, home.expand(c.refusal));
    std::vector<std::string> command;
    for (const auto& word : c.command)
        command.push_back(home.expand(word));
    // The table leaves out the game, which must be the last word: "<root>/bin/wine" becomes that
    // program followed by the path of Wow.exe. A refused case expects an empty command, so nothing
    // is added to it.
    if (!command.empty())
        command.push_back(game.string());
    EXPECT_EQ(plan.command, command);
    std::vector<std::string> environment;
    for (const auto& entry : c.environment)
        environment.push_back(home.expand(entry));
    EXPECT_EQ(plan.environment, environment);
}

INSTANTIATE_TEST_SUITE_P(Wine, WineChoice, ::testing::ValuesIn(kChoices),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
