// "Wine..." of the options menu: which Wine starts the game, and the player's own choice.
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "window/fake_main_window.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace kovrel::window;
using kovrel::testing::FakeView;
using kovrel::testing::kThree;
using kovrel::testing::readBytes;
using kovrel::testing::TempFolder;
using kovrel::testing::Window;
using kovrel::testing::writeBytes;

namespace {

#ifndef _WIN32
// A program a Wine may be: the player's (root's here), in a folder only its owner may change.
fs::path fakeWine(const fs::path& folder, const char* name = "wine")
{
    // Creates missing parents too, as for "runner/bin", but the permissions below are set on the
    // last folder only.
    fs::create_directories(folder);
    // The mode is set outright (0755), so the result does not depend on the umask of whoever runs
    // the tests. Write access for group or others would make the program one that is refused.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const fs::path program = folder / name;
    writeBytes(program, "#!/bin/sh\n");
    // Set after writing, since the file must exist first. The execute bits are what make it count
    // as a program.
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    return program;
}

// One row: which sources are present, and which of the three programs and which reason the dialog
// must then show. The program is a key into the map built in the test, not a path.
struct WineSourceCase {
    bool setting;   // Wine= names the program in "set"
    bool variable;  // WINE names the program in "variable"
    const char* program;
    const char* reason;
};

class WineSources : public ::testing::TestWithParam<WineSourceCase> {};

// The dialog tells which Wine the start would run and why, in the start's own order.
TEST_P(WineSources, TheWineDialogShowsWhichWineStartsTheGameAndWhy)
{
    const WineSourceCase& row = GetParam();
    TempFolder wines;
    // All three programs exist in every row, so the outcome depends only on which sources name
    // them and not on what happens to be on disk.
    const fs::path set = fakeWine(wines / "set");
    const fs::path variable = fakeWine(wines / "variable");
    const fs::path onPath = fakeWine(wines / "path");
    kovrel::testing::ScopedEnvironment environment;
    environment.set("WINE", row.variable ? variable.c_str() : nullptr);
    // PATH holds just this one folder, so a Wine installed on the machine cannot be found instead.
    environment.set("PATH", (wines / "path").string());
    environment.set("WINEPREFIX", (wines / "no prefix").string());
    Window window(kThree);
    if (row.setting)
        window.logic->store()->WriteString("main", "Wine", set.string());
    window.logic->wineCommand();
    // An assertion, not an expectation, because the next check indexes the first question.
    ASSERT_EQ(window.view.wineQuestions.size(), 1u);
    const std::map<std::string, fs::path> programs{{"set", set}, {"variable", variable}, {"path", onPath}};
    EXPECT_EQ(window.view.wineQuestions[0],
              (WineQuestion{programs.at(row.program).string(), row.reason, row.setting}));
}

// The rows show the precedence: with both setting and variable present the setting wins, with the
// variable alone it beats PATH, and PATH is used when neither is there.
INSTANTIATE_TEST_SUITE_P(
    Rows, WineSources,
    ::testing::Values(WineSourceCase{true, true, "set", "Chosen here (Wine= in kovrel.ini)."},
                      WineSourceCase{false, true, "variable", "Set by the WINE variable."},
                      WineSourceCase{false, false, "path", "The wine found on PATH."}));

TEST(MainWindowLogic, TheWineChosenIsKeptAsWineInMainAndAutomaticRemovesIt)
{
    TempFolder wines;
    const fs::path chosen = fakeWine(wines / "runner" / "bin");
    Window window(kThree);
    // Answers and picked programs are queued ahead; choosing in the Wine dialog then takes its
    // program from the second list.
    window.view.wineAnswers = {WineAnswer::Choose};
    window.view.pickedPrograms = {chosen.string()};
    window.logic->wineCommand();
    EXPECT_TRUE(window.view.messages.empty());
    // Checks section, neighbour and line ends together: the key must land in [main] directly after
    // wowpath, not in a section of its own.
    EXPECT_NE(
        readBytes(window.settings).find("[main]\r\nwowpath=/g/Wow.exe\r\nWine=" + chosen.string() + "\r\n"),
        std::string::npos);
    window.view.wineAnswers = {WineAnswer::Automatic};
    window.logic->wineCommand();
    // The question was put before Automatic was answered, so it still shows the stored program as
    // the player's choice. Only the file read afterwards has lost the key.
    EXPECT_EQ(window.view.wineQuestions.back().program, chosen.string());
    EXPECT_TRUE(window.view.wineQuestions.back().chosen);
    EXPECT_EQ(readBytes(window.settings).find("Wine="), std::string::npos);
    // Cancelling the file dialog, or closing the Wine dialog, changes nothing.
    const std::string before = readBytes(window.settings);
    // One answer for two calls, and no program left to pick: the first call chooses and then
    // cancels the file dialog, the second finds no answer, which closes the Wine dialog.
    window.view.wineAnswers = {WineAnswer::Choose};
    window.logic->wineCommand();
    window.logic->wineCommand();
    EXPECT_EQ(readBytes(window.settings), before);
}

// One way to spoil a good program. Only the end of the reason is compared, because the temporary
// folder's path differs from run to run.
struct RefusedWineCase {
    const char* what;
    const char* reasonEnd;  // how the reason ends
};

class RefusedWines : public ::testing::TestWithParam<RefusedWineCase> {};

// The start's own rule: a program another user could change or replace is
// refused, with why, in the Wine dialog, which stays so the player can choose again.
TEST_P(RefusedWines, AreNotStoredAndTheDialogStaysWithWhy)
{
    // Kept as a std::string so that the comparisons below compare characters and not pointers. A
    // label that matches no branch would leave the program acceptable.
    const std::string what = GetParam().what;
    TempFolder wines;
    fs::path program = fakeWine(wines / "bin");
    if (what == "relative")
        program = "bin/wine";
    else if (what == "writable by others")
        fs::permissions(program, fs::perms::others_write, fs::perm_options::add);
    else if (what == "another user's")
        ASSERT_EQ(::chown(program.c_str(), 65534, 65534), 0);
    else if (what == "in a folder others may change")
        fs::permissions(wines / "bin", fs::perms::others_write, fs::perm_options::add);
    else if (what == "not a program")
        fs::permissions(program, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::remove);
    // In a folder of its own, so the damage done to "bin" does not touch it and the second choice
    // can succeed.
    const fs::path good = fakeWine(wines / "good");
    Window window(kThree);
    // Both answers are used up by a single wineCommand call: the first is refused, the dialog asks
    // again, and the second ends it.
    window.view.wineAnswers = {WineAnswer::Choose, WineAnswer::Choose};
    window.view.pickedPrograms = {program.string(), good.string()};
    window.logic->wineCommand();
    EXPECT_TRUE(window.view.messages.empty()) << "the reason is in the dialog, not a box over it";
    ASSERT_EQ(window.view.wineQuestions.size(), 2u);
    EXPECT_EQ(window.view.wineQuestions[0].refused, "");
    const WineQuestion& again = window.view.wineQuestions[1];
    EXPECT_TRUE(again.refused.starts_with("This program cannot start the game: ")) << again.refused;
    EXPECT_TRUE(again.refused.ends_with(GetParam().reasonEnd)) << again.refused;
    // A refused program must not become the current one, so the repeated question names the same
    // program as the first.
    EXPECT_EQ(again.program, window.view.wineQuestions[0].program) << "what starts the game is unchanged";
    // The second choice is kept, the refused one never was.
    const std::string stored = readBytes(window.settings);
    // The search includes the line end, so the whole value must match and not just the beginning
    // of a longer path.
    EXPECT_NE(stored.find("Wine=" + good.string() + "\r\n"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("Wine=" + program.string() + "\r\n"), std::string::npos) << stored;
}

// The two rows about write access for others expect the reason to end with the program's path,
// while the other three end in fixed words.
INSTANTIATE_TEST_SUITE_P(Rows, RefusedWines,
                         ::testing::Values(RefusedWineCase{"relative", "is not a full path"},
                                           RefusedWineCase{"writable by others", "/bin/wine"},
                                           RefusedWineCase{"another user's", "belongs to another user"},
                                           RefusedWineCase{"in a folder others may change", "/bin/wine"},
                                           RefusedWineCase{"not a program", "is not a program"}));
#endif

}  // namespace
