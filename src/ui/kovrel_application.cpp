#include "kovrel_application.h"

#include "dialogs.h"
#include "probe/thread_errors.h"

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
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        if (const auto& hook = probe::threadErrorHook())
            hook(error);
        return;
    }
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        text = QStringLiteral("Unknown error.");
    }
    showErrorMessage(QApplication::activeWindow(), text);
}

}  // namespace kovrel::ui
