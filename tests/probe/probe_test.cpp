#include "probe/address_parts.h"
#include "probe/prober.h"
#include "support/loopback_servers.h"
#include "support/main_window_fixture.h"
#include "ui/kovrel_application.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace kovrel::testing;
using namespace kovrel::probe;

namespace {

// A settings file listing the given servers by address, named S0, S1, ...
void writeServers(const TempFolder& folder, const std::vector<std::string>& addresses)
{
    std::string bytes = "[main]\r\nwowpath=\r\n";
    for (std::size_t i = 0; i < addresses.size(); ++i)
        bytes += "[S" + std::to_string(i) + "]\r\nAddress=" + addresses[i] + "\r\n";
    writeBytes(folder / "kovrel.ini", bytes);
}

std::string loopback(std::uint16_t port)
{
    return "127.0.0.1:" + std::to_string(port);
}

void select(ProgramUnderTest& program, int row)
{
    QTest::mouseClick(program.list()->viewport(), Qt::LeftButton, {}, rowRect(*program.list(), row).center());
}

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

constexpr int kLongTimeout = 120000;  // longer than any test waits: what shows did not come from the timeout

// What a screen reader hears of a row of the server list: its name and its description.
std::pair<QString, QString> heardOfRow(ProgramUnderTest& program, int row)
{
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(program.list());
    QAccessibleInterface* entry = list ? list->child(row) : nullptr;
    if (!entry)
        return {};
    return {entry->text(QAccessible::Name), entry->text(QAccessible::Description)};
}

// How many of the row's pixels have the colour.
int pixelsOfRow(ProgramUnderTest& program, int row, const QColor& colour)
{
    const QImage shown = program.list()->viewport()->grab().toImage();
    const QRect rect = rowRect(*program.list(), row);
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += shown.pixelColor(x, y) == colour ? 1 : 0;
    return count;
}

void triggerCheckEveryServer(ProgramUnderTest& program)
{
    auto* command = program.mainForm->findChild<QAction*>(QStringLiteral("checkEveryServer"));
    QVERIFY(command);
    command->trigger();
}

}  // namespace

class ProbeTest : public QObject {
    Q_OBJECT

private slots:
    void addressesSplitAtTheLastColon_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("no port") << "127.0.0.10"
                                 << "127.0.0.10" << 3724;
        QTest::newRow("port") << "127.0.0.10:80"
                              << "127.0.0.10" << 80;
        QTest::newRow("several colons") << "a:b:80"
                                        << "a:b" << 80;
        QTest::newRow("highest port") << "realm:65535"
                                      << "realm" << 65535;
        QTest::newRow("bracketed IPv6 with port") << "[::1]:80"
                                                  << "::1" << 80;
        QTest::newRow("bracketed IPv6") << "[2001:db8::1]"
                                        << "2001:db8::1" << 3724;
        QTest::newRow("bare IPv6") << "2001:db8::10"
                                   << "2001:db8::10" << 3724;
        QTest::newRow("brackets around no IPv6 address") << "[realm]:80"
                                                         << "[realm]" << 80;
        QTest::newRow("hexadecimal") << "realm:$50"
                                     << "realm" << 80;
        QTest::newRow("0x") << "realm:0x50"
                            << "realm" << 80;
        QTest::newRow("leading blank and sign") << "realm: +80"
                                                << "realm" << 80;
    }

    void addressesSplitAtTheLastColon()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QFETCH(int, port);
        const Endpoint endpoint = endpointOf(address.toStdString());
        QCOMPARE(QString::fromStdString(endpoint.host), host);
        QCOMPARE(int(endpoint.port), port);
    }

    void portsThatAreNoIntegersAreRefused()
    {
        for (const auto& [address, message] : {std::pair{"host:abc", "'abc' is not a valid integer value"},
                                               std::pair{"host:", "'' is not a valid integer value"},
                                               std::pair{"host:80 ", "'80 ' is not a valid integer value"}}) {
            try {
                SplitPort(address);
                QFAIL(address);
            } catch (const ConversionError& error) {
                QCOMPARE(QString::fromUtf8(error.what()), QString::fromUtf8(message));
            }
        }
        QCOMPARE(SplitPort("no colon"), -1);
        QCOMPARE(QString::fromStdString(SplitHost("no colon")), QStringLiteral("no colon"));
        QVERIFY_THROWS_EXCEPTION(std::length_error, endpointOf(std::string(256, 'a')));
    }

    void onlineRefusedAndUnanswered()
    {
        QTcpServer accepting;
        QVERIFY(accepting.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        UnansweringServer unanswering;
        TempFolder folder;
        writeServers(folder, {loopback(accepting.serverPort()), loopback(refusedPort()),
                              loopback(unanswering.port())});
        ProgramUnderTest program(folder / "kovrel.ini", 300);
        QVERIFY(program.show());

        QTRY_COMPARE(program.status()->text(), QStringLiteral("Online"));
        QCOMPARE(program.status()->palette().color(QPalette::WindowText), QColor(0, 128, 0));
        QVERIFY(accepting.hasPendingConnections() || accepting.waitForNewConnection(1000));
        QTcpSocket* seen = accepting.nextPendingConnection();
        QVERIFY(seen->bytesAvailable() == 0 && !seen->waitForReadyRead(200));  // nothing is sent

        select(program, 1);
        QTRY_COMPARE(program.status()->text(), QStringLiteral("Offline"));
        QCOMPARE(program.status()->palette().color(QPalette::WindowText), QColor(255, 0, 0));

        select(program, 2);
        QTRY_COMPARE(program.status()->text(), QStringLiteral("Connecting - N/A"));
        QCOMPARE(program.status()->palette().color(QPalette::WindowText), QColor(128, 128, 128));
        QTRY_COMPARE(program.status()->text(), QStringLiteral("Offline"));
    }

    void aServerThatStopsAnsweringTurnsOfflineWithinOneRepeat()
    {
        auto accepting = std::make_unique<QTcpServer>();
        QVERIFY(accepting->listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        TempFolder folder;
        writeServers(folder, {loopback(accepting->serverPort())});
        ProgramUnderTest program(folder / "kovrel.ini", kLongTimeout, {}, {}, std::chrono::milliseconds(200));
        QVERIFY(program.show());
        QTRY_COMPARE(program.status()->text(), QStringLiteral("Online"));
        QVERIFY(program.status()->toolTip().endsWith(QStringLiteral(" ms")));
        // The latency is also shown beside the status, and goes with the server.
        const QLabel* latency = program.label("latency");
        QVERIFY(latency && latency->isVisible());
        QCOMPARE(latency->text(), program.status()->toolTip());
        accepting.reset();  // the server goes away; nobody selects anything
        QTRY_COMPARE_WITH_TIMEOUT(program.status()->text(), QStringLiteral("Offline"), 5000);
        QCOMPARE(latency->text(), QString());
        QCOMPARE(program.status()->toolTip(), QStringLiteral("refused"));
        QCOMPARE(program.status()->accessibleDescription(), QStringLiteral("refused"));
    }

    void withEveryServerCheckedEachRowsMarkFollowsItsServer()
    {
        std::vector<std::unique_ptr<QTcpServer>> listeners;
        std::vector<std::string> addresses;
        for (int i = 0; i < 5; ++i) {
            listeners.push_back(std::make_unique<QTcpServer>());
            QVERIFY(listeners.back()->listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
            addresses.push_back(loopback(listeners.back()->serverPort()));
        }
        TempFolder folder;
        writeServers(folder, addresses);
        const kovrel::window::CheckTiming quick{std::chrono::milliseconds(300),
                                                std::chrono::milliseconds(5000)};
        ProgramUnderTest program(folder / "kovrel.ini", kLongTimeout, {}, {}, std::chrono::milliseconds(300),
                                 quick);
        QVERIFY(program.show());
        QTRY_COMPARE(program.status()->text(), QStringLiteral("Online"));
        QTest::qWait(400);  // longer than a check's interval: off, nothing is checked
        for (int row = 0; row < 5; ++row) {
            QCOMPARE(heardOfRow(program, row), std::make_pair(QStringLiteral("S%1").arg(row), QString()));
            QCOMPARE(pixelsOfRow(program, row, QColor(0, 128, 0)), 0);
        }

        triggerCheckEveryServer(program);
        QVERIFY(readBytes(folder / "kovrel.ini").find("CheckAll=1\r\n") != std::string::npos);
        for (int row = 0; row < 5; ++row) {
            QTRY_VERIFY(heardOfRow(program, row).second.startsWith(QStringLiteral("Online, ")));
            QVERIFY(heardOfRow(program, row).second.endsWith(QStringLiteral(" ms")));
            QCOMPARE(program.list()->model()->index(row, 0).data(Qt::ToolTipRole).toString(),
                     heardOfRow(program, row).second);
            QCOMPARE(heardOfRow(program, row).first, QStringLiteral("S%1").arg(row));
            QTRY_VERIFY(pixelsOfRow(program, row, QColor(0, 128, 0)) > 4);
        }

        // The selected server and another stop answering: their rows turn
        // offline within a check, the others stay online.
        listeners[0].reset();
        listeners[3].reset();
        for (int row : {0, 3}) {
            QTRY_COMPARE_WITH_TIMEOUT(heardOfRow(program, row).second, QStringLiteral("Offline: refused"),
                                      2000);
            QTRY_VERIFY(pixelsOfRow(program, row, QColor(255, 0, 0)) > 4);
            QCOMPARE(pixelsOfRow(program, row, QColor(0, 128, 0)), 0);
        }
        QCOMPARE(program.status()->text(), QStringLiteral("Offline"));
        for (int row : {1, 2, 4})
            QVERIFY(heardOfRow(program, row).second.startsWith(QStringLiteral("Online, ")));

        // Turned off: the marks go and stay gone.
        triggerCheckEveryServer(program);
        QVERIFY(readBytes(folder / "kovrel.ini").find("CheckAll=0\r\n") != std::string::npos);
        QTest::qWait(400);
        for (int row = 0; row < 5; ++row) {
            QCOMPARE(heardOfRow(program, row).second, QString());
            QCOMPARE(pixelsOfRow(program, row, QColor(0, 128, 0)), 0);
            QCOMPARE(pixelsOfRow(program, row, QColor(255, 0, 0)), 0);
        }
    }

    void everyServerIsCheckedNeverMoreThanFourConnectsAtOnce()
    {
        // Slow connects: each probe's connect takes 100 ms, counted while it lasts.
        std::mutex mutex;
        int connecting = 0;
        int mostConnecting = 0;
        const ConnectGuard slow([&](const Address&) {
            {
                std::lock_guard lock(mutex);
                mostConnecting = std::max(mostConnecting, ++connecting);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::lock_guard lock(mutex);
            --connecting;
            return true;
        });
        QTcpServer accepting;
        accepting.setMaxPendingConnections(100);
        QVERIFY(accepting.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        constexpr int kServers = 12;
        TempFolder folder;
        writeServers(folder, std::vector<std::string>(kServers, loopback(accepting.serverPort())));
        {
            std::string bytes = readBytes(folder / "kovrel.ini");
            bytes.insert(bytes.find("\r\n") + 2, "CheckAll=1\r\n");
            writeBytes(folder / "kovrel.ini", bytes);
        }
        ProgramUnderTest program(folder / "kovrel.ini", kLongTimeout, {{}, slow});
        QVERIFY(program.show());
        for (int row = 0; row < kServers; ++row)
            QTRY_VERIFY(heardOfRow(program, row).second.startsWith(QStringLiteral("Online, ")));
        int accepted = 0;
        while (accepting.hasPendingConnections() || accepting.waitForNewConnection(300)) {
            delete accepting.nextPendingConnection();
            ++accepted;
        }
        // Each server once; the selected one by its own probe, which may repeat
        // once when the window is activated.
        QVERIFY2(accepted >= kServers && accepted <= kServers + 1, qPrintable(QString::number(accepted)));
        std::lock_guard lock(mutex);
        QVERIFY2(mostConnecting <= 4, qPrintable(QString::number(mostConnecting)));
        QVERIFY2(mostConnecting >= 3, qPrintable(QString::number(mostConnecting)));
    }

    void aRefusedPortIsOfflineAtOnceNotAfterTheTimeout()
    {
        TempFolder folder;
        writeServers(folder, {loopback(refusedPort())});
        ProgramUnderTest program(folder / "kovrel.ini", kLongTimeout);
        QVERIFY(program.show());
        QTRY_COMPARE(program.status()->text(), QStringLiteral("Offline"));
    }

    void addressesThatCannotBeProbedStayConnecting_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("port no integer") << "127.0.0.1:abc";
        QTest::newRow("empty") << "";
        QTest::newRow("too long") << QString(300, QLatin1Char('a'));
        // Ports outside 1-65535 are not taken modulo 65536 to reach another port.
        QTest::newRow("port above 65535") << "127.0.0.1:99999";
        QTest::newRow("port 65536 + 80") << "127.0.0.1:65616";
        QTest::newRow("port 0") << "127.0.0.1:0";
        QTest::newRow("negative port") << "127.0.0.1:-2";
        QTest::newRow("port -1") << "127.0.0.1:-1";
        QTest::newRow("bracketed IPv6, port out of range") << "[::1]:70000";
    }

    void addressesThatCannotBeProbedStayConnecting()
    {
        QFETCH(QString, address);
        TempFolder folder;
        writeServers(folder, {address.toStdString()});
        ScriptedDialogs dialogs;
        ProgramUnderTest program(folder / "kovrel.ini", 200);
        QVERIFY(program.show());
        QCOMPARE(program.status()->text(), QStringLiteral("Connecting - N/A"));
        QTest::qWait(600);  // past the timeout: nothing more shows
        QCOMPARE(program.status()->text(), QStringLiteral("Connecting - N/A"));
        QVERIFY(dialogs.messages.empty());
    }

    void namesAreLookedUpAndBadNamesAreOffline()
    {
        QTcpServer accepting;
        QVERIFY(accepting.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        std::vector<std::string> asked;
        std::mutex mutex;
        const HostResolver resolver([&](const std::string& host) -> std::vector<Address> {
            std::lock_guard lock(mutex);
            asked.push_back(host);
            if (host == "realm.test")
                return {*Address::fromText("127.0.0.1")};
            return {};
        });
        TempFolder folder;
        writeServers(folder, {"realm.test:" + std::to_string(accepting.serverPort()), "a:b:80", "a..b",
                              "unknown.test"});
        ProgramUnderTest program(folder / "kovrel.ini", kLongTimeout, {resolver, {}});
        QVERIFY(program.show());
        QTRY_COMPARE(program.status()->text(), QStringLiteral("Online"));
        const auto askedCount = [&] {
            std::lock_guard lock(mutex);
            return asked.size();
        };
        for (int row : {1, 2, 3}) {
            select(program, row);
            QTRY_COMPARE(program.status()->text(), QStringLiteral("Offline"));
        }
        QTRY_COMPARE(askedCount(), size_t(2));
        QTRY_COMPARE(program.status()->text(), QStringLiteral("Offline"));
        std::lock_guard lock(mutex);
        QCOMPARE(asked,
                 (std::vector<std::string>{"realm.test", "unknown.test"}));  // bad names are never asked
    }

    void everyAddressOfANameIsTriedIPv6Included()
    {
        QTcpServer accepting;
        if (!accepting.listen(QHostAddress(QStringLiteral("::1")), 0))
            QSKIP("this machine has no IPv6 loopback");
        const QString port = QString::number(accepting.serverPort());
        // The name's first address refuses; the IPv6 one answers.
        std::atomic<int> asked = 0;
        const HostResolver resolver([&asked](const std::string&) -> std::vector<Address> {
            ++asked;
            return {*Address::fromText("127.0.0.1"), *Address::fromText("::1")};
        });
        TempFolder folder;
        writeServers(folder, {"[::1]:" + port.toStdString(), "dual.test:" + port.toStdString()});
        ProgramUnderTest program(folder / "kovrel.ini", kLongTimeout, {resolver, {}});
        QVERIFY(program.show());
        QTRY_COMPARE(program.status()->text(), QStringLiteral("Online"));
        QVERIFY(accepting.hasPendingConnections() || accepting.waitForNewConnection(1000));
        delete accepting.nextPendingConnection();
        select(program, 1);
        QTRY_COMPARE(asked.load(), 1);
        QVERIFY(accepting.hasPendingConnections() || accepting.waitForNewConnection(1000));
        QTRY_COMPARE(program.status()->text(), QStringLiteral("Online"));
    }

    void aBurstOfSelectionsRunsFewLookups()
    {
        // A slow name server: every lookup takes 300 ms.
        std::mutex mutex;
        int running = 0;
        int mostRunning = 0;
        int asked = 0;
        const HostResolver resolver([&](const std::string&) -> std::vector<Address> {
            {
                std::lock_guard lock(mutex);
                ++asked;
                mostRunning = std::max(mostRunning, ++running);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::lock_guard lock(mutex);
            --running;
            return {};
        });
        TempFolder folder;
        writeServers(folder, {"one.test", "two.test"});
        ProgramUnderTest program(folder / "kovrel.ini", kLongTimeout, {resolver, {}});
        QVERIFY(program.show());
        const int threadsBefore = threadCount();
        for (int i = 0; i < 400; ++i)
            QTest::keyClick(program.list(), i % 2 ? Qt::Key_Up : Qt::Key_Down);
        QTRY_COMPARE(program.status()->text(), QStringLiteral("Offline"));
        {
            std::lock_guard lock(mutex);
            QVERIFY2(mostRunning <= kMaxRunningLookups, qPrintable(QString::number(mostRunning)));
            // Lookups of probes that ended before their turn came were dropped.
            QVERIFY2(asked < 50, qPrintable(QString::number(asked)));
        }
        QTRY_VERIFY(threadCount() <= threadsBefore + kMaxRunningLookups);
    }

    void onlyTheNewestProbeShows()
    {
        QTcpServer accepting;
        QVERIFY(accepting.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        auto unanswering = std::make_unique<UnansweringServer>();
        TempFolder folder;
        writeServers(folder, {loopback(unanswering->port()), loopback(accepting.serverPort())});
        ProgramUnderTest program(folder / "kovrel.ini", kLongTimeout);
        QVERIFY(program.show());
        QCOMPARE(program.status()->text(), QStringLiteral("Connecting - N/A"));

        select(program, 1);
        QTRY_COMPARE(program.status()->text(), QStringLiteral("Online"));
        // The first probe's connection now fails; a live first probe would show "Offline".
        unanswering.reset();
        QTest::qWait(300);
        QCOMPARE(program.status()->text(), QStringLiteral("Online"));
    }

    void manyQuickSelectionsLeaveNoThreadsBehind()
    {
        QTcpServer accepting;
        QVERIFY(accepting.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        UnansweringServer unanswering;
        TempFolder folder;
        writeServers(folder, {loopback(unanswering.port()), loopback(accepting.serverPort())});
        ProgramUnderTest program(folder / "kovrel.ini", kLongTimeout);
        QVERIFY(program.show());
        QTRY_COMPARE(program.status()->text(), QStringLiteral("Connecting - N/A"));
        QTest::qWait(100);
        const int threadsBefore = threadCount();
        for (int i = 0; i < 100; ++i)
            QTest::keyClick(program.list(), i % 2 ? Qt::Key_Up : Qt::Key_Down);
        QTest::keyClick(program.list(), Qt::Key_Down);
        QTRY_COMPARE(program.status()->text(), QStringLiteral("Online"));
        QTRY_VERIFY(threadCount() <= threadsBefore + 1);
    }

    void closingDuringAConnectOrALookupEndsPromptly_data()
    {
        QTest::addColumn<bool>("lookup");
        QTest::newRow("connect") << false;
        QTest::newRow("name lookup") << true;
    }

    void closingDuringAConnectOrALookupEndsPromptly()
    {
        QFETCH(bool, lookup);
        // A lookup that never answers until the test ends.
        auto gate = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
        auto released = std::make_shared<bool>(false);
        const HostResolver resolver([gate, released](const std::string&) -> std::vector<Address> {
            std::unique_lock lock(gate->first);
            gate->second.wait(lock, [&] { return *released; });
            return {};
        });
        UnansweringServer unanswering;
        TempFolder folder;
        writeServers(folder, {lookup ? std::string("slow.test") : loopback(unanswering.port())});
        const int threadsBefore = threadCount();
        auto program =
            std::make_unique<ProgramUnderTest>(folder / "kovrel.ini", kLongTimeout, ProbeSeams{resolver, {}});
        QVERIFY(program->show());
        QTest::qWait(100);
        QElapsedTimer closing;
        closing.start();
        program.reset();
        // Closing does not wait for the probe's timeout (how fast it is, bench/ measures).
        // Nothing is waited out: not the probe's timeout, not a name server (a
        // system lookup gives up after 5 s or more).
        QVERIFY2(closing.elapsed() < 2000, qPrintable(QString::number(closing.elapsed())));
        QTRY_COMPARE(threadCount(), threadsBefore + (lookup ? 1 : 0));  // only the abandoned lookup waits
        {
            std::lock_guard lock(gate->first);
            *released = true;
        }
        gate->second.notify_all();
        QTRY_COMPARE(threadCount(), threadsBefore);
    }
};

KOVREL_TEST_MAIN(ProbeTest)
#include "probe_test.moc"
