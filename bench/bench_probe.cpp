// The status probe on loopback: from a selection to "Online" and to "Offline"
// for a refused port, beside a bare TCP connect to the same port; and how long
// closing the window takes while a probe waits on a connect that never completes.
#include "bench_table.h"
#include "support/loopback_servers.h"
#include "ui/kovrel_add.h"
#include "ui/kovrel_application.h"
#include "ui/kovrel_main.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QTest>

#include <filesystem>
#include <fstream>

using namespace kovrel;
using namespace kovrel::bench;
namespace fs = std::filesystem;

namespace {

// Times a blocking connect together with creating and closing its socket, and returns the 16th of
// 31 sorted times. The connect result is ignored because a refusal is one of the two cases
// measured. For the listening port the kernel completes the handshake by itself, so no event loop
// has to run here.
double bareConnectMicros(std::uint16_t port)
{
    return medianMicros(31, [port] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        [[maybe_unused]] int result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::close(fd);
    });
}

// Runs the event loop on this thread, at most about 5 ms a pass, until the label shows exactly
// this text. It returns at once if the text is already there, so callers must first bring the
// label to another status.
void waitForStatus(ui::TMainForm& form, const QString& text)
{
    auto* status = form.findChild<QLabel*>(QStringLiteral("Status"));
    while (status->text() != text)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Clicks the middle of the row as a user would. The click goes to the viewport because that widget
// receives an item view's mouse events and visualRect uses its coordinates.
void select(ui::TMainForm& form, int row)
{
    auto* list = form.findChild<QListView*>(QStringLiteral("ServerList"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(row, 0)).center());
}

}  // namespace

int main(int argc, char** argv)
{
    // The platform must be chosen before the application object exists; one already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::KovrelApplication app(argc, argv);
    QTcpServer accepting;
    // Port 0 lets the system pick a free port, which is read back below for the settings file.
    accepting.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    // One signal may stand for several waiting connections, so the loop takes them until none is
    // left.
    QObject::connect(&accepting, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* peer = accepting.nextPendingConnection())
            peer->deleteLater();
    });
    const std::uint16_t refused = testing::refusedPort();
    testing::UnansweringServer unanswering;

    const fs::path folder = fs::temp_directory_path() / ("kovrel-bench-probe-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The order of the sections gives the rows used below: 0 online, 1 refused, 2 silent. The
    // temporary stream closes at the end of the statement, so the file is complete before a form
    // opens it.
    std::ofstream(folder / "kovrel.ini", std::ios::binary)
        << "[main]\r\nwowpath=\r\n[Online]\r\nAddress=127.0.0.1:" << accepting.serverPort()
        << "\r\n[Refused]\r\nAddress=127.0.0.1:" << refused
        << "\r\n[Silent]\r\nAddress=127.0.0.1:" << unanswering.port() << "\r\n";

    double toOnline = 0, toOffline = 0;
    {
        ui::TAddForm addForm;
        ui::TMainForm form(folder / "kovrel.ini", addForm);
        form.show();
        waitForStatus(form, QStringLiteral("Online"));
        // Each run starts from "Online", restored untimed; otherwise the label could still read
        // "Offline" and the wait would end at once.
        toOffline = medianMicros(
            31,
            [&] {
                select(form, 1);
                waitForStatus(form, QStringLiteral("Offline"));
            },
            [&] {
                select(form, 0);
                waitForStatus(form, QStringLiteral("Online"));
            });
        // The same pair with the roles swapped: the return to "Offline" is now the untimed part.
        toOnline = medianMicros(
            31,
            [&] {
                select(form, 0);
                waitForStatus(form, QStringLiteral("Online"));
            },
            [&] {
                select(form, 1);
                waitForStatus(form, QStringLiteral("Offline"));
            });
    }
    const double connectOnline = bareConnectMicros(accepting.serverPort());
    const double connectRefused = bareConnectMicros(refused);

    // Closing while the probe waits on a connect that never completes.
    const double closing = medianMicros(5, [&] {
        // The whole life of the window is inside the clock, from building the forms to the end of
        // the destructor.
        ui::TAddForm addForm;
        auto form = std::make_unique<ui::TMainForm>(folder / "kovrel.ini", addForm);
        form->show();
        waitForStatus(*form, QStringLiteral("Online"));
        select(*form, 2);
        waitForStatus(*form, QStringLiteral("Connecting - N/A"));
        form->close();
        form.reset();
    });

    std::printf("| status probe on loopback | kovrel | reference | | ratio |\n");
    printTimeRow("selection to \"Online\"", toOnline, "bare TCP connect", connectOnline);
    printTimeRow("selection to \"Offline\", refused port", toOffline, "bare refused connect", connectRefused);
    // The ratio is against one second, or 1,000,000 µs: a closing time of 250,000 µs prints as
    // 0.25.
    printRow("closing while a connect waits (incl. window set-up)", formatMicros(closing), "the 1 s bound",
             "1.00 s", closing / 1e6);
    fs::remove_all(folder);
}
