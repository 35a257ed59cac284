#pragma once
// The desktop as the session sees it, for one top-level window: its keep-above attribute,
// and a program (the text editor) run while the window waits.

#include <memory>
#include <string>
#include <vector>

#include "desktop.h"

#include <QString>

class QObject;
class QWidget;

namespace norvique {

class WindowDesktop : public Desktop {
public:
    explicit WindowDesktop(QWidget& window) : window_(window) {}

    // Why the window cannot be kept above the others here (Wayland lets no window ask, some
    // window managers ignore it), or empty where it can.
    static QString keep_above_refusal();

    void set_keep_above(bool on) override;
    void set_keep_above_when_activated() override;
    bool run_and_wait(const std::vector<std::string>& command) override;

private:
    QWidget& window_;
    // Set while keep-above waits for the window's next activation.
    std::unique_ptr<QObject> on_activation_;
};

} // namespace norvique
