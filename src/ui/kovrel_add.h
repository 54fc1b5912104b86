// The dialog for adding and editing a server. It validates and picks files;
// the main window fills it, shows it and reads it.
#pragma once

#include "dialogs.h"

#include <QDialog>

#include <memory>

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

    Ui::TAddForm& controls() { return *ui; }

    // Sets a box's text whole, even past the typing limit (a picked path or a
    // name edited into the settings file by hand must not be cut).
    static void setWholeText(QLineEdit& box, const QString& text);

    void ServNameEditChange();
    void ChPreloaderClick();
    void ChAltPathClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void btnsetprelClick();
    void btnsetaltpathClick();

    std::unique_ptr<Ui::TAddForm> ui;
    FileOpenDialog OpenDialog;
    FileOpenDialog AltOpenDialog;
};

}  // namespace kovrel::ui
