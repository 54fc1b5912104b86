// The reference for start-up: a minimal Qt Widgets program with one
// fixed-size window holding a list and a button, ending at its first paint.
#include "startup_probe.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(297, 400);
    QListWidget list(&window);
    list.setGeometry(8, 8, 281, 129);
    list.addItem(QStringLiteral("Server"));
    QPushButton button(QStringLiteral("Play"), &window);
    button.setGeometry(101, 370, 89, 25);
    kovrel::bench::FirstPaint firstPaint(window, argv[1]);
    window.show();
    return app.exec();
}
