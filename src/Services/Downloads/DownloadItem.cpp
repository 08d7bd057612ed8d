/*
 * Turns a download's byte counts and speed into the seconds left, and a number of seconds into a
 * Persian phrase of at most two units.
 */
#include "Services/Downloads/DownloadItem.h"

#include <cmath>
#include <limits>

std::optional<qint64> DownloadItem::etaSeconds() const {
    if (!state.isDownloading())
        return std::nullopt;
    // Negated so that a NaN speed, for which every ordered comparison is false, also ends here
    // before the division.
    if (!(bytesPerSecond > 0) || totalBytes <= 0 || receivedBytes >= totalBytes)
        return std::nullopt;
    const double seconds = double(totalBytes - receivedBytes) / bytesPerSecond;
    // A speed far below a byte per second gives a figure no caller can use.
    if (!std::isfinite(seconds) || seconds >= double(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return qint64(seconds);
}

QString DownloadItem::formatETA(qint64 s) {
    if (s < 60)
        return QString::number(s) + QStringLiteral(" ثانیه");
    if (s < 3600) {
        const qint64 m = s / 60;
        const qint64 r = s % 60;
        if (r == 0)
            return QString::number(m) + QStringLiteral(" دقیقه");
        return QString::number(m) + QStringLiteral(" دقیقه و ") + QString::number(r) +
               QStringLiteral(" ثانیه");
    }
    const qint64 h = s / 3600;
    const qint64 rest = s % 3600;
    // Seconds are dropped once there are hours: 7325 gives 2 hours and 2 minutes, 3659 just 1
    // hour.
    if (rest < 60)
        return QString::number(h) + QStringLiteral(" ساعت");
    return QString::number(h) + QStringLiteral(" ساعت و ") + QString::number(rest / 60) +
           QStringLiteral(" دقیقه");
}
