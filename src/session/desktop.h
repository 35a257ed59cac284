#pragma once
// What the session asks of the desktop around it, supplied by the window: the window's
// keep-above attribute (and whether there is one) and a program run until it ends. Tests
// supply their own.

#include <chrono>
#include <string>
#include <vector>

namespace norvique {

class Desktop {
public:
    virtual ~Desktop() = default;

    // The window stays above the others (on) or is stacked like any window (off).
    virtual void set_keep_above(bool on) = 0;

    // Why no window can stay above the others here (the window system lets none ask, or
    // ignores it), in French for the user; empty where one can.
    virtual std::string keep_above_refusal() const { return {}; }

    // Starts the program (its path and arguments, no shell) and returns when it has ended;
    // meanwhile the window takes no input. False when it could not be started.
    virtual bool run_and_wait(const std::vector<std::string>& command) = 0;

    // The window goes above the others again once the user comes back to it (activates
    // it), not at once: after an editor that returned while its window may still be open,
    // the window would otherwise jump in front of that editor.
    virtual void set_keep_above_when_activated() { set_keep_above(true); }

    // The time, for how long the editor ran; tests give their own.
    virtual std::chrono::steady_clock::time_point now() const {
        return std::chrono::steady_clock::now();
    }
};

} // namespace norvique
