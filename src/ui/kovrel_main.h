// The main window: the server list, its buttons, the game path, the detail
// panel with the server's status, and the play button.
#pragma once

#include "dialogs.h"
#include "maintenance/folder_clearing.h"
#include "settings/ini_file.h"
#include "settings/server_records.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <vector>

class QLabel;
class QMenu;
class QPainter;

namespace kovrel::probe {
class TConnectionThread;
}

namespace Ui {
class TMainForm;
}

namespace kovrel::ui {

class TAddForm;

class TMainForm : public QWidget {
    Q_OBJECT

public:
    static constexpr int kProbeTimeoutMs = 4000;

    TMainForm(std::filesystem::path settingsPath, TAddForm& addForm, int probeTimeoutMs = kProbeTimeoutMs,
              QWidget* parent = nullptr);
    ~TMainForm() override;

    const settings::TWoWServer& currentServer() const { return server_; }
    QMenu* popupMenu() const { return PopupMenu; }

    // The text fitted to the label's width, ending in "..." when cut.
    static QString MinimizeCaption(const QString& text, const QLabel& label);

    // Paints the options menu's header into the item's rectangle.
    static void DalsiMoznostiDrawItem(QPainter& painter, const QRect& rect, const QString& caption);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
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
    void Expand();
    void Collapse();

    void addbtnClick();
    void rembtnClick();
    void editbtnClick();
    void pathbtnClick();
    void playbtnClick();
    void downbtnClick();
    void optbtnClick();

    void StartProbe();
    void StopProbe();
    void TimingTimer();
    void showStatus(std::uint8_t outcome);

    void PopupMenuPopup();
    void VymazatWDBClick();
    void VymazatWTFClick();
    void VymazatSSClick();
    void clearGameFolder(const char* confirmation, std::initializer_list<const char*> candidates);
    maintenance::ClearResult Vyprazdnit(const std::filesystem::path& folder);

    std::string saveServerFromDialog();
    void showSavedServer(const std::string& name);
    void applyLayout(bool expanded);
    bool hasSelection() const;
    int selectedRow() const;
    QString selectedText() const;
    void selectRow(int row);

    std::unique_ptr<Ui::TMainForm> ui;
    TAddForm& addForm_;
    std::filesystem::path settingsPath_;
    std::unique_ptr<settings::IniFile> store_;
    settings::TWoWServer server_;
    FileOpenDialog OpenDialog;
    QMenu* PopupMenu = nullptr;
    QTimer Timing;
    probe::TConnectionThread* currentProbe_ = nullptr;
    std::vector<probe::TConnectionThread*> probes_;  // the current one and stopped ones still ending
    bool centred_ = false;
    bool selectionHandled_ = false;
    bool closed_ = false;
};

}  // namespace kovrel::ui
