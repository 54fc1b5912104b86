// Letter case of A to Z only: names compare so whatever the locale.
#include "text/ascii_case.h"

#include <gtest/gtest.h>

#include <string>

using namespace kovrel::text;

TEST(AsciiCase, FoldsOnlyTheLettersAToZ)
{
    EXPECT_EQ(loweredAscii("Data\\EnUS @[`{Z"), "data\\enus @[`{z");
    // Bytes beyond ASCII (UTF-8 of "Č", Latin-1 "É") are left as they are.
    EXPECT_EQ(loweredAscii("\xC4\x8C\xC9"), "\xC4\x8C\xC9");
    EXPECT_EQ(upperAscii('q'), 'Q');
    EXPECT_EQ(upperAscii('{'), '{');
    EXPECT_EQ(lowerAscii(L'W'), L'w');
    EXPECT_EQ(lowerAscii(static_cast<wchar_t>(0x010C)), static_cast<wchar_t>(0x010C));
}

TEST(AsciiCase, ComparesNamesWithTheirLetterCaseAside)
{
    EXPECT_TRUE(equalsIgnoreCase("Realmlist.WTF", "realmlist.wtf"));
    EXPECT_TRUE(equalsIgnoreCase("", ""));
    EXPECT_FALSE(equalsIgnoreCase("enUS", "enUS "));
    EXPECT_FALSE(equalsIgnoreCase("[", "{"));  // '[' and '{' are 32 apart, as letters are
    EXPECT_FALSE(equalsIgnoreCase("\xC9", "\xE9"));
}

TEST(AsciiCase, TellsAPrefixWithItsLetterCaseAside)
{
    EXPECT_TRUE(startsWithIgnoreCase("WowClassic.exe", "wowclassic"));
    EXPECT_TRUE(startsWithIgnoreCase("set", ""));
    EXPECT_FALSE(startsWithIgnoreCase("se", "set"));
    EXPECT_FALSE(startsWithIgnoreCase("Wow.exe", "WowClassic"));
}
