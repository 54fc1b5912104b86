/*
 * Joins the Qt widgets of the main window to the window logic. Signals and events call into
 * logic_, which answers through the MainWindowView overrides: they fill the labels, move the
 * selection, start timers and run dialogs. Work from the probes and the logic comes back through a
 * posting function that queues it on the window's event loop. The constructor makes the widgets
 * first, then the probes, the logic, the timers, the menu and the connections, and starts the
 * logic last. Signal handlers run inside guarded, so what they throw is reported and does not pass
 * through Qt.
 */
#include "kovrel_main.h"
#include "kovrel_loc.h"

#include "colours.h"

#include "accessibility.h"
#include "client_places_form.h"
#include "kovrel_add.h"
#include "kovrel_application.h"
#include "options_menu.h"
#include "text_bytes.h"
#include "ui_kovrel_main.h"
#include "window/colours.h"
#include "window/posted_probes.h"
#include "window/text_fitting.h"
#include "wine_dialog.h"

#include <QCloseEvent>
#include <QCursor>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace fs = std::filesystem;

namespace kovrel::ui {

namespace {

void setTextColour(QLabel& label, const QColor& colour)
{
    // The palette is copied, changed in one role and set back; the label's other colours stay as
    // they are.
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

// Leading folders give way to "..." until the path fits.
QString shortenPath(const QString& path, const QFontMetrics& metrics, int width)
{
    // The shared routine does the cutting and is given a test that measures a candidate in pixels.
    // A text exactly as wide as the limit still fits: with a width of 100, 100 passes and 101 does
    // not.
    return window::shortenPath(path, QStringLiteral("..."),
                               [&](const QString& text) { return metrics.horizontalAdvance(text) <= width; });
}

QPixmap drawPicture(QSize size, const std::function<void(QPainter&)>& draw)
{
    QPixmap picture(size);
    // A new pixmap holds undefined pixels, so it is cleared before drawing. What the drawing
    // leaves uncovered stays transparent and shows the button behind it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    draw(painter);
    return picture;
}

}  // namespace

// Wraps a dialog that already exists in a source that hands out the same one at each call. It is
// captured by reference, so it must live as long as the window may ask for it.
TMainForm::TMainForm(fs::path settingsPath, TAddForm& addForm, int probeTimeoutMs,
                     probe::ProbeSeams probeSeams, window::MainWindowLogic::ClearFunction clear,
                     std::chrono::milliseconds probeRepeat, window::CheckTiming checkTiming)
    : TMainForm(
          std::move(settingsPath), [&addForm]() -> TAddForm& { return addForm; }, probeTimeoutMs,
          std::move(probeSeams), std::move(clear), probeRepeat, std::move(checkTiming))
{
}

TMainForm::TMainForm(fs::path settingsPath, AddFormSource addForm, int probeTimeoutMs,
                     probe::ProbeSeams probeSeams, window::MainWindowLogic::ClearFunction clear,
                     std::chrono::milliseconds probeRepeat, window::CheckTiming checkTiming)
    : QWidget(nullptr), ui(std::make_unique<Ui::TMainForm>()), addForm_(std::move(addForm)),
      OpenDialog(FileOpenDialog::forExecutables()),
      WineOpenDialog(shownText("Programs") + QStringLiteral("|*"), QString())
{
    ui->setupUi(this);
    // The separators are no controls; marked before anything asks what is accessible.
    for (QFrame* separator : {ui->Bevel1, ui->Bevel2, ui->Bevel3})
        markDecorative(*separator);
    // The list of hints replaces the default title bar buttons. Maximise is left out, in keeping
    // with the fixed size set next.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(297, 400);
    applyStatusColour();
    ui->ServerList->setDefaultButton(ui->playbtn);
    drawPictures();
    ui->optbtn->setAccessibleName(shownText("Additional options"));

    // The work is queued even when the caller is already on the window's thread, so it never runs
    // inside the call that posts it. Work posted from another thread runs on the window's thread,
    // where widgets may be touched.
    const window::PostToWindow post = [this](std::function<void()> work) {
        // The window as context: work queued to a window that is gone is dropped.
        QMetaObject::invokeMethod(this, guarded(std::move(work)), Qt::QueuedConnection);
    };
    // The logic needs the probes in its constructor, and the probes report to the logic. The
    // circle is broken by making the probes first with a callback that reads logic_ when it is
    // called, not now.
    probes_ = std::make_unique<window::PostedStatusProbes>(
        post,
        [this](std::uint64_t probe, const window::ProbeReport& report) {
            logic_->probeFinished(probe, report);
        },
        std::chrono::milliseconds(probeTimeoutMs), std::move(probeSeams));
    // MainWindowView is a private base, so the conversion is allowed only inside this class.
    // make_unique could not do it from outside, which is why it is given a reference already
    // converted.
    window::MainWindowView& view = *this;
    logic_ = std::make_unique<window::MainWindowLogic>(view, *probes_, post, std::move(clear), probeRepeat,
                                                       std::move(checkTiming));
    // One timer for each value in kTimers, stored at the index of its enum value, where schedule()
    // finds it. They fire once; a repeating check needs the logic to schedule it again.
    for (const window::Timer timer : window::kTimers) {
        QTimer*& shown = timers_[static_cast<std::size_t>(timer)];
        shown = new QTimer(this);
        shown->setSingleShot(true);
        connect(shown, &QTimer::timeout, this, guarded([this, timer] { logic_->timerElapsed(timer); }));
    }
    // The braces fill OptionsMenuActions by position. The setters and getters of the two checks
    // have the same types, so swapping two of them would still compile and act on the wrong
    // setting.
    PopupMenu = new OptionsMenu(
        *this, *ui->DalsiMoznosti, *ui->VymazatWDB, *ui->VymazatWTF, *ui->VymazatSS, *ui->checkEveryServer,
        *ui->clearCacheOnSwitch, *ui->restoreWtf,
        {[this] { return logic_->PopupMenuPopup(); },
         [this](window::ClearCommand command) { logic_->clearCommand(command); },
         [this](bool on) { logic_->setCheckEveryServer(on); }, [this] { return logic_->checkEveryServer(); },
         [this](bool on) { logic_->setClearCacheOnSwitch(on); },
         [this] { return logic_->clearCacheOnSwitch(); }, [this] { logic_->restoreWtf(); }});
    // With true, the item is enabled or disabled from the logic's state each time the menu opens.
    // Import and export pass false and are left out of that update.
    PopupMenu->addCommand(
        *ui->ClientPlaces, [this] { logic_->clientPlacesCommand(); }, true);
    PopupMenu->addCommand(
        *ui->ImportServers, [this] { logic_->importCommand(); }, false);
    PopupMenu->addCommand(
        *ui->ExportServers, [this] { logic_->exportCommand(); }, false);
    // Which Wine starts the game: Linux's only, where Wine plays a part.
    QAction* wine = PopupMenu->addAction(shownText("Wine..."));
    // Added straight to the menu, after the commands above, so it falls below the separator that
    // addCommand put in, and its handler has to be connected here.
    wine->setObjectName(QStringLiteral("wineChoice"));
    connect(wine, &QAction::triggered, this, guarded([this] { logic_->wineCommand(); }));

    connect(ui->ServerList, &ServerListBox::click, this, guarded([this] { logic_->ServerListClick(); }));
    connect(ui->ServerList, &ServerListBox::keyDown, this, guarded([this] { logic_->ServerListClick(); }));
    // The function made by guarded takes no arguments. The focus reason is therefore captured
    // first, and the guarded function is made and called on the spot.
    connect(ui->ServerList, &ServerListBox::focusEntered, this,
            [this](Qt::FocusReason reason) { guarded([this, reason] { ServerListEnter(reason); })(); });
    connect(ui->addbtn, &QPushButton::clicked, this, guarded([this] { logic_->addbtnClick(); }));
    connect(ui->rembtn, &QPushButton::clicked, this, guarded([this] { logic_->rembtnClick(); }));
    connect(ui->editbtn, &QPushButton::clicked, this, guarded([this] { logic_->editbtnClick(); }));
    connect(ui->pathbtn, &QPushButton::clicked, this, guarded([this] { logic_->pathbtnClick(); }));
    connect(ui->playbtn, &QPushButton::clicked, this, guarded([this] { logic_->playbtnClick(); }));
    // Every way of flipping the toggle (click, keyboard, a screen reader's
    // action) runs the same handler.
    connect(ui->downbtn, &QToolButton::toggled, this, guarded([this] { logic_->downbtnClick(); }));
    connect(ui->optbtn, &QToolButton::clicked, this, guarded([this] { optbtnClick(); }));

    // Comes last because the logic may call any of the view's methods from here on, and those use
    // the timers, the menu and the controls. An exception is reported and the window is still
    // built. The path is captured by reference, which is sound since the function runs before the
    // constructor returns.
    guarded([this, &settingsPath] { logic_->FormCreate(settingsPath); })();
}

TMainForm::~TMainForm()
{
    // Runs in the destructor's body, while the controls, timers and probes still exist. It is
    // guarded because an exception leaving a destructor would end the program.
    guarded([this] { logic_->FormDestroy(); })();
}

void TMainForm::drawPictures()
{
    // In the palette's own text colour, so that a dark theme does not hide them.
    const QColor ink = palette().color(QPalette::ButtonText);
    // A plus sign: two bars 2 pixels thick cross in the middle of the 10 pixel square, with 4
    // pixels on either side (4 + 2 + 4 = 10).
    ui->optbtn->setIcon(drawPicture({10, 10}, [&ink](QPainter& p) {
        p.fillRect(4, 0, 2, 10, ink);
        p.fillRect(0, 4, 10, 2, ink);
    }));
    ui->optbtn->setIconSize({10, 10});
    // A triangle pointing down: its upper edge spans the full 15 pixels and its tip lies at half
    // of that, 7.5, on the lower edge.
    ui->downbtn->setIcon(drawPicture({15, 9}, [&ink](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(15, 0), QPointF(7.5, 9)}));
    }));
    ui->downbtn->setIconSize({15, 9});
}

void TMainForm::changeEvent(QEvent* event)
{
    // The icons and the status colour are computed from the palette, so both are made anew when it
    // changes. Status is null until setupUi has made the label, and an event can arrive before
    // that. Setting the label's palette sends its change event to the label, not to this window,
    // so this does not call itself again.
    if (event->type() == QEvent::PaletteChange && ui->Status) {
        drawPictures();
        applyStatusColour();
    }
    if (!logic_) {
        // Still being built.
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow())
        guarded([this] { logic_->windowActivated(); })();
    else if (event->type() == QEvent::WindowStateChange && isMinimized())
        logic_->windowMinimised();
    QWidget::changeEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // FormClose belongs to closing and FormDestroy to the destructor, which comes later.
    // closeWindow() also arrives here, because close() sends this event.
    logic_->FormClose();
    event->accept();
}

void TMainForm::showEvent(QShowEvent* event)
{
    // Show events can come more than once, for example when the window is hidden and shown again.
    // The flag limits the placing, the first focus and the start signal to the first one, so a
    // window the user has moved stays where it is.
    if (!centred_) {
        centred_ = true;
        // Lines up the two centres. With a free area of 1920 x 1040 at (0, 0) and a window of 297
        // x 400, they are (959, 519) and (148, 199), so the window moves to (811, 320).
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
        ui->ServerList->setFocus(Qt::OtherFocusReason);
        activateWindow();
        // A delay of zero lets this event finish first; the logic hears of the window from the
        // event loop, not from inside the showing.
        QTimer::singleShot(0, this, guarded([this] { logic_->windowShown(); }));
    }
    QWidget::showEvent(event);
}

void TMainForm::ServerListEnter(Qt::FocusReason reason)
{
    // False when the focus merely came back, with the window's activation or after a popup closed;
    // true when it was moved to the list, by mouse, by Tab or by the first showing's setFocus.
    logic_->ServerListEnter(reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason);
}

void TMainForm::optbtnClick()
{
    PopupMenu->openAt(QCursor::pos());
}

QMenu* TMainForm::popupMenu() const
{
    return PopupMenu;
}

void TMainForm::showServerNames(window::ServerNames names)
{
    // The names are made text only for the rows drawn.
    ui->ServerList->setServerNames(std::move(names));
}

void TMainForm::selectRow(int row)
{
    // A row chosen by the logic must not come back to it as if the user had chosen it, so the
    // list's signals are held until return. Any row outside the list clears both selection and
    // current row: with 3 rows, 0 to 2 select, while -1 and 3 clear.
    QSignalBlocker quiet(ui->ServerList);
    if (row < 0 || row >= ui->ServerList->count()) {
        ui->ServerList->clearSelection();
        ui->ServerList->setCurrentRow(-1, QItemSelectionModel::Clear);
        return;
    }
    ui->ServerList->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

int TMainForm::selectedRow() const
{
    return ui->ServerList->selectedRow();
}

void TMainForm::showServerMark(int row, const window::ServerMark& mark)
{
    ui->ServerList->setMark(row, mark);
}

void TMainForm::schedule(window::Timer timer, std::chrono::milliseconds after)
{
    // Starting a running timer restarts it with the new delay, so at most one timeout is pending
    // for each timer. A delay of zero or less cancels it.
    QTimer* shown = timers_[static_cast<std::size_t>(timer)];
    if (after.count() <= 0)
        shown->stop();
    else
        shown->start(after);
}

// Gives the first and last row on show, both included. An empty list gives {0, -1}, so a loop from
// first to last runs no times. When the rows end above the lower edge, nothing is found there and
// the last row of the model is taken: 5 rows in a list with room for 8 give {0, 4}.
std::pair<int, int> TMainForm::visibleRows() const
{
    const QListView& list = *ui->ServerList;
    const QRect shown = list.viewport()->rect();
    const QModelIndex first = list.indexAt(shown.topLeft());
    if (!first.isValid())
        return {0, -1};
    const QModelIndex last = list.indexAt(QPoint(shown.left(), shown.bottom()));
    return {first.row(), last.isValid() ? last.row() : list.model()->rowCount() - 1};
}

void TMainForm::showDetails(const window::Details& details)
{
    // The address alone is cut to its label's width; the other details are set whole.
    ui->wowadresa->setText(MinimizeCaption(textOf(details.address), *ui->wowadresa));
    ui->popis->setText(textOf(details.comments));
    ui->prel->setText(textOf(details.preloader));
    ui->alt->setText(textOf(details.altPath));
}

void TMainForm::showGamePath(const std::string& path, const std::string& client)
{
    const QString shown = textOf(path);
    // Shortened to the label's own width, so the file name stays in view.
    ui->wowcesta->setText(shortenPath(shown, QFontMetrics(ui->wowcesta->font()), ui->wowcesta->width()));
    // The tooltip keeps the uncut path, with the client on a second line when there is one.
    ui->wowcesta->setToolTip(client.empty() ? shown : shown + QLatin1Char('\n') + textOf(client));
}

void TMainForm::showStatus(const std::string& caption, window::Rgb colour)
{
    ui->Status->setText(textOf(caption));
    // The colour is kept as asked for, not as adjusted, so that a later palette change starts from
    // the original again.
    statusColour_ = colour;
    applyStatusColour();
}

void TMainForm::applyStatusColour()
{
    // As designed on a light window; lightened enough to read on a dark one.
    setTextColour(*ui->Status, readableOn(statusColour_, palette().color(QPalette::Window)));
}

void TMainForm::showStatusDetails(const std::string& latency, const std::string& reason)
{
    // The connect's duration beside the status, in the group box's free space;
    // it, or why the server is offline, in the status's tooltip and, for
    // screen readers, in its description.
    ui->latency->setText(textOf(latency));
    const QString details = textOf(latency.empty() ? reason : latency);
    ui->Status->setToolTip(details);
    ui->Status->setAccessibleDescription(details);
}

void TMainForm::enable(window::Control control, bool enabled)
{
    // Stays null unless a case sets it, and it is used right after the switch, so a new Control
    // value needs a case here.
    QPushButton* button = nullptr;
    switch (control) {
    case window::Control::addbtn:
        button = ui->addbtn;
        break;
    case window::Control::rembtn:
        button = ui->rembtn;
        break;
    case window::Control::editbtn:
        button = ui->editbtn;
        break;
    case window::Control::pathbtn:
        button = ui->pathbtn;
        break;
    case window::Control::playbtn:
        button = ui->playbtn;
        break;
    }
    button->setEnabled(enabled);
}

void TMainForm::showPlayToolTip(const std::string& text)
{
    ui->playbtn->setToolTip(textOf(text));
}

void TMainForm::showDetailPanel(bool expanded)
{
    {
        // setChecked emits toggled, which is connected to the logic's downbtnClick. Without the
        // blocker, showing the panel would count as another flip by the user.
        QSignalBlocker quiet(ui->downbtn);
        ui->downbtn->setChecked(expanded);
    }
    // The name tells what a press will do next, so it is the opposite of the present state.
    ui->downbtn->setAccessibleName(shownText(expanded ? "Hide details" : "Show details"));
    for (QWidget* detail :
         {static_cast<QWidget*>(ui->wowadresal), static_cast<QWidget*>(ui->wowadresa),
          static_cast<QWidget*>(ui->prell), static_cast<QWidget*>(ui->prel), static_cast<QWidget*>(ui->altl),
          static_cast<QWidget*>(ui->alt), static_cast<QWidget*>(ui->popisl), static_cast<QWidget*>(ui->popis),
          static_cast<QWidget*>(ui->Bevel1), static_cast<QWidget*>(ui->Bevel2),
          static_cast<QWidget*>(ui->Bevel3)})
        detail->setVisible(expanded);
    // These sizes belong together. The play button's top stays about the same distance from the
    // window's lower edge: 400 - 370 = 30 expanded, 293 - 262 = 31 folded.
    ui->GroupBox1->resize(ui->GroupBox1->width(), expanded ? 168 : 41);
    ui->playbtn->move(ui->playbtn->x(), expanded ? 370 : 262);
    // The size is fixed, so the window changes height through setFixedSize; a plain resize would
    // be held to the old limits.
    setFixedSize(width(), expanded ? 400 : 293);
}

window::MessageAnswer TMainForm::showMessage(const window::Message& message)
{
    return showWindowMessage(this, message);
}

void TMainForm::showGameFolders(const std::vector<std::string>& folders)
{
    // The list is replaced, not added to, and kept as a member because askServer passes it on to a
    // dialog that may not exist yet.
    gameFolders_.clear();
    for (const std::string& folder : folders)
        gameFolders_.append(textOf(folder));
    OpenDialog.setPlaces(gameFolders_);
}

std::optional<std::string> TMainForm::pickExecutable(const std::string& offered)
{
    const auto file = OpenDialog.execute(this, textOf(offered));
    // No file chosen gives an empty optional, so the logic can tell a cancelled dialog from a
    // path.
    return file ? std::optional<std::string>(bytesOf(*file)) : std::nullopt;
}

window::WineAnswer TMainForm::askWine(const window::WineQuestion& question)
{
    WineDialog dialog(this, question);
    return WineDialog::answerOf(dialogs().runModal(dialog));
}

std::optional<std::string> TMainForm::pickProgram()
{
    const auto file = WineOpenDialog.execute(this);
    return file ? std::optional<std::string>(bytesOf(*file)) : std::nullopt;
}

std::optional<settings::TWoWServer> TMainForm::askServer(window::DialogMode mode,
                                                         const settings::TWoWServer& initial)
{
    // The first call may build the dialog. The folders are handed over again before each question,
    // so it offers the latest ones.
    TAddForm& form = addForm_();
    form.setGamePlaces(gameFolders_);
    return form.ask(mode, initial);
}

std::optional<std::size_t> TMainForm::askChoice(const window::ListQuestion& question)
{
    QStringList rows;
    for (const std::string& row : question.rows)
        rows << textOf(row);
    const auto chosen =
        dialogs().askChoice(this, QString::fromStdString(question.caption), textOf(question.text), rows);
    // The sign is tested before the cast, since -1 would turn into the largest std::size_t. The
    // number returned is an index into question.rows, whose order the loop above keeps.
    if (!chosen || *chosen < 0)
        return std::nullopt;
    return static_cast<std::size_t>(*chosen);
}

void TMainForm::closeWindow()
{
    close();
}

void TMainForm::showClientPlaces(const settings::IniFile& store, const std::string& serverName)
{
    TClientPlacesForm check(this, store, serverName);
    check.FormShow();
    dialogs().runModal(check);
}

std::optional<std::string> TMainForm::pickServerList(bool forSaving)
{
    const auto file = (forSaving ? ExportDialog : ImportDialog).execute(this);
    return file ? std::optional<std::string>(bytesOf(*file)) : std::nullopt;
}

// The same width test as for the game path, but this one shortens the end of the text, where
// shortenPath drops leading folders. The label's font and width are read at the time of the call,
// so a text already set is not fitted again by itself.
QString TMainForm::MinimizeCaption(const QString& text, const QLabel& label)
{
    const QFontMetrics metrics(label.font());
    return window::MinimizeCaption(text, QStringLiteral("..."),
                                   [&metrics, width = label.width()](const QString& shown) {
                                       return metrics.horizontalAdvance(shown) <= width;
                                   });
}

}  // namespace kovrel::ui
