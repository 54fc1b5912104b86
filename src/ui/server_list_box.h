// The server list: a list box that reports the focus it gains, every key press
// before it acts on it, and a click for every selection the user makes, as the
// main window's selection handler expects.
#pragma once

#include "window/type_ahead.h"

#include <QListWidget>

#include <string>
#include <vector>

class QPushButton;

namespace kovrel::ui {

class ServerListBox : public QListWidget {
    Q_OBJECT

public:
    // Typed characters form a prefix that a pause this long starts anew.
    static constexpr int kSearchPauseMs = static_cast<int>(window::TypeAhead::kPause.count());

    explicit ServerListBox(QWidget* parent = nullptr);
    // Tests set the clock the search's pause is measured on.
    void setClock(window::TypeAhead::Clock clock) { typeAhead_ = window::TypeAhead(std::move(clock)); }

    // Fills the list with the servers' names. Each entry keeps the name's bytes
    // as the settings file holds them beside the text shown, which may differ
    // (bytes that are no text in the system's encoding).
    void setServerNames(std::vector<std::string> names, const QStringList& shown);
    // The bytes of the entry's name; empty for no entry.
    std::string serverName(int row) const;

    // Enter presses this button while it is enabled, and reaches the list only
    // while it is not.
    void setDefaultButton(QPushButton* button) { defaultButton_ = button; }

signals:
    // The user selected an entry: a mouse click, a key that moved the
    // selection, or typing that found an entry.
    void click();
    // The list gained the focus; the reason tells a focus move inside the
    // window from the window's own activation.
    void focusEntered(Qt::FocusReason reason);
    // Any key but Tab, before the list acts on it.
    void keyDown();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    int selectedRow() const;

    QPushButton* defaultButton_ = nullptr;
    std::vector<std::string> names_;
    window::TypeAhead typeAhead_;
    bool found_ = false;  // the last typed character found an entry
};

}  // namespace kovrel::ui
