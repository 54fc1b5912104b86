// The dialog for adding and editing a server, asked as a question: it is
// filled from a server, shown, and answers with the fields or nothing.
#pragma once

#include "dialogs.h"
#include "settings/server_records.h"
#include "window/view.h"

#include <QDialog>

#include <memory>
#include <optional>

class QLineEdit;

namespace Ui {
class TAddForm;
}

namespace kovrel::ui {

class TAddForm : public QDialog {
    Q_OBJECT

public:
    explicit TAddForm(QWidget* parent = nullptr);
    ~TAddForm() override;

    // Shows the dialog for a new server (Add) or the given one (Edit); the
    // fields when the player confirms, nullopt when cancelled.
    std::optional<settings::TWoWServer> ask(window::DialogMode mode, const settings::TWoWServer& initial);

    // Sets a box's text whole, even past the typing limit (a picked path or a
    // name edited into the settings file by hand must not be cut).
    static void setWholeText(QLineEdit& box, const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ServNameEditChange();
    void ChPreloaderClick();
    void ChAltPathClick();
    void btnsetprelClick();
    void btnsetaltpathClick();

    std::unique_ptr<Ui::TAddForm> ui;
    FileOpenDialog OpenDialog;
    FileOpenDialog AltOpenDialog;
};

}  // namespace kovrel::ui
