/*
 * Runs the server form as one modal question and turns its boxes back into a server record. The
 * same form can be asked many times, so ask() sets each text box and check box before it shows the
 * form, and reads them back only if the form was accepted. Typing and clicks run small handlers
 * that keep enabled states in step with the input; ask() calls the same handlers itself while
 * filling the form.
 */
#include "kovrel_add.h"

#include "kovrel_application.h"
#include "text_bytes.h"
#include "ui_kovrel_add.h"
#include "window/server_dialog_rules.h"

#include <QKeyEvent>

namespace kovrel::ui {

TAddForm::TAddForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TAddForm>()), OpenDialog(FileOpenDialog::forExecutables()),
      AltOpenDialog(FileOpenDialog::forExecutables())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    // Name and address share one handler, as the add button depends on both.
    connect(ui->ServNameEdit, &QLineEdit::textChanged, this, guarded([this] { ServNameEditChange(); }));
    connect(ui->ServAddrEdit, &QLineEdit::textChanged, this, guarded([this] { ServNameEditChange(); }));
    connect(ui->ChPreloader, &QCheckBox::clicked, this, guarded([this] { ChPreloaderClick(); }));
    connect(ui->ChAltPath, &QCheckBox::clicked, this, guarded([this] { ChAltPathClick(); }));
    connect(ui->btnsetprel, &QPushButton::clicked, this, guarded([this] { btnsetprelClick(); }));
    connect(ui->btnsetaltpath, &QPushButton::clicked, this, guarded([this] { btnsetaltpathClick(); }));
}

TAddForm::~TAddForm() = default;

void TAddForm::setWholeText(QLineEdit& box, const QString& text)
{
    // setText cuts text at maxLength, so the limit is raised first and stays raised. With a limit
    // of 30, a 45-character path raises it to 45.
    if (text.size() > box.maxLength())
        box.setMaxLength(static_cast<int>(text.size()));
    box.setText(text);
}

void TAddForm::ServNameEditChange()
{
    ui->btnadd->setEnabled(window::serverFieldsAcceptable(ui->ServNameEdit->text().toStdString(),
                                                          ui->ServAddrEdit->text().toStdString()));
}

std::optional<settings::TWoWServer> TAddForm::ask(window::DialogMode mode,
                                                  const settings::TWoWServer& initial)
{
    // Outside Edit the initial record is ignored and the boxes start empty.
    const bool editing = mode == window::DialogMode::Edit;
    setWholeText(*ui->ServNameEdit, editing ? textOf(initial.name) : QString());
    setWholeText(*ui->ServAddrEdit, editing ? textOf(initial.address) : QString());
    setWholeText(*ui->ServPopEdit, editing ? textOf(initial.comments) : QString());
    setWholeText(*ui->PrelPath, editing ? textOf(initial.preloader) : QString());
    setWholeText(*ui->AltPathPath, editing ? textOf(initial.altPath) : QString());
    ui->ChPreloader->setChecked(editing && !initial.preloader.empty());
    // setChecked emits no clicked signal, so the handler is called by hand to match the controls
    // to the new state.
    ChPreloaderClick();
    ui->ChAltPath->setChecked(editing && !initial.altPath.empty());
    ChAltPathClick();
    ui->ServNameEdit->setEnabled(!editing);
    // Called directly because textChanged stays silent when a box is given the text it already
    // holds.
    ServNameEditChange();
    ui->btnadd->setText(editing ? QStringLiteral("&Save") : QStringLiteral("&Add"));
    if (dialogs().runModal(*this) != QDialog::Accepted)
        return std::nullopt;

    // A field left as it was keeps its bytes, even those that are no valid text
    // in the system's encoding and were shown with replacement characters.
    const auto field = [editing](const QLineEdit& box, const std::string& before) {
        // When adding, initial was not shown, so the typed text is converted in any case.
        return editing && box.text() == textOf(before) ? before : bytesOf(box.text());
    };
    settings::TWoWServer fields;
    fields.name = field(*ui->ServNameEdit, initial.name);
    fields.address = field(*ui->ServAddrEdit, initial.address);
    fields.comments = field(*ui->ServPopEdit, initial.comments);
    // The check box decides: an unticked one saves an empty path even if the box still holds text,
    // and the next edit shows an empty path as unticked.
    fields.preloader = ui->ChPreloader->isChecked() ? field(*ui->PrelPath, initial.preloader) : std::string();
    fields.altPath = ui->ChAltPath->isChecked() ? field(*ui->AltPathPath, initial.altPath) : std::string();
    return fields;
}

void TAddForm::ChPreloaderClick()
{
    const bool on = ui->ChPreloader->isChecked();
    ui->prelpathl->setEnabled(on);
    ui->btnsetprel->setEnabled(on);
}

void TAddForm::ChAltPathClick()
{
    const bool on = ui->ChAltPath->isChecked();
    ui->AltPathPath->setEnabled(on);
    ui->btnsetaltpath->setEnabled(on);
}

void TAddForm::btnsetprelClick()
{
    // A cancelled file dialog leaves the current path alone.
    if (const auto file = OpenDialog.execute(this))
        setWholeText(*ui->PrelPath, *file);
}

void TAddForm::btnsetaltpathClick()
{
    if (const auto file = AltOpenDialog.execute(this))
        setWholeText(*ui->AltPathPath, *file);
}

void TAddForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each opening starts in the first box that takes text: the name when
    // adding, the address when editing (the name is fixed then).
    for (QLineEdit* box : {ui->ServNameEdit, ui->ServAddrEdit, ui->ServPopEdit}) {
        if (box->isEnabled()) {
            box->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

void TAddForm::keyPressEvent(QKeyEvent* event)
{
    // No button is the cancel button: Escape leaves the dialog open.
    if (event->key() == Qt::Key_Escape) {
        // Returning here keeps the key from QDialog, which would reject the dialog on Escape.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace kovrel::ui
