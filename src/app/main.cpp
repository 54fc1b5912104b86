#include "ui/kovrel_add.h"
#include "ui/kovrel_application.h"
#include "ui/kovrel_loc.h"
#include "ui/kovrel_main.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// Without a display Qt would abort with a long message; say it in one line.
bool displayAvailable()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    if (!displayAvailable()) {
        std::fputs("kovrel: no display found; run it as  xvfb-run -s '-screen 0 1024x768x24' kovrel\n",
                   stderr);
        return 1;
    }
    kovrel::ui::KovrelApplication app(argc, argv);

    // The settings live beside the executable, wherever it was started from.
    const std::filesystem::path settings =
        std::filesystem::path(QDir(QCoreApplication::applicationDirPath()).filesystemAbsolutePath()) /
        "kovrel.ini";

    // The server dialog is built when it is first opened, which keeps start-up short.
    std::unique_ptr<kovrel::ui::TAddForm> addForm;
    kovrel::ui::TMainForm mainForm(settings, kovrel::ui::addFormOnFirstUse(addForm));
    kovrel::ui::ApplyEnglishCaptions(mainForm);
    mainForm.show();
    return app.exec();
}
