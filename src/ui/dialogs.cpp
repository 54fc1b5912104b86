#include "dialogs.h"

#include "text_bytes.h"
#include "window/view.h"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QUrl>

namespace kovrel::ui {

namespace {

class PlatformDialogs final : public Dialogs {
public:
    MessageAnswer showMessage(QWidget* owner, const Message& message) override
    {
        QMessageBox box(owner);
        box.setWindowTitle(message.caption);
        box.setText(displayText(message.text));
        box.setTextFormat(Qt::PlainText);
        box.setInformativeText(message.details);
        // Shown as it stands, never as markup: a command such as "a && b" or a
        // path holding "&" or "<" is typed or pasted exactly as shown, and
        // both texts can be selected and copied.
        const Qt::TextInteractionFlags selectable = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
        box.setTextInteractionFlags(selectable);
        if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            informative->setTextFormat(Qt::PlainText);
            informative->setTextInteractionFlags(selectable);
        }
        switch (message.icon) {
        case MessageIcon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case MessageIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MessageIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case MessageIcon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        }
        if (message.buttons == MessageButtons::YesNo) {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::No);
            return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
        }
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return MessageAnswer::Ok;
    }

    std::optional<QString> pickFile(QWidget* owner, const FileQuestion& question) override
    {
        QFileDialog dialog(owner);
        dialog.setFileMode(question.forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setAcceptMode(question.forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setNameFilter(question.filter);
        dialog.setDefaultSuffix(question.defaultSuffix);
        if (!question.lastFile.isEmpty())
            dialog.selectFile(question.lastFile);
        const QList<QUrl> sidebar = dialog.sidebarUrls();
        const QStringList history = dialog.history();
        const QString folder = dialog.directory().absolutePath();
        offerPlaces(dialog, question);
        std::optional<QString> picked;
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            picked = dialog.selectedFiles().constFirst();
        // Qt writes a file dialog's side bar, history and last folder to
        // QtProject.conf, which every Qt program of the user reads, as the
        // dialog goes: the found game folders were this dialog's only. The
        // folder the player picked a file in stays the last one, as in any Qt program.
        if (!picked)
            dialog.setDirectory(folder);
        dialog.setHistory(history);
        dialog.setSidebarUrls(sidebar);
        return picked;
    }

    int runModal(QDialog& dialog) override { return dialog.exec(); }

    std::optional<int> askChoice(QWidget* owner, const QString& caption, const QString& text,
                                 const QStringList& rows) override
    {
        bool chosen = false;
        const QString row = QInputDialog::getItem(owner, caption, displayText(text), rows, 0, false, &chosen);
        if (!chosen)
            return std::nullopt;
        return static_cast<int>(rows.indexOf(row));
    }
};

PlatformDialogs platformDialogs;
Dialogs* current = &platformDialogs;

}  // namespace

void offerPlaces(QFileDialog& dialog, const FileQuestion& question)
{
    if (question.places.isEmpty())
        return;
    QList<QUrl> sidebar = dialog.sidebarUrls();
    for (const QString& place : question.places) {
        const QUrl url = QUrl::fromLocalFile(place);
        if (!sidebar.contains(url))
            sidebar.append(url);
    }
    dialog.setSidebarUrls(sidebar);
    if (question.lastFile.isEmpty())
        dialog.setDirectory(question.places.constFirst());
}

Dialogs& dialogs()
{
    return *current;
}

void setDialogs(Dialogs* replacement)
{
    current = replacement ? replacement : &platformDialogs;
}

window::MessageAnswer showWindowMessage(QWidget* owner, const window::Message& message)
{
    const MessageAnswer answer =
        dialogs().showMessage(owner, {QString::fromStdString(message.caption), textOf(message.text),
                                      static_cast<MessageIcon>(message.icon),
                                      static_cast<MessageButtons>(message.buttons), textOf(message.details)});
    return static_cast<window::MessageAnswer>(answer);
}

void showSimpleMessage(QWidget* owner, const QString& text, const QString& details)
{
    dialogs().showMessage(
        owner, {QString::fromUtf8(kApplicationTitle), text, MessageIcon::None, MessageButtons::Ok, details});
}

void showErrorMessage(QWidget* owner, const QString& text, const QString& details)
{
    dialogs().showMessage(
        owner, {QString::fromUtf8(kApplicationTitle), text, MessageIcon::Error, MessageButtons::Ok, details});
}

QString displayText(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

FileOpenDialog::FileOpenDialog(const QString& filter, const QString& defaultExtension)
{
    const auto bar = filter.indexOf(QLatin1Char('|'));
    const QString description = filter.left(bar);
    QString patterns = filter.mid(bar + 1);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filter_ = description + QLatin1String(" (") + patterns + QLatin1Char(')');
    defaultSuffix_ = defaultExtension;
    defaultSuffix_.remove(QLatin1String("*."));
}

FileOpenDialog FileOpenDialog::forExecutables()
{
    return FileOpenDialog(QString::fromUtf8("Spustitelné soubory|*.exe;*.com;*.bat"),
                          QStringLiteral("*.exe"));
}

FileOpenDialog FileOpenDialog::forServerLists(bool forSaving)
{
    FileOpenDialog dialog(QStringLiteral("Server lists|*.wtf;*.txt"), QStringLiteral("*.txt"));
    dialog.forSaving_ = forSaving;
    return dialog;
}

std::optional<QString> FileOpenDialog::execute(QWidget* owner)
{
    auto picked = dialogs().pickFile(owner, {filter_, defaultSuffix_, lastFile_, places_, forSaving_});
    if (picked)
        lastFile_ = *picked;
    return picked;
}

}  // namespace kovrel::ui
