// A command that runs out of memory: the program's application object catches what is
// thrown, the window stays up and says in red that the command stopped.

#include <new>

#include <QPushButton>

#include "guarded_application.h"
#include "main_window.h"
#include "window_harness.h"

using namespace window_test;

namespace {

// Stands for any command that asks for more memory than there is.
class Greedy : public QObject {
protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            throw std::bad_alloc();
        }
        return QObject::event(event);
    }
};

} // namespace

class GuardTest : public WindowTestCase {
    Q_OBJECT

private slots:
    void init() { make_workspace(); }
    void cleanup() { drop_workspace(); }

    void running_out_of_memory_leaves_the_window_up();
};

void GuardTest::running_out_of_memory_leaves_the_window_up() {
    Window& w = open();
    w.evaluate(QStringLiteral("2+3"));
    QVERIFY(w.enabled("copy_button"));
    Greedy greedy;
    QEvent ask(QEvent::User);
    QCOMPARE(QCoreApplication::sendEvent(&greedy, &ask), false);
    QCOMPARE(w.label_text(),
             QStringLiteral("Erreur : Mémoire insuffisante : la commande a été interrompue"));
    QVERIFY(w.label_colour() == kRed);
    QVERIFY(!w.enabled("copy_button"));
    // And it goes on working.
    w.evaluate(QStringLiteral("1+1"));
    QCOMPARE(w.label_text(), QStringLiteral("Résultat : 2.0"));
}

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    norvique::GuardedApplication application(argc, argv);
    GuardTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "guard_test.moc"
