// The options menu of the main window: a drawn header and the three commands
// that empty the game's cache, configuration and screenshot folders.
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
    std::function<bool()> PopupMenuPopup;                    // whether the clear commands are enabled
    std::function<void(window::ClearCommand)> clearCommand;  // a clear command was chosen
};

class OptionsMenu : public QMenu {
    Q_OBJECT

public:
    // The items are the window description's actions: the header, then the three commands.
    OptionsMenu(QWidget& owner, QAction& header, QAction& wdb, QAction& wtf, QAction& screenshots,
                OptionsMenuActions actions);

    // Opens the menu with its top edge at the point, centred on it.
    void openAt(const QPoint& point);

    // Paints the header's caption in white bold type, centred on a blue band.
    static void DalsiMoznostiDrawItem(QPainter& painter, const QRect& rect, const QString& caption);

private:
    void PopupMenuPopup();

    OptionsMenuActions actions_;
};

}  // namespace kovrel::ui
