#include "kovrel_add.h"

#include "kovrel_application.h"
#include "ui_kovrel_add.h"

#include <QKeyEvent>

namespace kovrel::ui {

TAddForm::TAddForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TAddForm>()), OpenDialog(FileOpenDialog::forExecutables()),
      AltOpenDialog(FileOpenDialog::forExecutables())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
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
    if (text.size() > box.maxLength())
        box.setMaxLength(static_cast<int>(text.size()));
    box.setText(text);
}

void TAddForm::ServNameEditChange()
{
    const QString name = ui->ServNameEdit->text();
    QString upper = name;
    for (QChar& c : upper)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    ui->btnadd->setEnabled(!name.isEmpty() && !ui->ServAddrEdit->text().isEmpty() &&
                           upper != QLatin1String("MAIN"));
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
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace kovrel::ui
