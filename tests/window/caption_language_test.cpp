// Which language the captions are shown in, from the names systems give their locales.
#include "support/scoped_environment.h"
#include "window/caption_language.h"

#include <gtest/gtest.h>

using namespace kovrel::window;

namespace {

// Checks in three steps how a locale name becomes a caption language: captionLanguage reduces one
// name to a language code, messagesLocale picks one of three variable values, and
// systemCaptionLanguage gives the code from the process's own environment. Each step has a row
// type, a fixture that carries one row, a test body and a table, so a new case is just a new row.
// The environment step is built only where _WIN32 is not defined.
struct LocaleCase {
    const char* name;
    const char* language;
};

class LocaleNames : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleNames, GiveTheLanguageCodeOrNone)
{
    // The name is streamed because the row type has no printer: googletest would show a failing
    // row only as raw bytes.
    EXPECT_EQ(captionLanguage(GetParam().name), GetParam().language) << GetParam().name;
}

// The code is lower-cased ("CS_cz" gives "cs") and not cut to two letters: "csb_PL.UTF-8" must
// give "csb", not "cs". Five letters, a space or a path separator give the empty string.
INSTANTIATE_TEST_SUITE_P(Rows, LocaleNames,
                         ::testing::Values(LocaleCase{"cs_CZ.UTF-8", "cs"}, LocaleCase{"cs_CZ", "cs"},
                                           LocaleCase{"cs", "cs"}, LocaleCase{"cs-CZ", "cs"},
                                           LocaleCase{"CS_cz.ISO-8859-2", "cs"},
                                           LocaleCase{"cs_CZ@euro", "cs"}, LocaleCase{"cs.UTF-8", "cs"},
                                           LocaleCase{"en_US.UTF-8", "en"}, LocaleCase{"de-DE", "de"},
                                           LocaleCase{"csb_PL.UTF-8", "csb"}, LocaleCase{"C", ""},
                                           LocaleCase{"C.UTF-8", ""}, LocaleCase{"POSIX", ""},
                                           LocaleCase{"", ""}, LocaleCase{"czech", ""},
                                           LocaleCase{"../cs", ""}, LocaleCase{"c s", ""},
                                           LocaleCase{"/usr/share/locale/cs", ""}));

struct VariablesCase {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* locale;
};

class LocaleVariables : public ::testing::TestWithParam<VariablesCase> {};

TEST_P(LocaleVariables, AreTakenInPosixOrder)
{
    const VariablesCase& row = GetParam();
    EXPECT_EQ(messagesLocale(row.lcAll, row.lcMessages, row.lang), row.locale);
}

// An empty value passes the choice on, while "C" is a value and ends it: {"", "C", "cs_CZ.UTF-8"}
// gives "C", not the Czech name behind it.
INSTANTIATE_TEST_SUITE_P(Rows, LocaleVariables,
                         ::testing::Values(VariablesCase{"", "", "cs_CZ.UTF-8", "cs_CZ.UTF-8"},
                                           VariablesCase{"", "cs_CZ.UTF-8", "en_GB.UTF-8", "cs_CZ.UTF-8"},
                                           VariablesCase{"C", "cs_CZ.UTF-8", "cs_CZ.UTF-8", "C"},
                                           VariablesCase{"cs_CZ.UTF-8", "C", "", "cs_CZ.UTF-8"},
                                           VariablesCase{"", "C", "cs_CZ.UTF-8", "C"},
                                           VariablesCase{"", "", "", ""}));

#ifndef _WIN32
struct EnvironmentCase {
    const char* lcAll;  // null: unset
    const char* lcMessages;
    const char* lang;
    const char* language;
};

class SystemLanguage : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(SystemLanguage, ComesFromTheLocaleVariables)
{
    const EnvironmentCase& row = GetParam();
    kovrel::testing::ScopedEnvironment environment;
    // All three variables are set or unset for each row, so the locale of the machine running the
    // tests cannot decide the result.
    environment.set("LC_ALL", row.lcAll);
    environment.set("LC_MESSAGES", row.lcMessages);
    environment.set("LANG", row.lang);
    EXPECT_EQ(systemCaptionLanguage(), row.language);
}

// "C.UTF-8" in LC_ALL hides a Czech LANG and leaves no language, whereas null and empty values
// both let LANG decide.
INSTANTIATE_TEST_SUITE_P(Rows, SystemLanguage,
                         ::testing::Values(EnvironmentCase{nullptr, nullptr, "cs_CZ.UTF-8", "cs"},
                                           EnvironmentCase{"", "", "cs_CZ.UTF-8", "cs"},
                                           EnvironmentCase{nullptr, nullptr, "de_DE.UTF-8", "de"},
                                           EnvironmentCase{"C.UTF-8", nullptr, "cs_CZ.UTF-8", ""},
                                           EnvironmentCase{nullptr, "cs_CZ.UTF-8", "C", "cs"},
                                           EnvironmentCase{nullptr, nullptr, nullptr, ""}));
#endif

}  // namespace
