// Every message box and file dialog of the program goes through here, so that
// tests can answer them without a modal loop.
#pragma once

#include "kovrel/version.h"

#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QWidget;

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
    QString lastFile;  // offered again; empty for no starting folder
};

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

// Message texts use "\r" for a line break; Qt's boxes need "\n".
QString displayText(const QString& text);

// A file-open dialog that offers again the file it last returned.
class FileOpenDialog {
public:
    // The filter in the form "Description|*.a;*.b".
    FileOpenDialog(const QString& filter, const QString& defaultExtension);
    // The dialog of every path the program asks for: executables only.
    static FileOpenDialog forExecutables();
    std::optional<QString> execute(QWidget* owner);

private:
    QString filter_;
    QString defaultSuffix_;
    QString lastFile_;
};

}  // namespace kovrel::ui
