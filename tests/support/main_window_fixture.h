// A started program: settings file in a temporary folder, both windows, the
// English captions, the main window shown.
#pragma once

#include "probe/prober.h"
#include "support/loopback_guard.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"
#include "ui/kovrel_add.h"
#include "ui/kovrel_loc.h"
#include "ui/kovrel_main.h"
#include "ui/server_list_box.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace kovrel::testing {

// The server list's rows as a test reaches them.
inline QRect rowRect(const QListView& list, int row)
{
    return list.visualRect(list.model()->index(row, 0));
}
inline QString rowText(const QListView& list, int row)
{
    return list.model()->index(row, 0).data().toString();
}
inline QModelIndexList selectedRows(const QListView& list)
{
    return list.selectionModel()->selectedRows();
}

class ProgramUnderTest {
public:
    // Its probes connect to loopback addresses only, whatever the seams say: a
    // server added with a documentation address shows "Offline" instead of
    // sending anything out.
    explicit ProgramUnderTest(
        const std::filesystem::path& settings, int probeTimeoutMs = 4000, probe::ProbeSeams seams = {},
        window::MainWindowLogic::ClearFunction clear = {},
        std::chrono::milliseconds probeRepeat = window::MainWindowLogic::kRepeatInterval,
        window::CheckTiming checkTiming = {})
    {
        // A test's own guard is asked only about loopback addresses.
        seams.guard = [inner = std::move(seams.guard)](const probe::Address& address) {
            return isLoopback(address) && (!inner || inner(address));
        };
        addForm = std::make_unique<ui::TAddForm>();
        mainForm = std::make_unique<ui::TMainForm>(settings, *addForm, probeTimeoutMs, std::move(seams),
                                                   std::move(clear), probeRepeat, std::move(checkTiming));
        ui::ApplyEnglishCaptions(*mainForm);
        ui::ApplyEnglishCaptions(*addForm);
    }
    ~ProgramUnderTest() { finish(); }

    // Shows the window and waits until the list's first selection has run.
    bool show()
    {
        mainForm->show();
        return QTest::qWaitForWindowExposed(mainForm.get()) && QTest::qWaitFor([&] {
                   const QString shown = status()->text();
                   return !shown.isEmpty() && shown != QLatin1String("-----");
               });
    }

    // Closes the window and destroys both windows, as the program does at its end.
    void finish()
    {
        if (mainForm) {
            mainForm->close();
            mainForm.reset();
        }
        addForm.reset();
    }

    template <typename T = QWidget> T* find(const char* name) const
    {
        T* found = mainForm->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            found = addForm->findChild<T*>(QString::fromLatin1(name));
        return found;
    }
    ui::ServerListBox* list() const { return find<ui::ServerListBox>("ServerList"); }
    QLabel* label(const char* name) const { return find<QLabel>(name); }
    QPushButton* button(const char* name) const { return find<QPushButton>(name); }
    QLabel* status() const { return label("Status"); }

    std::unique_ptr<ui::TAddForm> addForm;
    std::unique_ptr<ui::TMainForm> mainForm;
};

}  // namespace kovrel::testing
