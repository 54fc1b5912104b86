/*
 * Draws and drives the list of servers. The model holds the names' bytes with optional shown texts
 * and marks, the delegate paints each row from the model's roles, and the list box turns focus,
 * keys and mouse clicks into its own signals. A key press passes through keyPressEvent, which may
 * hand a typed character to keyboardSearch inside the base class's handling and then decides
 * whether to report a click. Rows are plain indexes into the names, so replacing the names also
 * drops the marks.
 */
#include "server_list_box.h"

#include "colours.h"

#include "text_bytes.h"
#include "window/colours.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace kovrel::ui {

namespace {

constexpr int kDotSize = 7;
constexpr int kMarkSpacing = 4;

// Rows of the designed height; a marked row ends in its dot and latency, and
// its name gives way to them.
class ServerRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The width is the base class's, while the height is fixed at kItemHeight for each row, which
    // setUniformItemSizes in the list box relies on.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), ServerListBox::kItemHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A row without a mark gives an invalid colour here, so it is painted as an ordinary item
        // with the full width for its name.
        const QVariant colour = index.data(ServerNamesModel::MarkColourRole);
        if (!colour.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem item = option;
        // Fills the copy with the row's text, font and palette from the model; the option passed
        // in is const and does not carry the text yet.
        initStyleOption(&item, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const QString latency = index.data(ServerNamesModel::LatencyRole).toString();
        const QFontMetrics metrics(item.font);
        const int latencyWidth = latency.isEmpty() ? 0 : metrics.horizontalAdvance(latency) + kMarkSpacing;
        // For a latency text 30 pixels wide, latencyWidth is 34 and the mark takes 4 + 7 + 34 + 4
        // = 49 pixels; without a latency it takes 15.
        const int markWidth = kMarkSpacing + kDotSize + latencyWidth + kMarkSpacing;
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
        // The name is cut before the style draws the item, so it cannot run under the mark. The
        // width stops at 0 when the row is narrower than its mark.
        item.text = metrics.elidedText(item.text, Qt::ElideRight, std::max(0, text.width() - markWidth));
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

        const bool selected = item.state & QStyle::State_Selected;
        const QPalette::ColorGroup group =
            item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        const QColor ink = item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        const QColor base = item.palette.color(group, QPalette::Base);
        // The colour is fitted to the list's base colour for a selected row too, where the outline
        // below sets the dot apart.
        const QColor shown = readableOn(rgbOf(colour.value<QColor>()), base);

        painter->save();
        QRect mark = item.rect.adjusted(0, 0, -kMarkSpacing, 0);
        if (!latency.isEmpty()) {
            painter->setPen(ink);
            painter->setFont(item.font);
            painter->drawText(mark, Qt::AlignRight | Qt::AlignVCenter, latency);
            // Moves the right edge past the latency and its spacing, so that the dot lands to the
            // left of the text.
            mark.setRight(mark.right() - latencyWidth);
        }
        painter->setRenderHint(QPainter::Antialiasing);
        // On the selection's colour the dot keeps an outline in the selected text's colour.
        painter->setPen(selected ? QPen(ink, 1) : QPen(Qt::NoPen));
        painter->setBrush(shown);
        // The half-pixel offsets and the size of 6 leave room for the 1-pixel outline: half of it
        // falls outside the ellipse on each side, which makes 7 in all.
        const QRectF dot(mark.right() - kDotSize + 0.5, mark.center().y() - kDotSize / 2.0 + 0.5,
                         kDotSize - 1, kDotSize - 1);
        painter->drawEllipse(dot);
        painter->restore();
    }
};

}  // namespace

void ServerNamesModel::setNames(window::ServerNames names, QStringList shown)
{
    // The names, texts and marks change together inside the reset, so the view drops its old
    // indexes and selection and never reads a row from a half-changed model.
    beginResetModel();
    names_ = std::move(names);
    shown_ = std::move(shown);
    marks_.clear();
    endResetModel();
}

void ServerNamesModel::setMark(int row, const window::ServerMark& mark)
{
    // A row outside the present list is ignored, so a late mark for a longer, replaced list does
    // no harm to the storage.
    if (row < 0 || row >= rowCount())
        return;
    // Storage for marks appears with the first real mark and then covers every name, so data() can
    // index it with any valid row.
    if (marks_.empty()) {
        if (mark.state == window::ServerState::Unchecked)
            return;
        marks_.resize(names_->size());
    }
    marks_[static_cast<std::size_t>(row)] = mark;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
}

int ServerNamesModel::rowCount(const QModelIndex& parent) const
{
    // A list has no children, so any valid parent has 0 rows.
    return parent.isValid() ? 0 : static_cast<int>(names_->size());
}

QVariant ServerNamesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    // Shown texts may be fewer than the names: with two of them, row 2 falls back to its own bytes
    // turned into text.
    if (role == Qt::DisplayRole)
        return row < static_cast<std::size_t>(shown_.size()) ? shown_[index.row()] : textOf((*names_)[row]);
    if (marks_.empty() || marks_[row].state == window::ServerState::Unchecked)
        return {};
    const window::ServerMark& mark = marks_[row];
    switch (role) {
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return QString::fromStdString(mark.description);
    case MarkColourRole:
        return QColor(mark.colour.red, mark.colour.green, mark.colour.blue);
    case LatencyRole:
        return QString::fromStdString(mark.latency);
    default:
        return {};
    }
}

ServerListBox::ServerListBox(QWidget* parent) : QListView(parent), model_(this)
{
    setModel(&model_);
    // The view does not own its delegate, so the parent given here is what deletes it.
    setItemDelegate(new ServerRowDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The clicked row is dropped on the way; a receiver asks the list for its selection.
    connect(this, &QListView::clicked, this, &ServerListBox::click);
}

void ServerListBox::setServerNames(window::ServerNames names, const QStringList& shown)
{
    // Blocks only the list box's own signals. The model's reset still reaches the view, but
    // filling the list reports nothing as the user's doing.
    QSignalBlocker quiet(this);
    model_.setNames(std::move(names), shown);
}

void ServerListBox::setServerNames(std::vector<std::string> names, const QStringList& shown)
{
    // Moves the names into shared constant storage, the form the other overload takes, without
    // copying the strings.
    setServerNames(std::make_shared<const std::vector<std::string>>(std::move(names)), shown);
}

std::string ServerListBox::serverName(int row) const
{
    const auto& names = model_.names();
    return row >= 0 && row < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(row)]
                                                            : std::string();
}

int ServerListBox::count() const
{
    return model_.rowCount();
}

int ServerListBox::currentRow() const
{
    // With no current entry the index is invalid and its row is -1, for which serverName() gives
    // an empty string.
    return currentIndex().row();
}

int ServerListBox::selectedRow() const
{
    // The selection is asked rather than the current index, since setCurrentRow can make a row
    // current with a command that selects nothing.
    const auto selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void ServerListBox::setCurrentRow(int row, QItemSelectionModel::SelectionFlags command)
{
    selectionModel()->setCurrentIndex(model_.index(row), command);
}

void ServerListBox::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    emit focusEntered(event->reason());
}

void ServerListBox::keyPressEvent(QKeyEvent* event)
{
    // Comes before keyDown(), so an Enter that presses the button is not reported as a key of the
    // list. With no button set, or a disabled one, Enter goes on like other keys.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && defaultButton_ &&
        defaultButton_->isEnabled()) {
        defaultButton_->click();
        return;
    }
    emit keyDown();
    // Backspace shortens the typed prefix and never reaches the base class. The click is reported
    // whether or not the shorter prefix gives a row.
    if (event->key() == Qt::Key_Backspace) {
        if (const auto row = typeAhead_.backspace(model_.names()))
            setCurrentRow(*row, QItemSelectionModel::ClearAndSelect);
        emit click();
        return;
    }
    const int before = selectedRow();
    // Cleared first because the base class's handling below may call keyboardSearch, which sets
    // it. If row 4 is selected and the typed letter finds row 4 again, only this flag leads to the
    // click.
    found_ = false;
    QListView::keyPressEvent(event);
    // A typed character that found an entry reports a click even when the
    // selection stays where it was.
    if (selectedRow() != before || found_)
        emit click();
}

void ServerListBox::keyboardSearch(const QString& search)
{
    // Replaces the base class's search with the type-ahead over the stored names, not the shown
    // texts. Without a match the selection stays and found_ turns false.
    const auto row = typeAhead_.type(search.toStdString(), model_.names());
    if (row)
        setCurrentRow(*row, QItemSelectionModel::ClearAndSelect);
    found_ = row.has_value();
}

QItemSelectionModel::SelectionFlags ServerListBox::selectionCommand(const QModelIndex& index,
                                                                    const QEvent* event) const
{
    // One entry stays selected: Ctrl+click or Ctrl+Space on it does not clear it.
    const auto command = QListView::selectionCommand(index, event);
    // An invalid index, as from a click below the last row, keeps the base class's command.
    if (index.isValid() && (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)))
        return QItemSelectionModel::ClearAndSelect;
    return command;
}

}  // namespace kovrel::ui
