// The one conversion between the settings' 8-bit text and paths.
#include "text/path_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;
using namespace kovrel::text;

namespace {

#ifdef _WIN32

struct TextCase {
    const wchar_t* path;
    std::optional<std::string> exactly;  // the text in code page 1252; nullopt when it cannot hold the path
    std::string approximately;           // what textFromPath gives all the same
};

// A path is held as text only when the text names that path and no other: a
// character the code page lacks never becomes a look-alike ("ř" as "r").
TEST(PathText, OnlyPathsTheCodePageHoldsWholeBecomeText)
{
    if (GetACP() != 1252)
        GTEST_SKIP() << "the code page here is " << GetACP() << ", not Western (1252)";
    const TextCase cases[] = {
        {L"C:\\Games\\WoW\\Wow.exe", "C:\\Games\\WoW\\Wow.exe", "C:\\Games\\WoW\\Wow.exe"},
        {L"C:\\Jeux \u00e9t\u00e9\\Wow.exe", "C:\\Jeux \xe9t\xe9\\Wow.exe", "C:\\Jeux \xe9t\xe9\\Wow.exe"},
        {L"\u00dcberspiel \u00c6r\u00f8 \u00f1 \u20ac \u0160",
         "\xdc"
         "berspiel \xc6r\xf8 \xf1 \x80 \x8a",
         "\xdc"
         "berspiel \xc6r\xf8 \xf1 \x80 \x8a"},
        {L"C:\\\u30b2\u30fc\u30e0\\Wow.exe", std::nullopt, "C:\\???\\Wow.exe"},
        {L"C:\\Hry \u0159\u00ed\u0161e", std::nullopt,
         "C:\\Hry ?\xed\x9a"
         "e"},
        // Best-fit tables would write these as "a" and "L".
        {L"\u0101\u0141", std::nullopt, "??"},
        {L"", "", ""},
    };
    for (const TextCase& c : cases) {
        const fs::path path(c.path);
        const std::string name = textFromPath(path);
        EXPECT_EQ(textFromPathExactly(path), c.exactly) << name;
        EXPECT_EQ(representable(path), c.exactly.has_value()) << name;
        EXPECT_EQ(name, c.approximately);
        if (c.exactly)
            EXPECT_EQ(pathFromText(*c.exactly).native(), path.native()) << name;
        else
            EXPECT_NE(pathFromText(name).native(), path.native()) << "the text names another path: " << name;
    }
}

// Every byte the code page gives a character comes back as itself.
TEST(PathText, TextOfTheCodePageMakesTheRoundTrip)
{
    if (GetACP() != 1252)
        GTEST_SKIP() << "the code page here is " << GetACP() << ", not Western (1252)";
    for (int byte = 1; byte < 256; ++byte) {
        // Five bytes are no character of code page 1252.
        if (byte == 0x81 || byte == 0x8d || byte == 0x8f || byte == 0x90 || byte == 0x9d)
            continue;
        const std::string text = "Wow " + std::string(1, static_cast<char>(byte)) + ".exe";
        const fs::path path = pathFromText(text);
        EXPECT_EQ(textFromPathExactly(path), text) << "byte " << byte;
        EXPECT_EQ(textFromPath(path), text) << "byte " << byte;
    }
}

#else

// The bytes are the path's own, whatever they are.
TEST(PathText, EveryPathIsItsOwnBytes)
{
    for (const std::string text : {"/games/Wow.exe",
                                   "/Hry \xc5\x99\xc3\xad\xc5\xa1"
                                   "e",
                                   "\xff\xfe not UTF-8", ""}) {
        const fs::path path = pathFromText(text);
        EXPECT_EQ(path.native(), text);
        EXPECT_EQ(textFromPath(path), text);
        EXPECT_EQ(textFromPathExactly(path), text);
    }
}

#endif

}  // namespace
