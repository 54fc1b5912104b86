// Every message box and file dialog of the program goes through here, so that
// tests can answer them without a modal loop.
#pragma once

#include "kovrel/version.h"

#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QFileDialog;
class QWidget;

namespace kovrel::window {
struct Message;
enum class MessageAnswer;
}  // namespace kovrel::window

namespace kovrel::ui {

enum class MessageIcon { None, Information, Question, Error };
enum class MessageButtons { Ok, YesNo };  // Yes/No boxes have No as the default button
enum class MessageAnswer { Ok, Yes, No };

struct Message {
    QString caption;
    QString text;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    QString details{};  // shown below the text, smaller: the system's reason for an error
};

struct FileQuestion {
    QString filter;  // Qt form, "Description (*.a *.b)"
    QString defaultSuffix;
    QString lastFile;        // offered again; empty for no starting folder
    QStringList places;      // the found game folders: in the side bar, the first the starting folder
    bool forSaving = false;  // a name to write to, which need not exist yet
};

// The question's places in the dialog's side bar after its own, each labelled
// by the last parts of its path that tell it from the others (the side bar
// widened for them, up to a bound), and its first place as the starting folder
// while no file is offered again.
void offerPlaces(QFileDialog& dialog, const FileQuestion& question);

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual MessageAnswer showMessage(QWidget* owner, const Message& message) = 0;
    virtual std::optional<QString> pickFile(QWidget* owner, const FileQuestion& question) = 0;
    virtual int runModal(QDialog& dialog) = 0;
    // One row of a list chosen; nullopt when cancelled.
    virtual std::optional<int> askChoice(QWidget* owner, const QString& caption, const QString& text,
                                         const QStringList& rows) = 0;
};

Dialogs& dialogs();
// Installs another answerer; nullptr restores the platform's dialogs.
void setDialogs(Dialogs* replacement);

using kovrel::kApplicationTitle;

void showSimpleMessage(QWidget* owner, const QString& text, const QString& details = QString());
void showErrorMessage(QWidget* owner, const QString& text, const QString& details = QString());

// A message of the window logic, asked through dialogs().
window::MessageAnswer showWindowMessage(QWidget* owner, const window::Message& message);

// Message texts use "\r" for a line break; Qt's boxes need "\n".
QString displayText(const QString& text);

// The text as a message box shows it: each path in it (a word holding "/" or
// "\") wraps after a separator and never after a hyphen inside a folder's name,
// through invisible marks (U+200B after each separator, U+2060 after each
// hyphen) that are taken out again of whatever is copied from the box.
QString wrappingAtSeparators(const QString& text);

// A file-open dialog that offers again the file it last returned.
class FileOpenDialog {
public:
    // The filter in the form "Description|*.a;*.b".
    FileOpenDialog(const QString& filter, const QString& defaultExtension);
    // The dialog of every path the program asks for: executables only.
    static FileOpenDialog forExecutables();
    // The dialog of server lists: realmlist.wtf and text files.
    static FileOpenDialog forServerLists(bool forSaving);
    std::optional<QString> execute(QWidget* owner);
    // The same, offering the file given in place of the one it last returned:
    // it opens in that file's folder, or in the first place when it is empty.
    std::optional<QString> execute(QWidget* owner, const QString& offered);
    // The game folders the dialog offers (FileQuestion::places).
    void setPlaces(QStringList places) { places_ = std::move(places); }

private:
    QStringList places_;
    QString filter_;
    QString defaultSuffix_;
    QString lastFile_;
    bool forSaving_ = false;
};

}  // namespace kovrel::ui
