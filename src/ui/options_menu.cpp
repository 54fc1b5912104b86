#include "options_menu.h"

#include "dialogs.h"
#include "kovrel_application.h"
#include "launch/realmlist.h"
#include "text/path_text.h"

#include <QCoreApplication>
#include <QPainter>
#include <QWidgetAction>

#include <vector>

namespace fs = std::filesystem;

namespace kovrel::ui {

namespace {

// The header item: it paints itself with the design's drawing routine and
// takes no clicks.
class MenuHeader : public QWidget {
public:
    explicit MenuHeader(QAction& action) : action_(action) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    QSize sizeHint() const override
    {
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
    QAction& action_;
};

}  // namespace

OptionsMenu::OptionsMenu(QWidget& owner, QAction& header, QAction& wdb, QAction& wtf, QAction& screenshots,
                         GameFolderSource source)
    : QMenu(&owner), owner_(owner), source_(std::move(source))
{
    setObjectName(QStringLiteral("PopupMenu"));
    auto* drawnHeader = new QWidgetAction(this);
    drawnHeader->setObjectName(header.objectName());
    drawnHeader->setText(header.text());
    drawnHeader->setDefaultWidget(new MenuHeader(*drawnHeader));
    addAction(drawnHeader);
    addAction(&wdb);
    addAction(&wtf);
    addAction(&screenshots);
    connect(this, &QMenu::aboutToShow, this, guarded([this] { PopupMenuPopup(); }));
    connect(&wdb, &QAction::triggered, this, guarded([this] { VymazatWDBClick(); }));
    connect(&wtf, &QAction::triggered, this, guarded([this] { VymazatWTFClick(); }));
    connect(&screenshots, &QAction::triggered, this, guarded([this] { VymazatSSClick(); }));
}

void OptionsMenu::openAt(const QPoint& point)
{
    popup(QPoint(point.x() - sizeHint().width() / 2, point.y()));
}

void OptionsMenu::PopupMenuPopup()
{
    const bool gamePathSet = source_.gamePathSet();
    const auto items = actions();
    for (qsizetype i = 1; i < items.size(); ++i)
        items[i]->setEnabled(gamePathSet);
}

void OptionsMenu::DalsiMoznostiDrawItem(QPainter& painter, const QRect& rect, const QString& caption)
{
    painter.fillRect(rect, QColor(0, 100, 200));
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(Qt::white);
    const QFontMetrics metrics(bold);
    const int x = rect.left() + (rect.width() - metrics.horizontalAdvance(caption)) / 2;
    const int y = rect.top() + (rect.height() - metrics.height()) / 2;
    painter.drawText(QRect(x, y, metrics.horizontalAdvance(caption), metrics.height()), Qt::TextSingleLine,
                     caption);
}

void OptionsMenu::VymazatWDBClick()
{
    clearGameFolder(
        "In the WDB folder is stored the game cache. If you clear it, the game will try to create it "
        "again, which may cause a little data transmission rise when playing.\r\rAre you sure?",
        {"Cache/WDB", "WDB"});
}

void OptionsMenu::VymazatWTFClick()
{
    clearGameFolder(
        "In the WTF folder is stored all the game and addons configuration. This configuration will "
        "be lost.\r\rAre you sure?",
        {"WTF"});
}

void OptionsMenu::VymazatSSClick()
{
    clearGameFolder("Really delete all ingame screenshots stored in the Screenshots folder?",
                    {"Screenshots"});
}

namespace {

// The first entry that stayed, why, and how many did: "…/Cache/WDB/x: Permission denied (3 entries kept)".
QString failureDetails(const maintenance::ClearResult& result)
{
    if (result.firstFailure.empty())
        return {};
    const QString count = result.failures == 1 ? QStringLiteral("1 entry kept")
                                               : QStringLiteral("%1 entries kept").arg(result.failures);
    return QString::fromLocal8Bit(text::textFromPath(result.firstFailure)) + QStringLiteral(": ") +
           QString::fromLocal8Bit(result.firstReason) + QStringLiteral(" (") + count + QStringLiteral(")");
}

}  // namespace

void OptionsMenu::clearGameFolder(const char* confirmation, std::initializer_list<const char*> candidates)
{
    const Message question{QStringLiteral("Confirmation"), QString::fromLatin1(confirmation),
                           MessageIcon::Question, MessageButtons::YesNo};
    if (dialogs().showMessage(&owner_, question) != MessageAnswer::Yes)
        return;
    const std::string gameFolder = launch::gameFolder(source_.gameExecutableInUse());
    std::vector<fs::path> paths;
    for (const char* candidate : candidates)
        paths.push_back(text::pathFromText(gameFolder + candidate));
    const auto folder = maintenance::firstPresentFolder(paths);
    if (!folder) {
        dialogs().showMessage(&owner_, {QStringLiteral("Error"),
                                        QStringLiteral("Path not found. Folder probably does not exist."),
                                        MessageIcon::Error});
        return;
    }
    const auto result = Vyprazdnit(*folder);
    if (result.cancelled)
        return;
    if (result.failed)
        dialogs().showMessage(&owner_,
                              {QStringLiteral("Error"), QStringLiteral("An error occured when deleting."),
                               MessageIcon::Error, MessageButtons::Ok, failureDetails(result)});
    else
        dialogs().showMessage(&owner_, {QStringLiteral("Information"), QStringLiteral("Folder was cleared."),
                                        MessageIcon::Information});
}

maintenance::ClearResult OptionsMenu::Vyprazdnit(const fs::path& folder)
{
    // The window stays live while the walk runs; closing it ends the walk.
    return maintenance::clearFolderContents(folder, [this] {
        QCoreApplication::processEvents();
        return source_.windowOpen();
    });
}

}  // namespace kovrel::ui
