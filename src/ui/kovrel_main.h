// The main window: the server list, its buttons, the game path, the detail
// panel with the server's status, and the play button. Its rules live in the
// window logic; this class shows what the logic asks for and forwards events.
#pragma once

#include "dialogs.h"
#include "probe/prober.h"
#include "settings/ini_file.h"
#include "settings/server_records.h"
#include "window/colours.h"
#include "window/main_window_logic.h"
#include "window/view.h"

#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QTimer;

namespace Ui {
class TMainForm;
}

namespace kovrel::window {
class PostedStatusProbes;
}

namespace kovrel::ui {

class OptionsMenu;
class TAddForm;

class TMainForm : public QWidget, private window::MainWindowView {
    Q_OBJECT

public:
    static constexpr int kProbeTimeoutMs = 4000;

    // The server dialog, built by the source when the window first needs it.
    using AddFormSource = std::function<TAddForm&()>;

    // The probe seams and the clear function are the system's unless a test passes others.
    TMainForm(std::filesystem::path settingsPath, AddFormSource addForm, int probeTimeoutMs = kProbeTimeoutMs,
              probe::ProbeSeams probeSeams = {}, window::MainWindowLogic::ClearFunction clear = {},
              std::chrono::milliseconds probeRepeat = window::MainWindowLogic::kRepeatInterval,
              window::CheckTiming checkTiming = {});
    TMainForm(std::filesystem::path settingsPath, TAddForm& addForm, int probeTimeoutMs = kProbeTimeoutMs,
              probe::ProbeSeams probeSeams = {}, window::MainWindowLogic::ClearFunction clear = {},
              std::chrono::milliseconds probeRepeat = window::MainWindowLogic::kRepeatInterval,
              window::CheckTiming checkTiming = {});
    ~TMainForm() override;

    const settings::TWoWServer& currentServer() const { return logic_->currentServer(); }
    QMenu* popupMenu() const;

    // The text fitted to the label's width, ending in "..." when cut.
    static QString MinimizeCaption(const QString& text, const QLabel& label);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ServerListEnter(Qt::FocusReason reason);
    void drawPictures();
    void applyStatusColour();
    void optbtnClick();

    // What the window logic asks to be shown or asked.
    void showServerNames(window::ServerNames names) override;
    void selectRow(int row) override;
    int selectedRow() const override;
    void showDetails(const window::Details& details) override;
    void showGamePath(const std::string& path, const std::string& client) override;
    void showStatus(const std::string& caption, window::Rgb colour) override;
    void showStatusDetails(const std::string& latency, const std::string& reason) override;
    void enable(window::Control control, bool enabled) override;
    void showPlayToolTip(const std::string& text) override;
    void schedule(window::Timer timer, std::chrono::milliseconds after) override;
    void showDetailPanel(bool expanded) override;
    void showServerMark(int row, const window::ServerMark& mark) override;
    std::pair<int, int> visibleRows() const override;
    window::MessageAnswer showMessage(const window::Message& message) override;
    void showGameFolders(const std::vector<std::string>& folders) override;
    std::optional<std::string> pickExecutable(const std::string& offered) override;
    window::WineAnswer askWine(const window::WineQuestion& question) override;
    std::optional<std::string> pickProgram() override;
    std::optional<settings::TWoWServer> askServer(window::DialogMode mode,
                                                  const settings::TWoWServer& initial) override;
    std::optional<std::size_t> askChoice(const window::ListQuestion& question) override;
    void closeWindow() override;
    void showClientPlaces(const settings::IniFile& store, const std::string& serverName) override;
    std::optional<std::string> pickServerList(bool forSaving) override;

    std::unique_ptr<Ui::TMainForm> ui;
    AddFormSource addForm_;
    FileOpenDialog OpenDialog;
    FileOpenDialog WineOpenDialog;
    QStringList gameFolders_;  // offered by every file dialog, the server dialog's too
    FileOpenDialog ImportDialog = FileOpenDialog::forServerLists(false);
    FileOpenDialog ExportDialog = FileOpenDialog::forServerLists(true);
    OptionsMenu* PopupMenu = nullptr;
    // Children: they outlive the logic, which stops them when closing.
    std::array<QTimer*, std::size(window::kTimers)> timers_{};  // by window::Timer
    window::Rgb statusColour_ = window::kGrey;                  // as the logic asked for it
    bool centred_ = false;
    // Declared last: destroyed first, so no probe result or clearing outlives
    // the controls it would show.
    std::unique_ptr<window::PostedStatusProbes> probes_;
    std::unique_ptr<window::MainWindowLogic> logic_;
};

}  // namespace kovrel::ui
