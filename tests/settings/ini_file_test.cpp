/*
 * Tests the settings store and the server records kept in it, mostly by comparing the exact bytes
 * left on disk. Tables of cases give a file, the operations on it and the file expected after;
 * further tests cover value reading, integer conversion, failed writes, links, special files and
 * changes made by other programs. A generated test builds its own model of sections and keys from
 * random lines and holds the store to it. Each test works in its own temporary folder, and many
 * open a second store on the same path so that the answer comes from the file rather than from
 * memory.
 */
#include "files/file_replace.h"
#include "settings/ini_file.h"
#include "settings/server_records.h"
#include "support/file_size_limit.h"
#include "support/file_times.h"
#include "support/platform.h"
#include "support/temp_folder.h"
#include "support/unprivileged.h"
#include "text/integer_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <random>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace kovrel::settings;
using kovrel::testing::copyModificationTime;
using kovrel::testing::readBytes;
using kovrel::testing::TempFolder;
using kovrel::testing::writeBytes;

namespace {

// One case: the file before (absent when nullopt), what is done to it, the file after.
struct FileCase {
    const char* name;
    // With nullopt no file is created at all, which differs from an empty string, which would
    // create a file of no bytes.
    std::optional<std::string> before;
    // Runs on a store opened after the file was put in place; checks inside it cover what the
    // final bytes cannot show.
    std::function<void(IniFile&)> operations;
    std::string after;
};

// Lets GoogleTest name the case in its messages instead of dumping the structure's bytes.
std::ostream& operator<<(std::ostream& out, const FileCase& c)
{
    return out << c.name;
}

class FileBytes : public ::testing::TestWithParam<FileCase> {};

TEST_P(FileBytes, OperationsLeaveExactBytes)
{
    TempFolder folder;
    const auto path = folder / "kovrel.ini";
    if (GetParam().before)
        writeBytes(path, *GetParam().before);
    IniFile store(path);
    // An ASSERT that fails inside the case's function leaves only that function, so the byte
    // comparison below still runs.
    GetParam().operations(store);
    // The store is still open here, so every operation must have reached the disk by the time it
    // returned, without help from a destructor.
    EXPECT_EQ(readBytes(path), GetParam().after);
}

// Each entry fixes one layout rule: where a new key or section goes, which of several duplicates
// is touched, which lines are kept, and that a rewrite ends every line with CR LF whatever the
// breaks were before.
const FileCase kFileCases[] = {
    {"FirstStartPathServerAndClose", std::nullopt,
     [](IniFile& s) {
         if (!s.SectionExists("main"))
             EnsureMainSection(s);
         // Replaces the empty value that EnsureMainSection has just written, so "main" ends up
         // with a single wowpath line.
         s.WriteString("main", "wowpath", "C:\\Games\\WoW\\WoW.exe");
         // The arguments run address, comments, preloader, alternative path, while the new section
         // is written as Address, Preloader, AltPath, Comments.
         SaveServer(s, "Test realm", "127.0.0.10:3724", "Local test server", "", "");
         s.WriteBool("Main", "FullInfo", true);
     },
     "[main]\r\nwowpath=C:\\Games\\WoW\\WoW.exe\r\nFullInfo=1\r\n[Test realm]\r\n"
     "Address=127.0.0.10:3724\r\nPreloader=\r\nAltPath=\r\nComments=Local test server\r\n"},
    {"FirstStartCreatesOnlyEmptyWowpath", std::nullopt,
     [](IniFile& s) {
         if (!s.SectionExists("main"))
             EnsureMainSection(s);
     },
     "[main]\r\nwowpath=\r\n"},
    {"EmptyHeaderGetsTheEntryInPlace", std::string("[main]\r\n[Realm]\r\nAddress=a\r\n"),
     [](IniFile& s) {
         // A header without entries does not count as an existing section, yet EnsureMainSection
         // must reuse that header instead of adding a second "main" at the end.
         ASSERT_FALSE(s.SectionExists("main"));
         EnsureMainSection(s);
     },
     "[main]\r\nwowpath=\r\n[Realm]\r\nAddress=a\r\n"},
    {"CarriageReturnOnlyFileIsReadAndRewrittenWithCrLf",
     std::string("[main]\rwowpath=x\r[Realm]\rAddress=a\r"),
     [](IniFile& s) {
         // Shows that a lone CR ends a line; otherwise the whole file would be one line and no
         // section would be found.
         ASSERT_EQ(s.ReadString("realm", "address"), "a");
         s.WriteString("Realm", "Comments", "c");
     },
     "[main]\r\nwowpath=x\r\n[Realm]\r\nAddress=a\r\nComments=c\r\n"},
    {"EraseKeyRemovesEveryLineOfTheKeyFromTheFirstSectionOnly",
     std::string("[main]\r\nwowpath=x\r\nWINE=/a\r\n; note\r\nwine=/b\r\n[Main]\r\nWine=/c\r\n"),
     [](IniFile& s) { s.EraseKey("main", "Wine"); },
     "[main]\r\nwowpath=x\r\n; note\r\n[Main]\r\nWine=/c\r\n"},
    {"EraseKeyOfAMissingKeyOrSectionLeavesTheFileAlone", std::string("[main]\nwowpath=x\n"),
     [](IniFile& s) {
         // The LF breaks serve as a marker: any rewrite would turn them into CR LF, so unchanged
         // bytes mean that nothing was written.
         s.EraseKey("main", "Wine");
         s.EraseKey("Realm", "Address");
     },
     "[main]\nwowpath=x\n"},
    {"LetterCaseFindsTheExistingSectionAndKey", std::string("[MAIN]\nWOWPATH=old\n"),
     [](IniFile& s) { s.WriteString("main", "wowpath", "new"); }, "[MAIN]\r\nWOWPATH=new\r\n"},
    {"NewKeyGoesAfterLastEntryNotAfterComments",
     std::string("[main]\r\nwowpath=x\r\n; kept note\r\n\r\n[Realm]\r\nAddress=a\r\n"),
     [](IniFile& s) { s.WriteBool("Main", "FullInfo", false); },
     "[main]\r\nwowpath=x\r\nFullInfo=0\r\n; kept note\r\n\r\n[Realm]\r\nAddress=a\r\n"},
    {"UnknownLinesSurviveARewrite",
     std::string("; top comment\r\nstray line\r\n[main]\r\n  wowpath = spaced \r\nno equals here\r\n"),
     [](IniFile& s) { s.WriteString("main", "FullInfo", "1"); },
     "; top comment\r\nstray line\r\n[main]\r\n  wowpath = spaced \r\nFullInfo=1\r\nno equals here\r\n"},
    {"DuplicatesFirstMatchIsWritten",
     std::string("[main]\r\nwowpath=1\r\nwowpath=2\r\n[Main]\r\nwowpath=3\r\n"),
     [](IniFile& s) {
         // Reading and writing must pick the same one of several equal keys, or a value just
         // written would not be the one read back.
         ASSERT_EQ(s.ReadString("main", "wowpath"), "1");
         s.WriteString("main", "wowpath", "x");
     },
     "[main]\r\nwowpath=x\r\nwowpath=2\r\n[Main]\r\nwowpath=3\r\n"},
    {"SaveUnderExistingNameOverwritesInPlaceAndKeepsExtraKeys",
     std::string("[main]\r\nwowpath=\r\n[Realm]\r\nComments=old\r\nExtra=kept\r\nAddress=old\r\n[Other]"
                 "\r\nAddress=o\r\n"),
     [](IniFile& s) { SaveServer(s, "REALM", "new:1", "c", "p", "alt"); },
     "[main]\r\nwowpath=\r\n[Realm]\r\nComments=c\r\nExtra=kept\r\nAddress=new:1\r\nPreloader=p\r\n"
     "AltPath=alt\r\n[Other]\r\nAddress=o\r\n"},
    {"SaveCreatesMainWhenMissing", std::string("[Realm]\r\nAddress=a\r\n"),
     [](IniFile& s) { SaveServer(s, "New", "b", "", "", ""); },
     "[Realm]\r\nAddress=a\r\n[main]\r\nwowpath=\r\n[New]\r\nAddress=b\r\nPreloader=\r\nAltPath=\r\n"
     "Comments=\r\n"},
    {"EraseRemovesHeaderAndEntriesOfFirstMatch",
     std::string("[main]\r\nwowpath=\r\n[A]\r\nAddress=1\r\n; note of A\r\n[B]\r\nAddress=2\r\n"),
     [](IniFile& s) { EraseServer(s, "a"); }, "[main]\r\nwowpath=\r\n[B]\r\nAddress=2\r\n"},
    {"EditIsEraseThenSaveInOneWriteMovingTheServerToTheEnd",
     std::string("[main]\r\nwowpath=\r\n[A]\r\nAddress=1\r\nExtra=lost\r\n[B]\r\nAddress=2\r\n"),
     [](IniFile& s) {
         // The erase and the save belong to one update, which takes effect with commit(). Erasing
         // first is what drops Extra=lost and moves A behind B; a plain save over A would keep its
         // place and its extra key, as the overwriting case above shows.
         IniFile::Update update(s);
         EraseServer(s, "A");
         SaveServer(s, "A", "3", "", "", "");
         update.commit();
     },
     "[main]\r\nwowpath=\r\n[B]\r\nAddress=2\r\n[A]\r\nAddress=3\r\nPreloader=\r\nAltPath=\r\nComments=\r\n"},
    {"LineBreaksAreRefusedAndNothingIsWritten", std::string("[main]\r\nwowpath=x\r\n"),
     [](IniFile& s) {
         // Accepted as it stands, this value would become three lines on disk and bring a new
         // section with it.
         EXPECT_THROW(s.WriteString("main", "wowpath", "a\r\n[evil]\r\nAddress=1"), InvalidEntry);
         EXPECT_THROW(s.WriteString("main", "wowpath", "a\rb"), InvalidEntry);
         EXPECT_THROW(s.WriteString("evil]\r\n[main", "wowpath", "x"), InvalidEntry);
         // The address is valid and only the comment has a line break, so this also checks that no
         // part of the server is saved when one field is refused.
         EXPECT_THROW(SaveServer(s, "Realm", "ok", "two\nlines", "", ""), InvalidEntry);
         EXPECT_THROW(SaveServer(s, "Realm\n", "ok", "", "", ""), InvalidEntry);
         EXPECT_THROW(EraseServer(s, "main\n"), InvalidEntry);
         // Lines are split at the first equals sign, so this key would read back as "key" with the
         // value "x=y".
         EXPECT_THROW(s.WriteString("main", "key=x", "y"), InvalidEntry);
         // The refused calls must leave no trace in the store's own view either, not just in the
         // file.
         EXPECT_EQ(s.ListSections(), std::vector<std::string>{"main"});
     },
     "[main]\r\nwowpath=x\r\n"},
};

// The case name becomes part of the test name, so each must be unique and hold only characters
// GoogleTest accepts there, such as letters and digits.
INSTANTIATE_TEST_SUITE_P(Store, FileBytes, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One case: a value line as stored, and what ReadString gives for it.
struct ValueCase {
    const char* name;
    // The text placed directly after "k=", so blanks and quotes in it reach the reader untouched.
    const char* stored;
    std::string read;
};

std::ostream& operator<<(std::ostream& out, const ValueCase& c)
{
    return out << c.name;
}

class ValueReading : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueReading, BlanksAndOnePairOfQuotesAreDropped)
{
    TempFolder folder;
    writeBytes(folder / "kovrel.ini", std::string("[s]\r\nk=") + GetParam().stored + "\r\n");
    // Asks with capital letters for a section and key stored in small ones, so each case also
    // depends on lookups ignoring letter case.
    EXPECT_EQ(IniFile(folder / "kovrel.ini").ReadString("S", "K"), GetParam().read);
}

// Blanks go first, then one matching pair of quotes: a blank, "padded quotes" in quotes and a
// blank lose both layers, while doubled quotes around inner keep one pair. A lone quote is both
// first and last character of its value and must not be taken for a pair.
INSTANTIATE_TEST_SUITE_P(
    Store, ValueReading,
    ::testing::Values(ValueCase{"Plain", "plain", "plain"},
                      ValueCase{"BlanksAround", "  padded \t", "padded"},
                      ValueCase{"DoubleQuotes", "\"double\"", "double"},
                      ValueCase{"SingleQuotes", "'single'", "single"},
                      ValueCase{"QuotesInsideBlanks", " \"padded quotes\" ", "padded quotes"},
                      ValueCase{"UnmatchedQuotesStay", "\"mixed'", "\"mixed'"},
                      ValueCase{"OnlyOnePairDropped", "\"\"inner\"\"", "\"inner\""},
                      ValueCase{"LoneQuoteStays", "\"", "\""}, ValueCase{"EqualsSignInValue", "a=b", "a=b"},
                      ValueCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Store, ValuesAreCutAt2047Characters)
{
    TempFolder folder;
    // Three mebibytes of one letter, so a limit that failed would show as a far longer result.
    const std::string huge(3 * 1024 * 1024, 'v');
    writeBytes(folder / "kovrel.ini", "[s]\r\nk=" + huge + "\r\n");
    EXPECT_EQ(IniFile(folder / "kovrel.ini").ReadString("s", "k"), std::string(2047, 'v'));
}

// A value that parses as an integer is true unless it is zero; one that does not parse, is empty
// or is missing gives the caller's default.
TEST(Store, ReadBoolReadsIntegersAndFallsBackToTheDefault)
{
    TempFolder folder;
    writeBytes(folder / "kovrel.ini",
               "[s]\r\none=1\r\nzero=0\r\nhex=$10\r\nhexzero=0x0\r\nneg= -1\r\nword=yes\r\nempty=\r\n");
    IniFile store(folder / "kovrel.ini");
    // For values that parse, the default passed is the opposite of the expected answer, so falling
    // back to it by mistake would fail the check.
    EXPECT_TRUE(store.ReadBool("s", "one", false));
    EXPECT_FALSE(store.ReadBool("s", "zero", true));
    EXPECT_TRUE(store.ReadBool("s", "hex", false));
    EXPECT_FALSE(store.ReadBool("s", "hexzero", true));
    EXPECT_TRUE(store.ReadBool("s", "neg", false));
    // "word" is asked for with both defaults, since a single call could not tell a fixed answer
    // from the default being returned.
    EXPECT_TRUE(store.ReadBool("s", "word", true));
    EXPECT_FALSE(store.ReadBool("s", "word", false));
    EXPECT_TRUE(store.ReadBool("s", "empty", true));
    EXPECT_FALSE(store.ReadBool("s", "missing", false));
}

TEST(Store, IntegerConversion)
{
    // Hexadecimal text may fill all 32 bits and is taken as a bit pattern, so $FFFFFFFF gives -1,
    // while $100000000 needs a 33rd bit and is refused. Decimal text must fit the signed range, so
    // 2147483648 is refused although it is only one above the largest value. Blanks are accepted
    // before the number but not after it.
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"80", 80},
        {"  +80", 80},
        {"-1", -1},
        {"$1F", 31},
        {"0x1f", 31},
        {"-0X10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"$100000000", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"80 ", std::nullopt},
        {"0x", std::nullopt},
        {"-", std::nullopt},
        {"8a", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(kovrel::text::parseInteger(text), expected) << "'" << text << "'";
}

TEST(Store, AwkwardServerNamesReadBackExactlyAndStayInTheirOwnSection)
{
    TempFolder folder;
    IniFile store(folder / "kovrel.ini");
    EnsureMainSection(store);
    // Names that a careless header reader would cut or trim: brackets inside, blanks at either
    // end, blanks alone, letters outside ASCII. The fourth is written as [x] [main], which must be
    // read up to its last bracket and not be taken for "main".
    const std::vector<std::string> names = {"a]b",  " main", "main ",         "x] [main",
                                            "[br]", "  ",    "Žluťoučký kůň", "semi;colon=eq"};
    for (const auto& name : names)
        SaveServer(store, name, "<" + name + ">", "", "", "");
    // Written after the look-alikes " main", "main " and "x] [main" are in the file, so the value
    // has to find the one true "main" among them.
    store.WriteString("main", "wowpath", "game");

    // A second store must recover the names from the file's bytes; the first could answer from
    // what it already holds.
    IniFile reread(folder / "kovrel.ini");
    EXPECT_EQ(ListServerNames(reread), names);
    // Each address is built from its server's name, so an entry that landed in another section
    // shows up as the wrong address.
    for (const auto& name : names) {
        TWoWServer server;
        LoadServer(reread, name, server);
        EXPECT_EQ(server.address, "<" + name + ">") << name;
    }
    EXPECT_EQ(reread.ReadString("main", "wowpath"), "game");
    // Had a look-alike name been folded into "main", its Address would be found here.
    EXPECT_EQ(reread.ReadString("main", "Address"), "");
}

TEST(Store, ListServerNamesWithoutMainIsNoList)
{
    TempFolder folder;
    writeBytes(folder / "kovrel.ini", "[A]\r\nAddress=1\r\n");
    IniFile store(folder / "kovrel.ini");
    // A missing "main" gives nullopt rather than an empty list, so callers can tell it from a file
    // that has "main" but no servers.
    EXPECT_EQ(ListServerNames(store), std::nullopt);
}

TEST(Store, ListServerNamesDropsOnlyTheFirstMain)
{
    TempFolder folder;
    // The first "main" has no entries, yet it is enough for a list to be given and is itself left
    // out of it. The later MAIN is listed like a server, and the order is that of the file.
    writeBytes(folder / "kovrel.ini", "[B]\r\nx=1\r\n[Main]\r\n[A]\r\n[MAIN]\r\nx=2\r\n");
    EXPECT_EQ(ListServerNames(IniFile(folder / "kovrel.ini")),
              std::optional(std::vector<std::string>{"B", "A", "MAIN"}));
}

TEST(Store, AFailedWriteNamesTheFileAndKeepsItsContent)
{
#ifdef _WIN32
    // Another program holding the file without sharing it stands in for a full disk.
    TempFolder folder;
    const auto path = folder / "kovrel.ini";
    const std::string before = "[main]\r\nwowpath=kept\r\n";
    writeBytes(path, before);
    IniFile store(path);
    // A share mode of 0 refuses every other open of the file until this handle is closed.
    HANDLE holder =
        CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // These stay empty unless the save throws, so a save that wrongly succeeds fails the
    // comparison of the message below.
    std::string message;
    std::string reason;
    try {
        SaveServer(store, "Realm", std::string(200, 'a'), "", "", "");
    } catch (const WriteError& error) {
        message = error.what();
        reason = error.reason();
    }
    // Closed before the file is read back, since the checks could not open it while it is held.
    CloseHandle(holder);
    EXPECT_EQ(message, "Unable to write to " + path.string());
    // Windows names the sharing; Wine's ReplaceFileW says access is denied.
    const std::vector<std::string> reasons{std::system_category().message(ERROR_SHARING_VIOLATION),
                                           std::system_category().message(ERROR_UNABLE_TO_REMOVE_REPLACED),
                                           std::system_category().message(ERROR_ACCESS_DENIED),
                                           std::make_error_code(std::errc::permission_denied).message()};
    EXPECT_NE(std::find(reasons.begin(), reasons.end(), reason), reasons.end()) << reason;
    EXPECT_EQ(readBytes(path), before);
    // Counts the folder's entries: one is the settings file itself, a second would be an
    // unfinished replacement.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
        << "a temporary file was left behind";
    // Besides showing that the store still works, the expected bytes hold no Realm section, so the
    // failed save must not linger in memory and come out with the next write.
    store.WriteString("main", "FullInfo", "1");
    EXPECT_EQ(readBytes(path), "[main]\r\nwowpath=kept\r\nFullInfo=1\r\n");
#else
    TempFolder folder;
    const auto path = folder / "kovrel.ini";
    const std::string before = "[main]\r\nwowpath=kept\r\n";
    writeBytes(path, before);
    IniFile store(path);

    std::string message;
    std::string reason;
    try {
        // The file has 22 bytes now and would pass 64 with the 200-character address, so the write
        // is cut short. The limit lasts only as long as this object, which ends with the try
        // block, before the checks and the later write.
        kovrel::testing::FileSizeLimit fullDisk(64);
        SaveServer(store, "Realm", std::string(200, 'a'), "", "", "");
    } catch (const WriteError& error) {
        message = error.what();
        reason = error.reason();
    }

    EXPECT_EQ(message, "Unable to write to " + path.string());
    // The system's text for the error of exceeding a file size limit, so the reason handed on is
    // the one the write met.
    EXPECT_EQ(reason, "File too large");
    EXPECT_EQ(readBytes(path), before);
    // The store must drop the server it could not write instead of showing it as saved.
    EXPECT_EQ(store.ReadString("Realm", "Address"), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
        << "the temporary file was left behind";

    // The store goes on working once writing is possible again.
    store.WriteString("main", "FullInfo", "1");
    EXPECT_EQ(readBytes(path), "[main]\r\nwowpath=kept\r\nFullInfo=1\r\n");
#endif
}

TEST(Store, AFifoOrDeviceIsNeverWaitedOnNorReplaced)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no FIFOs or device files in folders";
#else
    TempFolder folder;
    const auto fifo = folder / "kovrel.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Reading this device never ends, so a store that read it to the end would hang; the link also
    // checks that the type is judged by the target.
    fs::create_symlink("/dev/zero", folder / "device.ini");
    for (const fs::path& path : {fifo, folder / "device.ini"}) {
        IniFile store(path);  // an ordinary open of the FIFO would block here for ever
        // A path of this kind lists no sections and raises nothing on reading; the refusal comes
        // only with the write below.
        EXPECT_EQ(store.ListSections(), std::vector<std::string>{}) << path;
        try {
            EnsureMainSection(store);
            // Unlike FAIL, this does not leave the test, so the second path is still tried after a
            // failure on the first.
            ADD_FAILURE() << "no error for " << path;
        } catch (const WriteError& error) {
            EXPECT_EQ(std::string(error.what()), "Unable to write to " + path.string());
            EXPECT_EQ(error.reason(), "not a regular file");
        }
    }
    // A replacement renamed over the path would have turned the FIFO into a regular file.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(folder / "device.ini"));
#endif
}

TEST(Store, AWriteUnderARegularFileFails)
{
    TempFolder folder;
    writeBytes(folder / "file", "x");
    // A regular file stands where a folder is needed, so the settings file can be neither read nor
    // created.
    const auto path = folder / "file" / "kovrel.ini";
    IniFile store(path);
    // Reading through such a path gives the empty answer of a missing file; only the write is an
    // error.
    EXPECT_EQ(store.ReadString("main", "wowpath"), "");
    EXPECT_FALSE(store.SectionExists("main"));
    try {
        EnsureMainSection(store);
        FAIL() << "no error";
    } catch (const WriteError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + path.string());
    }
}

TEST(Store, ALinkedFileKeepsItsLinkAndTheTargetsPermissions)
{
    TempFolder folder;
    const auto target = folder / "elsewhere" / "real.ini";
    writeBytes(target, "[main]\r\nwowpath=\r\n");
#ifdef _WIN32
    if (!kovrel::testing::makeLink(target, folder / "kovrel.ini"))
        GTEST_SKIP() << "links to files cannot be made here (Windows without the privilege)";
    const fs::perms kept = fs::status(target).permissions();
#else
    // Set to a mode apart from the usual 0644, so that a replacement created with default
    // permissions would be noticed.
    fs::permissions(target, fs::perms(0640));
    fs::create_symlink(target, folder / "kovrel.ini");
    const fs::perms kept = fs::perms(0640);
#endif

    IniFile store(folder / "kovrel.ini");
    store.WriteString("main", "wowpath", "linked");

    // Replacing the file at the link's own path would leave a regular file there and the old
    // content in the target; the new bytes have to go to the target.
    EXPECT_TRUE(kovrel::testing::linksTo(folder / "kovrel.ini", target));
    EXPECT_EQ(readBytes(target), "[main]\r\nwowpath=linked\r\n");
    EXPECT_EQ(fs::status(target).permissions(), kept);

#ifdef _WIN32
    if (kovrel::testing::underWine())
        return;  // Windows calls under Wine do not see a link that leads nowhere
#endif
    // A link whose target does not exist yet stays a link too.
    fs::create_symlink(folder / "elsewhere" / "new.ini", folder / "dangling.ini");
    IniFile dangling(folder / "dangling.ini");
    EnsureMainSection(dangling);
    // Asks about the link itself; a plain status call would follow it to the file that now exists.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "dangling.ini")));
    EXPECT_EQ(readBytes(folder / "elsewhere" / "new.ini"), "[main]\r\nwowpath=\r\n");
}

#ifdef _WIN32
// Editors and virus scanners read the settings file with delete sharing; the
// file is replaced all the same, keeping its hidden attribute.
TEST(Store, TheFileIsReplacedWhileAnotherProgramHoldsItOpen)
{
    TempFolder folder;
    const auto path = folder / "kovrel.ini";
    writeBytes(path, "[main]\r\nwowpath=\r\n");
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
    // Read back because setting the attribute may have no effect on some file systems; the check
    // at the end is made only where it held.
    const bool hidden = GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN;
    // Delete sharing is what allows a file to be replaced on Windows while this handle stays open.
    HANDLE reader =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    IniFile store(path);
    EXPECT_NO_THROW(store.WriteString("main", "wowpath", "held"));
    CloseHandle(reader);
    EXPECT_EQ(readBytes(path), "[main]\r\nwowpath=held\r\n");
    if (!hidden)
        GTEST_SKIP() << "the hidden attribute does not stay on this file system (Wine keeps it in extended "
                        "attributes)";
    EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

// A settings file in a folder whose name is not ASCII.
TEST(Store, FoldersWithAnyNameHoldTheSettings)
{
    TempFolder folder;
    // Escapes keep the names independent of the encoding this source is compiled with; they cover
    // accented Latin letters, Czech letters and Japanese.
    for (const wchar_t* name : {L"Jeux \u00e9t\u00e9", L"Hry \u0159\u00ed\u0161e", L"\u30b2\u30fc\u30e0"}) {
        const fs::path path = folder.path() / name / "kovrel.ini";
        fs::create_directories(path.parent_path());
        IniFile store(path);
        store.WriteString("main", "wowpath", "x");
        EXPECT_EQ(IniFile(path).ReadString("main", "wowpath"), "x");
    }
}
#endif

// Closing the window writes "FullInfo" every time; when it holds that value
// already, the file stays as it is (a rewrite would also turn these LF line
// ends into CR LF).
TEST(Store, WritingTheValueTheFileHoldsLeavesTheFileAlone)
{
    TempFolder folder;
    const auto path = folder / "kovrel.ini";
    writeBytes(path, "[main]\nwowpath=x\nFullInfo=1\n");
    IniFile store(path);
    // Both calls use another letter case than the file, so the comparison with the stored value
    // has to go through the same lookup as a read.
    store.WriteBool("Main", "FullInfo", true);
    store.WriteString("MAIN", "wowpath", "x");
    EXPECT_EQ(readBytes(path), "[main]\nwowpath=x\nFullInfo=1\n");
    // A value that does differ is written and brings CR LF with it, which shows that the LF breaks
    // above survived because no write took place.
    store.WriteBool("main", "FullInfo", false);
    EXPECT_EQ(readBytes(path), "[main]\r\nwowpath=x\r\nFullInfo=0\r\n");
}

TEST(Store, ChangesMadeBehindTheStoresBackAreReadAndKept)
{
    TempFolder folder;
    const auto path = folder / "kovrel.ini";
    IniFile store(path);
    EnsureMainSection(store);
    // The store has already written this file and knows its old content; the next read has to
    // notice the change without being told.
    writeBytes(path, "[main]\r\nwowpath=\r\n[Hand]\r\nAddress=made by hand\r\n");
    EXPECT_EQ(store.ReadString("hand", "address"), "made by hand");
    // The write must start from the file as edited by hand; starting from the store's earlier copy
    // would lose the Hand section.
    store.WriteString("main", "wowpath", "x");
    EXPECT_EQ(readBytes(path), "[main]\r\nwowpath=x\r\n[Hand]\r\nAddress=made by hand\r\n");
}

// The first section of a name wins wherever the two stand, near the top or
// far down the file, whether or not the store's index of names is built when
// the name is first asked for; also once the first is erased or a section is added.
TEST(Store, TheFirstSectionOfANameWinsNearTheTopAndFurtherOn)
{
    TempFolder folder;
    // Positions among 39 numbered sections: {5, 30} puts Dup fifth and DUP thirtieth. Pairs run
    // with and without an earlier lookup should give the same answers.
    const struct {
        int first, second;
        bool indexFirst;  // another lookup comes before the duplicate is asked for
    } cases[] = {{2, 9, false},   {5, 30, false}, {5, 30, true},
                 {20, 35, false}, {20, 35, true}, {1, 39, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second << " " << c.indexFirst);
        std::string bytes = "[main]\r\nwowpath=p\r\n";
        for (int i = 1; i < 40; ++i) {
            const std::string name = i == c.first ? "Dup" : i == c.second ? "DUP" : "S" + std::to_string(i);
            bytes += "[" + name + "]\r\nAddress=" + std::to_string(i) + "\r\n";
        }
        const auto path = folder / "dup.ini";
        writeBytes(path, bytes);
        IniFile store(path, kovrel::testing::replaceWithoutSync);
        // No case places a duplicate at 38, so this section is present in every file; finding it
        // takes the store far down the file first.
        if (c.indexFirst) {
            EXPECT_EQ(store.ReadString("s38", "Address"), "38");
        }
        // The address holds the section's position, so the answer tells which of the two was
        // found.
        EXPECT_EQ(store.ReadString("dup", "Address"), std::to_string(c.first));
        // Once the first is gone the second must take over, so anything remembered about the name
        // has to be brought up to date.
        store.EraseSection("dUp");
        EXPECT_EQ(store.ReadString("Dup", "Address"), std::to_string(c.second));
        store.WriteString("Added", "Address", "a");
        EXPECT_EQ(store.ReadString("ADDED", "Address"), "a");
        // In the last case position 39 carries the name DUP, so there is no S39 and the answer is
        // empty.
        EXPECT_EQ(store.ReadString("S39", "Address"), c.second == 39 ? "" : "39");
        EXPECT_FALSE(store.SectionExists("S40"));
    }
}

TEST(Store, BadFilesAreReadAsFarAsTheyGo)
{
    TempFolder folder;
    std::string binary;
    // Since 37 is odd, the products run through all 256 byte values before repeating, here 16
    // times over.
    for (int i = 0; i < 4096; ++i)
        binary.push_back(static_cast<char>((i * 37) & 0xff));
    std::string many = "[main]\r\nwowpath=p\r\n";
    for (int i = 0; i < 5000; ++i)
        many += "[S" + std::to_string(i) + "]\r\nAddress=" + std::to_string(i) + "\r\n";
    // The name with a NUL is built with its length, 12 bytes, because a plain literal would be cut
    // at the NUL. The long line is two mebibytes of opening brackets without a closing one or a
    // line break, so it never becomes a header.
    const std::pair<const char*, std::string> files[] = {
        {"empty", ""},
        {"binary", binary},
        {"long line", std::string(2 * 1024 * 1024, '[')},
        {"nul in name", std::string("[a\0b]\r\nk=v\r\n", 12)},
        {"many sections", many},
    };
    for (const auto& [what, bytes] : files) {
        const auto path = folder / (std::string(what) + ".ini");
        writeBytes(path, bytes);
        IniFile store(path);
        EXPECT_NO_THROW(store.ListSections()) << what;
        // Every file but the last lacks "main" and gets it here, so a write on top of odd content
        // is tried as well and ListServerNames has a list to give.
        if (!store.SectionExists("main"))
            EnsureMainSection(store);
        EXPECT_NO_THROW(ListServerNames(store)) << what;
    }
    IniFile big(folder / "many sections.ini");
    const auto names = ListServerNames(big).value();
    // The file has 5001 sections, and "main" is not counted among the servers.
    ASSERT_EQ(names.size(), 5000u);
    EXPECT_EQ(names.back(), "S4999");
    EXPECT_EQ(big.ReadString("s4321", "address"), "4321");
}

// Files made of known lines joined by every kind of line break, with "[" in
// values, comments and stray lines, sections used in a random order, then
// written: each read finds what its section holds, and each write gives the
// same lines with CR LF breaks, however much of the file had been looked at.
TEST(Store, GeneratedFilesReadAndRewriteLineForLine)
{
    struct Line {
        std::string text;
        // An index into "sections", which keeps the bare name, while "text" may have blanks before
        // the header and words after it.
        int section = -1;  // header of this section, or -1
        std::string key, value;
    };
    // The fixed seed makes a failing round come back when the test is run again.
    std::mt19937 random(20261215);
    // Gives 0 to n - 1, so n must be above zero; the callers that pass a size check first that it
    // is not empty.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* const kKeys[] = {"Address", "address", "Comments", "k"};
    // Lines that open no section and hold no entry, although several have brackets or an equals
    // sign; the model ignores them, but a rewrite must keep them.
    const char* const kOthers[] = {
        "", "; note [not a header]", "stray line", "[no end", "x[y]", "  ; [z]", "=no key"};
    TempFolder folder;
    for (int round = 0; round < 400; ++round) {
        std::vector<Line> lines;
        std::vector<std::string> sections;
        const int count = pick(30);
        for (int i = 0; i < count; ++i) {
            Line line;
            // A quarter of the lines are headers and a quarter entries; the other half are lines
            // the store has to carry along unread.
            switch (pick(4)) {
            case 0: {
                line.section = static_cast<int>(sections.size());
                // Only six numbers are drawn from, so repeated names are common; the ending "]x"
                // puts a bracket inside the name and gives a header such as [S2]x].
                const std::string name = "S" + std::to_string(pick(6)) + (pick(3) == 0 ? "]x" : "");
                sections.push_back(name);
                line.text = std::string(pick(3) == 0 ? "  " : "") + "[" + name + "]" +
                            (pick(3) == 0 ? " ; trailing" : "");
                break;
            }
            case 1:
                line.key = kKeys[pick(4)];
                // Round and line number make each value unique, so a value read from the wrong
                // line cannot pass by chance.
                line.value = "v" + std::to_string(round) + "_" + std::to_string(i) + (pick(2) ? "[x]" : "");
                line.text = line.key + "=" + line.value;
                break;
            default:
                line.text = kOthers[pick(7)];
            }
            lines.push_back(line);
        }
        // Break kinds chosen so that joining never makes two breaks one
        // (a CR before an empty line's LF).
        std::string bytes;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            bytes += lines[i].text;
            const bool last = i + 1 == lines.size();
            if (last && !lines[i].text.empty() && pick(3) == 0)
                break;  // an empty last line needs its break to be a line
            const char* const kBreaks[] = {"\r\n", "\n", "\r"};
            // For the lines "a" and "", a CR followed by an LF would give the bytes of a single CR
            // LF: one line where the model has two. The check below avoids that pair.
            std::string lineBreak = kBreaks[pick(3)];
            if (lineBreak == "\r" && !last && lines[i + 1].text.empty())
                lineBreak = "\r\n";
            bytes += lineBreak;
        }
        // Half the files begin with a comment line that brings a chosen place
        // of the generated lines to where the store's reading buffer ends (its
        // size differs between systems): mostly between a CR and its LF, or
        // just before a "[".
        if (round % 2 == 1 && !bytes.empty()) {
            std::vector<std::size_t> places;
            for (std::size_t i = 1; i < bytes.size(); ++i)
                if ((bytes[i - 1] == '\r' && bytes[i] == '\n') || bytes[i] == '[')
                    places.push_back(i);
            // Three times in four one of the collected places is taken, otherwise any position in
            // the text.
            const std::size_t place =
                !places.empty() && pick(4) != 0
                    ? places[static_cast<std::size_t>(pick(static_cast<int>(places.size())))]
                    : static_cast<std::size_t>(pick(static_cast<int>(bytes.size())));
            Line comment;
            // The comment line has 2 bytes before the filler and 2 for its break, so it is
            // kReadPieceSize - place bytes long in all and the byte at "place" moves to offset
            // kReadPieceSize. With place 10 the filler is 14 shorter than a piece. The place must
            // be at least 4 below the piece size, or the unsigned subtraction wraps.
            comment.text = "; " + std::string(kovrel::files::kReadPieceSize - place - 4, 'p');
            bytes = comment.text + "\r\n" + bytes;
            // The model needs the comment too, or the expected rewrite would be one line short.
            lines.insert(lines.begin(), comment);
        }
        const auto path = folder / ("generated" + std::to_string(round) + ".ini");
        writeBytes(path, bytes);
        SCOPED_TRACE(testing::PrintToString(bytes));

        // What the lines say: each section's first value of each key, first
        // section of a name (letter case aside) first.
        const auto upper = [](std::string text) {
            for (auto& c : text)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return text;
        };
        std::vector<std::pair<std::string, std::string>> expected;  // (section|KEY, value)
        std::vector<std::string> seen;
        // Entries above the first header belong to no section, so they are skipped as long as this
        // is -1.
        int current = -1;
        bool currentIsFirst = false;
        for (const auto& line : lines) {
            if (line.section >= 0) {
                current = line.section;
                const std::string name = upper(sections[static_cast<std::size_t>(current)]);
                // Looked up before the name is added, otherwise every section would seem to be a
                // repeat.
                currentIsFirst = std::find(seen.begin(), seen.end(), name) == seen.end();
                seen.push_back(name);
            } else if (!line.key.empty() && current >= 0 && currentIsFirst) {
                const std::string slot =
                    upper(sections[static_cast<std::size_t>(current)]) + "|" + upper(line.key);
                // A later line with the same key, in either letter case, adds nothing, as the
                // store reads the first.
                if (std::none_of(expected.begin(), expected.end(),
                                 [&](const auto& e) { return e.first == slot; }))
                    expected.emplace_back(slot, line.value);
            }
        }

        // Its writes are not synced: this test is about the bytes, and makes many.
        IniFile store(path, kovrel::testing::replaceWithoutSync);
        // The list keeps repeated names, their order and their letter case, unlike lookups, which
        // ignore case and stop at the first.
        EXPECT_EQ(store.ListSections(), sections);
        // Some sections are looked into, in a random order, before the write.
        for (std::size_t i = 0; i < sections.size(); ++i) {
            const std::string& name =
                sections[static_cast<std::size_t>(pick(static_cast<int>(sections.size())))];
            // About half the draws are passed over, so the store comes to the write with a varying
            // share of its sections already looked into.
            if (pick(2) == 0)
                continue;
            for (const char* key : kKeys) {
                const auto slot = std::find_if(expected.begin(), expected.end(), [&](const auto& e) {
                    return e.first == upper(name) + "|" + upper(key);
                });
                // A key that the first section of the name lacks must read as empty, even when a
                // later section of that name has it.
                EXPECT_EQ(store.ReadString(name, key), slot == expected.end() ? "" : slot->second)
                    << name << " " << key;
            }
        }
        std::string rewritten;
        // The last line gets a break here even where the file had none, since a rewrite ends every
        // line.
        for (const auto& line : lines)
            rewritten += line.text + "\r\n";
        if (!sections.empty() && pick(2) == 0) {
            // Erasing the first section of a name drops its header and its lines.
            const std::string name =
                sections[static_cast<std::size_t>(pick(static_cast<int>(sections.size())))];
            std::string kept;
            bool dropping = false, done = false;
            for (const auto& line : lines) {
                // Tested before the next condition so that a second section of the same name
                // directly after the first is kept: its header ends the dropping and sets "done",
                // and "done" then stops it from starting again.
                if (line.section >= 0 && !done && dropping)
                    dropping = false, done = true;
                if (line.section >= 0 && !done &&
                    upper(sections[static_cast<std::size_t>(line.section)]) == upper(name))
                    dropping = true;
                // Comments and stray lines below the erased header go with it, up to the next
                // header.
                if (!dropping)
                    kept += line.text + "\r\n";
            }
            store.EraseSection(name);
            EXPECT_EQ(readBytes(path), kept);
        } else {
            store.WriteString("Added", "Address", "127.0.0.1");
            rewritten += "[Added]\r\nAddress=127.0.0.1\r\n";
            EXPECT_EQ(readBytes(path), rewritten);
            // After a write the store holds the file's bytes: sections are
            // split from them, and the next write keeps every line again.
            for (const auto& [slot, value] : expected) {
                if (pick(2) == 0) {
                    // A slot such as "S2]X|ADDRESS" is split at its first bar, which no generated
                    // name contains; both halves are in capitals and rely on case being ignored.
                    EXPECT_EQ(
                        store.ReadString(slot.substr(0, slot.find('|')), slot.substr(slot.find('|') + 1)),
                        value);
                }
            }
            store.WriteString("main", "FullInfo", "1");  // no generated section is "main"
            // The text compared now includes the Added section, so this also checks that the
            // second write builds on the first.
            EXPECT_EQ(readBytes(path), rewritten + "[main]\r\nFullInfo=1\r\n");
        }
    }
}

#ifndef _WIN32

// What the store makes of a settings file it cannot take as it is: only a
// missing file reads as empty; anything else that cannot be read is left
// untouched, and so is a file this user may not write.
struct AccessCase {
    const char* name;
    std::function<void(const fs::path&)> make;  // puts something at the path
    bool unprivileged;                          // run as an ordinary user
    std::string readError;                      // what the store says of the read
    std::string writeReason;                    // the reason of the refused write; empty: written
};

std::ostream& operator<<(std::ostream& out, const AccessCase& c)
{
    return out << c.name;
}

// Four sections in all, "main" and three servers; the count expected of a readable file further
// down depends on it.
const std::string kThreeServers =
    "[main]\r\nwowpath=/games/Wow.exe\r\n[A]\r\nAddress=127.0.0.1\r\n[B]\r\nAddress=127.0.0.2\r\n"
    "[C]\r\nAddress=127.0.0.3\r\n";

// The two cases that rest on permission bits run as an ordinary user because root is not held back
// by them. Permissions are taken away only after the content is written.
const AccessCase kAccessCases[] = {
    {"Missing", [](const fs::path&) {}, false, "", ""},
    {"Unreadable",
     [](const fs::path& path) {
         writeBytes(path, kThreeServers);
         fs::permissions(path, fs::perms::none);
     },
     true, "Permission denied", "Permission denied"},
    {"ReadOnly",
     [](const fs::path& path) {
         writeBytes(path, kThreeServers);
         fs::permissions(path, fs::perms(0444));
     },
     true, "", "Permission denied"},
    {"Folder", [](const fs::path& path) { fs::create_directory(path); }, false, "not a regular file",
     "not a regular file"},
    {"Fifo", [](const fs::path& path) { ::mkfifo(path.c_str(), 0644); }, false, "not a regular file",
     "not a regular file"},
    {"Device", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }, false,
     "not a regular file", "not a regular file"},
};

class StoreAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(StoreAccess, OnlyAMissingFileReadsAsEmpty)
{
    const AccessCase& c = GetParam();
    TempFolder folder;
    fs::permissions(folder.path(), fs::perms::all);  // the ordinary user may make files here
    const fs::path path = folder / "kovrel.ini";
    c.make(path);
    // Only regular files are read here: opening the FIFO would block and the device would never
    // end.
    const std::string before = fs::is_regular_file(path) ? readBytes(path) : std::string();

    // The window's start: read the list, then make sure "main" is there.
    const auto startUp = [&] {
        IniFile store(path);
        // The read error and the section count are taken before any write. Joined with the outcome
        // they give one text, "|4|Permission denied" for the read-only file and "|0|written" for
        // the missing one, which can be returned whole from the other user's run.
        std::string outcome = store.readError() + "|" + std::to_string(store.ListSections().size()) + "|";
        try {
            EnsureMainSection(store);
            store.WriteBool("main", "FullInfo", true);
            outcome += "written";
        } catch (const WriteError& error) {
            outcome += error.reason();
        }
        return outcome;
    };
    const std::string outcome = c.unprivileged ? kovrel::testing::asUnprivilegedUser(startUp) : startUp();

    // Only the read-only case both reads without error and has content; the missing file reads
    // without error too, but has no sections.
    const std::size_t sections = c.readError.empty() && c.unprivileged ? 4 : 0;
    EXPECT_EQ(outcome, c.readError + "|" + std::to_string(sections) + "|" +
                           (c.writeReason.empty() ? std::string("written") : c.writeReason));
    if (!c.writeReason.empty() && fs::is_regular_file(path)) {
        // Permissions are given back first, since the unreadable file could not be opened for the
        // comparison otherwise.
        fs::permissions(path, fs::perms(0644));
        EXPECT_EQ(readBytes(path), before) << "the file was changed";
    }
    std::error_code ec;
    // Compared in both directions: the FIFO must still be one, and no other case may have turned
    // into one. The status is taken without following links, and the error code keeps a missing
    // path from throwing.
    EXPECT_EQ(fs::is_fifo(fs::symlink_status(path, ec)), std::string(c.name) == "Fifo");
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(path, ec)), std::string(c.name) == "Device");
}

INSTANTIATE_TEST_SUITE_P(Store, StoreAccess, ::testing::ValuesIn(kAccessCases),
                         [](const auto& info) { return std::string(info.param.name); });

#endif

// Another program rewrites the settings between the selection of a server and
// Play, keeping the file's size and times (an editor followed by touch -d, or
// two saves within a time stamp's resolution): what Play reads, once it has
// asked for the file anew, and what a later save keeps come from the file as
// it is now, never from what the store read before.
TEST(Store, RewritesKeepingSizeAndTimesAreReadBeforeActing)
{
    TempFolder folder;
    const fs::path file = folder / "kovrel.ini";
    const std::string before =
        "[main]\r\nwowpath=a\r\n[Alpha]\r\nAddress=127.0.0.1\r\n[Bravo]\r\nAddress=127.0.0.2\r\n";
    // Writing changes the modification time, so the old one is parked on a helper file and copied
    // back afterwards; the path still leads to the same file.
    const auto inPlace = [&](const std::string& bytes) {
        writeBytes(folder / "times", "");
        copyModificationTime(file, folder / "times");
        kovrel::files::writeFileInPlace(file, bytes);
        copyModificationTime(folder / "times", file);
    };
    // The new file gets the old one's time before the rename, so only the file's identity differs
    // afterwards.
    const auto replaced = [&](const std::string& bytes) {
        writeBytes(folder / "new.ini", bytes);
        copyModificationTime(file, folder / "new.ini");
        fs::rename(folder / "new.ini", file);
    };
    struct Case {
        const char* name;
        std::function<void(const std::string&)> rewrite;
        std::string after;
        std::string bravo;  // Bravo's address in the file after the rewrite
    };
    const Case cases[] = {
        {"two sections swapped in place", inPlace,
         "[main]\r\nwowpath=a\r\n[Bravo]\r\nAddress=127.0.0.1\r\n[Alpha]\r\nAddress=127.0.0.2\r\n",
         "127.0.0.1"},
        {"an address changed in place", inPlace,
         "[main]\r\nwowpath=a\r\n[Alpha]\r\nAddress=127.0.0.1\r\n[Bravo]\r\nAddress=127.0.0.9\r\n",
         "127.0.0.9"},
        {"a server removed and another added in place", inPlace,
         "[main]\r\nwowpath=a\r\n[Alpha]\r\nAddress=127.0.0.1\r\n[Carla]\r\nAddress=127.0.0.2\r\n", ""},
        {"replaced by a file of the same size and time", replaced,
         "[main]\r\nwowpath=a\r\n[Bravo]\r\nAddress=127.0.0.1\r\n[Alpha]\r\nAddress=127.0.0.2\r\n",
         "127.0.0.1"},
    };
    for (const auto& c : cases) {
        // Equal length is what makes size useless as a sign of change, so a case edited to another
        // length would no longer test anything.
        ASSERT_EQ(c.after.size(), before.size()) << c.name;
        writeBytes(file, before);
        IniFile store(file);
        // This read fills the store with the old content; without it there would be nothing stale
        // to fall back on.
        ASSERT_EQ(store.ReadString("Bravo", "Address"), "127.0.0.2") << c.name;

        c.rewrite(c.after);
        store.readAnew();
        EXPECT_EQ(store.ReadString("Bravo", "Address"), c.bravo) << c.name;

        writeBytes(file, before);
        IniFile saving(file);
        ASSERT_EQ(saving.ReadString("Bravo", "Address"), "127.0.0.2") << c.name;
        c.rewrite(c.after);
        // No readAnew() comes before this, so the write has to take up the other program's change
        // by itself.
        saving.WriteString("main", "FullInfo", "1");
        std::string saved = c.after;
        // The 11 characters are "wowpath=a" and its CR LF; the new key goes right after the last
        // entry of "main", and everything else stays as the other program left it.
        saved.replace(saved.find("wowpath=a\r\n"), 11, "wowpath=a\r\nFullInfo=1\r\n");
        EXPECT_EQ(readBytes(file), saved) << c.name << ": the other program's change was undone";
    }
}

}  // namespace
