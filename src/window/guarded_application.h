#pragma once
// The program's application object: every event passes through it, and a command that
// runs out of memory ends with a message in the result label instead of ending the program.

#include <QApplication>

namespace norvique {

class GuardedApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace norvique
