#include "info_link.h"

#include "colours.h"

#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace norvique {

namespace {

// Screen readers and voice control see the label as a link they can press, as a mouse
// user presses it.
class InfoLinkAccessible : public QAccessibleWidget {
public:
    explicit InfoLinkAccessible(InfoLink* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return static_cast<const InfoLink*>(widget())->text();
        }
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            static_cast<InfoLink*>(widget())->open_link();
        }
    }
};

QAccessibleInterface* accessible_for(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(InfoLink::staticMetaObject.className())) {
        return new InfoLinkAccessible(static_cast<InfoLink*>(object));
    }
    return nullptr;
}

} // namespace

QUrl information_address(const QString& host) {
    return QUrl(QStringLiteral("https://") + host + QStringLiteral("/?page_id=12574"));
}

InfoLink::InfoLink(const QString& host, QWidget* parent)
    : QLabel(QStringLiteral("Plus d'infos sur ") + host, parent),
      address_(information_address(host)) {
    // Before the description below is announced: that makes the toolkit pick an interface.
    static const bool factory_installed = (QAccessible::installFactory(accessible_for), true);
    (void)factory_installed;
    setObjectName(QStringLiteral("link_label"));
    setTextFormat(Qt::PlainText);
    follow_background();
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab like the buttons; a click opens the page without taking the focus
    // away from the formula.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleDescription(QStringLiteral("Ouvre la page d'informations dans le navigateur"));
}

void InfoLink::follow_background() {
    QPalette shades = palette();
    const QColor blue = colours::link_on(shades.color(QPalette::Window));
    // Only a change: setting the palette notifies a palette change again.
    if (shades.color(QPalette::WindowText) != blue) {
        shades.setColor(QPalette::WindowText, blue);
        setPalette(shades);
    }
}

void InfoLink::changeEvent(QEvent* event) {
    // A new theme while the window is open (or a new background): the blue follows it.
    if (event->type() == QEvent::ApplicationPaletteChange ||
        event->type() == QEvent::PaletteChange) {
        follow_background();
    }
    QLabel::changeEvent(event);
}

bool InfoLink::event(QEvent* event) {
    if (event->type() == QEvent::Polish) {
        // QLabel lays its text out in a text document, from its polish on, for a label that
        // can take the focus; drawn either way the link looks the same. The document is
        // then only made when Tab first reaches the link.
        setFocusPolicy(Qt::NoFocus);
        const bool handled = QLabel::event(event);
        setFocusPolicy(Qt::TabFocus);
        return handled;
    }
    return QLabel::event(event);
}

void InfoLink::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        open_link();
    }
    QLabel::mousePressEvent(event);
}

void InfoLink::keyPressEvent(QKeyEvent* event) {
    // Enter or Space, as on a button.
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        open_link();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void InfoLink::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (hasFocus()) {
        // A label draws no focus of its own: the style's focus frame shows where Tab went.
        QStylePainter painter(this);
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.backgroundColor = palette().color(QPalette::Window);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void InfoLink::open_link() {
    // The browser is started and left alone: its outcome is not looked at.
    (void)QDesktopServices::openUrl(address_);
    emit opened(address_);
}

} // namespace norvique
