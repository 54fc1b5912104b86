#include "command/command_line.h"
#include "ui/kovrel_add.h"
#include "ui/kovrel_application.h"
#include "ui/kovrel_loc.h"
#include "ui/kovrel_main.h"
#include "window/caption_language.h"

#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Without a display Qt would abort with a long message; say it in one line.
bool displayAvailable()
{
#if defined(__unix__) && !defined(__APPLE__)
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef SIGXFSZ
    // Past a file size limit a write then fails with its reason ("File too
    // large"), which is reported, instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // --list and --play need no window, and no display.
    const kovrel::command::Invocation invocation = kovrel::command::runCommandLine(argc, argv);
    if (!invocation.openWindow)
        return invocation.status;

    if (!displayAvailable()) {
        std::fputs("kovrel: cannot open a window: no display\n"
                   "kovrel: without a window, 'kovrel --list' lists the servers and 'kovrel --play <name>' "
                   "plays one\n",
                   stderr);
        return kovrel::command::kStatusFailed;
    }
    kovrel::ui::KovrelApplication app(argc, argv);
    const std::string language = kovrel::window::systemCaptionLanguage();
    const auto translation = kovrel::ui::installCaptionTranslation(language);
    const auto toolkitTranslation = kovrel::ui::installToolkitTranslation(language);

    // The server dialog is built when it is first opened, which keeps start-up short.
    std::unique_ptr<kovrel::ui::TAddForm> addForm;
    kovrel::ui::TMainForm mainForm(invocation.settings, kovrel::ui::addFormOnFirstUse(addForm));
    kovrel::ui::ApplyEnglishCaptions(mainForm);
    mainForm.show();
    return app.exec();
}
