/*
 * Supplies the operating system, processor and memory cards for the running machine. Each text is
 * read on its first request and kept in a function-local static, so repeated calls to cards build
 * new maps from the same texts.
 */
#include "Views/Apps/Detail/SystemInfoSection.h"

#include "Platform/System/SystemInfo.h"

#include <QSysInfo>
#include <QVariantMap>

#include <cstdio>

namespace SystemInfoSection {

QString memoryText(qint64 bytes) {
    char buffer[64];
    // Dividing as double keeps the fraction for rounding: 16500000000 bytes is about 15.37 units
    // of 2^30 and gives "15 GB".
    std::snprintf(buffer, sizeof buffer, "%.0f GB", double(bytes) / 1073741824.0);
    return QString::fromLatin1(buffer);
}

QString osVersion() {
    static const QString text = QSysInfo::prettyProductName();
    return text;
}

QString processor() {
    static const QString text = SystemInfo::processorName();
    return text;
}

QString physicalMemory() {
    static const QString text = memoryText(SystemInfo::physicalMemoryBytes());
    return text;
}

QVariantList cards() {
    auto card = [](const char *icon, const QString &title, const QString &value) {
        return QVariantMap{{QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("value"), value}};
    };
    return {card("laptopcomputer", QStringLiteral("سیستم‌عامل"), osVersion()),
            card("cpu", QStringLiteral("پردازنده"), processor()),
            card("memorychip", QStringLiteral("حافظه"), physicalMemory())};
}

} // namespace SystemInfoSection
