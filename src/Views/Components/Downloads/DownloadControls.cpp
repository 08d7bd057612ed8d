/*
 * Turns download items into what a control draws: a phase with its fraction, and Persian texts for
 * percent, size, speed and remaining time. For one version, controlItem() picks the item to show,
 * in the optional form that resolve() takes; aggregate() folds a whole list into one phase
 * instead. No call leaves state behind for the next, the name table being constant, and the disk
 * is looked at only through the file test.
 */
#include "Views/Components/Downloads/DownloadControls.h"

#include "Utilities/PersianFormatter.h"

#include <QFileInfo>

#include <cmath>

DownloadControlPhase DownloadControlPhase::resolve(const std::optional<DownloadItem> &item,
                                                   bool installedCurrent) {
    // The outcome when there is no item or a canceled one; a queued, running, paused or failed
    // item hides the installed flag.
    const Kind finished = installedCurrent ? Kind::installed : Kind::idle;
    if (!item)
        return of(finished);
    switch (item->state.kind()) {
    case DownloadState::Kind::Queued:
        return of(Kind::queued);
    case DownloadState::Kind::Downloading:
        // Without a received byte or a known total there is no fraction to draw, so a started
        // download still reads as connecting.
        if (item->receivedBytes <= 0 || item->totalBytes <= 0)
            return of(Kind::connecting);
        return of(Kind::downloading, item->progress);
    case DownloadState::Kind::Paused:
        return of(Kind::paused, item->progress);
    case DownloadState::Kind::Completed:
        return of(installedCurrent ? Kind::installed : Kind::completed);
    case DownloadState::Kind::Canceled:
        return of(finished);
    case DownloadState::Kind::Failed:
        return of(Kind::failed);
    }
    return of(finished);
}

DownloadControlPhase DownloadControlPhase::aggregate(const QList<DownloadItem> &items) {
    qint64 total = 0;
    qint64 received = 0;
    bool any = false;
    for (const DownloadItem &item : items) {
        // Skipped items count on neither side of the fraction, which also keeps the total above
        // zero for the division.
        if (item.totalBytes <= 0 || item.receivedBytes <= 0)
            continue;
        any = true;
        total += item.totalBytes;
        received += item.receivedBytes;
    }
    if (!any)
        return of(Kind::connecting);
    // Weighted by bytes: 10 of 100 and 300 of 300 give 310/400 = 0.775, not the mean 0.55.
    return of(Kind::downloading, double(received) / double(total));
}

bool DownloadControlPhase::showsRing() const {
    return kind == Kind::downloading || kind == Kind::paused || kind == Kind::queued ||
           kind == Kind::connecting;
}

namespace {
const QList<std::pair<DownloadControlPhase::Kind, QString>> &kindNames() {
    using K = DownloadControlPhase::Kind;
    // Both lookups read this table, so a name leads back to its kind while names stay unique; a
    // kind added without a row would be named idle.
    static const QList<std::pair<K, QString>> names = {
        {K::downloading, QStringLiteral("downloading")},
        {K::paused, QStringLiteral("paused")},
        {K::idle, QStringLiteral("idle")},
        {K::installed, QStringLiteral("installed")},
        {K::queued, QStringLiteral("queued")},
        {K::connecting, QStringLiteral("connecting")},
        {K::failed, QStringLiteral("failed")},
        {K::completed, QStringLiteral("completed")},
    };
    return names;
}
} // namespace

QString DownloadControlPhase::name() const {
    for (const auto &[k, n] : kindNames())
        if (k == kind)
            return n;
    return QStringLiteral("idle");
}

std::optional<DownloadControlPhase::Kind> DownloadControlPhase::kindFromName(const QString &name) {
    for (const auto &[k, n] : kindNames())
        if (n == name)
            return k;
    return std::nullopt;
}

DownloadStats::DownloadStats(const DownloadItem &item) {
    const double p = item.progress;
    // Kept within 0 to 100: 0.434 gives 43, -0.2 gives 0 and 1.3 gives 100.
    const qint64 whole = p >= 1 ? 100 : qint64(std::round(std::max(p, 0.0) * 100));
    percent = PersianFormatter::toPersian(QString::number(whole)) + QStringLiteral("٪");

    QString received = PersianFormatter::bytes(std::max<qint64>(item.receivedBytes, 0));
    if (item.totalBytes > 0) {
        const QString totalText = PersianFormatter::bytes(item.totalBytes);
        const QStringList words = totalText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString unit = words.isEmpty() ? QString() : words.last();
        // A unit shared by both amounts is said once, after the total; when the units differ, both
        // stay.
        if (received.endsWith(QLatin1Char(' ') + unit))
            received.chop(unit.size() + 1);
        size = received + QStringLiteral(" از ") + totalText;
    } else
        size = received;

    if (item.bytesPerSecond > 0)
        speed = PersianFormatter::bytes(qint64(item.bytesPerSecond)) + QStringLiteral("/ث");
    if (const auto seconds = item.etaSeconds())
        eta = PersianFormatter::toPersian(DownloadItem::formatETA(*seconds));
}

QVariantMap DownloadStats::toVariant() const {
    return {{QStringLiteral("percent"), percent},
            {QStringLiteral("size"), size},
            {QStringLiteral("speed"), speed.value_or(QString())},
            {QStringLiteral("eta"), eta.value_or(QString())}};
}

bool DownloadControls::fileExists(const QUrl &url) {
    return url.isLocalFile() && QFileInfo::exists(url.toLocalFile());
}

std::optional<DownloadItem> DownloadControls::controlItem(const QList<DownloadItem> &tasks,
                                                          const QString &slug,
                                                          const std::optional<QString> &version,
                                                          const FileTest &exists) {
    QList<const DownloadItem *> matching;
    // A version missing on either side matches. The pointers refer into tasks; the chosen item is
    // copied out on return.
    for (const DownloadItem &item : tasks)
        if (item.slug == slug && (!version || !item.version || *item.version == *version))
            matching.append(&item);
    // The first match wins, so tasks must come newest first for the newest to be shown. This pass
    // covers the whole list before the next begins: a paused item at the end beats a failed one at
    // the head.
    for (const DownloadItem *item : matching)
        if (item->state.isQueued() || item->state.isDownloading() || item->state.isPaused())
            return *item;
    // A completed item whose file is gone is passed over, so an older one can still be shown.
    for (const DownloadItem *item : matching)
        if (item->state.isFailed() ||
            (item->state.isCompleted() && item->localURL && exists(*item->localURL)))
            return *item;
    return std::nullopt;
}
