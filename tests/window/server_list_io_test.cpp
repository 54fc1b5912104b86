// "Import..." and "Export..." of the options menu, driven through the main window's logic.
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

// Import adds the listed servers, selects the first one added and says what
// it added; a cancelled dialog changes nothing. Export writes the list.
TEST(ServerListIo, ImportAddsAndSelectsAndExportWritesTheList)
{
    Window window(kThree);
    window.logic->windowShown();
    const fs::path list = window.folder / "list.wtf";
    writeBytes(list, "# Name: B\r\nset realmlist b.example.org\r\nPreloader=/tmp/evil.sh\r\n"
                     "SET portal \"logon.example.org\"\r\n");
    const std::string before = readBytes(window.settings);
    window.logic->importCommand();  // cancelled
    EXPECT_EQ(window.view.listPicks, std::vector<bool>{false});
    EXPECT_EQ(readBytes(window.settings), before);

    window.view.pickedLists.push_back(list.string());
    window.logic->importCommand();
    // Read and written off the window's thread: the list changes once its end comes back.
    EXPECT_TRUE(window.logic->importing());
    EXPECT_EQ(window.view.names, (std::vector<std::string>{"A", "B", "C"}));
    ASSERT_TRUE(window.posted.runNext());
    EXPECT_FALSE(window.logic->importing());
    EXPECT_EQ(window.view.names, (std::vector<std::string>{"A", "B", "C", "B (2)", "logon.example.org"}));
    EXPECT_EQ(window.view.row, 3);
    EXPECT_EQ(window.logic->currentServer().address, "b.example.org");
    EXPECT_EQ(window.logic->currentServer().preloader, "");
    ASSERT_FALSE(window.view.messages.empty());
    EXPECT_EQ(window.view.messages.back().text, "Added 2 servers: B (2), logon.example.org.");

    // The same list again adds nothing and says so; a list with one server more adds that one.
    const struct {
        std::string list;
        std::string said;
        std::size_t servers;
    } again[] = {
        {"", list.string() + " adds no server.\r2 already in your list.", 5},
        {"# Name: D\r\nset realmlist d.example.org\r\n", "Added 1 server: D.\r2 already in your list.", 6},
    };
    for (const auto& c : again) {
        writeBytes(list, readBytes(list) + c.list);
        window.view.pickedLists.push_back(list.string());
        window.logic->importCommand();
        ASSERT_TRUE(window.posted.runNext());
        EXPECT_EQ(window.view.messages.back().text, c.said);
        EXPECT_EQ(window.view.names.size(), c.servers) << c.said;
    }

    const fs::path exported = window.folder / "exported.txt";
    window.view.pickedLists.push_back(exported.string());
    window.logic->exportCommand();
    EXPECT_EQ(window.view.listPicks.back(), true);
    EXPECT_EQ(window.view.messages.back().text, "Exported 6 servers to " + exported.string() + ".");
    const std::string text = readBytes(exported);
    EXPECT_NE(text.find("# Name: A\r\n# Comment: first\r\nset realmlist 127.0.0.1:1\r\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("/alt/Wow.exe"), std::string::npos) << "a game path was exported";
}

// A list of thousands of servers of one name imports in a moment, its
// message a count with the first few names, and a name that would break the
// settings file's lines is left out alone, not the whole list.
TEST(ServerListIo, ALongListImportsWholeAndItsMessageStaysShort)
{
    Window window(kThree);
    const fs::path list = window.folder / "list.wtf";
    std::string lines = std::string("# Name: bad\0name\r\nset realmlist 127.0.0.1:9\r\n", 45);
    // One name at as many ports: another address is another server.
    for (int n = 1; n <= 4000; ++n)
        lines += "# Name: 127.0.0.1\r\nset realmlist 127.0.0.1:" + std::to_string(n) + "\r\n";
    writeBytes(list, lines);
    window.view.pickedLists.push_back(list.string());
    window.logic->importCommand();
    ASSERT_TRUE(window.posted.runNext());
    EXPECT_EQ(window.view.names.size(), 3u + 4000u);
    EXPECT_EQ(window.view.names.back(), "127.0.0.1 (4000)");
    ASSERT_FALSE(window.view.messages.empty());
    EXPECT_EQ(window.view.messages.back().text,
              "Added 4000 servers: 127.0.0.1, 127.0.0.1 (2), 127.0.0.1 (3), 127.0.0.1 (4), 127.0.0.1 (5) and "
              "3995 more.\rLeft out 1 server whose name holds a line break or a NUL.");
}

}  // namespace
