// The "Where the client looks" window's rules, without a toolkit: what it
// shows for the selected server's client (one row per place the client reads
// its server from, then one per thing it needs beyond the files), and what
// "Make them right" does. The report itself (what each place holds, which one
// wins, what is stale, what the client needs) is the core's.
#pragma once

#include "settings/ini_file.h"
#include "settings/server_records.h"
#include "view.h"

#include <string>
#include <vector>

namespace kovrel::window {

struct CheckRow {
    std::string place;    // "Data/enUS/realmlist.wtf", relative to the game folder; or a need's title
    std::string holds;    // what it names now; what meets a need
    std::string used;     // "Used" for the place the client takes its server from, else empty
    std::string state;    // "points here", "stale", ...
    bool marked = false;  // stale, missing, conflicting, unreadable, or a need unmet: in the error colour
    bool operator==(const CheckRow&) const = default;
};

class ClientPlacesView {
public:
    virtual ~ClientPlacesView() = default;
    // The language of the texts the window shows: the system's.
    virtual const text::Translation& language() const { return shownLanguage(); }
    // The server and its client: "Realm (127.0.0.1:3724)", "World of Warcraft 3.3.5.12340, 32-bit, locale
    // enUS".
    virtual void showHeading(const std::string& server, const std::string& client) = 0;
    virtual void showRows(const std::vector<CheckRow>& rows) = 0;
    virtual void showSummary(const std::string& text, bool allGood) = 0;
    virtual void enableFix(bool enabled) = 0;
    virtual MessageAnswer showMessage(const Message& message) = 0;
};

class ClientPlacesLogic {
public:
    // Reads the server from the store again at each look, as Play does.
    ClientPlacesLogic(ClientPlacesView& view, const settings::IniFile& store, std::string serverName);

    // Reads every place and shows it; only reads.
    void FormShow();
    // The same writes as Play, without starting the game, then a new look.
    void fixbtnClick();

private:
    settings::TWoWServer loadServer() const;

    ClientPlacesView& view_;
    const settings::IniFile& store_;
    std::string serverName_;
};

}  // namespace kovrel::window
