#include "editor_process.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>

#include "text_editor.h"

namespace norvique {

void run_editor_and_wait(const std::string& file_name) {
    const auto command = text_editor_command(file_name);
    if (!command || command->empty()) {
        return;
    }
    // Window-system requests (the keep-above attribute just taken off) are only sent when
    // the event loop runs; send them now, before the loop stops for the editor's lifetime.
    // User input stays queued, so no other command can start here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    QStringList arguments;
    for (std::size_t i = 1; i < command->size(); ++i) {
        arguments << QString::fromStdString((*command)[i]);
    }
    QProcess editor;
    editor.setProgram(QString::fromStdString(command->front()));
    editor.setArguments(arguments);
    editor.setProcessChannelMode(QProcess::ForwardedChannels);
    editor.setStandardInputFile(QProcess::nullDevice());
    editor.start();
    if (!editor.waitForStarted(-1)) {
        return;
    }
    // Blocks the event loop: the window neither redraws nor reacts until the editor ends,
    // so nothing reads or writes the file the user is editing.
    editor.waitForFinished(-1);
}

} // namespace norvique
