/*
 * Reports the machine's memory and processor architecture, and the macOS version string, which a
 * stored setting can override.
 */
#include "Platform/SystemInfo.h"

#include "Platform/UserDefaults.h"

#include <QSysInfo>

#include <unistd.h>

namespace SystemInfo {

qint64 physicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Widened before multiplying: 1048576 pages of 4096 bytes would overflow a 32-bit long.
    return qint64(pages) * qint64(pageSize);
}

QString cpuArchitecture() {
    return QSysInfo::currentCpuArchitecture();
}

bool isAppleSiliconArchitecture(const QString &architecture) {
    return architecture == u"arm64" || architecture == u"aarch64";
}

QString macOSVersion() {
    const QString text = UserDefaults::standard().string(QString::fromLatin1(macOSVersionKey), QString());
    // A blank stored version counts as none and gives the default.
    return text.trimmed().isEmpty() ? QString::fromLatin1(defaultMacOSVersion) : text.trimmed();
}

} // namespace SystemInfo
