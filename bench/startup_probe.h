// Ends a start-up harness at the window's first paint and prints how long it
// took since the monotonic time (nanoseconds) the driver gave it.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kovrel::bench {

class FirstPaint : public QObject {
public:
    FirstPaint(QWidget& window, const char* startedNs) : started_(std::strtoll(startedNs, nullptr, 10))
    {
        window.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
            std::printf("%lld\n", (ns - started_) / 1000);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    long long started_;
    bool done_ = false;
};

}  // namespace kovrel::bench
