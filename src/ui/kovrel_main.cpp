#include "kovrel_main.h"

#include "accessibility.h"
#include "kovrel_add.h"
#include "kovrel_application.h"
#include "launch/play_server.h"
#include "options_menu.h"
#include "probe_controller.h"
#include "text/path_text.h"
#include "ui_kovrel_add.h"
#include "ui_kovrel_main.h"

#include <QCloseEvent>
#include <QCursor>
#include <QPainter>
#include <QScreen>

namespace fs = std::filesystem;

namespace kovrel::ui {

namespace {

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

}  // namespace

TMainForm::TMainForm(fs::path settingsPath, TAddForm& addForm, int probeTimeoutMs, QWidget* parent)
    : TMainForm(
          std::move(settingsPath), [&addForm]() -> TAddForm& { return addForm; }, probeTimeoutMs, parent)
{
}

TMainForm::TMainForm(fs::path settingsPath, AddFormSource addForm, int probeTimeoutMs, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TMainForm>()), addForm_(std::move(addForm)),
      settingsPath_(std::move(settingsPath)), OpenDialog(FileOpenDialog::forExecutables())
{
    ui->setupUi(this);
    // The separators are no controls; marked before anything asks what is accessible.
    for (QFrame* separator : {ui->Bevel1, ui->Bevel2, ui->Bevel3})
        markDecorative(*separator);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(297, 400);
    setTextColour(*ui->Status, kGrey);
    ui->ServerList->setDefaultButton(ui->playbtn);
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
    ui->optbtn->setAccessibleName(QStringLiteral("Additional options"));

    PopupMenu = new OptionsMenu(*this, *ui->DalsiMoznosti, *ui->VymazatWDB, *ui->VymazatWTF, *ui->VymazatSS,
                                {[this] { return !store_->ReadString("main", "wowpath").empty(); },
                                 [this] { return settings::GameExecutableInUse(*store_, server_); },
                                 [this] { return !closed_; }});
    probes_ = new ProbeController(*ui->Status, probeTimeoutMs, this);

    connect(ui->ServerList, &ServerListBox::click, this, guarded([this] { ServerListClick(); }));
    connect(ui->ServerList, &ServerListBox::keyDown, this, guarded([this] { ServerListClick(); }));
    connect(ui->ServerList, &ServerListBox::focusEntered, this,
            [this](Qt::FocusReason reason) { guarded([this, reason] { ServerListEnter(reason); })(); });
    connect(ui->addbtn, &QPushButton::clicked, this, guarded([this] { addbtnClick(); }));
    connect(ui->rembtn, &QPushButton::clicked, this, guarded([this] { rembtnClick(); }));
    connect(ui->editbtn, &QPushButton::clicked, this, guarded([this] { editbtnClick(); }));
    connect(ui->pathbtn, &QPushButton::clicked, this, guarded([this] { pathbtnClick(); }));
    connect(ui->playbtn, &QPushButton::clicked, this, guarded([this] { playbtnClick(); }));
    // Every way of flipping the toggle (click, keyboard, a screen reader's
    // action) runs the same handler.
    connect(ui->downbtn, &QToolButton::toggled, this, guarded([this] { downbtnClick(); }));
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
    // Saves killed half-way leave temporary files beside the settings file.
    files::removeLeftoverTemporaryFiles(settingsPath_);
    store_ = std::make_unique<settings::IniFile>(settingsPath_);
    store_->Flush();
    // A settings file that cannot be written still shows what it holds.
    guarded([this] {
        if (!store_->SectionExists(settings::kMainSection))
            settings::EnsureMainSection(*store_);
    })();
    {
        // The state is set without the handler, which then runs once.
        QSignalBlocker quiet(ui->downbtn);
        ui->downbtn->setChecked(store_->ReadBool("main", "FullInfo", false));
    }
    downbtnClick();
    ReloadServerList();
    ui->wowadresa->clear();
    ui->popis->clear();
    ui->prel->clear();
    ui->wowcesta->setText(fromLocal(store_->ReadString("main", "wowpath")));
    ui->wowcesta->setToolTip(ui->wowcesta->text());
    if (ui->ServerList->count() > 0)
        selectRow(0);
    UpdateButtons();
}

void TMainForm::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    probes_->shutdown();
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
    auto names = settings::ListServerNames(*store_);
    QStringList items;
    items.reserve(static_cast<qsizetype>(names.size()));
    for (const auto& name : names)
        items.append(fromLocal(name));
    ui->ServerList->setServerNames(std::move(names), items);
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
    // Shortened to the label's own width, so the file name stays in view.
    const std::string pathBytes = store_->ReadString("main", "wowpath");
    const QString path = fromLocal(pathBytes);
    ui->wowcesta->setText(shortenPath(path, QFontMetrics(ui->wowcesta->font()), ui->wowcesta->width()));
    // The client's version and bitness under the path: read once per path
    // (a few bounded reads of the executable's headers).
    if (pathBytes != describedPath_) {
        describedPath_ = pathBytes;
        clientDescription_ =
            pathBytes.empty() ? QString() : fromLocal(launch::describeClient(text::pathFromText(pathBytes)));
    }
    ui->wowcesta->setToolTip(clientDescription_.isEmpty() ? path
                                                          : path + QLatin1Char('\n') + clientDescription_);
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
        settings::LoadServer(*store_, ui->ServerList->serverName(selectedRow()), server_);
    probes_->StopProbe();
    UpdateDetails();
    UpdateButtons();
    probes_->StartProbe(server_.address, ui->ServerList->count() > 0);
}

void TMainForm::ServerListEnter(Qt::FocusReason reason)
{
    // The list "gains the focus" when the focus moves to it inside the window,
    // not when the window itself is activated again or a popup closes.
    if (!selectionHandled_ || (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason))
        ServerListClick();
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
    ui->downbtn->setAccessibleName(ui->downbtn->isChecked() ? QStringLiteral("Hide details")
                                                            : QStringLiteral("Show details"));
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
    auto outcome = launch::playServer(*store_, server_);
    if (outcome.result == launch::PlayResult::ClientRunning) {
        // A running client rewrites its configuration when it exits, which
        // would undo the change; the player decides.
        const Message question{QString::fromUtf8(kApplicationTitle),
                               fromLocal(outcome.gameExecutable) +
                                   QStringLiteral(" is running. It rewrites WTF/Config.wtf when it exits, "
                                                  "which undoes the server change. Play anyway?"),
                               MessageIcon::Question, MessageButtons::YesNo};
        if (dialogs().showMessage(this, question) != MessageAnswer::Yes)
            return;
        outcome = launch::playServer(*store_, server_, true);
    }
    switch (outcome.result) {
    case launch::PlayResult::NothingToPlay:
    case launch::PlayResult::ClientRunning:
        break;
    case launch::PlayResult::GameMissing:
        showSimpleMessage(this, fromLocal(outcome.gameExecutable) + QStringLiteral(" does not exist!"));
        break;
    case launch::PlayResult::RealmlistNotWritable:
        showErrorMessage(this, QString::fromLocal8Bit(outcome.reason));
        break;
    case launch::PlayResult::StartFailed:
        showSimpleMessage(this, QStringLiteral("Unable to execute WoW or preloader/C-D."),
                          QString::fromLocal8Bit(outcome.reason));
        break;
    case launch::PlayResult::Started:
        close();
        break;
    }
}

void TMainForm::saveServerFromDialog(const std::string& name, const settings::TWoWServer& before)
{
    auto& dialog = addForm_().controls();
    // A field left as it was keeps its bytes, even those that are no valid text
    // in the system's encoding and were shown with replacement characters.
    const auto field = [](const QLineEdit& box, const std::string& bytes) {
        return box.text() == fromLocal(bytes) ? bytes : toLocal(box.text());
    };
    settings::SaveServer(
        *store_, name, field(*dialog.ServAddrEdit, before.address),
        field(*dialog.ServPopEdit, before.comments),
        dialog.ChPreloader->isChecked() ? field(*dialog.PrelPath, before.preloader) : std::string(),
        dialog.ChAltPath->isChecked() ? field(*dialog.AltPathPath, before.altPath) : std::string());
}

void TMainForm::showSavedServer(const std::string& name)
{
    ReloadServerList();
    UpdateButtons();
    UpdateDetails();
    // Found by the store's own rule for names, on the name's bytes.
    for (int row = 0; row < ui->ServerList->count(); ++row) {
        if (settings::equalsIgnoreCase(ui->ServerList->serverName(row), name)) {
            selectRow(row);
            break;
        }
    }
}

void TMainForm::addbtnClick()
{
    TAddForm& addForm = addForm_();
    auto& dialog = addForm.controls();
    dialog.ServNameEdit->clear();
    dialog.ServAddrEdit->clear();
    dialog.ServPopEdit->clear();
    dialog.PrelPath->clear();
    dialog.ChPreloader->setChecked(false);
    addForm.ChPreloaderClick();
    dialog.ChAltPath->setChecked(false);
    dialog.AltPathPath->clear();
    addForm.ChAltPathClick();
    dialog.ServNameEdit->setEnabled(true);
    addForm.ServNameEditChange();
    dialog.btnadd->setText(QStringLiteral("&Add"));
    if (dialogs().runModal(addForm) == QDialog::Accepted) {
        const std::string name = toLocal(dialog.ServNameEdit->text());
        saveServerFromDialog(name, settings::TWoWServer{});
        showSavedServer(name);
    }
    ServerListClick();
}

void TMainForm::editbtnClick()
{
    TAddForm& addForm = addForm_();
    auto& dialog = addForm.controls();
    TAddForm::setWholeText(*dialog.ServAddrEdit, fromLocal(server_.address));
    TAddForm::setWholeText(*dialog.ServNameEdit, fromLocal(server_.name));
    TAddForm::setWholeText(*dialog.ServPopEdit, fromLocal(server_.comments));
    TAddForm::setWholeText(*dialog.PrelPath, fromLocal(server_.preloader));
    TAddForm::setWholeText(*dialog.AltPathPath, fromLocal(server_.altPath));
    dialog.ChPreloader->setChecked(!server_.preloader.empty());
    addForm.ChPreloaderClick();
    dialog.ChAltPath->setChecked(!server_.altPath.empty());
    addForm.ChAltPathClick();
    dialog.ServNameEdit->setEnabled(false);
    addForm.ServNameEditChange();
    dialog.btnadd->setText(QStringLiteral("&Save"));
    if (dialogs().runModal(addForm) == QDialog::Accepted) {
        // The erase and the new section reach the file together, so a failed
        // save never leaves the server erased.
        // The name cannot change in the dialog; its bytes are the current server's.
        const std::string name = server_.name;
        settings::IniFile::Update update(*store_);
        settings::EraseServer(*store_, name);
        saveServerFromDialog(name, server_);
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

void TMainForm::optbtnClick()
{
    PopupMenu->openAt(QCursor::pos());
}

QMenu* TMainForm::popupMenu() const
{
    return PopupMenu;
}

}  // namespace kovrel::ui
