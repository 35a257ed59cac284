#pragma once
// The desktop as the session sees it, for one top-level window: its keep-above attribute,
// and a program (the text editor) run while the window waits.

#include <string>
#include <vector>

#include "desktop.h"

class QWidget;

namespace norvique {

class WindowDesktop : public Desktop {
public:
    explicit WindowDesktop(QWidget& window) : window_(window) {}

    void set_keep_above(bool on) override;
    bool run_and_wait(const std::vector<std::string>& command) override;

private:
    QWidget& window_;
};

} // namespace norvique
