// The program block of kovrel, ending at the first paint of the main window:
// prints the microseconds since the monotonic time given as the first argument.
#include "startup_probe.h"
#include "ui/kovrel_add.h"
#include "ui/kovrel_application.h"
#include "ui/kovrel_loc.h"
#include "ui/kovrel_main.h"

int main(int argc, char** argv)
{
    kovrel::ui::KovrelApplication app(argc, argv);
    kovrel::ui::TAddForm addForm;
    kovrel::ui::TMainForm mainForm(argv[2], addForm);
    kovrel::ui::ApplyEnglishCaptions(mainForm, addForm);
    kovrel::bench::FirstPaint firstPaint(mainForm, argv[1]);
    mainForm.show();
    return app.exec();
}
