// The main window: the server list, its buttons, the game path, the detail
// panel with the server's status, and the play button.
#pragma once

#include "dialogs.h"
#include "settings/ini_file.h"
#include "settings/server_records.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>

class QLabel;
class QMenu;

namespace Ui {
class TMainForm;
}

namespace kovrel::ui {

class OptionsMenu;
class ProbeController;
class TAddForm;

class TMainForm : public QWidget {
    Q_OBJECT

public:
    static constexpr int kProbeTimeoutMs = 4000;

    // The server dialog, built by the source when the window first needs it.
    using AddFormSource = std::function<TAddForm&()>;

    TMainForm(std::filesystem::path settingsPath, AddFormSource addForm, int probeTimeoutMs = kProbeTimeoutMs,
              QWidget* parent = nullptr);
    TMainForm(std::filesystem::path settingsPath, TAddForm& addForm, int probeTimeoutMs = kProbeTimeoutMs,
              QWidget* parent = nullptr);
    ~TMainForm() override;

    const settings::TWoWServer& currentServer() const { return server_; }
    QMenu* popupMenu() const;

    // The text fitted to the label's width, ending in "..." when cut.
    static QString MinimizeCaption(const QString& text, const QLabel& label);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void FormDestroy();

    void ReloadServerList();
    void UpdateButtons();
    void UpdateDetails();
    void ServerListClick();
    void ServerListEnter(Qt::FocusReason reason);
    void Expand();
    void Collapse();

    void addbtnClick();
    void rembtnClick();
    void editbtnClick();
    void pathbtnClick();
    void playbtnClick();
    void downbtnClick();
    void optbtnClick();

    void saveServerFromDialog(const std::string& name, const settings::TWoWServer& before);
    void showSavedServer(const std::string& name);
    void applyLayout(bool expanded);
    bool hasSelection() const;
    int selectedRow() const;
    void selectRow(int row);

    std::unique_ptr<Ui::TMainForm> ui;
    AddFormSource addForm_;
    std::filesystem::path settingsPath_;
    std::unique_ptr<settings::IniFile> store_;
    settings::TWoWServer server_;
    std::string describedPath_;  // the game path clientDescription_ was read for
    QString clientDescription_;  // "World of Warcraft 3.3.5.12340, 32-bit", or empty
    FileOpenDialog OpenDialog;
    OptionsMenu* PopupMenu = nullptr;
    ProbeController* probes_ = nullptr;
    bool centred_ = false;
    bool selectionHandled_ = false;
    bool closed_ = false;
};

}  // namespace kovrel::ui
