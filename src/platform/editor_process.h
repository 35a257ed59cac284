#pragma once
// Running the text editor from the window and waiting until it is closed.

#include <functional>
#include <string>

namespace norvique {

// How a command that runs the editor lets it come in front of the window, and gives the
// window its keep-above attribute back afterwards.
struct KeepAboveSwitch {
    std::function<void()> take_off;     // the attribute off, whatever the option says
    std::function<void()> apply_option; // the attribute as the option says
};

// Starts the editor on `file_name` (a program and its arguments, no shell) and returns when
// it has ended. No editor, an editor that cannot start or one that fails: nothing is
// reported, the call just returns. Meanwhile the window handles no events.
void run_editor_and_wait(const std::string& file_name);

} // namespace norvique
