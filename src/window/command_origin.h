#pragma once
// How the command now running was asked for, as the session's field commands are told it:
// a click of the pointer, keys (Space on a focused button, Return in a list), or the
// accessibility layer's press.

#include "session_view.h"

namespace norvique {

// Starts watching the application's input; once is enough, later calls do nothing.
void watch_command_origin();

// A mouse button event still being delivered is the pointer, a key event the keyboard;
// a command run by neither (by a timer, as the accessibility layer's animated press is, or
// by a posted event) is the accessibility layer's.
CommandOrigin command_origin();

} // namespace norvique
