// The program: the calculator's window, until it is closed.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QMessageBox>

#include "guarded_application.h"
#include "main_window.h"
#include "qt_french.h"
#include "start_folder.h"

namespace {

constexpr const char* kNoDisplayLine =
    "norvique : une session graphique est nécessaire (aucun affichage accessible";

// Qt ends the program with an abort and a page of English when it finds no display. Said
// here in one line instead, and the status is an ordinary failure.
[[noreturn]] void no_display(const std::string& detail) {
    std::fprintf(stderr, "%s%s).\n", kNoDisplayLine, detail.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

#ifndef _WIN32
bool is_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

bool platform_asked_for(int argc, char* argv[]) {
    if (is_set("QT_QPA_PLATFORM")) {
        return true;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) {
            return true;
        }
    }
    return false;
}

// Neither display variable and no platform asked for (QT_QPA_PLATFORM or -platform, as
// the tests ask for offscreen): there is nothing Qt could open.
void check_display(int argc, char* argv[]) {
    if (platform_asked_for(argc, argv) || is_set("DISPLAY") || is_set("WAYLAND_DISPLAY")) {
        return;
    }
    no_display(" : DISPLAY et WAYLAND_DISPLAY sont vides");
}

// Wayland lets no window keep itself above the others, which "Afficher l'appli en premier
// plan" is for: in a Wayland session with an X server too (XWayland, which sets DISPLAY),
// the window runs on X11, and on Wayland only if that X server does not answer; unless the
// user asked for a platform. True when the platform was chosen here.
bool prefer_x11(int argc, char* argv[]) {
    if (platform_asked_for(argc, argv) || !is_set("DISPLAY") || !is_set("WAYLAND_DISPLAY")) {
        return false;
    }
    ::setenv("QT_QPA_PLATFORM", "xcb;wayland", 1);
    return true;
}

// Under the GTK theme, GTK starts with the application and puts an application of its own
// on the accessibility bus: empty, and a screen reader that asks it anything waits for an
// answer that never comes. GTK's bridge stays off while the application starts; Qt's own
// bridge is the one that serves the window. False when the user had already said so.
bool keep_gtk_off_the_accessibility_bus() {
    if (is_set("NO_AT_BRIDGE")) {
        return false;
    }
    ::setenv("NO_AT_BRIDGE", "1", 1);
    return true;
}
#endif

// While the application connects to the display, Qt's messages wait here: a display that
// does not answer ends in one French line, any other message is passed on afterwards.
QtMessageHandler g_previous_handler = nullptr;
QList<std::pair<QtMsgType, QString>>* g_held_messages = nullptr;

void hold_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        const char* display = std::getenv("DISPLAY");
        no_display(display != nullptr && *display != '\0'
                       ? std::string(" : DISPLAY=") + display + " ne répond pas"
                       : std::string());
    }
    if (g_held_messages != nullptr) {
        g_held_messages->append({type, text});
    } else {
        g_previous_handler(type, context, text);
    }
}

// The argument that asks for the per-user folder, taken out of argv.
bool take_user_folder_option(int& argc, char* argv[]) {
    bool found = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dossier-utilisateur") == 0) {
            found = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return found;
}

} // namespace

int main(int argc, char* argv[]) {
    // The journal and the memory file use the system's text encoding, read from the locale.
    std::setlocale(LC_ALL, "");
    // The desktop menu starts the calculator in its own folder; from a terminal it works in
    // the folder it was started from.
    const bool in_user_folder = take_user_folder_option(argc, argv);
#ifndef _WIN32
    // Windows always has its desktop; no variable names it.
    check_display(argc, argv);
    const bool x11_asked_here = prefer_x11(argc, argv);
    const bool gtk_bridge_off_here = keep_gtk_off_the_accessibility_bus();
#endif
    QList<std::pair<QtMsgType, QString>> held;
    g_held_messages = &held;
    g_previous_handler = qInstallMessageHandler(hold_message);
    norvique::GuardedApplication application(argc, argv);
#ifndef _WIN32
    // The programs the window starts (the text editor) choose their own platform, and keep
    // their accessibility.
    if (x11_asked_here) {
        ::unsetenv("QT_QPA_PLATFORM");
    }
    if (gtk_bridge_off_here) {
        ::unsetenv("NO_AT_BRIDGE");
    }
#endif
    g_held_messages = nullptr;
    for (const auto& [type, text] : held) {
        g_previous_handler(type, QMessageLogContext(), text);
    }
    qInstallMessageHandler(g_previous_handler);
    if (in_user_folder) {
        if (const auto failure = norvique::start_in_user_folder()) {
            const QString why = QString::fromStdString(*failure) +
                                QStringLiteral(" ; les fichiers sont lus et écrits dans le "
                                               "dossier courant.");
            std::fprintf(stderr, "norvique : %s\n", why.toUtf8().constData());
            QMessageBox::warning(nullptr, QStringLiteral("Norvique"), why);
        }
    }
    // Without the file Qt's few texts stay English; the calculator works all the same.
    (void)norvique::install_qt_french(application);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("norvique"));
    norvique::MainWindow window;
    window.show();
    return norvique::GuardedApplication::exec();
}
