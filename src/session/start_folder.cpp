/*
 * Turns the outcome of entering the folder into an optional error text, empty on success.
 */
#include "start_folder.h"

#include "user_folder.h"

namespace norvique {

std::optional<std::string> start_in_user_folder() {
    auto entered = enter_user_files_folder();
    if (entered) {
        return std::nullopt;
    }
    return std::move(entered).error();
}

} // namespace norvique
