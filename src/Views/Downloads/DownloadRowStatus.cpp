/*
 * Derives the wording and look of a download row from its item alone. of() settles the status line
 * first and the progress bar after it, using the small text helpers for sizes, percent and times;
 * toVariant() hands the outcome to QML. Numbers go through PersianFormatter, and unknown sizes,
 * speeds or dates are left out rather than shown as zero. The retry countdown is only flagged,
 * since its text depends on the current time.
 */
#include "Views/Downloads/DownloadRowStatus.h"

#include "Utilities/PersianFormatter.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Takes what follows the last space, so "42 MB" gives "MB"; dropUnit() returns the rest, "42".
// Both rely on the formatter putting a space before the unit.
QString unitOf(const QString &text) {
    return text.section(u' ', -1);
}

QString dropUnit(const QString &text) {
    return text.section(u' ', 0, -2);
}

} // namespace

QString DownloadRowStatus::percentText(const DownloadItem &item) {
    // Clamped first, so a progress outside 0..1 still reads as 0 to 100. Rounding is to the
    // nearest whole: 0.424 gives 42 and 0.997 already gives 100.
    const double p = std::clamp(item.progress, 0.0, 1.0);
    return PersianFormatter::toPersian(QString::number(qint64(std::round(p * 100)))) + QStringLiteral("٪");
}

QString DownloadRowStatus::spokenName(const DownloadItem &item) {
    QStringList parts{item.title};
    if (item.version && !item.version->isEmpty())
        parts.append(QStringLiteral("نسخه‌ی ") + PersianFormatter::toPersian(*item.version));
    // The percent is added only for running and paused items; a failed one says just that it
    // failed, without its message.
    switch (item.state.kind()) {
    case DownloadState::Kind::Queued:
        parts.append(QStringLiteral("در صف"));
        break;
    case DownloadState::Kind::Downloading:
        parts.append(QStringLiteral("در حال دانلود"));
        parts.append(percentText(item));
        break;
    case DownloadState::Kind::Paused:
        parts.append(QStringLiteral("متوقف شده"));
        parts.append(percentText(item));
        break;
    case DownloadState::Kind::Completed:
        parts.append(item.fileMissing ? QStringLiteral("دانلود شده، فایل دیگر روی دیسک نیست")
                                      : QStringLiteral("دانلود شده"));
        break;
    case DownloadState::Kind::Canceled:
        parts.append(QStringLiteral("لغو شده"));
        break;
    case DownloadState::Kind::Failed:
        parts.append(QStringLiteral("ناموفق"));
        break;
    }
    return parts.join(QStringLiteral("، "));
}

// A negative count is treated as zero, and without a known total only the received size is shown.
QString DownloadRowStatus::sizeText(const DownloadItem &item) {
    QString received = PersianFormatter::bytes(std::max<qint64>(item.receivedBytes, 0));
    if (item.totalBytes <= 0)
        return received;
    const QString total = PersianFormatter::bytes(item.totalBytes);
    // With equal units the first is dropped, so 42 MB of 100 MB reads "42 of 100 MB"; 900 KB of 2
    // MB keeps both.
    if (unitOf(received) == unitOf(total))
        received = dropUnit(received);
    return received + QStringLiteral(" از ") + total;
}

QString DownloadRowStatus::liveStats(const DownloadItem &item) {
    QStringList parts{sizeText(item)};
    // A speed of zero or below and an unknown remaining time are left out, so the line may be the
    // size alone.
    if (item.bytesPerSecond > 0)
        parts << PersianFormatter::bytes(qint64(item.bytesPerSecond)) + QStringLiteral("/ث");
    if (const auto eta = item.etaSeconds())
        parts << PersianFormatter::toPersian(DownloadItem::formatETA(*eta));
    return parts.join(PersianFormatter::listSeparator());
}

QString DownloadRowStatus::completedMeta(const DownloadItem &item, const QTimeZone &zone) {
    QStringList parts;
    // The larger of the two counts, so a download whose total was never known still shows the
    // bytes it received.
    const qint64 size = std::max(item.totalBytes, item.receivedBytes);
    if (size > 0)
        parts << PersianFormatter::bytes(size);
    if (item.finishedAt)
        parts << PersianFormatter::toPersian(
            item.finishedAt->toTimeZone(zone).toString(QStringLiteral("HH:mm")));
    return parts.join(PersianFormatter::listSeparator());
}

QString DownloadRowStatus::attemptsText(int attempts) {
    if (attempts <= 1)
        return QString();
    return u'(' + PersianFormatter::toPersian(QString::number(attempts)) + QStringLiteral(" تلاش)");
}

QString DownloadRowStatus::retryCountdownText(const QDateTime &next, int attempt, const QDateTime &now) {
    // Rounded up, so 4200 ms left shows 5 seconds and the last fraction of a second still shows 1.
    // At or past the due time the value is below 1 and the line says that the retry is under way.
    const qint64 seconds = qint64(std::ceil(double(now.msecsTo(next)) / 1000.0));
    if (seconds < 1)
        return QStringLiteral("در حال تلاش دوباره…");
    return QStringLiteral("قطع شد") + PersianFormatter::listSeparator() + QStringLiteral("تلاش دوباره در ") +
           PersianFormatter::toPersian(QString::number(seconds)) + QStringLiteral(" ثانیه (") +
           PersianFormatter::toPersian(QString::number(attempt)) + QStringLiteral(" از ۵)");
}

QString DownloadRowStatus::waitingForListText() {
    return QStringLiteral("منتظر ذخیره‌ی فهرست دانلود‌ها…");
}

QString DownloadRowStatus::turnText(int queuePosition) {
    return QStringLiteral("نوبت ") + PersianFormatter::toPersian(QString::number(queuePosition));
}

DownloadRowStatus DownloadRowStatus::of(const DownloadItem &item, int queuePosition, const QTimeZone &zone) {
    DownloadRowStatus s;
    const DownloadState &state = item.state;
    s.dimmed = state.isQueued() || state.isCanceled() || item.fileMissing;
    s.fill = std::clamp(item.progress, 0.0, 1.0);
    // Kept apart from the text's own choice: waiting for the network can win the status line while
    // the scheduled retry still decides the bar.
    const bool retryScheduled = state.isDownloading() && item.nextRetryAt.has_value();
    const bool unmeasured = item.receivedBytes <= 0 || item.totalBytes <= 0;

    switch (state.kind()) {
    case DownloadState::Kind::Queued:
        s.text = turnText(queuePosition);
        break;
    case DownloadState::Kind::Downloading:
        // The order is the priority of the reasons: no network, then a scheduled retry, then the
        // unsaved list, then a transfer with no measured size. Only when none applies are live
        // numbers shown.
        if (item.waitingForNetwork) {
            s.text = QStringLiteral("منتظر اتصال به اینترنت…");
            s.tone = Tone::Warning;
        } else if (item.nextRetryAt) {
            // The text stays empty on purpose; the caller forms it from retryCountdownText() with
            // the current time.
            s.countdown = true;
            s.tone = Tone::Warning;
        } else if (item.waitingForList) {
            s.text = waitingForListText();
            s.tone = Tone::Warning;
        } else if (unmeasured) {
            s.text = QStringLiteral("در حال اتصال…");
        } else {
            s.text = liveStats(item);
        }
        break;
    case DownloadState::Kind::Paused:
        s.text = QStringLiteral("متوقف در ") + percentText(item) + PersianFormatter::listSeparator() +
                 sizeText(item);
        break;
    case DownloadState::Kind::Completed:
        s.text = item.fileMissing ? QStringLiteral("فایل دیگر روی دیسک نیست") : completedMeta(item, zone);
        break;
    case DownloadState::Kind::Canceled:
        s.text = QStringLiteral("لغو شد");
        break;
    case DownloadState::Kind::Failed:
        s.text = state.message();
        s.tone = Tone::Warning;
        break;
    }

    // Other states keep Bar::None. The sliding bar is for a running transfer without measured
    // bytes; one waiting to retry, or paused, keeps its fill even when that is zero.
    if (state.isDownloading() || state.isPaused())
        s.bar = (state.isDownloading() && !retryScheduled && unmeasured) ? Bar::Indeterminate : Bar::Fill;
    // A scheduled retry colours the bar before anything else, and a pause comes before the waiting
    // flags, so a paused item that still carries such a flag looks paused.
    if (retryScheduled)
        s.barColor = BarColor::Warning;
    else if (state.isPaused())
        s.barColor = BarColor::Paused;
    else if (item.waitingForNetwork || item.waitingForList)
        s.barColor = BarColor::Warning;
    return s;
}

QVariantMap DownloadRowStatus::toVariant() const {
    // Both tables are indexed by enum value and must keep the order of Bar and BarColor;
    // Bar::Indeterminate is 2 and gives "indeterminate".
    static const char *bars[] = {"none", "fill", "indeterminate"};
    static const char *colors[] = {"primary", "warning", "paused"};
    return {{QStringLiteral("text"), text},
            {QStringLiteral("warning"), tone == Tone::Warning},
            {QStringLiteral("countdown"), countdown},
            {QStringLiteral("dimmed"), dimmed},
            {QStringLiteral("bar"), QString::fromLatin1(bars[int(bar)])},
            {QStringLiteral("barColor"), QString::fromLatin1(colors[int(barColor)])},
            {QStringLiteral("fill"), fill}};
}
