// Runs the status probes of the main window: one current probe at a time, its
// timeout, and the status label it reports to.
#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <string>
#include <vector>

class QLabel;

namespace kovrel::probe {
class TConnectionThread;
}

namespace kovrel::ui {

class ProbeController : public QObject {
    Q_OBJECT

public:
    ProbeController(QLabel& status, int timeoutMs, QObject* parent = nullptr);
    ~ProbeController() override;

    // StartProbe: a new probe of the address becomes the current one.
    void StartProbe(const std::string& address, bool listHasEntries);
    // StopProbe: the current probe ends without showing anything more.
    void StopProbe();
    // Stops the probe and waits for every worker still ending.
    void shutdown();

    // Sets the label's caption and colour for an outcome (0 online, 1 offline,
    // 2 connecting); any other outcome changes nothing.
    static void showStatus(QLabel& status, std::uint8_t outcome);

private:
    void TimingTimer();

    QLabel& status_;
    QTimer Timing;
    probe::TConnectionThread* currentProbe_ = nullptr;
    std::vector<probe::TConnectionThread*> probes_;  // the current one and stopped ones still ending
};

}  // namespace kovrel::ui
