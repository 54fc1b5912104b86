#include "dialogs.h"
#include "kovrel_loc.h"

#include "text_bytes.h"
#include "window/text_fitting.h"
#include "window/view.h"

#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHash>
#include <QInputDialog>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QSplitter>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace kovrel::ui {

namespace {

// QFileDialog's side bar is a list view named "sidebar" whose model keeps each
// place's URL in this role beside the name it shows.
constexpr int kSidebarUrlRole = Qt::UserRole + 1;
// The widest the side bar grows for its labels; a longer one is elided in the middle.
constexpr int kWidestSidebar = 360;

// The marks a shown path gets so that it wraps between its folders: a
// zero-width space after each separator, a word joiner after each hyphen.
constexpr QChar kBreakHere(0x200B);
constexpr QChar kNoBreakHere(0x2060);

QString withoutBreakMarks(QString text)
{
    text.remove(kBreakHere);
    text.remove(kNoBreakHere);
    return text;
}

class PlatformDialogs final : public Dialogs {
public:
    MessageAnswer showMessage(QWidget* owner, const Message& message) override
    {
        QMessageBox box(owner);
        box.setWindowTitle(message.caption);
        box.setText(wrappingAtSeparators(displayText(message.text)));
        box.setTextFormat(Qt::PlainText);
        box.setInformativeText(wrappingAtSeparators(message.details));
        // What is copied from the box is the text without the marks, so that a
        // path or command pasted elsewhere is the one the message names.
        QClipboard* clipboard = QGuiApplication::clipboard();
        QObject::connect(clipboard, &QClipboard::dataChanged, &box, [clipboard] {
            const QString copied = clipboard->text();
            if (copied.contains(kBreakHere) || copied.contains(kNoBreakHere))
                clipboard->setText(withoutBreakMarks(copied));
        });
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
        auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
        auto* bar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
        const QByteArray split = splitter ? splitter->saveState() : QByteArray();
        const int barWidth = bar ? bar->minimumWidth() : 0;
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
        // The side bar widened for the found folders' labels is this dialog's too.
        if (bar)
            bar->setMinimumWidth(barWidth);
        if (splitter)
            splitter->restoreState(split);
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
// Points at the object in use without owning it: a replacement has to stay alive until setDialogs
// swaps it out.
Dialogs* current = &platformDialogs;

}  // namespace

namespace {

void labelPlaces(QFileDialog& dialog, const QStringList& places)
{
    // The side bar names a place by its last folder alone, so the _retail_
    // folders of two installs would read the same: each found folder gets the
    // last parts that tell it apart, kept when the side bar names it anew as
    // the folder's details come in, and the side bar is made wide enough for them.
    auto* bar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    if (!bar || !bar->model())
        return;
    std::vector<QString> folders;
    for (const QString& place : places)
        folders.push_back(QDir::cleanPath(place));
    const std::vector<QString> labels = window::distinctFolderLabels(folders);
    QHash<QString, QString> labelOf;
    for (std::size_t at = 0; at < folders.size(); ++at)
        labelOf.insert(folders[at], labels[at]);
    QAbstractItemModel* model = bar->model();
    const auto relabel = [model, labelOf] {
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const QString folder = QDir::cleanPath(index.data(kSidebarUrlRole).toUrl().toLocalFile());
            const auto label = labelOf.constFind(folder);
            if (label != labelOf.constEnd() && index.data(Qt::DisplayRole).toString() != *label)
                model->setData(index, *label, Qt::DisplayRole);
        }
    };
    relabel();
    QObject::connect(model, &QAbstractItemModel::dataChanged, bar, relabel);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, bar, relabel);
    bar->setTextElideMode(Qt::ElideMiddle);
    const QFontMetrics metrics(bar->font());
    int widest = 0;
    for (const QString& label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    // The icon, the gaps beside it and the frame, as the list draws a row.
    const int row = widest + bar->iconSize().width() + 4 * bar->spacing() + 2 * bar->frameWidth() + 16;
    bar->setMinimumWidth(std::max(bar->minimumWidth(), std::min(row, kWidestSidebar)));
}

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
    labelPlaces(dialog, question.places);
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

QString wrappingAtSeparators(const QString& text)
{
    // A word holding a separator is taken for a path. Qt's labels wrap after a
    // hyphen and may do so inside a folder's name ("world-of-warcraft"): in a
    // path they wrap after a separator instead.
    QString shown;
    shown.reserve(text.size() + text.size() / 4);
    qsizetype word = 0;
    while (word < text.size()) {
        qsizetype end = word;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        const QStringView piece = QStringView(text).mid(word, end - word);
        const bool path = piece.contains(QLatin1Char('/')) || piece.contains(QLatin1Char('\\'));
        for (const QChar c : piece) {
            shown += c;
            if (path && (c == QLatin1Char('/') || c == QLatin1Char('\\')))
                shown += kBreakHere;
            else if (path && c == QLatin1Char('-'))
                shown += kNoBreakHere;
        }
        while (end < text.size() && text[end].isSpace())
            shown += text[end++];
        word = end;
    }
    return shown;
}

QString displayText(const QString& text)
{
    QString shown = text;
    // Pairs go first: replacing single "\r" first would turn "a\r\nb" into "a\n\nb", with an empty
    // line between.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// Rewrites the filter for Qt: "Text|*.a;*.b" is split at the bar into "Text" and "*.a;*.b", then
// joined as "Text (*.a *.b)". The extension loses its "*.", so "*.exe" becomes "exe".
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
    FileOpenDialog dialog(shownText("Server lists") + QStringLiteral("|*.wtf;*.txt"),
                          QStringLiteral("*.txt"));
    dialog.forSaving_ = forSaving;
    return dialog;
}

std::optional<QString> FileOpenDialog::execute(QWidget* owner)
{
    return execute(owner, lastFile_);
}

std::optional<QString> FileOpenDialog::execute(QWidget* owner, const QString& offered)
{
    auto picked = dialogs().pickFile(owner, {filter_, defaultSuffix_, offered, places_, forSaving_});
    if (picked)
        lastFile_ = *picked;
    return picked;
}

}  // namespace kovrel::ui
