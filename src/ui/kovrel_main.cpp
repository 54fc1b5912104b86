#include "kovrel_main.h"

#include "kovrel_add.h"
#include "kovrel_application.h"
#include "launch/program_start.h"
#include "launch/realmlist.h"
#include "maintenance/folder_clearing.h"
#include "probe/connection_thread.h"
#include "ui_kovrel_add.h"
#include "ui_kovrel_main.h"

#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QWidgetAction>

#include <algorithm>

namespace fs = std::filesystem;

namespace kovrel::ui {

namespace {

constexpr int kPathLabelWidth = 255;
const QColor kGrey(128, 128, 128);

// Settings and paths are bytes in the system's 8-bit encoding: UTF-8 on
// Linux, where fromUtf8 is the same conversion without the codec lookup that
// made filling a list of thousands of servers slow.
QString fromLocal(const std::string& bytes)
{
#ifdef Q_OS_WIN
    return QString::fromLocal8Bit(bytes);
#else
    return QString::fromUtf8(bytes);
#endif
}

std::string toLocal(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

void setTextColour(QLabel& label, const QColor& colour)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

class FixedRowHeight : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 15};
    }
};

// Leading folders give way to "..." until the path fits.
QString shortenPath(const QString& path, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const QChar separator = path.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
    const QStringList parts = path.split(separator);
    for (qsizetype dropped = 1; dropped + 1 < parts.size(); ++dropped) {
        QStringList kept{parts.first(), QStringLiteral("...")};
        kept += parts.mid(dropped + 1);
        const QString candidate = kept.join(separator);
        if (metrics.horizontalAdvance(candidate) <= width)
            return candidate;
    }
    return metrics.elidedText(QStringLiteral("...") + separator + parts.last(), Qt::ElideRight, width);
}

QPixmap drawPicture(QSize size, const std::function<void(QPainter&)>& draw)
{
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    draw(painter);
    return picture;
}

// The drawn header of the options menu: the caption in white bold type,
// centred on a blue band.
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
        TMainForm::DalsiMoznostiDrawItem(painter, rect(), action_.text());
    }

private:
    QAction& action_;
};

}  // namespace

TMainForm::TMainForm(fs::path settingsPath, TAddForm& addForm, int probeTimeoutMs, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TMainForm>()), addForm_(addForm),
      settingsPath_(std::move(settingsPath)), OpenDialog(FileOpenDialog::forExecutables())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(297, 400);
    setTextColour(*ui->Status, kGrey);
    ui->ServerList->setItemDelegate(new FixedRowHeight(ui->ServerList));
    ui->ServerList->setUniformItemSizes(true);
    ui->ServerList->installEventFilter(this);
    ui->optbtn->setIcon(drawPicture({10, 10}, [](QPainter& p) {
        p.fillRect(4, 0, 2, 10, Qt::black);
        p.fillRect(0, 4, 10, 2, Qt::black);
    }));
    ui->optbtn->setIconSize({10, 10});
    ui->downbtn->setIcon(drawPicture({15, 9}, [](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(15, 0), QPointF(7.5, 9)}));
    }));
    ui->downbtn->setIconSize({15, 9});

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    auto* header = new QWidgetAction(PopupMenu);
    header->setObjectName(ui->DalsiMoznosti->objectName());
    header->setText(ui->DalsiMoznosti->text());
    header->setDefaultWidget(new MenuHeader(*header));
    PopupMenu->addAction(header);
    PopupMenu->addAction(ui->VymazatWDB);
    PopupMenu->addAction(ui->VymazatWTF);
    PopupMenu->addAction(ui->VymazatSS);
    connect(PopupMenu, &QMenu::aboutToShow, this, guarded([this] { PopupMenuPopup(); }));
    connect(ui->VymazatWDB, &QAction::triggered, this, guarded([this] { VymazatWDBClick(); }));
    connect(ui->VymazatWTF, &QAction::triggered, this, guarded([this] { VymazatWTFClick(); }));
    connect(ui->VymazatSS, &QAction::triggered, this, guarded([this] { VymazatSSClick(); }));

    Timing.setInterval(probeTimeoutMs);
    connect(&Timing, &QTimer::timeout, this, guarded([this] { TimingTimer(); }));

    connect(ui->ServerList, &QListWidget::clicked, this, guarded([this] { ServerListClick(); }));
    connect(ui->addbtn, &QPushButton::clicked, this, guarded([this] { addbtnClick(); }));
    connect(ui->rembtn, &QPushButton::clicked, this, guarded([this] { rembtnClick(); }));
    connect(ui->editbtn, &QPushButton::clicked, this, guarded([this] { editbtnClick(); }));
    connect(ui->pathbtn, &QPushButton::clicked, this, guarded([this] { pathbtnClick(); }));
    connect(ui->playbtn, &QPushButton::clicked, this, guarded([this] { playbtnClick(); }));
    connect(ui->downbtn, &QToolButton::clicked, this, guarded([this] { downbtnClick(); }));
    connect(ui->optbtn, &QToolButton::clicked, this, guarded([this] { optbtnClick(); }));

    guarded([this] { FormCreate(); })();
}

TMainForm::~TMainForm()
{
    FormClose();
    guarded([this] { FormDestroy(); })();
}

void TMainForm::FormCreate()
{
    store_ = std::make_unique<settings::IniFile>(settingsPath_);
    store_->Flush();
    // A settings file that cannot be written still shows what it holds.
    guarded([this] {
        if (!store_->SectionExists(settings::kMainSection))
            settings::EnsureMainSection(*store_);
    })();
    ui->downbtn->setChecked(store_->ReadBool("main", "FullInfo", false));
    downbtnClick();
    ReloadServerList();
    ui->wowadresa->clear();
    ui->popis->clear();
    ui->prel->clear();
    ui->wowcesta->setText(fromLocal(store_->ReadString("main", "wowpath")));
    if (ui->ServerList->count() > 0)
        selectRow(0);
    UpdateButtons();
}

void TMainForm::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    Timing.stop();
    StopProbe();
    for (probe::TConnectionThread* worker : std::exchange(probes_, {})) {
        worker->disconnect(this);
        worker->requestInterruption();
        worker->wait();
        delete worker;
    }
}

void TMainForm::FormDestroy()
{
    if (!store_)
        return;
    store_->WriteBool("Main", "FullInfo", ui->downbtn->isChecked());
    store_->Flush();
    store_.reset();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TMainForm::showEvent(QShowEvent* event)
{
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
        ui->ServerList->setFocus(Qt::OtherFocusReason);
        activateWindow();
        // Without a window manager the window may never become active, and the
        // list would never report the focus that loads the first server.
        QTimer::singleShot(0, this, guarded([this] {
                               if (!selectionHandled_)
                                   ServerListClick();
                           }));
    }
    QWidget::showEvent(event);
}

bool TMainForm::hasSelection() const
{
    return !ui->ServerList->selectedItems().isEmpty();
}

QString TMainForm::selectedText() const
{
    const auto selected = ui->ServerList->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

int TMainForm::selectedRow() const
{
    const auto selected = ui->ServerList->selectedItems();
    return selected.isEmpty() ? -1 : ui->ServerList->row(selected.first());
}

void TMainForm::selectRow(int row)
{
    QSignalBlocker quiet(ui->ServerList);
    if (row < 0 || row >= ui->ServerList->count()) {
        ui->ServerList->clearSelection();
        ui->ServerList->setCurrentRow(-1, QItemSelectionModel::Clear);
        return;
    }
    ui->ServerList->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void TMainForm::ReloadServerList()
{
    const auto names = settings::ListServerNames(*store_);
    QStringList items;
    items.reserve(static_cast<qsizetype>(names.size()));
    for (const auto& name : names)
        items.append(fromLocal(name));
    QSignalBlocker quiet(ui->ServerList);
    ui->ServerList->clear();
    ui->ServerList->addItems(items);
    selectRow(-1);
}

void TMainForm::UpdateButtons()
{
    const bool selected = hasSelection();
    ui->addbtn->setEnabled(true);
    ui->rembtn->setEnabled(selected);
    ui->editbtn->setEnabled(selected);
    ui->playbtn->setEnabled(selected && !server_.address.empty() && !ui->wowcesta->text().isEmpty());
    ui->pathbtn->setEnabled(true);
}

void TMainForm::UpdateDetails()
{
    if (!hasSelection()) {
        ui->wowadresa->clear();
        ui->popis->clear();
        ui->prel->clear();
        ui->alt->clear();
        setTextColour(*ui->Status, kGrey);
        ui->Status->clear();
    } else {
        ui->wowadresa->setText(MinimizeCaption(fromLocal(server_.address), *ui->wowadresa));
        ui->popis->setText(fromLocal(server_.comments));
        ui->prel->setText(server_.preloader.empty() ? QStringLiteral("No") : QStringLiteral("Yes"));
        ui->alt->setText(server_.altPath.empty() ? QStringLiteral("No") : QStringLiteral("Yes"));
    }
    ui->wowcesta->setText(shortenPath(fromLocal(store_->ReadString("main", "wowpath")),
                                      QFontMetrics(ui->wowcesta->font()), kPathLabelWidth));
}

QString TMainForm::MinimizeCaption(const QString& text, const QLabel& label)
{
    const QFontMetrics metrics(label.font());
    const int width = label.width();
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    QString kept = text;
    const QString ellipsis = QStringLiteral("...");
    while (!kept.isEmpty() && metrics.horizontalAdvance(kept + ellipsis) > width)
        kept.chop(1);
    return kept + ellipsis;
}

void TMainForm::ServerListClick()
{
    if (!store_)
        return;
    selectionHandled_ = true;
    if (hasSelection())
        settings::LoadServer(*store_, toLocal(selectedText()), server_);
    StopProbe();
    UpdateDetails();
    UpdateButtons();
    StartProbe();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != ui->ServerList)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // The list "gains the focus" when the focus moves to it inside the window,
        // not when the window itself is activated again or a popup closes.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (!selectionHandled_ || (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason))
            guarded([this] { ServerListClick(); })();  // ServerListEnter
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false;
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && ui->playbtn->isEnabled()) {
        ui->playbtn->click();
        return true;
    }
    // ServerListKeyDown runs before the list moves; a move then counts as a click.
    guarded([this] { ServerListClick(); })();
    const int before = selectedRow();
    static_cast<QObject*>(ui->ServerList)->event(event);
    const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint();
    if (selectedRow() != before || (typed && selectedRow() >= 0))
        guarded([this] { ServerListClick(); })();
    return true;
}

void TMainForm::pathbtnClick()
{
    const auto file = OpenDialog.execute(this);
    if (!file)
        return;
    store_->WriteString("main", "wowpath", toLocal(*file));
    UpdateDetails();
    UpdateButtons();
}

void TMainForm::downbtnClick()
{
    if (ui->downbtn->isChecked())
        Expand();
    else
        Collapse();
}

void TMainForm::Expand()
{
    applyLayout(true);
}

void TMainForm::Collapse()
{
    applyLayout(false);
}

void TMainForm::applyLayout(bool expanded)
{
    for (QWidget* detail :
         {static_cast<QWidget*>(ui->wowadresal), static_cast<QWidget*>(ui->wowadresa),
          static_cast<QWidget*>(ui->prell), static_cast<QWidget*>(ui->prel), static_cast<QWidget*>(ui->altl),
          static_cast<QWidget*>(ui->alt), static_cast<QWidget*>(ui->popisl), static_cast<QWidget*>(ui->popis),
          static_cast<QWidget*>(ui->Bevel1), static_cast<QWidget*>(ui->Bevel2),
          static_cast<QWidget*>(ui->Bevel3)})
        detail->setVisible(expanded);
    ui->GroupBox1->resize(ui->GroupBox1->width(), expanded ? 168 : 41);
    ui->playbtn->move(ui->playbtn->x(), expanded ? 370 : 262);
    setFixedSize(width(), expanded ? 400 : 293);
}

void TMainForm::playbtnClick()
{
    const std::string game = settings::GameExecutableInUse(*store_, server_);
    if (game.empty())
        return;
    std::error_code ec;
    if (!fs::exists(game, ec) || fs::is_directory(game, ec)) {
        showSimpleMessage(this, fromLocal(game) + QStringLiteral(" does not exist!"));
        return;
    }
    launch::writeRealmlist(launch::realmlistPath(game), server_.address);
    const std::string program = server_.preloader.empty() ? game : server_.preloader;
    if (!launch::startProgram(program)) {
        showSimpleMessage(this, QStringLiteral("Unable to execute WoW or preloader/C-D."));
        return;
    }
    close();
}

std::string TMainForm::saveServerFromDialog()
{
    auto& dialog = addForm_.controls();
    const std::string name = toLocal(dialog.ServNameEdit->text());
    settings::SaveServer(*store_, name, toLocal(dialog.ServAddrEdit->text()),
                         toLocal(dialog.ServPopEdit->text()),
                         dialog.ChPreloader->isChecked() ? toLocal(dialog.PrelPath->text()) : std::string(),
                         dialog.ChAltPath->isChecked() ? toLocal(dialog.AltPathPath->text()) : std::string());
    return name;
}

void TMainForm::showSavedServer(const std::string& name)
{
    ReloadServerList();
    UpdateButtons();
    UpdateDetails();
    const QString shown = fromLocal(name);
    for (int row = 0; row < ui->ServerList->count(); ++row) {
        if (ui->ServerList->item(row)->text().compare(shown, Qt::CaseInsensitive) == 0) {
            selectRow(row);
            break;
        }
    }
}

void TMainForm::addbtnClick()
{
    auto& dialog = addForm_.controls();
    dialog.ServNameEdit->clear();
    dialog.ServAddrEdit->clear();
    dialog.ServPopEdit->clear();
    dialog.PrelPath->clear();
    dialog.ChPreloader->setChecked(false);
    addForm_.ChPreloaderClick();
    dialog.ChAltPath->setChecked(false);
    dialog.AltPathPath->clear();
    addForm_.ChAltPathClick();
    dialog.ServNameEdit->setEnabled(true);
    addForm_.ServNameEditChange();
    dialog.btnadd->setText(QStringLiteral("&Add"));
    if (dialogs().runModal(addForm_) == QDialog::Accepted)
        showSavedServer(saveServerFromDialog());
    ServerListClick();
}

void TMainForm::editbtnClick()
{
    auto& dialog = addForm_.controls();
    TAddForm::setWholeText(*dialog.ServAddrEdit, fromLocal(server_.address));
    TAddForm::setWholeText(*dialog.ServNameEdit, fromLocal(server_.name));
    TAddForm::setWholeText(*dialog.ServPopEdit, fromLocal(server_.comments));
    TAddForm::setWholeText(*dialog.PrelPath, fromLocal(server_.preloader));
    TAddForm::setWholeText(*dialog.AltPathPath, fromLocal(server_.altPath));
    dialog.ChPreloader->setChecked(!server_.preloader.empty());
    addForm_.ChPreloaderClick();
    dialog.ChAltPath->setChecked(!server_.altPath.empty());
    addForm_.ChAltPathClick();
    dialog.ServNameEdit->setEnabled(false);
    addForm_.ServNameEditChange();
    dialog.btnadd->setText(QStringLiteral("&Save"));
    if (dialogs().runModal(addForm_) == QDialog::Accepted) {
        // The erase and the new section reach the file together, so a failed
        // save never leaves the server erased.
        settings::IniFile::Update update(*store_);
        settings::EraseServer(*store_, toLocal(dialog.ServNameEdit->text()));
        const std::string name = saveServerFromDialog();
        update.commit();
        showSavedServer(name);
    }
    ServerListClick();
}

void TMainForm::rembtnClick()
{
    int index = 0;
    if (hasSelection()) {
        index = selectedRow();
        settings::EraseServer(*store_, server_.name);
        ReloadServerList();
        UpdateButtons();
        UpdateDetails();
    }
    if (ui->ServerList->count() == 0)
        return;
    selectRow(index - 1);
    ServerListClick();
}

void TMainForm::StartProbe()
{
    probe::MainThreadHooks hooks;
    hooks.restartTiming = [this] { Timing.start(); };
    hooks.disableTiming = [this] { Timing.stop(); };
    hooks.showStatus = [this](std::uint8_t outcome) { showStatus(outcome); };
    auto* worker =
        new probe::TConnectionThread({server_.address, ui->ServerList->count() > 0}, this, std::move(hooks));
    probes_.push_back(worker);
    currentProbe_ = worker;
    // A stopped worker is released once it has ended.
    connect(worker, &QThread::finished, this, [this, worker] {
        // Shutdown may have released the worker already, with this call still queued.
        const auto it = std::find(probes_.begin(), probes_.end(), worker);
        if (it == probes_.end())
            return;
        probes_.erase(it);
        if (currentProbe_ == worker)
            currentProbe_ = nullptr;
        worker->deleteLater();
    });
    worker->start();
}

void TMainForm::StopProbe()
{
    if (currentProbe_)
        currentProbe_->retire();
    currentProbe_ = nullptr;
}

void TMainForm::TimingTimer()
{
    Timing.stop();
    if (currentProbe_)
        currentProbe_->stop();
}

void TMainForm::showStatus(std::uint8_t outcome)
{
    static const struct {
        const char* caption;
        QColor colour;
    } shown[] = {{"Online", QColor(0, 128, 0)}, {"Offline", QColor(255, 0, 0)}, {"Connecting - N/A", kGrey}};
    if (outcome > 2)
        return;
    ui->Status->setText(QString::fromLatin1(shown[outcome].caption));
    setTextColour(*ui->Status, shown[outcome].colour);
}

void TMainForm::optbtnClick()
{
    const QPoint cursor = QCursor::pos();
    PopupMenu->popup(QPoint(cursor.x() - PopupMenu->sizeHint().width() / 2, cursor.y()));
}

void TMainForm::PopupMenuPopup()
{
    const bool gamePathSet = !store_->ReadString("main", "wowpath").empty();
    const auto items = PopupMenu->actions();
    for (qsizetype i = 1; i < items.size(); ++i)
        items[i]->setEnabled(gamePathSet);
}

void TMainForm::DalsiMoznostiDrawItem(QPainter& painter, const QRect& rect, const QString& caption)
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

void TMainForm::VymazatWDBClick()
{
    clearGameFolder(
        "In the WDB folder is stored the game cache. If you clear it, the game will try to create it "
        "again, which may cause a little data transmission rise when playing.\r\rAre you sure?",
        {"Cache/WDB", "WDB"});
}

void TMainForm::VymazatWTFClick()
{
    clearGameFolder(
        "In the WTF folder is stored all the game and addons configuration. This configuration will "
        "be lost.\r\rAre you sure?",
        {"WTF"});
}

void TMainForm::VymazatSSClick()
{
    clearGameFolder("Really delete all ingame screenshots stored in the Screenshots folder?",
                    {"Screenshots"});
}

void TMainForm::clearGameFolder(const char* confirmation, std::initializer_list<const char*> candidates)
{
    const Message question{QStringLiteral("Confirmation"), QString::fromLatin1(confirmation),
                           MessageIcon::Question, MessageButtons::YesNo};
    if (dialogs().showMessage(this, question) != MessageAnswer::Yes)
        return;
    const std::string gameFolder = launch::gameFolder(settings::GameExecutableInUse(*store_, server_));
    std::vector<fs::path> paths;
    for (const char* candidate : candidates)
        paths.push_back(fs::path(gameFolder + candidate));
    const auto folder = maintenance::firstPresentFolder(paths);
    if (!folder) {
        dialogs().showMessage(this, {QStringLiteral("Error"),
                                     QStringLiteral("Path not found. Folder probably does not exist."),
                                     MessageIcon::Error});
        return;
    }
    const auto result = Vyprazdnit(*folder);
    if (result.cancelled)
        return;
    if (result.failed)
        dialogs().showMessage(this, {QStringLiteral("Error"),
                                     QStringLiteral("An error occured when deleting."), MessageIcon::Error});
    else
        dialogs().showMessage(this, {QStringLiteral("Information"), QStringLiteral("Folder was cleared."),
                                     MessageIcon::Information});
}

maintenance::ClearResult TMainForm::Vyprazdnit(const fs::path& folder)
{
    // The window stays live while the walk runs; closing it ends the walk.
    return maintenance::clearFolderContents(folder, [this] {
        QCoreApplication::processEvents();
        return !closed_;
    });
}

}  // namespace kovrel::ui
