/*
 * Keeps the English captions in three constant tables and returns each as a span over static
 * storage, so the views stay valid for the whole run and nothing is copied.
 */
#include "captions.h"

namespace kovrel::window {

namespace {

// Rows are matched by control name, so their order is free; "&" marks the access key, N in
// "Cha&nge...".
const Caption kMainCaptions[] = {
    {"addbtn", "&Add server..."}, {"rembtn", "Rem&ove"},          {"editbtn", "&Edit..."},
    {"pathbtn", "Cha&nge..."},    {"playbtn", "&Play!"},          {"wowcestal", "Path to WoW:"},
    {"GroupBox1", "Server"},      {"Label1", "Status:"},          {"wowadresal", "Server adress"},
    {"prell", "Preloader/C-D"},   {"popisl", "Server comments:"}, {"altl", "Alternative WoW location:"},
};

// These have no key, so the order is the meaning: swapping two entries would put a caption on
// another command.
const char* const kMenuCaptions[] = {"Additional options", "Clear WDB folder", "Clear WTF folder",
                                     "Clear Screenshots folder"};

const Caption kDialogCaptions[] = {
    {"", "Add/Edit server..."},
    {"btnadd", "&Add"},
    {"servname", "Server name:"},
    {"servaddr", "Server adress:"},
    {"servpop", "Server comments:"},
    {"btnstorno", "&Cancel"},
    {"ChPreloader", "&Uses preloader/C-D"},
    {"ChAltPath", "Alternative WoW location:"},
    {"btnsetprel", "&Search..."},
    {"btnsetaltpath", "&Search..."},
};

}  // namespace

std::span<const Caption> mainWindowCaptions()
{
    // The span takes its length from the array, so a new row needs no count.
    return kMainCaptions;
}

std::span<const char* const> optionsMenuCaptions()
{
    return kMenuCaptions;
}

std::span<const Caption> serverDialogCaptions()
{
    return kDialogCaptions;
}

}  // namespace kovrel::window
