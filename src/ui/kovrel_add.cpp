/*
 * Asks for a server's fields in a modal dialog and returns the confirmed record, or nothing. ask
 * hands over to logic_, which works on the widgets through the private view overrides, naming each
 * control by a DialogControl value. Edits, clicks, Escape and the close box go back to logic_,
 * which decides whether the dialog ends; closeDialog then sets the result that runModal reads.
 */
#include "kovrel_add.h"

#include "kovrel_application.h"
#include "text_bytes.h"
#include "ui_kovrel_add.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace kovrel::ui {

using window::DialogControl;

TAddForm::TAddForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TAddForm>()), OpenDialog(FileOpenDialog::forExecutables()),
      AltOpenDialog(FileOpenDialog::forExecutables())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    // textChanged also fires when setBoxText changes the text, so the logic hears of its own
    // filling too. The check boxes below use clicked, which setChecked does not emit.
    connect(ui->ServNameEdit, &QLineEdit::textChanged, this,
            guarded([this] { logic_.ServNameEditChange(); }));
    connect(ui->ServAddrEdit, &QLineEdit::textChanged, this,
            guarded([this] { logic_.ServNameEditChange(); }));
    connect(ui->ChPreloader, &QCheckBox::clicked, this, guarded([this] { logic_.ChPreloaderClick(); }));
    connect(ui->ChAltPath, &QCheckBox::clicked, this, guarded([this] { logic_.ChAltPathClick(); }));
    connect(ui->btnsetprel, &QPushButton::clicked, this, guarded([this] { logic_.btnsetprelClick(); }));
    connect(ui->btnsetaltpath, &QPushButton::clicked, this, guarded([this] { logic_.btnsetaltpathClick(); }));
    connect(ui->btnadd, &QPushButton::clicked, this, guarded([this] { logic_.btnaddClick(); }));
    connect(ui->btnstorno, &QPushButton::clicked, this,
            guarded([this] { logic_.cancelRequested(window::CancelRequest::btnstorno); }));
}

TAddForm::~TAddForm() = default;

std::optional<settings::TWoWServer> TAddForm::ask(window::DialogMode mode,
                                                  const settings::TWoWServer& initial)
{
    return logic_.ask(mode, initial);
}

void TAddForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    logic_.FormShow();
}

void TAddForm::closeEvent(QCloseEvent* event)
{
    // The close box: the logic closes the dialog as cancelled, or keeps it open.
    if (isVisible())
        logic_.cancelRequested(window::CancelRequest::closeBox);
    // Still visible means the logic kept the dialog open, so the event is refused. A dialog
    // already hidden is not asked to cancel a second time.
    event->setAccepted(!isVisible());
}

void TAddForm::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject on Escape by itself, without asking the logic. Other keys keep their
    // usual handling, such as Enter pressing the default button.
    if (event->key() == Qt::Key_Escape) {
        logic_.cancelRequested(window::CancelRequest::escapeKey);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

template <typename Widget> Widget& TAddForm::control(DialogControl which) const
{
    const std::string_view name = window::controlName(which);
    // The control's name must be the object name of a Widget in the form: renaming one there
    // without the other breaks this lookup at run time, not at compile time.
    auto* found = findChild<Widget*>(QString::fromLatin1(name.data(), qsizetype(name.size())));
    Q_ASSERT(found);
    return *found;
}

void TAddForm::setBoxText(DialogControl which, const std::string& text)
{
    auto& shown = control<QLineEdit>(which);
    const QString whole = textOf(text);
    // setText cuts at maxLength, so the limit grows first: with a limit of 10, a text of 14 raises
    // it to 14, where it stays for later texts.
    if (whole.size() > shown.maxLength())
        shown.setMaxLength(static_cast<int>(whole.size()));
    shown.setText(whole);
}

std::string TAddForm::boxText(DialogControl which) const
{
    return bytesOf(control<QLineEdit>(which).text());
}

// The settings file holds UTF-8 here: every character fits.
bool TAddForm::boxTextFits(DialogControl) const
{
    return true;
}

void TAddForm::showError(const std::string& text)
{
    showErrorMessage(this, textOf(text));
}

void TAddForm::setChecked(DialogControl toggle, bool checked)
{
    control<QCheckBox>(toggle).setChecked(checked);
}

bool TAddForm::isChecked(DialogControl toggle) const
{
    return control<QCheckBox>(toggle).isChecked();
}

void TAddForm::enable(DialogControl which, bool enabled)
{
    control<QWidget>(which).setEnabled(enabled);
}

void TAddForm::setOkCaption(const std::string& caption)
{
    ui->btnadd->setText(textOf(caption));
}

void TAddForm::focusBox(DialogControl which)
{
    control<QLineEdit>(which).setFocus(Qt::OtherFocusReason);
}

std::optional<std::string> TAddForm::pickExecutable(DialogControl which, const std::string& offered)
{
    // PrelPath uses OpenDialog and any other control AltOpenDialog. The offered path takes the
    // place of the file that dialog last returned, even when it is empty.
    const auto file =
        (which == DialogControl::PrelPath ? OpenDialog : AltOpenDialog).execute(this, textOf(offered));
    if (!file)
        return std::nullopt;
    return bytesOf(*file);
}

bool TAddForm::runModal()
{
    return dialogs().runModal(*this) == QDialog::Accepted;
}

void TAddForm::closeDialog(bool ok)
{
    // Either call hides the dialog and ends its modal loop; only accept makes runModal return
    // true.
    if (ok)
        accept();
    else
        reject();
}

}  // namespace kovrel::ui
