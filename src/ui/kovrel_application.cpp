#include "kovrel_application.h"
#include "kovrel_loc.h"

#include "accessibility.h"
#include "dialogs.h"
#include "settings/ini_file.h"
#include "window/translations.h"

#include <QFont>
#include <QThread>

#include <new>

namespace kovrel::ui {

KovrelApplication::KovrelApplication(int& argc, char** argv) : QApplication(argc, argv)
{
#ifndef Q_OS_WIN
    // The windows are drawn for Arial and MS Sans Serif. Liberation Sans has
    // Arial's widths. For the dialog's MS Sans Serif, Liberation Sans Narrow is
    // the face whose captions fit the dialog's controls beside this style's
    // wider check box indicator ("Alternative WoW location:" is 103 px of 146).
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans Narrow"));
#endif
    installAccessibility();
    setApplicationName(QStringLiteral("Kovrel"));
    // No display name: Qt would append it to every title a window manager shows.
    // The title bars read exactly the windows' captions, the main window's
    // being the application title.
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
        text = QString::fromLocal8Bit(text::sayComposed(window::shownLanguage(), e.what()));
        details = QString::fromLocal8Bit(text::sayComposed(window::shownLanguage(), e.reason()));
    } catch (const std::bad_alloc&) {
        // The library's own word for it ("std::bad_alloc") tells a player nothing.
        text = shownText("There is not enough memory for this.");
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(text::sayComposed(window::shownLanguage(), e.what()));
    } catch (...) {
        text = shownText("Unknown error.");
    }
    showErrorMessage(QApplication::activeWindow(), text, details);
}

}  // namespace kovrel::ui
