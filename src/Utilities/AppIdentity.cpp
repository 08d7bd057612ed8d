#include "AppIdentity.h"

#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <functional>
#include <limits>
#include <mutex>

namespace AppIdentity {

QString id() {
    return QStringLiteral(REVEZIZ_APP_ID);
}

QString name() {
    return QStringLiteral("Reveziz");
}

QString displayName() {
    return QStringLiteral("ریوزیز");
}

QString version() {
    return QStringLiteral(REVEZIZ_APP_VERSION);
}

QString build() {
    return QStringLiteral(REVEZIZ_APP_BUILD);
}

namespace {

// Every size the icon is drawn at; the window takes the small ones at once and the large ones
// when another thread has drawn them.
constexpr int iconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr int largestAtOnce = 64;

// Drawn pictures by size: the same size is never drawn twice (the window and the tray share them).
QMutex drawnLock;
QHash<int, QImage> drawn;

QImage draw(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/resources/images/reveziz.svg"));
    if (!renderer.isValid())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    return image;
}

// Whether every size is drawn; then the window takes them all at once.
std::atomic_bool allDrawn = false;
// Runs on the drawing thread after the last size (a test's seam).
std::function<void()> drawingDone;

QIcon iconUpTo(int largest) {
    QIcon icon;
    for (int size : iconSizes)
        if (size <= largest)
            icon.addPixmap(QPixmap::fromImage(iconImage(size)));
    return icon;
}

} // namespace

QImage iconImage(int size) {
    {
        const QMutexLocker lock(&drawnLock);
        if (const auto found = drawn.constFind(size); found != drawn.constEnd())
            return *found;
    }
    const QImage image = draw(size);
    const QMutexLocker lock(&drawnLock);
    drawn.insert(size, image);
    return image;
}

QIcon icon() {
    return iconUpTo(std::numeric_limits<int>::max());
}

void apply(QGuiApplication &app) {
    QCoreApplication::setOrganizationName(name());
    QCoreApplication::setApplicationName(name());
    QCoreApplication::setApplicationVersion(version());
    app.setProperty("buildVersion", build());
    QGuiApplication::setDesktopFileName(id());
    // The large sizes take most of the drawing; the first window does not wait for them.
    if (allDrawn) {
        QGuiApplication::setWindowIcon(icon());
        return;
    }
    QGuiApplication::setWindowIcon(iconUpTo(largestAtOnce));
    static std::once_flag drawing;
    std::call_once(drawing, [&app] {
        // The other thread only draws. The main thread hands the icon to the window once the
        // drawing is done: the watcher belongs to the application, so the drawing never reads
        // the application (which may be going by then), and a watcher that went first simply
        // hears nothing.
        auto *watcher = new QFutureWatcher<void>(&app);
        QObject::connect(watcher, &QFutureWatcher<void>::finished, watcher, [watcher] {
            QGuiApplication::setWindowIcon(icon());
            watcher->deleteLater();
        });
        watcher->setFuture(QtConcurrent::run([] {
            for (int size : iconSizes)
                iconImage(size);
            if (drawingDone)
                drawingDone();
            allDrawn = true;
        }));
    });
}

void setDrawingDoneForTesting(std::function<void()> hook) {
    drawingDone = std::move(hook);
}

} // namespace AppIdentity
