#include "kovrel_application.h"

#include "dialogs.h"
#include "settings/ini_file.h"

#include <QThread>

namespace kovrel::ui {

KovrelApplication::KovrelApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Kovrel"));
    setApplicationDisplayName(QString::fromUtf8(kApplicationTitle));
    // Typing in the server list searches it; a pause this long starts a new prefix.
    setKeyboardInputInterval(500);
}

bool KovrelApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportException(std::current_exception());
        return false;
    }
}

void reportException(std::exception_ptr error)
{
    // A message box can only be shown on the window's thread; a probe's worker
    // ends its probe silently instead.
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    QString text;
    QString details;
    try {
        std::rethrow_exception(error);
    } catch (const settings::WriteError& e) {
        text = QString::fromLocal8Bit(e.what());
        details = QString::fromLocal8Bit(e.reason());
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        text = QStringLiteral("Unknown error.");
    }
    showErrorMessage(QApplication::activeWindow(), text, details);
}

}  // namespace kovrel::ui
