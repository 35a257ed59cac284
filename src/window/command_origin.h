#pragma once
// How the command now running was asked for: a click of the pointer, or keys (Space on a
// focused button, Return in a list) and the accessibility layer's actions. A click gives
// the keyboard back to the formula field; the other ways leave the focus where the user
// put it, so that Tab goes on from the control just pressed.

namespace norvique {

enum class CommandOrigin { pointer, keyboard };

// Starts watching the application's input; once is enough, later calls do nothing.
void watch_command_origin();

// Only a mouse button event still being delivered counts as the pointer: a command run by
// a key, a timer (the accessibility layer's animated press) or a posted event is the
// keyboard's.
CommandOrigin command_origin();

} // namespace norvique
