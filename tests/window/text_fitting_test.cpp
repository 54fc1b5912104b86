// Captions and paths shortened to fit their label.
#include "window/text_fitting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace kovrel::window;

namespace {

// Fitting measured in characters: a label as wide as this many.
auto fitsIn(std::size_t width)
{
    return [width](const std::string& text) { return text.size() <= width; };
}

TEST(TextFitting, ACaptionKeepsAsManyLeadingCharactersAsFitBeforeTheEllipsis)
{
    const struct {
        const char* text;
        std::size_t width;
        const char* shown;
    } cases[] = {
        {"127.0.0.1:3724", 14, "127.0.0.1:3724"},  // fits whole
        {"127.0.0.1:3724", 13, "127.0.0.1:..."},
        {"127.0.0.1:3724", 4, "1..."},
        {"127.0.0.1:3724", 2, "..."},  // nothing fits: the ellipsis alone
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width));
        EXPECT_EQ(MinimizeCaption(std::string(c.text), std::string("..."), fitsIn(c.width)), c.shown);
    }
}

TEST(TextFitting, APathGivesUpItsLeadingFoldersFirstAndKeepsItsFirstAndLastParts)
{
    const std::string path = "/home/player/Games/World of Warcraft/Wow.exe";
    const struct {
        std::size_t width;
        std::optional<std::string> shown;
    } cases[] = {
        {path.size(), path},
        {path.size() - 1, "/.../player/Games/World of Warcraft/Wow.exe"},  // the empty first part stays
        {36, "/.../Games/World of Warcraft/Wow.exe"},
        {35, "/.../World of Warcraft/Wow.exe"},
        {12, "/.../Wow.exe"},
        {11, std::nullopt},  // not even the first and the last part: the front end cuts the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(dropLeadingFolders(path, std::string("..."), fitsIn(c.width)), c.shown);
    }
    EXPECT_EQ(dropLeadingFolders(std::string("C:\\Games\\WoW\\Wow.exe"), std::string("..."), fitsIn(18)),
              std::optional<std::string>("C:\\...\\WoW\\Wow.exe"));
}

// A path shortens by one rule whichever separator it uses: each case, written
// with '/', holds as well with '\' and with the two mixed.
TEST(TextFitting, APathShortensTheSameWhicheverSeparatorItUses)
{
    const struct {
        std::string path;
        std::size_t width;
        std::string shown;
    } cases[] = {
        {"/home/player/Games/Wow.exe", 26, "/home/player/Games/Wow.exe"},
        {"/home/player/Games/Wow.exe", 25, "/.../player/Games/Wow.exe"},
        {"C:/Games/World of Warcraft/Wow.exe", 32, "C:/.../World of Warcraft/Wow.exe"},
        {"C:/Games/World of Warcraft/Wow.exe", 31, "C:/.../Wow.exe"},
        {"C:/Games/World of Warcraft/Wow.exe", 14, "C:/.../Wow.exe"},
        // Not even the first and the last part: the last part is cut at its end.
        {"/home/player/Wow-with-a-long-name.exe", 12, ".../Wow-w..."},
        {"C:/Wow-with-a-long-name.exe", 12, ".../Wow-w..."},
        // No separator: cut at its end like any caption.
        {"Wow-with-a-long-name.exe", 10, "Wow-wit..."},
    };
    const auto with = [](std::string text, char separator) {
        std::replace(text.begin(), text.end(), '/', separator);
        return text;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " in " + std::to_string(c.width));
        EXPECT_EQ(shortenPath(c.path, std::string("..."), fitsIn(c.width)), c.shown);
        EXPECT_EQ(shortenPath(with(c.path, '\\'), std::string("..."), fitsIn(c.width)), with(c.shown, '\\'));
    }
    EXPECT_EQ(shortenPath(std::string("C:\\Games/WoW\\Wow.exe"), std::string("..."), fitsIn(18)),
              "C:\\.../WoW\\Wow.exe");
}

// A huge text is measured a few times, in pieces about as long as the label
// holds, and shows as much as before.
TEST(TextFitting, AHugeTextIsMeasuredAFewTimes)
{
    const std::string huge(4 << 20, 'x');
    for (const std::size_t width : {std::size_t(0), std::size_t(3), std::size_t(100), std::size_t(4097)}) {
        SCOPED_TRACE(width);
        int measured = 0;
        std::size_t longest = 0;
        const auto fits = [&](const std::string& text) {
            if (++measured > 1)
                longest = std::max(longest, text.size());
            return text.size() <= width;
        };
        const std::string shown = shortenPath(huge, std::string("..."), fits);
        EXPECT_EQ(shown, std::string(width > 3 ? width - 3 : 0, 'x') + "...");
        EXPECT_LE(measured, 64);
        EXPECT_LE(longest, 2 * width + 8) << "after the whole text, only pieces about the label's size";
    }
}

}  // namespace

namespace {

struct LabelCase {
    const char* what;
    std::vector<std::string> folders;
    std::vector<std::string> labels;
};

class FolderLabels : public ::testing::TestWithParam<LabelCase> {};

// A side bar of found game folders shows each by the fewest last parts that
// tell it from the others, never fewer than its parent and its own name.
TEST_P(FolderLabels, EveryFolderReadsApartFromTheOthers)
{
    EXPECT_EQ(distinctFolderLabels(GetParam().folders), GetParam().labels) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FolderLabels,
    ::testing::Values(
        LabelCase{"one folder", {"/home/p/Games/wotlk"}, {"Games/wotlk"}},
        LabelCase{
            "the clients of one Battle.net install",
            {"/w/drive_c/World of Warcraft/_retail_", "/w/drive_c/World of Warcraft/_classic_",
             "/w/drive_c/World of Warcraft/_classic_era_"},
            {"World of Warcraft/_retail_", "World of Warcraft/_classic_", "World of Warcraft/_classic_era_"}},
        LabelCase{"the _retail_ of two prefixes",
                  {"/home/p/.wine/drive_c/Program Files (x86)/World of Warcraft/_retail_",
                   "/home/p/Games/battlenet/drive_c/Program Files (x86)/World of Warcraft/_retail_",
                   "/home/p/Games/battlenet/drive_c/Program Files (x86)/World of Warcraft/_classic_"},
                  {".wine/drive_c/Program Files (x86)/World of Warcraft/_retail_",
                   "battlenet/drive_c/Program Files (x86)/World of Warcraft/_retail_",
                   "World of Warcraft/_classic_"}},
        LabelCase{"a folder inside another of the same name", {"/g/wow/wow", "/g/wow"}, {"wow/wow", "g/wow"}},
        LabelCase{"Windows separators and a trailing one",
                  {"C:\\Games\\WoW\\", "D:\\Games\\WoW"},
                  {"C:\\Games\\WoW", "D:\\Games\\WoW"}}));

}  // namespace
