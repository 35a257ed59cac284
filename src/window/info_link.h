#pragma once
// The information link at the bottom right: blue text (dark or light for the theme), a hand
// pointer, and a press of the left mouse button opens the information page without waiting; from
// the keyboard, Tab reaches it and Enter or Space opens the page.

#include <QLabel>
#include <QUrl>

namespace norvique {

// "https://" + host + "/?page_id=12574"
QUrl information_address(const QString& host);

class InfoLink : public QLabel {
    Q_OBJECT

public:
    InfoLink(const QString& host, QWidget* parent = nullptr);

    void open_link();

signals:
    void opened(const QUrl& address);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void follow_background();

    QUrl address_;
};

} // namespace norvique
