/*
 * Builds the usage and help texts from the option table and the table of exit statuses. usageText
 * makes a row of each option, rows sets the labels beside their descriptions, and wrapped breaks
 * those descriptions into lines. helpText starts from the usage text and adds the statuses, the
 * settings file and the manual. The functions only return strings, so the caller decides where
 * they are shown.
 */
#include "options.h"

#include "command_line.h"
#include "text/path_text.h"

#include <vector>

namespace kovrel::command {

namespace {

constexpr std::string_view kDescription =
    "Keeps your list of World of Warcraft servers, writes the realmlist for the one you pick and starts "
    "the game. Without options it opens its window.";

// Descriptions are wrapped to keep the help within this many columns.
constexpr std::size_t kHelpWidth = 79;

// What each exit status means, as the help lists them.
struct ExitStatus {
    int status;
    std::string_view meaning;
};
// These meanings sum up what the commands return, so a command that gains a new reason to fail
// needs its words added here.
constexpr std::array<ExitStatus, 3> kExitStatuses{{
    {kStatusDone, "The game or preloader was started, the list, help or version was printed, every place "
                  "--check looked at points at the server and the client needs nothing more, the servers "
                  "were imported or exported, the WTF "
                  "folder's copies were listed or one was put back, or the window was closed."},
    {kStatusFailed, "The game or preloader could not be started, a place --check looked at does not point "
                    "at the server or cannot be read, its client still needs a patched executable, a "
                    "launcher or a host name, the import or export failed, the WTF folder could not "
                    "be restored, the settings file could "
                    "not be read (or the one named by --settings does not exist), or the window could not "
                    "open."},
    {kStatusUsage, "A usage error, or no server (or kept WTF copy) of that name."},
}};

// The text's lines within lineLength columns: broken at the last space that
// keeps a line short enough; a word longer than a line is cut.
std::vector<std::string_view> wrapped(std::string_view rest, std::size_t lineLength)
{
    // The pieces are views into the caller's text, which must outlive them. lineLength must be
    // above zero, since a cut of no characters would never shorten the rest.
    std::vector<std::string_view> lines;
    // The body runs once even for an empty text, giving one empty line, so a row without a
    // description would still show its label.
    do {
        std::size_t length = rest.size();
        std::size_t next = length;
        if (rest.size() > lineLength) {
            // The search may start at lineLength itself because the space found is dropped. With a
            // length of 8, "the list here" breaks at index 8 into "the list" and "here". A word
            // cut for want of a space loses no character, so next equals length there.
            const std::size_t space = rest.rfind(' ', lineLength);
            length = space == std::string_view::npos ? lineLength : space;
            next = space == std::string_view::npos ? lineLength : space + 1;
        }
        lines.push_back(rest.substr(0, length));
        rest.remove_prefix(next);
    } while (!rest.empty());
    return lines;
}

// The label is put together at run time and so is owned; the description is only a view, here into
// the constant tables.
struct Row {
    std::string label;
    std::string_view description;
};

// Two columns, each row indented by two spaces: the labels, then the
// descriptions wrapped to keep within kHelpWidth.
std::string rows(const std::vector<Row>& table)
{
    std::size_t column = 0;
    for (const Row& row : table)
        column = std::max(column, row.label.size() + 1);
    const std::size_t lineLength = kHelpWidth - (2 + column + 1);
    std::string text;
    for (const Row& row : table) {
        std::string label = row.label;
        for (const std::string_view line : wrapped(row.description, lineLength)) {
            // Pads the label to the column. After the first line the label is cleared, so this
            // same step fills the continuation lines with spaces.
            label.resize(column, ' ');
            text += "  " + label + " " + std::string(line) + "\n";
            label.clear();
        }
    }
    return text;
}

}  // namespace

std::string usageText()
{
    std::vector<Row> options;
    options.reserve(kOptions.size());
    for (const Option& option : kOptions) {
        std::string name;
        if (!option.shortName.empty())
            name += "-" + std::string(option.shortName) + ", ";
        name += "--" + std::string(option.longName);
        if (!option.valueName.empty())
            name += " <" + std::string(option.valueName) + ">";
        options.push_back({name, option.description});
    }
    std::string text = "Usage: " + std::string(kProgramName) + " [options]\n";
    for (const std::string_view line : wrapped(kDescription, kHelpWidth))
        text += std::string(line) + "\n";
    return text + "\nOptions:\n" + rows(options);
}

// The path is only shown, never opened, so it may name a file that does not exist yet.
std::string helpText(const std::filesystem::path& settingsFile)
{
    std::vector<Row> statuses;
    statuses.reserve(kExitStatuses.size());
    for (const ExitStatus& status : kExitStatuses)
        statuses.push_back({std::to_string(status.status), status.meaning});
    return usageText() + "\nExit status:\n" + rows(statuses) +
           "\nSettings file: " + text::textFromPath(settingsFile) + "\n" +
           "Manual: " + std::string(manualReference()) + "\n";
}

}  // namespace kovrel::command
