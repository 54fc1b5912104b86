// The program block of kovrel, ending at the first paint of the main window:
// prints the microseconds since the monotonic time given as the first argument.
#include "startup_probe.h"
#include "ui/kovrel_add.h"
#include "ui/kovrel_application.h"
#include "ui/kovrel_loc.h"
#include "ui/kovrel_main.h"

#include <memory>

int main(int argc, char** argv)
{
    kovrel::ui::KovrelApplication app(argc, argv);
    // As the program does: the server dialog waits for its first use.
    std::unique_ptr<kovrel::ui::TAddForm> addForm;
    kovrel::ui::TMainForm mainForm(argv[2], kovrel::ui::addFormOnFirstUse(addForm));
    kovrel::ui::ApplyEnglishCaptions(mainForm);
    kovrel::bench::FirstPaint firstPaint(mainForm, argv[1]);
    mainForm.show();
    return app.exec();
}
