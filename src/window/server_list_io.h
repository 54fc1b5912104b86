// "Import..." and "Export..." of the options menu: the servers of a list
// file added, or every server written to one.
#pragma once

#include "settings/ini_file.h"
#include "settings/server_list_file.h"
#include "view.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kovrel::window {

class ServerListIo {
public:
    // Shows a server the import added, the list read anew: the main window's
    // list and selection.
    using ShowAdded = std::function<void(const std::string& name)>;

    ServerListIo(MainWindowView& view, PostToWindow post, ShowAdded showAdded);
    ~ServerListIo();
    ServerListIo(const ServerListIo&) = delete;
    ServerListIo& operator=(const ServerListIo&) = delete;

    // Adds the servers a list file names, names made unique, nothing else
    // carried; the first one added is shown. The list is read and written off
    // the window's thread.
    void importCommand(const settings::IniFile& store);
    bool importing() const { return worker_.joinable(); }
    // Every server's name, address and comment to a list file.
    void exportCommand(const settings::IniFile& store);
    // An import under way finishes on its own (its file is replaced in one
    // step); nothing of it is shown.
    void close();

private:
    struct ImportDone {
        std::string file;
        settings::ImportResult result;
        std::string error, reason;  // why it failed; empty when it did not
    };
    void importEnded(const ImportDone& done);

    MainWindowView& view_;
    PostToWindow post_;
    ShowAdded showAdded_;
    std::thread worker_;
    // Shared with the worker, which may outlive the window.
    struct Gate {
        bool closed = false;
        std::mutex posting;  // held while the worker posts, and while the window closes
    };
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

}  // namespace kovrel::window
