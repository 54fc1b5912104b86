/*
 * Puts texts into widgets that already exist and loads the Qt translators some of them depend on.
 * Captions from the window tables go through QCoreApplication::translate, and so through an
 * installed QTranslator; the other texts go through shownText, with the English text itself as the
 * key. Texts are replaced in place, so a pass expects to find English in the widgets. The order is
 * therefore translators first, then the window, then one pass over it.
 */
#include "kovrel_loc.h"

#include "kovrel_add.h"
#include "kovrel_main.h"
#include "window/captions.h"
#include "window/translations.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QTranslator>
#include <QTreeWidget>

namespace kovrel::ui {

namespace {

// The caption in the language of the installed translation, English without one.
QString captionText(const char* window, const char* english)
{
    return QCoreApplication::translate(window, english);
}

// An empty control name stands for the window itself and sets its title. Any other name is looked
// up among the window's children at all depths, by object name, and the type of the control
// decides whether its text or its title is set. A control of another type keeps what it has.
void setCaption(QWidget& window, const char* context, const window::Caption& caption)
{
    const QString text = captionText(context, caption.text);
    if (*caption.control == '\0') {
        window.setWindowTitle(text);
        return;
    }
    QWidget* control = window.findChild<QWidget*>(QString::fromLatin1(caption.control));
    // Where assertions are compiled out, a missing control changes nothing: qobject_cast of a null
    // pointer gives null, so no branch below is taken.
    Q_ASSERT(control);
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* box = qobject_cast<QGroupBox*>(control))
        box->setTitle(text);
}

// The names a screen reader reads, which the window descriptions give in English.
void translateAccessibleNames(QWidget& window)
{
    // findChildren leaves out the window itself. Unnamed widgets are skipped, so an empty name is
    // never used as a key.
    for (auto* widget : window.findChildren<QWidget*>())
        if (!widget->accessibleName().isEmpty())
            widget->setAccessibleName(shownText(widget->accessibleName().toUtf8().constData()));
}

}  // namespace

void ApplyEnglishCaptions(TMainForm& mainForm)
{
    for (const window::Caption& caption : window::mainWindowCaptions())
        setCaption(mainForm, "TMainForm", caption);
    translateAccessibleNames(mainForm);
    // Captions and menu items are paired by position, and a separator counts as an item. With 4
    // captions and 9 items, items 0 to 3 would take the captions and items 4 to 8 would go through
    // shownText.
    const auto items = mainForm.popupMenu()->actions();
    const auto menuCaptions = window::optionsMenuCaptions();
    for (qsizetype i = 0; i < items.size() && i < qsizetype(menuCaptions.size()); ++i)
        items[i]->setText(captionText("TMainForm", menuCaptions[static_cast<std::size_t>(i)]));
    // The newer items have no caption in the window description: English, in the system's language.
    for (qsizetype i = qsizetype(menuCaptions.size()); i < items.size(); ++i)
        items[i]->setText(shownText(items[i]->text().toUtf8().constData()));
}

QString shownText(const char* english)
{
    return QString::fromUtf8(window::shownText(english));
}

// Works by widget type instead of a caption table, so new labels and buttons need no entry there.
// The text on show is the key, so a second run would look up texts already translated.
void translateTexts(QWidget& window)
{
    // The temporary byte array lives until the end of the full expression, which keeps the pointer
    // valid during the call.
    const auto shown = [](const QString& english) { return shownText(english.toUtf8().constData()); };
    window.setWindowTitle(shown(window.windowTitle()));
    for (auto* button : window.findChildren<QAbstractButton*>())
        button->setText(shown(button->text()));
    for (auto* label : window.findChildren<QLabel*>())
        label->setText(shown(label->text()));
    for (auto* box : window.findChildren<QGroupBox*>())
        box->setTitle(shown(box->title()));
    for (auto* action : window.findChildren<QAction*>())
        action->setText(shown(action->text()));
    for (auto* widget : window.findChildren<QWidget*>())
        if (!widget->accessibleName().isEmpty())
            widget->setAccessibleName(shown(widget->accessibleName()));
    for (auto* tree : window.findChildren<QTreeWidget*>()) {
        QTreeWidgetItem* header = tree->headerItem();
        for (int column = 0; header && column < header->columnCount(); ++column)
            header->setText(column, shown(header->text(column)));
    }
}

std::unique_ptr<QTranslator> installToolkitTranslation(const std::string& language)
{
    if (language.empty())
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    // Debian's qt6-translations-l10n holds qtbase_cs.qm; without it the buttons stay English.
    if (!translator->load(QStringLiteral("qtbase_%1").arg(QString::fromStdString(language)),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    // The application does not own an installed translator, and a QTranslator removes itself when
    // destroyed. The caller must therefore keep this pointer as long as the translation is wanted.
    return translator;
}

void ApplyEnglishCaptions(TAddForm& addForm)
{
    for (const window::Caption& caption : window::serverDialogCaptions())
        setCaption(addForm, "TAddForm", caption);
    translateAccessibleNames(addForm);
}

// Gives null for an empty language, a failed load or a refused install. captionText then still
// works, since translate returns its source text when no translation matches.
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
    // The function holds a reference to the slot, not to the form, so its copies share one dialog.
    // A slot that is emptied gets a new, freshly captioned dialog at the next call.
    return [&slot]() -> TAddForm& {
        if (!slot) {
            slot = std::make_unique<TAddForm>();
            ApplyEnglishCaptions(*slot);
        }
        return *slot;
    };
}

}  // namespace kovrel::ui
