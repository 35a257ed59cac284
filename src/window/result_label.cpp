#include "result_label.h"

#include "colours.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPainter>

namespace norvique {

namespace {

constexpr int kBorder = 2;
constexpr int kPaddingX = 320; // the empty label is as wide as this on each side
constexpr int kPaddingY = 5;

// A screen reader speaks a label only while it has the focus, which this one never has. A
// notification is voiced whenever it is shown: each new outcome is announced as one.
class ResultAccessible : public QAccessibleWidget {
public:
    explicit ResultAccessible(ResultLabel* label)
        : QAccessibleWidget(label, QAccessible::Notification) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return static_cast<const ResultLabel*>(widget())->text();
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* accessible_for(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(ResultLabel::staticMetaObject.className())) {
        return new ResultAccessible(static_cast<ResultLabel*>(object));
    }
    return nullptr;
}

} // namespace

ResultLabel::ResultLabel(QWidget* parent) : QLabel(parent) {
    // Before anything below announces a change, which makes the toolkit pick an interface.
    static const bool factory_installed = (QAccessible::installFactory(accessible_for), true);
    (void)factory_installed;
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette shades = palette();
    shades.setColor(QPalette::Window, colours::display_background);
    setPalette(shades);
}

QSize ResultLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return {2 * (kBorder + kPaddingX), metrics.height() + 2 * (kBorder + kPaddingY)};
}

QSize ResultLabel::minimumSizeHint() const {
    return sizeHint();
}

QColor ResultLabel::text_colour() const {
    return palette().color(QPalette::WindowText);
}

void ResultLabel::set_colour(const QColor& colour, const QString& description) {
    QPalette shades = palette();
    shades.setColor(QPalette::WindowText, colour);
    setPalette(shades);
    setAccessibleDescription(description);
}

void ResultLabel::show_colour(bool is_error) {
    const QColor colour = is_error ? colours::error : colours::result;
    const QString description = is_error ? QStringLiteral("erreur") : QStringLiteral("résultat");
    if (text_colour() != colour || accessibleDescription() != description) {
        set_colour(colour, description);
    }
}

void ResultLabel::show_text(const QString& text) {
    if (text != this->text()) {
        set_text_only(text);
        if (!text.isEmpty()) {
            announce();
        }
    }
}

void ResultLabel::announce() {
    // Qt 6.4 has no announcement event, and its AT-SPI bridge drops Alert; "shown" reaches
    // the screen reader as object:state-changed:showing, which Orca speaks for a notification.
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void ResultLabel::set_text_only(const QString& text) {
    setText(text);
    // The whole text, in lines a tooltip can show (a 1,000-digit result has no blank).
    constexpr qsizetype kTipLine = 100;
    QString tip;
    for (qsizetype at = 0; at < text.size(); at += kTipLine) {
        if (at > 0) {
            tip += QLatin1Char('\n');
        }
        tip += text.mid(at, kTipLine);
    }
    setToolTip(tip);
}

void ResultLabel::paintEvent(QPaintEvent* event) {
    (void)event;
    QPainter painter(this);
    const QRect outer = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours::display_border);
    // A solid border, kBorder pixels wide, dark around the light display on every theme.
    painter.drawRect(outer.left(), outer.top(), outer.width(), kBorder);
    painter.drawRect(outer.left(), outer.bottom() - kBorder + 1, outer.width(), kBorder);
    painter.drawRect(outer.left(), outer.top(), kBorder, outer.height());
    painter.drawRect(outer.right() - kBorder + 1, outer.top(), kBorder, outer.height());

    // Inside the border, the display's own light background, whatever the theme.
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawRect(outer.adjusted(kBorder, kBorder, -kBorder, -kBorder));

    const QRect inner = outer.adjusted(kBorder + 1, kBorder, -kBorder - 1, -kBorder);
    const QFontMetrics metrics(font());
    // Centred while it fits; a longer text starts at the left and is cut at the right edge,
    // where "…" says that there is more (the tooltip and copy have the whole text).
    const bool fits = metrics.horizontalAdvance(text()) <= inner.width();
    const QString shown = fits ? text() : metrics.elidedText(text(), Qt::ElideRight, inner.width());
    const Qt::Alignment alignment = fits ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter);
    painter.setClipRect(inner);
    painter.setPen(text_colour());
    painter.setFont(font());
    painter.drawText(inner, static_cast<int>(alignment | Qt::TextSingleLine), shown);
}

} // namespace norvique
