// The message box shows its texts as they stand: a command to type, a path
// holding "&" or "<" read exactly as given, and can be selected and copied.
#include "support/scripted_dialogs.h"
#include "ui/dialogs.h"
#include "ui/kovrel_application.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheDetailsExactlyAndLetsThemBeCopied_data()
    {
        QTest::addColumn<QString>("details");
        QTest::newRow("command") << "dpkg --add-architecture i386 && apt update && apt install wine32:i386";
        QTest::newRow("markup") << "<b>not bold</b> &amp; not an ampersand";
        QTest::newRow("path") << "/home/player/Games/Tom & Jerry <WoW>/realmlist.wtf: Permission denied";
        QTest::newRow("lines") << "ended at once with exit status 53.\nIt wrote last:\nwine: <&>\n";
        QTest::newRow("hyphens in a long path")
            << "Unable to write "
               "/home/player/games/world-of-warcraft-client/installation-folder/WTF/Config.wtf: "
               "Permission denied";
    }
    void showsTheDetailsExactlyAndLetsThemBeCopied()
    {
        QFETCH(QString, details);
        QString shownText, shownDetails, copied;
        bool plain = false, selectable = false;
        // The box is modal: it is read, then closed, from the event loop it runs.
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            for (QLabel* label : box->findChildren<QLabel*>()) {
                if (label->objectName() == QLatin1String("qt_msgbox_label"))
                    shownText = label->text();
                if (label->objectName() == QLatin1String("qt_msgbox_informativelabel")) {
                    shownDetails = label->text();
                    plain = label->textFormat() == Qt::PlainText;
                    selectable = label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
                    // The whole details selected and copied, as the player would.
                    label->setSelection(0, static_cast<int>(label->text().size()));
                    // selectedText() gives a line break as a paragraph separator.
                    QApplication::clipboard()->setText(
                        label->selectedText().replace(QChar(0x2029), QLatin1Char('\n')));
                    copied = QApplication::clipboard()->text();
                }
            }
            box->accept();
        });
        poll.start(10);
        kovrel::ui::showErrorMessage(nullptr, QStringLiteral("A & B <i>"), details);
        QCOMPARE(shownText, QStringLiteral("A & B <i>"));
        // A path wraps after its separators, never after a hyphen inside a
        // folder's name; the marks that say so are not copied.
        const QChar breakHere(0x200B), noBreakHere(0x2060);
        QString unmarked = shownDetails;
        unmarked.remove(breakHere).remove(noBreakHere);
        QCOMPARE(unmarked, details);
        for (qsizetype at = 0; at + 1 < shownDetails.size(); ++at) {
            const bool inPath = details.contains(QLatin1Char('/'));
            if (shownDetails[at] == QLatin1Char('/') && inPath)
                QCOMPARE(shownDetails[at + 1], breakHere);
            if (shownDetails[at] == QLatin1Char('-') && inPath && !details.startsWith(QLatin1String("dpkg")))
                QCOMPARE(shownDetails[at + 1], noBreakHere);
        }
        QCOMPARE(copied, details);
        QVERIFY2(plain, "the details are read as markup");
        QVERIFY2(selectable, "the details cannot be selected to copy");
    }
};

KOVREL_TEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
