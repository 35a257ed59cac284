#pragma once
// What the session asks of the desktop around it, supplied by the window: the window's
// keep-above attribute and a program run until it ends. Tests supply their own.

#include <string>
#include <vector>

namespace norvique {

class Desktop {
public:
    virtual ~Desktop() = default;

    // The window stays above the others (on) or is stacked like any window (off).
    virtual void set_keep_above(bool on) = 0;

    // Starts the program (its path and arguments, no shell) and returns when it has ended;
    // meanwhile the window takes no input. False when it could not be started.
    virtual bool run_and_wait(const std::vector<std::string>& command) = 0;
};

} // namespace norvique
