#include "kovrel_loc.h"

#include "kovrel_add.h"
#include "kovrel_main.h"
#include "window/captions.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTranslator>

namespace kovrel::ui {

namespace {

// The caption in the language of the installed translation, English without one.
QString captionText(const char* window, const char* english)
{
    return QCoreApplication::translate(window, english);
}

void setCaption(QWidget& window, const char* context, const window::Caption& caption)
{
    const QString text = captionText(context, caption.text);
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

void ApplyEnglishCaptions(TMainForm& mainForm)
{
    for (const window::Caption& caption : window::mainWindowCaptions())
        setCaption(mainForm, "TMainForm", caption);
    const auto items = mainForm.popupMenu()->actions();
    const auto menuCaptions = window::optionsMenuCaptions();
    for (qsizetype i = 0; i < items.size() && i < qsizetype(menuCaptions.size()); ++i)
        items[i]->setText(captionText("TMainForm", menuCaptions[static_cast<std::size_t>(i)]));
}

void ApplyEnglishCaptions(TAddForm& addForm)
{
    for (const window::Caption& caption : window::serverDialogCaptions())
        setCaption(addForm, "TAddForm", caption);
}

std::unique_ptr<QTranslator> installCaptionTranslation(const std::string& language)
{
    if (language.empty())
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    // One file a language, built into the program: kovrel_cs.qm for Czech.
    if (!translator->load(QStringLiteral(":/i18n/kovrel_%1.qm").arg(QString::fromStdString(language))) ||
        !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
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
