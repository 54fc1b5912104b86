/*
 * Shows the heading, rows and verdict of a client check and hands the fix button to logic_. The
 * logic holds the form as its view and calls back through the private overrides, which turn its
 * strings and colours into Qt's. The owner has to call FormShow itself, since no show event does
 * it here.
 */
#include "client_places_form.h"
#include "kovrel_loc.h"

#include "colours.h"

#include "dialogs.h"
#include "kovrel_application.h"
#include "text_bytes.h"
#include "ui_client_places_form.h"
#include "window/colours.h"
#include "window/main_window_logic.h"

#include <QHeaderView>

namespace kovrel::ui {

namespace {

}  // namespace

TClientPlacesForm::TClientPlacesForm(QWidget* owner, const settings::IniFile& store,
                                     const std::string& serverName)
    : QDialog(owner), ui(std::make_unique<Ui::TClientPlacesForm>()), logic_(*this, store, serverName)
{
    // The widgets exist only from this call on, though logic_ already holds this form as its view:
    // translation and column setup must follow it.
    ui->setupUi(this);
    translateTexts(*this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QHeaderView& header = *ui->places->header();
    // Column 3 takes what the fixed columns leave: 190 + 155 + 60 = 405, so a 700 pixel wide list
    // gives it 295.
    header.setStretchLastSection(true);
    ui->places->setColumnWidth(0, 190);
    // Wide enough for the client's mark in every language ("Used", "Používá").
    ui->places->setColumnWidth(1, 155);
    ui->places->setColumnWidth(2, 60);
    connect(ui->fixbtn, &QPushButton::clicked, this, guarded([this] { logic_.fixbtnClick(); }));
    connect(ui->closebtn, &QPushButton::clicked, this, &QDialog::accept);
}

TClientPlacesForm::~TClientPlacesForm() = default;

void TClientPlacesForm::FormShow()
{
    logic_.FormShow();
}

void TClientPlacesForm::showHeading(const std::string& server, const std::string& client)
{
    ui->serverl->setText(textOf(server));
    ui->clientl->setText(displayText(textOf(client)));
}

void TClientPlacesForm::showRows(const std::vector<window::CheckRow>& rows)
{
    // Drops the old rows but keeps the header, so a repeated call replaces the list. The tree owns
    // the items made below.
    ui->places->clear();
    const QColor red = readableOn(window::kRed, ui->places->palette().color(QPalette::Base));
    for (const window::CheckRow& row : rows) {
        auto* item = new QTreeWidgetItem(
            ui->places, {textOf(row.place), textOf(row.holds), textOf(row.used), textOf(row.state)});
        item->setToolTip(1, textOf(row.holds));
        item->setToolTip(3, textOf(row.state));
        if (row.marked)
            item->setForeground(3, red);
        if (!row.used.empty()) {
            QFont bold = item->font(0);
            bold.setBold(true);
            for (int column = 0; column < 4; ++column)
                item->setFont(column, bold);
        }
    }
}

void TClientPlacesForm::showSummary(const std::string& text, bool allGood)
{
    ui->summary->setText(textOf(text));
    QPalette palette = ui->summary->palette();
    // The summary is drawn on the window's background, not on the list's Base, so its colour is
    // fitted to that one.
    palette.setColor(QPalette::WindowText,
                     readableOn(allGood ? window::kGreen : window::kRed, palette.color(QPalette::Window)));
    ui->summary->setPalette(palette);
}

void TClientPlacesForm::enableFix(bool enabled)
{
    ui->fixbtn->setEnabled(enabled);
}

window::MessageAnswer TClientPlacesForm::showMessage(const window::Message& message)
{
    return showWindowMessage(this, message);
}

}  // namespace kovrel::ui
