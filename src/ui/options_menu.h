// The options menu of the main window: a drawn header and the three commands
// that empty the game's cache, configuration and screenshot folders.
#pragma once

#include "maintenance/folder_clearing.h"

#include <QMenu>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

class QPainter;

namespace kovrel::ui {

// What the menu needs to know of the window that owns it.
struct GameFolderSource {
    std::function<bool()> gamePathSet;                 // the "wowpath" setting is not empty
    std::function<std::string()> gameExecutableInUse;  // of the current server
    std::function<bool()> windowOpen;                  // a clearing stops once the window closes
};

class OptionsMenu : public QMenu {
    Q_OBJECT

public:
    // The items are the window description's actions: the header, then the three commands.
    OptionsMenu(QWidget& owner, QAction& header, QAction& wdb, QAction& wtf, QAction& screenshots,
                GameFolderSource source);

    // Opens the menu with its top edge at the point, centred on it.
    void openAt(const QPoint& point);

    // Paints the header's caption in white bold type, centred on a blue band.
    static void DalsiMoznostiDrawItem(QPainter& painter, const QRect& rect, const QString& caption);

private:
    void PopupMenuPopup();
    void VymazatWDBClick();
    void VymazatWTFClick();
    void VymazatSSClick();
    void clearGameFolder(const char* confirmation, std::initializer_list<const char*> candidates);
    maintenance::ClearResult Vyprazdnit(const std::filesystem::path& folder);

    QWidget& owner_;
    GameFolderSource source_;
};

}  // namespace kovrel::ui
