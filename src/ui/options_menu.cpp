/*
 * Builds the options menu from actions made elsewhere and passes their triggers on to the
 * callbacks in actions_. The menu does not decide what is allowed: whenever it is about to show,
 * it asks for the present state and sets the enabled items and the two checks from it. The
 * constructor lays out the fixed items, addCommand appends more below them, and openAt shows the
 * result.
 */
#include "options_menu.h"

#include "kovrel_application.h"

#include <QPainter>
#include <QWidgetAction>

#include <vector>

namespace kovrel::ui {

namespace {

// The header item: it paints itself with the design's drawing routine and
// takes no clicks.
class MenuHeader : public QWidget {
public:
    explicit MenuHeader(QAction& action) : action_(action) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    QSize sizeHint() const override
    {
        // Measured in bold because the caption is drawn in bold. The drawing centres it, so the
        // extra 24 and 6 pixels become margins of 12 at each side and 3 above and below: a caption
        // 100 pixels wide asks for 124.
        QFont bold = font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        return {metrics.horizontalAdvance(action_.text()) + 24, metrics.height() + 6};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        OptionsMenu::DalsiMoznostiDrawItem(painter, rect(), action_.text());
    }

private:
    // The item that owns this widget. Its text is read at each paint, so a caption set after the
    // menu was built is the one drawn.
    QAction& action_;
};

}  // namespace

OptionsMenu::OptionsMenu(QWidget& owner, QAction& header, QAction& wdb, QAction& wtf, QAction& screenshots,
                         QAction& checkEveryServer, QAction& clearCacheOnSwitch, QAction& restoreWtf,
                         OptionsMenuActions actions)
    : QMenu(&owner), actions_(std::move(actions)), clearCommands_{&wdb, &wtf, &screenshots, &restoreWtf},
      checkEveryServer_(checkEveryServer), clearCacheOnSwitch_(clearCacheOnSwitch)
{
    setObjectName(QStringLiteral("PopupMenu"));
    // The header action itself is not added. This item takes over its object name and text,
    // because a QWidgetAction is needed to put a custom widget into a menu.
    auto* drawnHeader = new QWidgetAction(this);
    drawnHeader->setObjectName(header.objectName());
    drawnHeader->setText(header.text());
    drawnHeader->setDefaultWidget(new MenuHeader(*drawnHeader));
    // ApplyEnglishCaptions assigns captions by position, so this order counts: header 0, the three
    // clear commands 1 to 3, separator 4, the two checks 5 and 6, restoreWtf 7.
    addAction(drawnHeader);
    addAction(&wdb);
    addAction(&wtf);
    addAction(&screenshots);
    addSeparator();
    addAction(&checkEveryServer);
    addAction(&clearCacheOnSwitch);
    addAction(&restoreWtf);
    connect(this, &QMenu::aboutToShow, this, guarded([this] { PopupMenuPopup(); }));
    // Reading the setting back happens outside guarded, so it also runs after the setter threw and
    // the error was reported. The second check works the same way.
    connect(&checkEveryServer, &QAction::triggered, this, [this](bool on) {
        guarded([this, on] { actions_.setCheckEveryServer(on); })();
        // A setting that could not be written left the check as it was.
        showCheckEveryServer(actions_.checkEveryServer());
    });
    connect(&clearCacheOnSwitch, &QAction::triggered, this, [this](bool on) {
        guarded([this, on] { actions_.setClearCacheOnSwitch(on); })();
        showClearCacheOnSwitch(actions_.clearCacheOnSwitch());
    });
    connect(&wdb, &QAction::triggered, this,
            guarded([this] { actions_.clearCommand(window::ClearCommand::WDB); }));
    connect(&wtf, &QAction::triggered, this,
            guarded([this] { actions_.clearCommand(window::ClearCommand::WTF); }));
    connect(&screenshots, &QAction::triggered, this,
            guarded([this] { actions_.clearCommand(window::ClearCommand::Screenshots); }));
    connect(&restoreWtf, &QAction::triggered, this, guarded([this] { actions_.restoreWtf(); }));
}

void OptionsMenu::openAt(const QPoint& point)
{
    // Centres the menu below the point: for x = 500 and a width of 200 its left edge is at 400.
    // popup returns at once and does not wait for a choice.
    popup(QPoint(point.x() - sizeHint().width() / 2, point.y()));
}

void OptionsMenu::addCommand(QAction& action, std::function<void()> run, bool needsServer)
{
    // The first command added brings the separator, later ones join its group: three calls give
    // one separator and three items.
    if (!separated_)
        addSeparator();
    separated_ = true;
    addAction(&action);
    if (needsServer)
        serverCommands_.append(&action);
    connect(&action, &QAction::triggered, this, guarded(std::move(run)));
}

void OptionsMenu::PopupMenuPopup()
{
    // The state is fetched once per opening, so the items agree with one another. restoreWtf is
    // among clearCommands_ and is enabled together with the three clear commands.
    const window::OptionsMenuState state = actions_.PopupMenuPopup();
    for (QAction* command : serverCommands_)
        command->setEnabled(state.clientPlacesEnabled);
    for (QAction* command : clearCommands_)
        command->setEnabled(state.clearCommandsEnabled);
    showCheckEveryServer(state.checkEveryServer);
    showClearCacheOnSwitch(state.clearCacheOnSwitch);
}

void OptionsMenu::showCheckEveryServer(bool on)
{
    QSignalBlocker quiet(&checkEveryServer_);
    checkEveryServer_.setChecked(on);
}

void OptionsMenu::showClearCacheOnSwitch(bool on)
{
    QSignalBlocker quiet(&clearCacheOnSwitch_);
    clearCacheOnSwitch_.setChecked(on);
}

void OptionsMenu::DalsiMoznostiDrawItem(QPainter& painter, const QRect& rect, const QString& caption)
{
    painter.fillRect(rect, QColor(0, 100, 200));
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(Qt::white);
    const QFontMetrics metrics(bold);
    // Half of the space left over goes before the caption: in a width of 124, a caption of 100
    // starts 12 pixels from the left. The painter keeps the bold font and white pen afterwards.
    const int x = rect.left() + (rect.width() - metrics.horizontalAdvance(caption)) / 2;
    const int y = rect.top() + (rect.height() - metrics.height()) / 2;
    painter.drawText(QRect(x, y, metrics.horizontalAdvance(caption), metrics.height()), Qt::TextSingleLine,
                     caption);
}

}  // namespace kovrel::ui
