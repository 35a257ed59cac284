#pragma once
// The desktop as the session sees it, for one top-level window: its keep-above attribute,
// and a program (the text editor) run while the window waits.

#include <memory>
#include <string>
#include <vector>

#include "desktop.h"

class QObject;
class QWidget;

namespace norvique {

class WindowDesktop : public Desktop {
public:
    explicit WindowDesktop(QWidget& window) : window_(window) {}

    // Wayland lets no window ask; some window managers ignore it.
    std::string keep_above_refusal() const override;
    void set_keep_above(bool on) override;
    void set_keep_above_when_activated() override;
    bool run_and_wait(const std::vector<std::string>& command) override;

private:
    QWidget& window_;
    // Set while keep-above waits for the window's next activation.
    std::unique_ptr<QObject> on_activation_;
};

} // namespace norvique
