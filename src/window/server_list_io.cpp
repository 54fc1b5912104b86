#include "server_list_io.h"

#include "kovrel/version.h"
#include "settings/server_records.h"
#include "text/path_text.h"

#include <algorithm>
#include <exception>

namespace kovrel::window {

namespace {

Message listMessage(std::string text)
{
    return {kApplicationTitle, std::move(text), MessageIcon::None, MessageButtons::Ok};
}

}  // namespace

ServerListIo::ServerListIo(MainWindowView& view, PostToWindow post, ShowAdded showAdded)
    : view_(view), post_(std::move(post)), showAdded_(std::move(showAdded))
{
}

ServerListIo::~ServerListIo()
{
    close();
}

void ServerListIo::close()
{
    {
        const std::lock_guard lock(gate_->posting);
        gate_->closed = true;
    }
    if (worker_.joinable())
        worker_.detach();
}

void ServerListIo::importCommand(const settings::IniFile& store)
{
    if (worker_.joinable() || gate_->closed)
        return;
    const auto file = view_.pickServerList(false);
    if (!file)
        return;
    // Read, planned and written off the window's thread, through a store of
    // its own on the same file and under its lock: a long list never freezes
    // the window, and the window reads the file anew once it is written.
    worker_ = std::thread([this, path = store.path(), file = *file, gate = gate_, post = post_] {
        ImportDone done;
        done.file = file;
        try {
            const std::unique_ptr<settings::IniFile> own = settings::openSettings(path);
            done.result = settings::importServerList(*own, text::pathFromText(file));
        } catch (const settings::WriteError& error) {
            done.error = error.what();
            done.reason = error.reason();
        } catch (const std::exception& error) {
            done.error = error.what();
        }
        const std::lock_guard lock(gate->posting);
        if (!gate->closed)
            post([this, done] { importEnded(done); });
    });
}

void ServerListIo::importEnded(const ImportDone& done)
{
    if (worker_.joinable())
        worker_.join();
    if (gate_->closed)
        return;
    if (!done.error.empty()) {
        view_.showMessage(
            {kApplicationTitle, done.error, MessageIcon::Error, MessageButtons::Ok, done.reason});
        return;
    }
    const settings::ImportResult& result = done.result;
    std::string leftOut;
    if (result.leftOut > 0)
        leftOut = "\rLeft out " + std::to_string(result.leftOut) +
                  (result.leftOut == 1 ? " server whose name holds" : " servers whose names hold") +
                  " a line break or a NUL.";
    if (result.added.empty()) {
        view_.showMessage(listMessage((result.leftOut > 0 ? done.file + " adds no server."
                                                          : done.file + " names no server: it has no set "
                                                                        "realmlist or SET portal line.") +
                                      leftOut));
        return;
    }
    showAdded_(result.added.front());
    // The first few by name: a list of thousands is a count.
    constexpr std::size_t kNamed = 5;
    std::string text = "Added " + std::to_string(result.added.size()) +
                       (result.added.size() == 1 ? " server: " : " servers: ") + result.added.front();
    const std::size_t named = std::min(result.added.size(), kNamed);
    for (std::size_t at = 1; at < named; ++at)
        text += ", " + result.added[at];
    if (result.added.size() > named)
        text += " and " + std::to_string(result.added.size() - named) + " more";
    view_.showMessage(listMessage(text + "." + leftOut));
}

void ServerListIo::exportCommand(const settings::IniFile& store)
{
    const auto file = view_.pickServerList(true);
    if (!file)
        return;
    const settings::ExportResult result = settings::exportServerList(store, text::pathFromText(*file));
    std::string text = "Exported " + std::to_string(result.written) +
                       (result.written == 1 ? " server" : " servers") + " to " + *file + ".";
    if (!result.leftOut.empty()) {
        text += "\rLeft out, as no set realmlist line can carry their address: " + result.leftOut.front();
        for (std::size_t at = 1; at < result.leftOut.size(); ++at)
            text += ", " + result.leftOut[at];
        text += ".";
    }
    view_.showMessage(listMessage(text));
}

}  // namespace kovrel::window
