#include "window_desktop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include "result_label.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace norvique {

namespace {

// The window while a program it waits for runs: every control but the result label is
// disabled, so nothing typed or clicked (nor an accessibility action) reaches a command,
// and the label says what the window waits for. The window still paints and answers the
// window manager (its pings, its moves), and asking to close it does nothing: the program
// would be ended with the user's unsaved text. All is put back as it was afterwards.
class WaitingWindow : public QObject {
public:
    WaitingWindow(QWidget& window, const QString& file_name) : window_(window) {
        focus_ = window.focusWidget();
        label_ = window.findChild<ResultLabel*>();
        if (label_ != nullptr) {
            shown_text_ = label_->text();
            shown_palette_ = label_->palette();
            shown_description_ = label_->accessibleDescription();
            label_->show_colour(false);
            label_->show_text(
                QStringLiteral("En attente de l'éditeur de texte (%1)…").arg(file_name));
        }
        // Each widget off the label's way up to the window is disabled: the label itself, and
        // the frames around it, stay as they are.
        QWidget* kept = label_;
        QWidget* holder = kept != nullptr ? kept->parentWidget() : &window;
        for (;;) {
            for (QObject* child : holder->children()) {
                auto* widget = qobject_cast<QWidget*>(child);
                if (widget != nullptr && widget != kept && !widget->isWindow() &&
                    !widget->testAttribute(Qt::WA_ForceDisabled)) {
                    widget->setEnabled(false);
                    disabled_.append(widget);
                }
            }
            if (holder == &window) {
                break;
            }
            kept = holder;
            holder = holder->parentWidget();
        }
        window.installEventFilter(this);
    }

    ~WaitingWindow() override {
        window_.removeEventFilter(this);
        for (const QPointer<QWidget>& widget : disabled_) {
            if (widget) {
                widget->setEnabled(true);
            }
        }
        if (label_) {
            label_->setPalette(shown_palette_);
            label_->setAccessibleDescription(shown_description_);
            label_->show_text(shown_text_);
        }
        if (focus_ && focus_->isEnabled()) {
            focus_->setFocus(Qt::OtherFocusReason);
        }
    }

    WaitingWindow(const WaitingWindow&) = delete;
    WaitingWindow& operator=(const WaitingWindow&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return false;
    }

private:
    QWidget& window_;
    QPointer<QWidget> focus_;
    QPointer<ResultLabel> label_;
    QString shown_text_;
    QPalette shown_palette_;
    QString shown_description_;
    QList<QPointer<QWidget>> disabled_;
};

} // namespace

#if QT_CONFIG(xcb)
namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
}

// The values of a property of the root window, as 32-bit words.
std::vector<std::uint32_t> root_property(xcb_connection_t* connection, xcb_window_t root,
                                         xcb_atom_t property, xcb_atom_t type) {
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, root, property, type, 0, 4096);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::vector<std::uint32_t> values;
    if (reply != nullptr && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// An X window manager that says which states it supports and does not name "above" among
// them (weston's, for XWayland windows) ignores the request. Without such a window
// manager nothing can be told, and the option is left to work when one comes.
bool window_manager_ignores_above() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return false;
    }
    xcb_connection_t* connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    if (root_property(connection, root, atom(connection, "_NET_SUPPORTING_WM_CHECK"),
                      XCB_ATOM_WINDOW)
            .empty()) {
        return false;
    }
    const std::vector<std::uint32_t> supported =
        root_property(connection, root, atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    const xcb_atom_t above = atom(connection, "_NET_WM_STATE_ABOVE");
    return std::find(supported.begin(), supported.end(), above) == supported.end();
}

} // namespace
#endif

std::string WindowDesktop::keep_above_refusal() const {
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return "Wayland ne permet pas à une fenêtre de rester au-dessus des autres ; l'option "
               "fonctionne dans une session X11 ou avec XWayland";
    }
#if QT_CONFIG(xcb)
    if (QGuiApplication::platformName() == QLatin1String("xcb") && window_manager_ignores_above()) {
        return "Le gestionnaire de fenêtres ne permet pas à une fenêtre de rester au-dessus des "
               "autres";
    }
#endif
    return {};
}

namespace {

// Calls `then` once, when the user comes back to the window: a click or a key in it, or its
// activation after it has lost it (if it holds it now: the window manager may leave it
// active while the user works in the other program). Qt drops a deleted filter by itself.
class WhenUserReturns : public QObject {
public:
    WhenUserReturns(QWidget& window, std::function<void()> then)
        : window_(window), then_(std::move(then)), left_(!window.isActiveWindow()) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!then_) {
            return false;
        }
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget->window() != &window_) {
            return false;
        }
        switch (event->type()) {
        case QEvent::WindowDeactivate:
            left_ = left_ || watched == &window_;
            break;
        case QEvent::WindowActivate:
            if (left_ && watched == &window_) {
                std::exchange(then_, nullptr)();
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
            std::exchange(then_, nullptr)();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget& window_;
    std::function<void()> then_;
    bool left_; // the window has lost the activation since
};

} // namespace

void WindowDesktop::set_keep_above_when_activated() {
    on_activation_ = std::make_unique<WhenUserReturns>(window_, [this] { set_keep_above(true); });
}

void WindowDesktop::set_keep_above(bool on) {
    // Said now: a keep-above still waiting for the window's activation is given up (later:
    // this may run from that very wait's event filter).
    if (on_activation_) {
        on_activation_.release()->deleteLater();
    }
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
    // Window-system requests (the keep-above attribute just taken off) go out before the
    // program starts, so that its window can come in front. User input stays queued until
    // the controls are disabled below, so no other command can start here.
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
    // The command returns only once the program has ended, so nothing reads or writes the
    // file the user is editing; meanwhile the window keeps running, without input.
    const WaitingWindow waiting(window_,
                                QFileInfo(QString::fromStdString(command.back())).fileName());
    QEventLoop loop;
    QObject::connect(&program, &QProcess::finished, &loop, &QEventLoop::quit);
    if (program.state() != QProcess::NotRunning) {
        loop.exec();
    }
    return true;
}

} // namespace norvique
