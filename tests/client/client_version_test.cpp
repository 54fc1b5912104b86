/*
 * Checks how dotted text becomes a ClientVersion, how versions print and compare, and which
 * realmlist targets follow from a version. The tables pair a text with its expected result, and
 * the trace names the row that fails. The target rows go through ClientVersion::parse first, so a
 * mistake in parsing can fail them too.
 */
#include "client/client_info.h"
#include "client_printers.h"

#include <gtest/gtest.h>

using namespace kovrel::client;

namespace {

TEST(ClientVersion, IsReadFromDottedNumbers)
{
    // Three numbers are enough and the fourth then reads as 0, while two or five are refused. The
    // last number may fill 32 bits: 4294967295 is kept and 4294967296 refused, not wrapped to 0.
    const std::pair<const char*, std::optional<ClientVersion>> cases[] = {
        {"3.3.5.12340", ClientVersion{3, 3, 5, 12340}},
        {"1.12.1", ClientVersion{1, 12, 1, 0}},
        {"10.2.0.52649", ClientVersion{10, 2, 0, 52649}},
        {"0.0.0.4294967295", ClientVersion{0, 0, 0, 4294967295u}},
        {"0.0.0.4294967296", std::nullopt},
        {"1.2", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"", std::nullopt},
        {"1..3.4", std::nullopt},
        {"1.2.3.", std::nullopt},
        {" 1.2.3.4", std::nullopt},
        {"1.2.3.4 ", std::nullopt},
        {"1.2.3.-4", std::nullopt},
        {"1.2.3.4a", std::nullopt},
        {"v1.2.3", std::nullopt},
    };
    for (const auto& [text, version] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ClientVersion::parse(text), version);
    }
}

TEST(ClientVersion, PrintsFourNumbersAndOrdersByThemInTurn)
{
    EXPECT_EQ(toString({3, 3, 5, 12340}), "3.3.5.12340");
    EXPECT_EQ(toString(*ClientVersion::parse("1.12.1")), "1.12.1.0");
    // The parentheses around each braced value keep the macro from splitting it at its commas.
    EXPECT_LT((ClientVersion{1, 12, 1, 5875}), (ClientVersion{2, 0, 0, 0}));
    EXPECT_LT((ClientVersion{3, 3, 5, 12340}), (ClientVersion{3, 3, 5, 12341}));
    // 3 sorts before 10 as a number; compared as text, "4.10" would come first.
    EXPECT_LT((ClientVersion{4, 3, 4, 15595}), (ClientVersion{4, 10, 0, 0}));
    EXPECT_GT((ClientVersion{10, 0, 0, 0}), (ClientVersion{9, 99, 99, 99999}));
    EXPECT_EQ((ClientVersion{5, 4, 8, 18414}), *ClientVersion::parse("5.4.8.18414"));
}

TEST(ClientTargets, FollowTheFilesEachClientReads)
{
    const auto targets = [](bool root, bool locale, bool realmList, bool portal) {
        return ClientTargets{true, root, locale, realmList, portal};
    };
    const std::pair<const char*, ClientTargets> cases[] = {
        {"1.12.1.5875", targets(true, false, false, false)},
        {"2.4.3.8606", targets(true, false, false, false)},
        {"2.99.99.99999", targets(true, false, false, false)},
        {"3.0.0.0", targets(true, true, false, false)},
        {"3.3.5.12340", targets(true, true, false, false)},
        {"4.3.4.15595", targets(true, true, false, false)},
        {"5.0.3.99999", targets(true, true, false, false)},
        {"5.0.4.0", targets(true, true, true, false)},
        {"5.4.8.18414", targets(true, true, true, false)},
        {"5.99.0", targets(true, true, true, false)},
        {"6.0.0.0", targets(true, true, true, true)},
        {"7.3.5.26972", targets(true, true, true, true)},
        {"10.2.0.52649", targets(true, true, true, true)},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(targetsFor(ClientVersion::parse(text)), expected);
    }
    EXPECT_FALSE(targetsFor(std::nullopt).versionKnown);
}

}  // namespace
