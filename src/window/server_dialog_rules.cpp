/*
 * A pure check of both typed values: "Main" with an address is refused, "Main2" accepted.
 */
#include "server_dialog_rules.h"

#include "settings/ini_file.h"

namespace kovrel::window {

bool serverFieldsAcceptable(std::string_view name, std::string_view address)
{
    return !name.empty() && !address.empty() && !settings::equalsIgnoreCase(name, "main");
}

}  // namespace kovrel::window
