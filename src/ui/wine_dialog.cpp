/*
 * Asks the player about the Wine program and reports the choice as a result code. The constructor
 * builds the whole dialog from the question, each button ends it with its own code, and answerOf
 * turns that code into the answer. The dialog itself changes no setting.
 */
#include "wine_dialog.h"
#include "kovrel_loc.h"

#include "text_bytes.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrel::ui {

namespace {

// Result codes beside QDialog::Rejected (0), the close.
constexpr int kChoose = 2;
// Both codes also keep clear of QDialog::Accepted (1), which answerOf would read as a close.
constexpr int kAutomatic = 3;

}  // namespace

WineDialog::WineDialog(QWidget* owner, const window::WineQuestion& question) : QDialog(owner)
{
    setObjectName(QStringLiteral("WineDialog"));
    setWindowTitle(shownText("Wine"));
    auto* layout = new QVBoxLayout(this);
    auto* program = new QLabel(question.program.empty() ? shownText("No Wine will start the game.")
                                                        : textOf(question.program),
                               this);
    program->setObjectName(QStringLiteral("wineProgram"));
    // Lets the player mark and copy the program's path, as with the refused one below.
    program->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = program->font();
    bold.setBold(true);
    program->setFont(bold);
    auto* reason = new QLabel(textOf(question.reason), this);
    reason->setObjectName(QStringLiteral("wineReason"));
    reason->setWordWrap(true);
    layout->addWidget(program);
    layout->addWidget(reason);
    // The program just chosen and refused, with why: the dialog is asked again
    // with it so the player can choose another.
    auto* refused = new QLabel(textOf(question.refused), this);
    refused->setObjectName(QStringLiteral("wineRefused"));
    refused->setWordWrap(true);
    refused->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A first question has nothing refused; the hidden label then takes no room in the layout.
    refused->setVisible(!question.refused.empty());
    layout->addWidget(refused);
    auto* buttons = new QDialogButtonBox(this);
    // Buttons with the action and reset roles make the box emit neither accepted nor rejected, so
    // their clicks are connected one by one below.
    auto* choose = buttons->addButton(shownText("&Choose..."), QDialogButtonBox::ActionRole);
    choose->setObjectName(QStringLiteral("chooseWine"));
    auto* automatic = buttons->addButton(shownText("&Automatic"), QDialogButtonBox::ResetRole);
    automatic->setObjectName(QStringLiteral("automaticWine"));
    // Going back to the automatic program is offered only when the question says that one was
    // chosen.
    automatic->setEnabled(question.chosen);
    auto* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("closeWine"));
    // done() hides the dialog and stores the code that exec() returns.
    connect(choose, &QPushButton::clicked, this, [this] { done(kChoose); });
    connect(automatic, &QPushButton::clicked, this, [this] { done(kAutomatic); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
}

window::WineAnswer WineDialog::answerOf(int result)
{
    // Any code other than the two choices counts as a close: the Close button, Escape and the
    // title bar all end in reject(), which gives 0.
    switch (result) {
    case kChoose:
        return window::WineAnswer::Choose;
    case kAutomatic:
        return window::WineAnswer::Automatic;
    default:
        return window::WineAnswer::Close;
    }
}

}  // namespace kovrel::ui
