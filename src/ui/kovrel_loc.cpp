#include "kovrel_loc.h"

#include "kovrel_add.h"
#include "kovrel_main.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

namespace kovrel::ui {

namespace {

struct Caption {
    const char* control;  // object name; empty for the window itself
    const char* text;
};

const Caption kMainCaptions[] = {
    {"addbtn", "&Add server..."}, {"rembtn", "Rem&ove"},          {"editbtn", "&Edit..."},
    {"pathbtn", "Cha&nge..."},    {"playbtn", "&Play!"},          {"wowcestal", "Path to WoW:"},
    {"GroupBox1", "Server"},      {"Label1", "Status:"},          {"wowadresal", "Server adress"},
    {"prell", "Preloader/C-D"},   {"popisl", "Server comments:"}, {"altl", "Alternative WoW location:"},
};

// The options menu's items, by position.
const char* const kMenuCaptions[] = {"Additional options", "Clear WDB folder", "Clear WTF folder",
                                     "Clear Screenshots folder"};

const Caption kDialogCaptions[] = {
    {"", "Add/Edit server..."},
    {"btnadd", "&Add"},
    {"servname", "Server name:"},
    {"servaddr", "Server adress:"},
    {"servpop", "Server comments:"},
    {"btnstorno", "&Cancel"},
    {"ChPreloader", "&Uses preloader/C-D"},
    {"ChAltPath", "Alternative WoW location:"},
    {"btnsetprel", "&Search..."},
    {"btnsetaltpath", "&Search..."},
};

void setCaption(QWidget& window, const Caption& caption)
{
    const QString text = QString::fromUtf8(caption.text);
    if (*caption.control == '\0') {
        window.setWindowTitle(text);
        return;
    }
    QWidget* control = window.findChild<QWidget*>(QString::fromLatin1(caption.control));
    Q_ASSERT(control);
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* box = qobject_cast<QGroupBox*>(control))
        box->setTitle(text);
}

}  // namespace

void ApplyEnglishCaptions(TMainForm& mainForm, TAddForm& addForm)
{
    ApplyEnglishCaptions(mainForm);
    ApplyEnglishCaptions(addForm);
}

void ApplyEnglishCaptions(TMainForm& mainForm)
{
    for (const Caption& caption : kMainCaptions)
        setCaption(mainForm, caption);
    const auto items = mainForm.popupMenu()->actions();
    for (qsizetype i = 0; i < items.size() && i < qsizetype(std::size(kMenuCaptions)); ++i)
        items[i]->setText(QString::fromUtf8(kMenuCaptions[i]));
}

void ApplyEnglishCaptions(TAddForm& addForm)
{
    for (const Caption& caption : kDialogCaptions)
        setCaption(addForm, caption);
}

std::function<TAddForm&()> addFormOnFirstUse(std::unique_ptr<TAddForm>& slot)
{
    return [&slot]() -> TAddForm& {
        if (!slot) {
            slot = std::make_unique<TAddForm>();
            ApplyEnglishCaptions(*slot);
        }
        return *slot;
    };
}

}  // namespace kovrel::ui
