#include "server_dialog_logic.h"

#include "executable_offer.h"

#include "settings/ini_file.h"
#include "settings/server_list_file.h"

#include <algorithm>

namespace kovrel::window {

std::string_view controlName(DialogControl control)
{
    switch (control) {
    case DialogControl::btnadd:
        return "btnadd";
    case DialogControl::ServNameEdit:
        return "ServNameEdit";
    case DialogControl::ServAddrEdit:
        return "ServAddrEdit";
    case DialogControl::ServPopEdit:
        return "ServPopEdit";
    case DialogControl::ChPreloader:
        return "ChPreloader";
    case DialogControl::prelpathl:
        return "prelpathl";
    case DialogControl::PrelPath:
        return "PrelPath";
    case DialogControl::btnsetprel:
        return "btnsetprel";
    case DialogControl::ChAltPath:
        return "ChAltPath";
    case DialogControl::AltPathPath:
        return "AltPathPath";
    case DialogControl::btnsetaltpath:
        return "btnsetaltpath";
    }
    return {};
}

bool serverFieldsAcceptable(std::string_view name, std::string_view address)
{
    return !name.empty() && !address.empty() && !settings::equalsIgnoreCase(name, "main");
}

std::optional<settings::TWoWServer> ServerDialogLogic::ask(DialogMode mode,
                                                           const settings::TWoWServer& initial)
{
    mode_ = mode;
    const bool editing = mode == DialogMode::Edit;
    const settings::TWoWServer shown = editing ? initial : settings::TWoWServer{};
    fill(DialogControl::ServNameEdit, shown.name);
    fill(DialogControl::ServAddrEdit, shown.address);
    fill(DialogControl::ServPopEdit, shown.comments);
    fill(DialogControl::PrelPath, shown.preloader);
    fill(DialogControl::AltPathPath, shown.altPath);
    view_.setChecked(DialogControl::ChPreloader, !shown.preloader.empty());
    ChPreloaderClick();
    view_.setChecked(DialogControl::ChAltPath, !shown.altPath.empty());
    ChAltPathClick();
    // A server's name cannot be changed: it names its section.
    view_.enable(DialogControl::ServNameEdit, !editing);
    ServNameEditChange();
    view_.setOkCaption(text::say(view_.language(), editing ? "&Save" : "&Add"));
    if (!view_.runModal())
        return std::nullopt;

    settings::TWoWServer fields;
    fields.name = field(DialogControl::ServNameEdit);
    fields.address = field(DialogControl::ServAddrEdit);
    fields.comments = field(DialogControl::ServPopEdit);
    // An unchecked box's path stays in its box, but is no part of the answer.
    if (view_.isChecked(DialogControl::ChPreloader))
        fields.preloader = field(DialogControl::PrelPath);
    if (view_.isChecked(DialogControl::ChAltPath))
        fields.altPath = field(DialogControl::AltPathPath);
    return fields;
}

void ServerDialogLogic::fill(DialogControl box, const std::string& text)
{
    view_.setBoxText(box, text);
    filled_[box] = {text, view_.boxText(box)};
}

// A field left as it was keeps its bytes, even those that are no valid text in
// the system's encoding and were shown otherwise.
std::string ServerDialogLogic::field(DialogControl box) const
{
    std::string text = view_.boxText(box);
    const auto before = filled_.find(box);
    if (before != filled_.end() && text == before->second.shown)
        return before->second.bytes;
    return text;
}

void ServerDialogLogic::FormShow()
{
    // Each opening starts in the first box that takes text: the name when
    // adding, the address when editing (the name is fixed then).
    view_.focusBox(mode_ == DialogMode::Add ? DialogControl::ServNameEdit : DialogControl::ServAddrEdit);
}

void ServerDialogLogic::ServNameEditChange()
{
    // A server's address as servers publish it, a line to paste into the
    // client's files, becomes the address it names (its port kept).
    if (const auto address = settings::publishedAddress(view_.boxText(DialogControl::ServAddrEdit)))
        view_.setBoxText(DialogControl::ServAddrEdit, *address);
    view_.enable(DialogControl::btnadd, serverFieldsAcceptable(view_.boxText(DialogControl::ServNameEdit),
                                                               view_.boxText(DialogControl::ServAddrEdit)));
}

void ServerDialogLogic::ChPreloaderClick()
{
    // The preloader's box takes no typing: its path comes from the file dialog only.
    const bool on = view_.isChecked(DialogControl::ChPreloader);
    view_.enable(DialogControl::prelpathl, on);
    view_.enable(DialogControl::btnsetprel, on);
}

void ServerDialogLogic::ChAltPathClick()
{
    const bool on = view_.isChecked(DialogControl::ChAltPath);
    view_.enable(DialogControl::AltPathPath, on);
    view_.enable(DialogControl::btnsetaltpath, on);
}

void ServerDialogLogic::btnsetprelClick()
{
    // A preloader set opens its dialog in its folder, else the server's own game
    // does: preloaders are often kept beside the game.
    std::string offered = offeredExecutable(view_.boxText(DialogControl::PrelPath));
    if (offered.empty())
        offered = offeredExecutable(view_.boxText(DialogControl::AltPathPath));
    if (const auto file = view_.pickExecutable(DialogControl::PrelPath, offered))
        view_.setBoxText(DialogControl::PrelPath, *file);
}

void ServerDialogLogic::btnsetaltpathClick()
{
    if (const auto file = view_.pickExecutable(DialogControl::AltPathPath,
                                               offeredExecutable(view_.boxText(DialogControl::AltPathPath))))
        view_.setBoxText(DialogControl::AltPathPath, *file);
}

bool ServerDialogLogic::fieldKept(DialogControl box) const
{
    const auto before = filled_.find(box);
    if (before != filled_.end() && view_.boxText(box) == before->second.shown)
        return true;
    return view_.boxTextFits(box);
}

void ServerDialogLogic::btnaddClick()
{
    // However it was pressed (a key, a message), OK closes only while the fields pass.
    if (!serverFieldsAcceptable(view_.boxText(DialogControl::ServNameEdit),
                                view_.boxText(DialogControl::ServAddrEdit)))
        return;
    // A character the settings file cannot hold would be stored as "?": a
    // name would become another's ("??" for any two Japanese letters) and
    // that server would be overwritten. The player is told, and nothing is kept.
    struct Field {
        DialogControl box;
        const char* refusal;
        std::optional<DialogControl> toggle;  // taken only while checked
    };
    static constexpr Field kFields[] = {
        {DialogControl::ServNameEdit,
         "This name cannot be kept in the settings file: it has characters that the system's code page "
         "lacks.",
         std::nullopt},
        {DialogControl::ServAddrEdit,
         "This address cannot be kept in the settings file: it has characters that the system's code page "
         "lacks.",
         std::nullopt},
        {DialogControl::ServPopEdit,
         "This comment cannot be kept in the settings file: it has characters that the system's code page "
         "lacks.",
         std::nullopt},
        {DialogControl::PrelPath,
         "This preloader's path cannot be kept in the settings file: it has characters that the system's "
         "code "
         "page lacks.",
         DialogControl::ChPreloader},
        {DialogControl::AltPathPath,
         "This alternative path cannot be kept in the settings file: it has characters that the system's "
         "code "
         "page lacks.",
         DialogControl::ChAltPath},
    };
    for (const Field& each : kFields) {
        if ((each.toggle && !view_.isChecked(*each.toggle)) || fieldKept(each.box))
            continue;
        view_.showError(text::say(view_.language(), each.refusal));
        view_.focusBox(each.box);
        return;
    }
    view_.closeDialog(true);
}

void ServerDialogLogic::cancelRequested(CancelRequest request)
{
    // No button is the cancel button: Escape leaves the dialog open. Cancel
    // and the close box close it.
    if (request != CancelRequest::escapeKey)
        view_.closeDialog(false);
}

}  // namespace kovrel::window
