#include "info_link.h"

#include <QDesktopServices>
#include <QMouseEvent>

namespace norvique {

QUrl information_address(const QString& host) {
    return QUrl(QStringLiteral("https://") + host + QStringLiteral("/?page_id=12574"));
}

InfoLink::InfoLink(const QString& host, QWidget* parent)
    : QLabel(QStringLiteral("Plus d'infos sur ") + host, parent),
      address_(information_address(host)) {
    setObjectName(QStringLiteral("link_label"));
    setTextFormat(Qt::PlainText);
    QPalette shades = palette();
    shades.setColor(QPalette::WindowText, Qt::blue);
    setPalette(shades);
    setCursor(Qt::PointingHandCursor);
    setAccessibleDescription(QStringLiteral("Ouvre la page d'informations dans le navigateur"));
}

void InfoLink::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        open_link();
    }
    QLabel::mousePressEvent(event);
}

void InfoLink::open_link() {
    // The browser is started and left alone: its outcome is not looked at.
    (void)QDesktopServices::openUrl(address_);
    emit opened(address_);
}

} // namespace norvique
