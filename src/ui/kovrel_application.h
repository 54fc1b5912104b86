// The application object: it is also the one place where errors that escape an
// event handler are reported.
#pragma once

#include <QApplication>

#include <exception>

namespace kovrel::ui {

class KovrelApplication : public QApplication {
public:
    KovrelApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the error in an error message box; only on the main thread.
void reportException(std::exception_ptr error);

// Runs an event handler and reports what it throws, so nothing unwinds through Qt.
template <typename Handler> auto guarded(Handler handler)
{
    return [handler = std::move(handler)] {
        try {
            handler();
        } catch (...) {
            reportException(std::current_exception());
        }
    };
}

}  // namespace kovrel::ui
