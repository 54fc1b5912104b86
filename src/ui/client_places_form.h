// The "Where the client looks" window of the Qt front end: the selected
// server's client, one row per place it reads its server from and per thing
// it needs beyond them, and "Make them right". Its rules live in the check
// window logic; this class shows them.
#pragma once

#include "window/client_places_logic.h"

#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class TClientPlacesForm;
}

namespace kovrel::ui {

class TClientPlacesForm : public QDialog, private window::ClientPlacesView {
    Q_OBJECT

public:
    TClientPlacesForm(QWidget* owner, const settings::IniFile& store, const std::string& serverName);
    ~TClientPlacesForm() override;

    // Reads every place and shows the rows; run before the dialog is shown.
    void FormShow();

private:
    void showHeading(const std::string& server, const std::string& client) override;
    void showRows(const std::vector<window::CheckRow>& rows) override;
    void showSummary(const std::string& text, bool allGood) override;
    void enableFix(bool enabled) override;
    window::MessageAnswer showMessage(const window::Message& message) override;

    std::unique_ptr<Ui::TClientPlacesForm> ui;
    window::ClientPlacesLogic logic_;
};

}  // namespace kovrel::ui
