/*
 * Answers each query afresh from the kernel, Qt or the user settings, keeping no state, and gives
 * a fallback value where a source has no usable answer.
 */
#include "Platform/System/SystemInfo.h"

#include "Platform/Storage/UserDefaults.h"

#include <QFile>
#include <QSysInfo>

#include <unistd.h>

namespace SystemInfo {

qint64 physicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure, which must not enter the product.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Widened before multiplying: with a 32-bit long, 1048576 pages of 4096 bytes (4 GiB) would
    // overflow.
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
    // A setting of nothing but spaces counts as unset.
    return text.trimmed().isEmpty() ? QString::fromLatin1(defaultMacOSVersion) : text.trimmed();
}

QString processorNameFromCpuInfo(const QByteArray &cpuinfo) {
    for (const QByteArray &line : cpuinfo.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // Trimming drops the tab that pads the key before its colon; blank lines have no colon and
        // are passed over.
        if (colon < 0 || line.left(colon).trimmed() != "model name")
            continue;
        return QString::fromUtf8(line.mid(colon + 1)).trimmed();
    }
    return QString();
}

QString processorName() {
    QFile file(QStringLiteral("/proc/cpuinfo"));
    if (file.open(QIODevice::ReadOnly)) {
        const QString name = processorNameFromCpuInfo(file.readAll());
        // Many ARM kernels list no "model name", so the architecture stands in.
        if (!name.isEmpty())
            return name;
    }
    return cpuArchitecture();
}

} // namespace SystemInfo
