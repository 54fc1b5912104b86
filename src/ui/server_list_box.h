// The server list: a list box that reports the focus it gains, every key press
// before it acts on it, and a click for every selection the user makes, as the
// main window's selection handler expects. It is a view over a model of the
// names, so that a list of thousands of servers costs no widget per entry.
#pragma once

#include "window/type_ahead.h"
#include "window/view.h"

#include <QAbstractListModel>
#include <QListView>

#include <string>
#include <vector>

class QPushButton;

namespace kovrel::ui {

// The servers' names, and their marks while every server is checked.
class ServerNamesModel : public QAbstractListModel {
    Q_OBJECT

public:
    // The mark's colour as designed (a QColor) and its latency text, for painting.
    static constexpr int MarkColourRole = Qt::UserRole;
    static constexpr int LatencyRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    // Each entry keeps the name's bytes as the settings file holds them; the
    // text shown is made from them when a row is drawn, unless given. Marks go.
    void setNames(window::ServerNames names, QStringList shown = {});
    const std::vector<std::string>& names() const { return *names_; }

    // An Unchecked mark removes the row's mark.
    void setMark(int row, const window::ServerMark& mark);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    window::ServerNames names_ = std::make_shared<const std::vector<std::string>>();
    QStringList shown_;
    std::vector<window::ServerMark> marks_;  // empty until a row gets a mark
};

class ServerListBox : public QListView {
    Q_OBJECT

public:
    // Typed characters form a prefix that a pause this long starts anew.
    static constexpr int kSearchPauseMs = static_cast<int>(window::TypeAhead::kPause.count());
    static constexpr int kItemHeight = 15;

    explicit ServerListBox(QWidget* parent = nullptr);
    // Tests set the clock the search's pause is measured on.
    void setClock(window::TypeAhead::Clock clock) { typeAhead_ = window::TypeAhead(std::move(clock)); }

    // Fills the list with the servers' names. Each entry keeps the name's bytes
    // as the settings file holds them beside the text shown, which may differ
    // (bytes that are no text in the system's encoding); without shown texts,
    // the bytes are shown as text of the system's encoding.
    void setServerNames(window::ServerNames names, const QStringList& shown = {});
    void setServerNames(std::vector<std::string> names, const QStringList& shown = {});
    // The bytes of the entry's name; empty for no entry.
    std::string serverName(int row) const;
    // The row's mark while every server is checked: a dot in the mark's colour
    // (made readable on the list's background) and the latency, at the row's end.
    void setMark(int row, const window::ServerMark& mark) { model_.setMark(row, mark); }

    int count() const;
    int currentRow() const;
    // The selected entry; -1 for none.
    int selectedRow() const;
    // Makes the row current with the selection command; -1 clears the current row.
    void setCurrentRow(int row,
                       QItemSelectionModel::SelectionFlags command = QItemSelectionModel::ClearAndSelect);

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
    ServerNamesModel model_;
    QPushButton* defaultButton_ = nullptr;
    window::TypeAhead typeAhead_;
    bool found_ = false;  // the last typed character found an entry
};

}  // namespace kovrel::ui
