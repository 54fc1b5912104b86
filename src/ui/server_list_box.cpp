#include "server_list_box.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace kovrel::ui {

namespace {

class FixedRowHeight : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 15};
    }
};

}  // namespace

ServerListBox::ServerListBox(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new FixedRowHeight(this));
    setUniformItemSizes(true);
    connect(this, &QListWidget::clicked, this, &ServerListBox::click);
}

void ServerListBox::setServerNames(std::vector<std::string> names, const QStringList& shown)
{
    QSignalBlocker quiet(this);
    clear();
    names_ = std::move(names);
    addItems(shown);
}

std::string ServerListBox::serverName(int row) const
{
    return row >= 0 && row < static_cast<int>(names_.size()) ? names_[static_cast<std::size_t>(row)]
                                                             : std::string();
}

int ServerListBox::selectedRow() const
{
    const auto selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void ServerListBox::focusInEvent(QFocusEvent* event)
{
    QListWidget::focusInEvent(event);
    emit focusEntered(event->reason());
}

void ServerListBox::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && defaultButton_ &&
        defaultButton_->isEnabled()) {
        defaultButton_->click();
        return;
    }
    emit keyDown();
    const int before = selectedRow();
    QListWidget::keyPressEvent(event);
    const bool typed = !event->text().isEmpty() && event->text().at(0).isPrint();
    if (selectedRow() != before || (typed && selectedRow() >= 0))
        emit click();
}

}  // namespace kovrel::ui
