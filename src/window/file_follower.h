#pragma once
// Lets the session's lists and slot labels follow their files while the window runs: each
// time one of the files may have changed (the session's change watch says so), or now and
// then where changes cannot be seen, the session looks again, and the window shows it.

#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QTimer>

#include "calculator_session.h"

class QSocketNotifier;

namespace norvique {

class FileFollower : public QObject {
public:
    FileFollower(CalculatorSession& session, std::function<void(const CommandEffects&)> show,
                 QObject* parent);
    ~FileFollower() override;

private:
    void follow();
    void listen();

    CalculatorSession& session_;
    std::function<void(const CommandEffects&)> show_;
    std::vector<int> handles_;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers_;
    QTimer poll_;
};

} // namespace norvique
