// app-icon: renders the application's SVG icon into the PNG sizes of the hicolor icon theme.
//   app-icon ICON.svg OUTPUT-FOLDER NAME SIZE...
// writes OUTPUT-FOLDER/SIZE/NAME.png for every size.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Parses the SVG once, then handles the size arguments one at a time, rendering each into a fresh
// transparent square and saving it before looking at the next. A bad size is therefore noticed
// only when its turn comes, and files already written for earlier sizes stay on disk. Exit status
// 2 means wrong arguments, 1 a file that could not be read or written.
int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: app-icon ICON.svg OUTPUT-FOLDER NAME SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(args.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "app-icon: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    for (qsizetype i = 4; i < args.size(); ++i) {
        bool ok = false;
        const int size = args.at(i).toInt(&ok);
        if (!ok || size <= 0 || size > 4096) {
            std::fprintf(stderr, "app-icon: bad size %s\n", qPrintable(args.at(i)));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
        // The painter has to let go of the image before save() reads it and before the image is
        // destroyed.
        painter.end();
        const QString folder = args.at(2) + QLatin1Char('/') + QString::number(size);
        const QString file = folder + QLatin1Char('/') + args.at(3) + QStringLiteral(".png");
        if (!QDir().mkpath(folder) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "app-icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
