// The dialog for adding and editing a server, asked as a question: it is
// filled from a server, shown, and answers with the fields or nothing. Its
// rules live in the server dialog logic; this class shows what the logic asks
// for and forwards events.
#pragma once

#include "dialogs.h"
#include "settings/server_records.h"
#include "window/server_dialog_logic.h"
#include "window/view.h"

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class TAddForm;
}

namespace kovrel::ui {

class TAddForm : public QDialog, private window::ServerDialogView {
    Q_OBJECT

public:
    explicit TAddForm(QWidget* parent = nullptr);
    ~TAddForm() override;

    // Shows the dialog for a new server (Add) or the given one (Edit); the
    // fields when the player confirms, nullopt when cancelled.
    std::optional<settings::TWoWServer> ask(window::DialogMode mode, const settings::TWoWServer& initial);
    // The game folders its two file dialogs offer.
    void setGamePlaces(const QStringList& places)
    {
        OpenDialog.setPlaces(places);
        AltOpenDialog.setPlaces(places);
    }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The control the logic names, found by its object name.
    template <typename Widget> Widget& control(window::DialogControl which) const;

    // What the server dialog logic asks to be shown or asked.
    void setBoxText(window::DialogControl box, const std::string& text) override;
    std::string boxText(window::DialogControl box) const override;
    bool boxTextFits(window::DialogControl box) const override;
    void showError(const std::string& text) override;
    void setChecked(window::DialogControl toggle, bool checked) override;
    bool isChecked(window::DialogControl toggle) const override;
    void enable(window::DialogControl which, bool enabled) override;
    void setOkCaption(const std::string& caption) override;
    void focusBox(window::DialogControl box) override;
    std::optional<std::string> pickExecutable(window::DialogControl box, const std::string& offered) override;
    bool runModal() override;
    void closeDialog(bool ok) override;

    std::unique_ptr<Ui::TAddForm> ui;
    FileOpenDialog OpenDialog;
    FileOpenDialog AltOpenDialog;
    window::ServerDialogLogic logic_{*this};
};

}  // namespace kovrel::ui
