#include "probe/address_parts.h"
#include "probe/prober.h"
#include "support/loopback_servers.h"
#include "support/main_window_fixture.h"
#include "ui/kovrel_application.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace kovrel::testing;
using namespace kovrel::probe;

namespace {

using Clock = std::chrono::steady_clock;

// A settings file listing the given servers by address, named S0, S1, ...
void writeServers(const TempFolder& folder, const std::vector<std::string>& addresses,
                  bool checkEveryServer = false)
{
    std::string bytes = checkEveryServer ? "[main]\r\nCheckAll=1\r\nwowpath=\r\n" : "[main]\r\nwowpath=\r\n";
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

// The threads that run name lookups, idle ones included.
int lookupThreadCount()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    int count = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == kLookupThreadName)
            ++count;
    }
    return count;
}

constexpr int kLongTimeout = 120000;  // longer than any test waits: what shows did not come from the timeout

// Where a fake seam holds the probes that reach it until the test opens it.
// Shared with the seams, which may outlive a test's scope: a lookup runs on a
// thread of its own.
class Gate {
public:
    void pass()
    {
        std::unique_lock lock(mutex_);
        ++arrived_;
        opened_.wait(lock, [this] { return open_; });
    }
    void open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    // How many have reached the gate so far.
    int arrived() const
    {
        std::lock_guard lock(mutex_);
        return arrived_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    int arrived_ = 0;
};

// A lookup that waits at the gate, then finds nothing.
HostResolver resolverHeldAt(const std::shared_ptr<Gate>& gate)
{
    return [gate](const std::string&) -> std::vector<Address> {
        gate->pass();
        return {};
    };
}

// When the probes reached their connect, as a connect guard that lets every
// one through sees it.
class ConnectTimes {
public:
    ConnectGuard guard() const
    {
        return [times = times_](const Address&) {
            std::lock_guard lock(times->mutex);
            times->at.push_back(Clock::now());
            return true;
        };
    }
    int count() const
    {
        std::lock_guard lock(times_->mutex);
        return int(times_->at.size());
    }
    // True once a probe that reached its connect at `since` or later has been
    // followed by another. While only the selected server is probed, the
    // window has then shown that probe's result: it repeats a probe only once
    // the last one has answered.
    bool followedAfter(Clock::time_point since) const
    {
        std::lock_guard lock(times_->mutex);
        const auto& at = times_->at;
        const auto first =
            std::find_if(at.begin(), at.end(), [&](Clock::time_point t) { return t >= since; });
        return first != at.end() && std::next(first) != at.end();
    }

private:
    struct Times {
        std::mutex mutex;
        std::vector<Clock::time_point> at;
    };
    std::shared_ptr<Times> times_ = std::make_shared<Times>();
};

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

    void hostsWrittenAsAddresses_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("address");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("IPv4") << "192.0.2.10" << true << false;
        QTest::newRow("IPv4 loopback") << "127.0.0.1" << true << true;
        QTest::newRow("IPv4 loopback, other") << "127.45.0.9" << true << true;
        QTest::newRow("IPv6") << "2001:db8::10" << true << false;
        QTest::newRow("IPv6 loopback") << "::1" << true << true;
        QTest::newRow("IPv6 loopback with scope") << "::1%lo" << true << true;
        QTest::newRow("name") << "logon.example.org" << false << false;
        QTest::newRow("name starting as loopback") << "127.example.org" << false << false;
        QTest::newRow("localhost is a name") << "localhost" << false << false;
        QTest::newRow("leading zero") << "127.0.0.01" << false << false;
    }

    void hostsWrittenAsAddresses()
    {
        QFETCH(QString, host);
        QFETCH(bool, address);
        QFETCH(bool, loopback);
        QCOMPARE(isIPAddress(host.toStdString()), address);
        QCOMPARE(isLoopbackAddress(host.toStdString()), loopback);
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
        // The probe closes the connection at once, having sent nothing.
        QTRY_COMPARE(seen->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(seen->bytesAvailable(), 0);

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
        // The selected server's probe repeats every 100 ms, and marks the time
        // while nothing else is probed.
        ConnectTimes connects;
        ProgramUnderTest program(folder / "kovrel.ini", kLongTimeout, {{}, connects.guard()}, {},
                                 std::chrono::milliseconds(100), quick);
        QVERIFY(program.show());
        QTRY_COMPARE(program.status()->text(), QStringLiteral("Online"));
        // Off, nothing is checked, also once a check's interval has passed: by
        // the time a repeat begun after it has shown its result.
        const auto checkWouldBeDue = Clock::now() + quick.interval;
        QTRY_VERIFY(connects.followedAfter(checkWouldBeDue));
        for (int row = 0; row < 5; ++row) {
            QCOMPARE(heardOfRow(program, row), std::make_pair(QStringLiteral("S%1").arg(row), QString()));
            QCOMPARE(pixelsOfRow(program, row, QColor(0, 128, 0)), 0);
        }
        for (int row = 1; row < 5; ++row)
            QVERIFY2(!listeners[row]->hasPendingConnections() && !listeners[row]->waitForNewConnection(0),
                     qPrintable(QString::number(row)));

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
        // Also past the time of the next check: by then a repeat of the
        // selected server's probe begun after it has shown its result.
        const auto nextCheckWouldBeDue = Clock::now() + quick.interval;
        QTRY_VERIFY(connects.followedAfter(nextCheckWouldBeDue));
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
        writeServers(folder, std::vector<std::string>(kServers, loopback(accepting.serverPort())), true);
        // Checks start 10 ms apart here, so that the slow connects overlap.
        const kovrel::window::CheckTiming close{std::chrono::milliseconds(60000),
                                                std::chrono::milliseconds(10000),
                                                std::chrono::milliseconds(10)};
        ProgramUnderTest program(folder / "kovrel.ini", kLongTimeout, {{}, slow}, {},
                                 kovrel::window::MainWindowLogic::kRepeatInterval, close);
        QVERIFY(program.show());
        for (int row = 0; row < kServers; ++row)
            QTRY_VERIFY(heardOfRow(program, row).second.startsWith(QStringLiteral("Online, ")));
        int accepted = 0;
        // Every connect the checks made is in by now; the last 300 ms wait only
        // shows that no further one comes.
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
        // Every server is checked; the other one's name is never answered.
        auto lookups = std::make_shared<Gate>();
        TempFolder folder;
        writeServers(folder, {address.toStdString(), "slow.test"}, true);
        ScriptedDialogs dialogs;
        ProgramUnderTest program(folder / "kovrel.ini", 100, {resolverHeldAt(lookups), {}});
        const auto answerAtEnd = qScopeGuard([lookups] { lookups->open(); });
        QVERIFY(program.show());
        QCOMPARE(program.status()->text(), QStringLiteral("Connecting - N/A"));
        // Begun after the selected server's probe, the check of the other one
        // ends at the timeout: by then any result of the first would have come.
        QTRY_COMPARE(heardOfRow(program, 1).second, QStringLiteral("Offline: timed out"));
        QCOMPARE(program.status()->text(), QStringLiteral("Connecting - N/A"));
        QCOMPARE(heardOfRow(program, 0).second, QString());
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
        // A slow name server: no lookup is answered until the selections are over.
        struct Lookups {
            std::mutex mutex;
            int running = 0;
            int mostRunning = 0;
            int asked = 0;
            Gate answers;
        };
        auto lookups = std::make_shared<Lookups>();
        const HostResolver resolver([lookups](const std::string&) -> std::vector<Address> {
            {
                std::lock_guard lock(lookups->mutex);
                ++lookups->asked;
                lookups->mostRunning = std::max(lookups->mostRunning, ++lookups->running);
            }
            lookups->answers.pass();
            std::lock_guard lock(lookups->mutex);
            --lookups->running;
            return {};
        });
        TempFolder folder;
        writeServers(folder, {"one.test", "two.test"});
        ProgramUnderTest program(folder / "kovrel.ini", kLongTimeout, {resolver, {}});
        const auto answerAtEnd = qScopeGuard([lookups] { lookups->answers.open(); });
        QVERIFY(program.show());
        const int threadsBefore = threadCount();
        for (int i = 0; i < 400; ++i)
            QTest::keyClick(program.list(), i % 2 ? Qt::Key_Up : Qt::Key_Down);
        lookups->answers.open();
        QTRY_COMPARE(program.status()->text(), QStringLiteral("Offline"));
        {
            std::lock_guard lock(lookups->mutex);
            QVERIFY2(lookups->mostRunning <= kMaxRunningLookups,
                     qPrintable(QString::number(lookups->mostRunning)));
            // Lookups of probes that ended before their turn came were dropped.
            QVERIFY2(lookups->asked < 50, qPrintable(QString::number(lookups->asked)));
        }
        QTRY_VERIFY(threadCount() <= threadsBefore + kMaxRunningLookups);
    }

    void onlyTheNewestProbeShows()
    {
        QTcpServer accepting;
        QVERIFY(accepting.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        // The first probe is held at its connect, to a port that refuses.
        auto held = std::make_shared<Gate>();
        auto first = std::make_shared<std::atomic<bool>>(true);
        const ConnectGuard holdTheFirst([held, first](const Address&) {
            if (first->exchange(false))
                held->pass();
            return true;
        });
        TempFolder folder;
        writeServers(folder, {loopback(refusedPort()), loopback(accepting.serverPort())});
        ProgramUnderTest program(folder / "kovrel.ini", kLongTimeout, {{}, holdTheFirst});
        const auto letGoAtEnd = qScopeGuard([held] { held->open(); });
        QVERIFY(program.show());
        QCOMPARE(program.status()->text(), QStringLiteral("Connecting - N/A"));
        QTRY_COMPARE(held->arrived(), 1);

        select(program, 1);
        QTRY_COMPARE(program.status()->text(), QStringLiteral("Online"));
        // The first probe goes on; a live first probe would be refused at once and show "Offline".
        held->open();
        // Checks begun now reach the same port: once one has shown it refused,
        // any result of the first probe would have come.
        triggerCheckEveryServer(program);
        QTRY_COMPARE(heardOfRow(program, 0).second, QStringLiteral("Offline: refused"));
        QCOMPARE(program.status()->text(), QStringLiteral("Online"));
    }

    void manyQuickSelectionsLeaveNoThreadsBehind()
    {
        QTcpServer accepting;
        QVERIFY(accepting.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        UnansweringServer unanswering;
        TempFolder folder;
        writeServers(folder, {loopback(unanswering.port()), loopback(accepting.serverPort())});
        ConnectTimes connects;
        ProgramUnderTest program(folder / "kovrel.ini", kLongTimeout, {{}, connects.guard()});
        QVERIFY(program.show());
        QTRY_COMPARE(program.status()->text(), QStringLiteral("Connecting - N/A"));
        // The first probe is at its connect, where it stays: the server does not answer.
        QTRY_COMPARE(connects.count(), 1);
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
        auto lookups = std::make_shared<Gate>();
        const auto answerAtEnd = qScopeGuard([lookups] { lookups->open(); });
        ConnectTimes connects;
        UnansweringServer unanswering;
        TempFolder folder;
        writeServers(folder, {lookup ? std::string("slow.test") : loopback(unanswering.port())});
        // Lookup threads of earlier tests end a second after their last lookup; none is counted.
        QTRY_COMPARE(lookupThreadCount(), 0);
        const int threadsBefore = threadCount();
        auto program = std::make_unique<ProgramUnderTest>(
            folder / "kovrel.ini", kLongTimeout, ProbeSeams{resolverHeldAt(lookups), connects.guard()});
        QVERIFY(program->show());
        // The probe is under way: at its lookup, or at its connect to a server that does not answer.
        if (lookup)
            QTRY_COMPARE(lookups->arrived(), 1);
        else
            QTRY_COMPARE(connects.count(), 1);
        QElapsedTimer closing;
        closing.start();
        program.reset();
        // Closing does not wait for the probe's timeout (how fast it is, bench/ measures).
        // Nothing is waited out: not the probe's two-minute timeout, not the held
        // lookup, which never ends by itself. The bound leaves room for a loaded machine.
        QVERIFY2(closing.elapsed() < 30000, qPrintable(QString::number(closing.elapsed())));
        QTRY_COMPARE(threadCount(), threadsBefore + (lookup ? 1 : 0));  // only the abandoned lookup waits
        lookups->open();
        QTRY_COMPARE(threadCount(), threadsBefore);
    }
};

KOVREL_TEST_MAIN(ProbeTest)
#include "probe_test.moc"
