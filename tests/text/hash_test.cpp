// FNV-1a of 64 bits: the names made with it stay the same from version to
// version, so the published values are checked.
#include "text/hash.h"

#include <gtest/gtest.h>

#include <string>

using namespace kovrel::text;

TEST(Fnv1a64, GivesThePublishedValuesOfBytes)
{
    EXPECT_EQ(fnv1a64(std::string_view()), 0xcbf29ce484222325ULL);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ULL);
    EXPECT_EQ(fnv1a64(std::string("\xFF", 1)), fnv1a64(std::string_view("\xFF", 1)));
}

TEST(Fnv1a64, TakesEachWideCharacterWhole)
{
    // A character below 256 hashes as its byte would.
    EXPECT_EQ(fnv1a64(L"foobar"), fnv1a64("foobar"));
    Fnv1a64 byHand;
    byHand.add(0x010C);
    EXPECT_EQ(fnv1a64(std::wstring_view(L"\u010C")), byHand.value());
    EXPECT_NE(fnv1a64(std::wstring_view(L"\u010C")), fnv1a64(std::wstring_view(L"\u000C")));
}

TEST(Fnv1a64, AddsUnitByUnitAsWholeTextDoes)
{
    Fnv1a64 hash;
    for (const char c : std::string("C:\\Games\\WoW"))
        hash.add(static_cast<unsigned char>(c));
    EXPECT_EQ(hash.value(), fnv1a64("C:\\Games\\WoW"));
}
