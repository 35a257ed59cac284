// The yardstick for start-up measurements: the least a Qt Widgets program can do to put a
// window on screen (one label, same title and size as the calculator), with the Qt
// settings the calculator starts with: Qt's own texts in French and the desktop file name.
#include <QApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTranslator french;
    if (french.load(QStringLiteral("qtbase_fr"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&french);
    }
    QGuiApplication::setDesktopFileName(QStringLiteral("norvique"));
    QWidget window;
    window.setWindowTitle("Norvique v1.0beta du 05/10/2024");
    window.resize(680, 530);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel("Formule de calcul :"));
    window.show();
    return app.exec();
}
