#include "AppIdentity.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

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

QImage iconImage(int size) {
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

QIcon icon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(iconImage(size)));
    return icon;
}

void apply(QGuiApplication &app) {
    QCoreApplication::setOrganizationName(name());
    QCoreApplication::setApplicationName(name());
    QCoreApplication::setApplicationVersion(version());
    app.setProperty("buildVersion", build());
    QGuiApplication::setDesktopFileName(id());
    QGuiApplication::setWindowIcon(icon());
}

} // namespace AppIdentity
