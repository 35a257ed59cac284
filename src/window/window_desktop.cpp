#include "window_desktop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QWidget>
#include <QWindow>

namespace norvique {

void WindowDesktop::set_keep_above(bool on) {
    if (window_.windowHandle() == nullptr) {
        // Not shown yet: the flag goes to the window manager with the native window when
        // it is made, so nothing needs making now.
        window_.setWindowFlag(Qt::WindowStaysOnTopHint, on);
        return;
    }
    // QWidget::setWindowFlag would destroy and recreate the native window (it flickers,
    // moves and changes id); the QWindow flag is passed on to the window manager as is.
    Qt::WindowFlags flags = window_.windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    window_.overrideWindowFlags(flags);
    if (QWindow* handle = window_.windowHandle()) {
        handle->setFlag(Qt::WindowStaysOnTopHint, on);
    }
}

bool WindowDesktop::run_and_wait(const std::vector<std::string>& command) {
    if (command.empty()) {
        return false;
    }
    // Window-system requests (the keep-above attribute just taken off) are only sent when
    // the event loop runs; send them now, before the loop stops for the program's lifetime.
    // User input stays queued, so no other command can start here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    QStringList arguments;
    for (std::size_t i = 1; i < command.size(); ++i) {
        arguments << QString::fromStdString(command[i]);
    }
    QProcess program;
    program.setProgram(QString::fromStdString(command.front()));
    program.setArguments(arguments);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.setStandardInputFile(QProcess::nullDevice());
    program.start();
    if (!program.waitForStarted(-1)) {
        return false;
    }
    // Blocks the event loop: the window neither redraws nor reacts until the program ends,
    // so nothing reads or writes the file the user is editing.
    program.waitForFinished(-1);
    return true;
}

} // namespace norvique
