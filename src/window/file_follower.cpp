#include "file_follower.h"

#include <QSocketNotifier>

namespace norvique {

namespace {

// Where no change can be seen (no inotify, a network folder), a look every few seconds:
// two small files read.
constexpr int kPollMilliseconds = 2000;

} // namespace

FileFollower::FileFollower(CalculatorSession& session,
                           std::function<void(const CommandEffects&)> show, QObject* parent)
    : QObject(parent), session_(session), show_(std::move(show)) {
    poll_.setInterval(kPollMilliseconds);
    connect(&poll_, &QTimer::timeout, this, &FileFollower::follow);
    listen();
}

FileFollower::~FileFollower() = default;

void FileFollower::follow() {
    // A handle may be closed by the look below (its folder went away): nothing polls it
    // meanwhile, and the notifiers are made anew for what the session then has.
    for (const auto& notifier : notifiers_) {
        notifier->setEnabled(false);
    }
    const CommandEffects effects = session_.follow_files();
    // While the editor runs, the window shows that it waits; what changed is shown once the
    // command is over.
    if (!session_.editor_running()) {
        show_(effects);
    }
    listen();
}

void FileFollower::listen() {
    const std::vector<int> handles = session_.file_change_handles();
    if (handles == handles_ && !notifiers_.empty()) {
        for (const auto& notifier : notifiers_) {
            notifier->setEnabled(true);
        }
        return;
    }
    notifiers_.clear();
    handles_ = handles;
    for (const int handle : handles_) {
        auto notifier = std::make_unique<QSocketNotifier>(handle, QSocketNotifier::Read);
        connect(notifier.get(), &QSocketNotifier::activated, this, &FileFollower::follow);
        notifiers_.push_back(std::move(notifier));
    }
    if (handles_.empty()) {
        poll_.start();
    } else {
        poll_.stop();
    }
}

} // namespace norvique
