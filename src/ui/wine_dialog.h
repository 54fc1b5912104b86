// The Wine dialog: which Wine starts the game and why, and the player's
// choice of another program or of the automatic one. A question that returns
// its answer; the rules are the window logic's.
#pragma once

#include "window/view.h"

#include <QDialog>

namespace kovrel::ui {

class WineDialog : public QDialog {
    Q_OBJECT

public:
    WineDialog(QWidget* owner, const window::WineQuestion& question);

    // The dialog's result code as the player's answer.
    static window::WineAnswer answerOf(int result);
};

}  // namespace kovrel::ui
