/*
 * Runs the import and the export of server lists. An import asks for the file on the window's
 * thread, does its work on worker_ and posts an ImportDone back to importEnded, which joins the
 * thread and shows the outcome; an export runs from start to end on the calling thread. The gate_
 * is shared by window and worker, and its mutex keeps posting and closing from overlapping. A
 * joinable worker_ is what marks an import as under way.
 */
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

// Closing the gate comes first: waiting for the lock lets a post in progress finish, and after it
// the worker finds closed set and posts nothing. The detach is needed because destroying a
// joinable std::thread ends the program. A second call, as from the destructor after an explicit
// close, finds nothing left to detach.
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
    // The thread stays joinable after its function has returned, until importEnded joins it, so a
    // second import cannot start in between. Assigning to a joinable std::thread would end the
    // program.
    if (worker_.joinable() || gate_->closed)
        return;
    const auto file = view_.pickServerList(false);
    if (!file)
        return;
    // Read, planned and written off the window's thread, through a store of
    // its own on the same file and under its lock: a long list never freezes
    // the window, and the window reads the file anew once it is written.
    worker_ = std::thread([this, path = store.path(), file = *file, gate = gate_, post = post_] {
        // The thread works on its own copies of path, file, gate and post, and merely passes the
        // pointer to this object on to the posted call.
        ImportDone done;
        done.file = file;
        // An exception leaving a thread's function ends the program, so a failure travels back as
        // text in done.
        try {
            const std::unique_ptr<settings::IniFile> own = settings::openSettings(path);
            done.result = settings::importServerList(*own, text::pathFromText(file));
        } catch (const settings::WriteError& error) {
            done.error = error.what();
            done.reason = error.reason();
        } catch (const std::exception& error) {
            done.error = error.what();
        }
        // Held over both the check and the post, so that close() cannot come between them.
        const std::lock_guard lock(gate->posting);
        if (!gate->closed)
            post([this, done] { importEnded(done); });
    });
}

void ServerListIo::importEnded(const ImportDone& done)
{
    // Posting is the worker's last step, so this wait is short; it also frees worker_ for the next
    // import.
    if (worker_.joinable())
        worker_.join();
    if (gate_->closed)
        return;
    if (!done.error.empty()) {
        view_.showMessage({kApplicationTitle, text::sayComposed(view_.language(), done.error),
                           MessageIcon::Error, MessageButtons::Ok,
                           text::sayComposed(view_.language(), done.reason)});
        return;
    }
    const settings::ImportResult& result = done.result;
    const text::Translation& language = view_.language();
    std::string leftOut;
    // The notes are put together back to front: with 2 servers already listed and 1 left out, the
    // text ends in the line about the 2, then the line about the 1.
    if (result.leftOut > 0)
        leftOut = "\r" + text::say(language,
                                   result.leftOut == 1
                                       ? "Left out %1 server whose name holds a line break or a NUL."
                                       : "Left out %1 servers whose names hold a line break or a NUL.",
                                   {std::to_string(result.leftOut)});
    // A list imported again adds nothing, and says why rather than "names no server".
    if (result.alreadyListed > 0)
        leftOut = "\r" +
                  text::say(language, "%1 already in your list.", {std::to_string(result.alreadyListed)}) +
                  leftOut;
    if (result.added.empty()) {
        view_.showMessage(
            listMessage(text::say(language,
                                  result.leftOut > 0 || result.alreadyListed > 0
                                      ? "%1 adds no server."
                                      : "%1 names no server: it has no set realmlist or SET portal line.",
                                  {done.file}) +
                        leftOut));
        return;
    }
    // The return above guarantees at least one added server, so front() is valid here and below.
    showAdded_(result.added.front());
    // The first few by name: a list of thousands is a count.
    constexpr std::size_t kNamed = 5;
    // With 7 added, five are named and " and 2 more" follows; with 5 or fewer all are named.
    const std::size_t named = std::min(result.added.size(), kNamed);
    std::string names = result.added.front();
    for (std::size_t at = 1; at < named; ++at)
        names += ", " + result.added[at];
    if (result.added.size() > named)
        names += text::say(language, " and %1 more", {std::to_string(result.added.size() - named)});
    const std::string text =
        text::say(language, result.added.size() == 1 ? "Added %1 server: %2." : "Added %1 servers: %2.",
                  {std::to_string(result.added.size()), names});
    view_.showMessage(listMessage(text + leftOut));
}

void ServerListIo::exportCommand(const settings::IniFile& store)
{
    const auto file = view_.pickServerList(true);
    if (!file)
        return;
    const settings::ExportResult result = settings::exportServerList(store, text::pathFromText(*file));
    const text::Translation& language = view_.language();
    std::string text =
        text::say(language, result.written == 1 ? "Exported %1 server to %2." : "Exported %1 servers to %2.",
                  {std::to_string(result.written), *file});
    // Unlike the import's message, this one names every server left out, however many there are.
    if (!result.leftOut.empty()) {
        std::string names = result.leftOut.front();
        for (std::size_t at = 1; at < result.leftOut.size(); ++at)
            names += ", " + result.leftOut[at];
        text += "\r" + text::say(language, "Left out, as no set realmlist line can carry their address: %1.",
                                 {names});
    }
    view_.showMessage(listMessage(text));
}

}  // namespace kovrel::window
