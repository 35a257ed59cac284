// Build step: draws the program's SVG icon at the sizes the window hands to the window
// manager, so that the program itself neither loads the SVG renderer nor decodes an image.
//
//   norvique_icon_render ICON.svg OUTPUT_FOLDER SIZE...
//
// Each drawing is what QIcon makes of the SVG at that size, its pixels written as they
// are to OUTPUT_FOLDER/norvique-SIZE.rgba: SIZE rows of SIZE pixels, each pixel one 32-bit
// word 0xAARRGGBB in the machine's byte order, the colours premultiplied by A
// (QImage::Format_ARGB32_Premultiplied). That is how Qt keeps a pixmap's pixels, so the
// program makes its icon of them without converting one. The build runs this tool on the
// machine it builds for (Windows builds do not use these files).

#include <cstdio>
#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ICON.svg OUTPUT_FOLDER SIZE...\n", argv[0]);
        return 2;
    }
    // No display is needed to draw into an image.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QIcon icon(QString::fromLocal8Bit(argv[1]));
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make the folder %s\n", argv[2]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const QImage drawn = icon.pixmap(QSize(size, size), 1.0)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (size <= 0 || drawn.isNull() || drawn.size() != QSize(size, size)) {
            std::fprintf(stderr, "cannot draw %s at size %s (Qt's SVG plugins missing?)\n", argv[1],
                         argv[i]);
            return 1;
        }
        QFile file(folder.filePath(QStringLiteral("norvique-%1.rgba").arg(size)));
        bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (int y = 0; written && y < size; ++y) {
            const auto* row = reinterpret_cast<const char*>(drawn.constScanLine(y));
            written = file.write(row, qint64{4} * size) == qint64{4} * size;
        }
        if (!written || !file.flush()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
