// Qt's own texts in French: the formula field's context menu, whatever the locale.

#include <QAction>
#include <QContextMenuEvent>
#include <QEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>

#include "main_window.h"
#include "qt_french.h"
#include "window_harness.h"

using namespace window_test;

namespace {

// Reads the entries of the first menu shown, then closes it.
class MenuReader : public QObject {
public:
    bool shown = false;
    QStringList entries;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* menu = qobject_cast<QMenu*>(watched);
        if (menu != nullptr && event->type() == QEvent::Show && !shown) {
            shown = true;
            for (const QAction* action : menu->actions()) {
                if (!action->isSeparator()) {
                    // Without the accelerator marks and the shortcut after the tab.
                    entries
                        << action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
                }
            }
            QTimer::singleShot(0, menu, &QMenu::close);
        }
        return false;
    }
};

} // namespace

class TranslationTest : public WindowTestCase {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { make_workspace(); }
    void cleanup() { drop_workspace(); }

    void field_context_menu_is_french();
};

void TranslationTest::initTestCase() {
    // The tests run under LC_ALL=C.UTF-8: the translation must not depend on the locale.
    QVERIFY(norvique::install_qt_french(*QCoreApplication::instance()));
}

void TranslationTest::field_context_menu_is_french() {
    Window& w = open();
    w.type(QStringLiteral("2+3"));
    w.field()->selectAll();

    // The menu the user gets: opened by a right click and read as it shows.
    MenuReader reader;
    QApplication::instance()->installEventFilter(&reader);
    const QPoint inside = w.field()->viewport()->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, inside,
                            w.field()->viewport()->mapToGlobal(inside));
    QApplication::sendEvent(w.field()->viewport(), &click);
    QApplication::instance()->removeEventFilter(&reader);
    const bool shown = reader.shown;
    const QStringList entries = reader.entries;

    QVERIFY(shown);
    QCOMPARE(entries, QStringList({"Annuler", "Rétablir", "Couper", "Copier", "Coller", "Supprimer",
                                   "Tout sélectionner"}));
}

NORVIQUE_WINDOW_TEST_MAIN(TranslationTest)
#include "translation_test.moc"
