/*
 * Builds the operating system, processor and memory cards as icon, title and value maps for a view
 * to list. Each value is read through SystemInfo on the first call and kept in a function-local
 * static, so later calls return the same text until the process ends.
 */
#include "Views/Apps/SystemInfoSection.h"

#include "Platform/SystemInfo.h"
#include "Utilities/CompatibilityChecker.h"

#include <QVariantMap>

#include <cstdio>

namespace SystemInfoSection {

// Text that does not parse falls back to the default version. value_or takes its argument already
// evaluated, so the default is parsed and dereferenced on each call and must itself always parse.
QString osVersionText(const QString &version) {
    const OSVersion parsed = CompatibilityChecker::parseVersion(version).value_or(
        *CompatibilityChecker::parseVersion(QString::fromLatin1(SystemInfo::defaultMacOSVersion)));
    return QStringLiteral("macOS %1.%2.%3")
        .arg(parsed.majorVersion)
        .arg(parsed.minorVersion)
        .arg(parsed.patchVersion);
}

QString memoryText(qint64 bytes) {
    char buffer[64];
    // Divides by 1024³ and rounds to a whole number: 17179869184 bytes gives "16 GB".
    std::snprintf(buffer, sizeof buffer, "%.0f GB", double(bytes) / 1073741824.0);
    return QString::fromLatin1(buffer);
}

QString osVersion() {
    static const QString text = osVersionText(SystemInfo::macOSVersion());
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
