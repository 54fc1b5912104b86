// The options menu of the main window: a drawn header, the three commands
// that empty the game's cache, configuration and screenshot folders, and below
// them the choices to check every listed server and to empty the cache when
// switching servers.
#pragma once

#include "window/main_window_logic.h"

#include <QMenu>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

class QPainter;

namespace kovrel::ui {

// What the menu asks of the window that owns it.
struct OptionsMenuActions {
    std::function<window::OptionsMenuState()> PopupMenuPopup;  // what the menu shows as it opens
    std::function<void(window::ClearCommand)> clearCommand;    // a clear command was chosen
    std::function<void(bool)> setCheckEveryServer;             // the player turned the check on or off
    std::function<bool()> checkEveryServer;                    // whether it is on once the player chose
    std::function<void(bool)> setClearCacheOnSwitch;  // the player turned the cache's emptying on or off
    std::function<bool()> clearCacheOnSwitch;         // whether it is on once the player chose
    std::function<void()> restoreWtf;                 // "Restore WTF folder..." was chosen
};

class OptionsMenu : public QMenu {
    Q_OBJECT

public:
    // The items are the window description's actions: the header, the three
    // commands, then after a separator the checkable "Check every server" and
    // "Empty the cache when switching servers", and "Restore WTF folder...".
    OptionsMenu(QWidget& owner, QAction& header, QAction& wdb, QAction& wtf, QAction& screenshots,
                QAction& checkEveryServer, QAction& clearCacheOnSwitch, QAction& restoreWtf,
                OptionsMenuActions actions);

    // Opens the menu with its top edge at the point, centred on it.
    void openAt(const QPoint& point);

    // Adds a command below the others (after a separator when it begins a
    // group); a server command is enabled only while a server is selected.
    void addCommand(QAction& action, std::function<void()> run, bool needsServer);

    // Paints the header's caption in white bold type, centred on a blue band.
    static void DalsiMoznostiDrawItem(QPainter& painter, const QRect& rect, const QString& caption);

private:
    void PopupMenuPopup();
    void showCheckEveryServer(bool on);
    void showClearCacheOnSwitch(bool on);

    OptionsMenuActions actions_;
    QList<QAction*> clearCommands_;
    QAction& checkEveryServer_;
    QAction& clearCacheOnSwitch_;
    QList<QAction*> serverCommands_;
    bool separated_ = false;
};

}  // namespace kovrel::ui
