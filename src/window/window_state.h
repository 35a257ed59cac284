#pragma once
// What the window remembers between commands. Every start begins with the values below;
// nothing of it is saved.

#include <optional>

#include "number.h"

namespace norvique {

struct WindowState {
    std::optional<Number> result_stored;     // written first by every result
    std::optional<Number> last_valid_result; // written once the result's text is shown
    bool use_two_decimals = true;
    bool use_thousand_separator = true;
    bool stay_on_top = true;
    bool enable_logging = true;
};

} // namespace norvique
