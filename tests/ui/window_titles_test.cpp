// The titles a window manager shows: run on a real X server (the test is
// started under xvfb-run), read back from the windows' _NET_WM_NAME property
// as a window manager reads it. Qt's platform window would append the
// application's display name to each title when one is set.
#include "support/main_window_fixture.h"
#include "ui/kovrel_application.h"

#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace kovrel::testing;

namespace {

// The window's title as the X server holds it; empty when it cannot be read.
QString titleOnTheServer(const QWidget& window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("_NET_WM_NAME")});
    if (!xprop.waitForFinished(10000))
        return {};
    // _NET_WM_NAME(UTF8_STRING) = "Kovrel 1.04"
    const auto match = QRegularExpression(QStringLiteral("= \"(.*)\"\\s*$"))
                           .match(QString::fromUtf8(xprop.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1) : QString();
}

}  // namespace

class WindowTitlesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server: this test runs under xvfb-run");
        if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
            QSKIP("xprop (x11-utils) is not installed");
    }

    void everyTitleBarReadsExactlyItsCaption()
    {
        TempFolder folder;
        ProgramUnderTest program(folder / "kovrel.ini");
        QVERIFY(program.show());
        program.addForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(program.addForm.get()));
        QMessageBox confirmation(QMessageBox::Question, QStringLiteral("Confirmation"),
                                 QStringLiteral("Sure?"), QMessageBox::Yes | QMessageBox::No,
                                 program.mainForm.get());
        confirmation.show();
        QVERIFY(QTest::qWaitForWindowExposed(&confirmation));

        QTRY_COMPARE(titleOnTheServer(*program.mainForm), QStringLiteral("Kovrel 1.04"));
        QTRY_COMPARE(titleOnTheServer(*program.addForm), QStringLiteral("Add/Edit server..."));
        QTRY_COMPARE(titleOnTheServer(confirmation), QStringLiteral("Confirmation"));
    }
};

KOVREL_TEST_MAIN(WindowTitlesTest)
#include "window_titles_test.moc"
