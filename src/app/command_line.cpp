/*
 * Turns the program's arguments into an Invocation that tells the caller either to open the window
 * with a given settings file or to exit with a status. Qt's parser decides which options are
 * present and rejects bad usage, while the values of --settings and --play are taken again from
 * argv as raw bytes. Usage errors come first, then help and version, and only then is a settings
 * path worked out. Listing and playing share one IniFile, opened after leftover temporary files
 * are removed and checked for a read error before use.
 */
#include "command_line.h"

#include "files/file_replace.h"
#include "kovrel/version.h"
#include "launch/play_messages.h"
#include "launch/play_server.h"
#include "settings/ini_file.h"
#include "settings/server_records.h"
#include "settings/settings_location.h"
#include "text/path_text.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kovrel::app {

namespace {

// Writes by length, so the bytes of a name go out unchanged, and flushes at once so the output is
// not held back in a buffer.
void print(std::FILE* to, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), to);
    std::fflush(to);
}

// Converts Qt's text to the locale's encoding, which the terminal is expected to use.
std::string local(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

// The value of "--name value" or "--name=value" as the bytes given (the last
// one wins, as with the parser), so that a server or file whose name is not
// valid in the locale's encoding can still be named.
std::string rawValue(int argc, char** argv, std::string_view name)
{
    const std::string option = "--" + std::string(name);
    std::string value;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A bare "--" ends the options, as it does for the parser.
        if (argument == "--")
            break;
        // Stepping i past the value keeps a value that looks like an option from being read as
        // one. In the other form, "--play=Home" has a 6-character option, so the value starts at
        // index 7 and is "Home".
        if (argument == option && i + 1 < argc)
            value = argv[++i];
        else if (argument.starts_with(option + "="))
            value = std::string(argument.substr(option.size() + 1));
    }
    return value;
}

// A settings file that is there but cannot be read is reported, never taken
// for an empty list.
bool readable(const settings::IniFile& store)
{
    if (store.readError().empty())
        return true;
    print(stderr,
          "kovrel: cannot read " + text::textFromPath(store.path()) + ": " + store.readError() + "\n");
    return false;
}

// The servers in file order: every section but the first "main".
// A file without "main" (edited by hand) has no list to keep, unlike the
// window's: every section is a server then.
std::vector<std::string> serverNames(const settings::IniFile& store)
{
    // The exception is how ListServerNames reports a missing "main" here; any other exception
    // passes through.
    try {
        return settings::ListServerNames(store);
    } catch (const std::out_of_range&) {
        return store.ListSections();
    }
}

// Finds the server by name without regard to case, loads it and starts it, and returns the exit
// status. The first match in file order wins.
int play(const settings::IniFile& store, const std::string& wanted)
{
    std::string found;
    bool known = false;
    for (const std::string& name : serverNames(store)) {
        if (settings::equalsIgnoreCase(name, wanted)) {
            // Keeps the file's own spelling, which LoadServer gets below: asking for "home" loads
            // "Home". The separate flag tells a match from no match without relying on the name
            // being non-empty.
            found = name;
            known = true;
            break;
        }
    }
    if (!known) {
        print(stderr,
              "kovrel: no server named \"" + wanted + "\" in " + text::textFromPath(store.path()) + "\n");
        return 2;
    }
    settings::TWoWServer server;
    settings::LoadServer(store, found, server);
    const launch::PlayOutcome outcome = launch::playServer(store, server);
    if (outcome.result == launch::PlayResult::Started)
        return 0;
    const launch::PlayMessage message = launch::describePlayOutcome(outcome);
    // Only these two outcomes get the program's name in front of their message; the text of the
    // others is printed as it comes.
    const bool ours = outcome.result == launch::PlayResult::NothingToPlay ||
                      outcome.result == launch::PlayResult::ClientRunning;
    print(stderr, (ours ? "kovrel: " : "") + message.text + "\n" +
                      (message.details.empty() ? std::string() : message.details + "\n"));
    return 1;
}

}  // namespace

Invocation runCommandLine(int argc, char** argv)
{
    // The parser works on decoded text, in which bytes invalid in the locale are lost. That is
    // enough to recognise options, but not to name a file or server.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Keeps your list of World of Warcraft servers, writes the realmlist for the one you "
                       "pick and starts the game. Without options it opens its window."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Shows the version and exits."));
    const QCommandLineOption list(QStringLiteral("list"),
                                  QStringLiteral("Lists the servers' names, one a line."));
    const QCommandLineOption playServer(
        QStringLiteral("play"),
        QStringLiteral("Writes the realmlist for the server and starts its game or preloader, without the "
                       "window."),
        QStringLiteral("name"));
    const QCommandLineOption settingsFile(QStringLiteral("settings"),
                                          QStringLiteral("Uses this settings file instead of the usual one."),
                                          QStringLiteral("file"));
    // Help and version are plain options here, so the code below decides when they are printed and
    // what status follows.
    parser.addOptions({help, version, list, playServer, settingsFile});

    // No application object exists yet, so the usage names the program itself.
    const auto usage = [&parser] {
        // Without an application object Qt puts this placeholder where the program's name belongs;
        // the text is left alone if it is absent.
        std::string text = local(parser.helpText());
        const std::string placeholder = "<executable_name>";
        if (const auto at = text.find(placeholder); at != std::string::npos)
            text.replace(at, placeholder.size(), "kovrel");
        if (!text.empty() && text.back() != '\n')
            text += '\n';
        return text;
    };

    Invocation invocation;
    // These two values describe a usage error, so each early return through usageError carries
    // status 2 and no window.
    invocation.openWindow = false;
    invocation.status = 2;
    const auto usageError = [&](const QString& error) {
        print(stderr, "kovrel: " + local(error) + "\n\n" + usage());
        return invocation;
    };
    // parse only reports an error, where process would end the program itself, so the caller keeps
    // control of the exit.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected argument: ") +
                          parser.positionalArguments().constFirst());
    if (parser.isSet(list) && parser.isSet(playServer))
        return usageError(QStringLiteral("--list and --play cannot be used together"));

    // The usage is valid from here on, so the status is 0 unless reading the file or playing
    // changes it.
    invocation.status = 0;
    // Help is tested first, so it wins when --version is given too. Both return before any
    // settings file is looked for.
    if (parser.isSet(help)) {
        print(stdout, usage());
        return invocation;
    }
    if (parser.isSet(version)) {
        print(stdout, std::string(kApplicationTitle) + "\n");
        return invocation;
    }
    invocation.settings = parser.isSet(settingsFile) ? text::pathFromText(rawValue(argc, argv, "settings"))
                                                     : settings::defaultSettingsFile();
    if (parser.isSet(list) || parser.isSet(playServer)) {
        // Saves killed half-way leave temporary files beside the settings file.
        files::removeLeftoverTemporaryFiles(invocation.settings);
        const settings::IniFile store(invocation.settings);
        // This stops before listing, as an unreadable file would otherwise look like one without
        // servers.
        if (!readable(store)) {
            invocation.status = 1;
            return invocation;
        }
        if (parser.isSet(list)) {
            for (const std::string& name : serverNames(store))
                print(stdout, name + "\n");
        } else {
            invocation.status = play(store, rawValue(argc, argv, "play"));
        }
        return invocation;
    }
    // With no command given, only the settings path is passed on; the file has not been opened
    // here.
    invocation.openWindow = true;
    return invocation;
}

}  // namespace kovrel::app
