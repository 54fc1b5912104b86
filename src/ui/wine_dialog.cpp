#include "wine_dialog.h"

#include "text_bytes.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrel::ui {

namespace {

// Result codes beside QDialog::Rejected (0), the close.
constexpr int kChoose = 2;
constexpr int kAutomatic = 3;

}  // namespace

WineDialog::WineDialog(QWidget* owner, const window::WineQuestion& question) : QDialog(owner)
{
    setObjectName(QStringLiteral("WineDialog"));
    setWindowTitle(QStringLiteral("Wine"));
    auto* layout = new QVBoxLayout(this);
    auto* program = new QLabel(question.program.empty() ? QStringLiteral("No Wine will start the game.")
                                                        : textOf(question.program),
                               this);
    program->setObjectName(QStringLiteral("wineProgram"));
    program->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = program->font();
    bold.setBold(true);
    program->setFont(bold);
    auto* reason = new QLabel(textOf(question.reason), this);
    reason->setObjectName(QStringLiteral("wineReason"));
    reason->setWordWrap(true);
    layout->addWidget(program);
    layout->addWidget(reason);
    auto* buttons = new QDialogButtonBox(this);
    auto* choose = buttons->addButton(QStringLiteral("&Choose..."), QDialogButtonBox::ActionRole);
    choose->setObjectName(QStringLiteral("chooseWine"));
    auto* automatic = buttons->addButton(QStringLiteral("&Automatic"), QDialogButtonBox::ResetRole);
    automatic->setObjectName(QStringLiteral("automaticWine"));
    automatic->setEnabled(question.chosen);
    auto* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("closeWine"));
    connect(choose, &QPushButton::clicked, this, [this] { done(kChoose); });
    connect(automatic, &QPushButton::clicked, this, [this] { done(kAutomatic); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
}

window::WineAnswer WineDialog::answerOf(int result)
{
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
