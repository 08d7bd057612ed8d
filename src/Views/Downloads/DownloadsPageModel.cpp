/*
 * Sorts a list of downloads into the sections, row counts and header line of a page. The
 * constructor first passes the list through visibleRows, which drops outdated entries and folds
 * repeated failures, then splits the rows by state, counts them for each filter and builds the
 * sections of the chosen one, with byDay grouping finished rows under dates. Both steps rely on
 * the list being newest first. The summary functions work apart from this, straight from the items
 * or from figures the caller has gathered.
 */
#include "Views/Downloads/DownloadsPageModel.h"

#include "Utilities/PersianFormatter.h"

#include <QCalendar>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace {

// Two items count as the same download when slug and version match. A missing version and an empty
// one give the same key.
QString keyOf(const DownloadItem &item) {
    return item.slug + u'|' + item.version.value_or(QString());
}

// An item without a finish time falls back on its creation time, so it can still be aged and put
// under a day.
QDateTime endTime(const DownloadItem &item) {
    return item.finishedAt.value_or(item.createdAt);
}

// History gives the title for canceled rows, since day sections take theirs from dayTitle.
QString sectionTitle(DownloadsPageModel::Kind kind) {
    switch (kind) {
    case DownloadsPageModel::Kind::Active:
        return QStringLiteral("در حال دانلود");
    case DownloadsPageModel::Kind::Queued:
        return QStringLiteral("در صف");
    case DownloadsPageModel::Kind::Attention:
        return QStringLiteral("نیاز به توجه");
    case DownloadsPageModel::Kind::History:
        break;
    }
    return QStringLiteral("لغوشده");
}

} // namespace

QString DownloadsPageModel::rawValue(Filter filter) {
    switch (filter) {
    case Filter::All:
        return QStringLiteral("all");
    case Filter::Active:
        return QStringLiteral("active");
    case Filter::Completed:
        return QStringLiteral("completed");
    case Filter::Failed:
        break;
    }
    return QStringLiteral("failed");
}

// Compares with the strings of rawValue, so the two directions can't drift apart. The match is
// exact and case-sensitive: "active" is found, "Active" gives nullopt.
std::optional<DownloadsPageModel::Filter> DownloadsPageModel::filterFromRawValue(const QString &raw) {
    for (Filter f : allFilters)
        if (rawValue(f) == raw)
            return f;
    return std::nullopt;
}

QString DownloadsPageModel::title(Filter filter) {
    switch (filter) {
    case Filter::All:
        return QStringLiteral("همه");
    case Filter::Active:
        return QStringLiteral("فعال");
    case Filter::Completed:
        return QStringLiteral("تکمیل‌شده");
    case Filter::Failed:
        break;
    }
    return QStringLiteral("ناموفق");
}

QString DownloadsPageModel::kindName(Kind kind) {
    switch (kind) {
    case Kind::Active:
        return QStringLiteral("active");
    case Kind::Queued:
        return QStringLiteral("queued");
    case Kind::Attention:
        return QStringLiteral("attention");
    case Kind::History:
        break;
    }
    return QStringLiteral("history");
}

// A single pass in list order, where a row that claims its key hides older failed and canceled
// items with that key. A completed item followed by an older failure gives one row; a failure
// followed by an older completed item gives two, as the failure is the newer news. Failed rows
// don't claim their key, so an older canceled item still shows beside them.
QList<DownloadsPageModel::Row> DownloadsPageModel::visibleRows(const QList<DownloadItem> &tasks,
                                                               const QDateTime &now) {
    QList<Row> out;
    out.reserve(tasks.size());
    QSet<QString> claimed;
    QHash<QString, qsizetype> failedAt;
    for (const DownloadItem &item : tasks) {
        const QString key = keyOf(item);
        const DownloadState &s = item.state;
        if (s.isQueued() || s.isDownloading() || s.isPaused() || s.isCompleted()) {
            out.append(Row{item, 1});
            claimed.insert(key);
        } else if (s.isCanceled()) {
            // The limit is compared in milliseconds, and an item that ended exactly 86400 seconds
            // ago still shows. An expired item is skipped before it claims its key, so it doesn't
            // hide an older failure.
            if (endTime(item).msecsTo(now) > canceledLifetime * 1000 || claimed.contains(key))
                continue;
            out.append(Row{item, 1});
            claimed.insert(key);
        } else { // failed
            if (claimed.contains(key))
                continue;
            const auto found = failedAt.constFind(key);
            // Further failures raise the count on the newest one's row: three in a row leave one
            // row with attempts 3. The stored index stays right because rows are only ever
            // appended to out.
            if (found != failedAt.constEnd()) {
                ++out[*found].attempts;
                continue;
            }
            failedAt.insert(key, out.size());
            out.append(Row{item, 1});
        }
    }
    return out;
}

// Both moments are moved to the zone before their dates are compared, because the same instant can
// fall on different days in different zones.
QString DownloadsPageModel::dayTitle(const QDateTime &date, const QDateTime &now, const QTimeZone &zone) {
    const QDate day = date.toTimeZone(zone).date();
    const QDate today = now.toTimeZone(zone).date();
    if (day == today)
        return QStringLiteral("امروز");
    const QDate yesterday = today.addDays(-1);
    if (yesterday.isValid() && day == yesterday)
        return QStringLiteral("دیروز");
    static const QCalendar jalali(QCalendar::System::Jalali);
    static const QLocale persian(QLocale::Persian, QLocale::Iran);
    return PersianFormatter::toPersian(persian.toString(day, u"d MMMM", jalali));
}

// Sections come in the order their day first appears in rows and are not sorted by date. Rows that
// ended today, yesterday and today again give two sections, the first with two rows.
QList<DownloadsPageModel::Section> DownloadsPageModel::byDay(const QList<Row> &rows, const QDateTime &now,
                                                             const QTimeZone &zone) {
    QList<Section> days;
    QHash<QString, qsizetype> index;
    for (const Row &row : rows) {
        const QDateTime start = endTime(row.item).toTimeZone(zone).date().startOfDay(zone);
        // The id comes from the start of the day and not from the title, which has no year and
        // would be the same for one date in two years. It also stays the same from one rebuild to
        // the next.
        const QString key = QStringLiteral("day-") + QString::number(start.toSecsSinceEpoch());
        auto found = index.constFind(key);
        if (found == index.constEnd()) {
            // days.size() is read before the append, so it is the index the new section is about
            // to get.
            found = index.insert(key, days.size());
            days.append(Section{key, dayTitle(start, now, zone), Kind::History, {}});
        }
        days[*found].rows.append(row);
    }
    return days;
}

DownloadsPageModel::DownloadsPageModel(const QList<DownloadItem> &tasks, Filter filter, const QDateTime &now,
                                       const QTimeZone &zone) {
    const QList<Row> visible = visibleRows(tasks, now);
    QList<Row> active, queued, failed, history, completed, canceled;
    for (const Row &row : visible) {
        const DownloadState &s = row.item.state;
        if (s.isDownloading() || s.isPaused())
            active.append(row);
        else if (s.isQueued())
            queued.append(row);
        else if (s.isFailed())
            failed.append(row);
        else {
            history.append(row);
            (s.isCompleted() ? completed : canceled).append(row);
        }
    }
    // The list is newest first; reversed, the queue shows its oldest entry at the top.
    std::reverse(queued.begin(), queued.end());

    // Every filter is counted, whichever one is chosen. Folded failures count as one row: one
    // downloading, two queued, one completed, one canceled and a failure with 3 attempts give All
    // 6, Active 3, Completed 1, Failed 2.
    m_counts[size_t(Filter::All)] = int(visible.size());
    m_counts[size_t(Filter::Active)] = int(active.size() + queued.size());
    m_counts[size_t(Filter::Completed)] = int(completed.size());
    m_counts[size_t(Filter::Failed)] = int(failed.size() + canceled.size());

    // Empty groups are left out, so a section in m_sections has at least one row.
    auto add = [this](const QString &id, Kind kind, QList<Row> rows, const QString &title) {
        if (!rows.isEmpty())
            m_sections.append(Section{id, title, kind, std::move(rows)});
    };
    auto addLive = [&](Kind kind, QList<Row> rows) {
        add(kindName(kind), kind, std::move(rows), sectionTitle(kind));
    };
    switch (filter) {
    case Filter::All:
        addLive(Kind::Active, active);
        addLive(Kind::Queued, queued);
        addLive(Kind::Attention, failed);
        // Here canceled rows stand among the completed ones under their day; the Failed filter
        // gives them a section of their own.
        m_sections.append(byDay(history, now, zone));
        break;
    case Filter::Active:
        addLive(Kind::Active, active);
        addLive(Kind::Queued, queued);
        break;
    case Filter::Completed:
        m_sections.append(byDay(completed, now, zone));
        break;
    case Filter::Failed:
        addLive(Kind::Attention, failed);
        add(QStringLiteral("canceled"), Kind::History, canceled, sectionTitle(Kind::History));
        break;
    }
}

// The canceled section is of kind History too, so under the Failed filter this can return
// "canceled" instead of a day's id.
std::optional<QString> DownloadsPageModel::firstHistoryID() const {
    for (const Section &s : m_sections)
        if (s.kind == Kind::History)
            return s.id;
    return std::nullopt;
}

// Counts over the whole list, without visibleRows. lookedUp stays 0 here, as no item state is
// counted for it; a caller who knows that number uses the other overload.
QString DownloadsPageModel::summary(const QList<DownloadItem> &tasks) {
    Waiting waiting;
    QList<const DownloadItem *> downloading;
    for (const DownloadItem &item : tasks) {
        waiting.queued += item.state.isQueued();
        waiting.paused += item.state.isPaused();
        if (item.state.isDownloading())
            downloading.append(&item);
    }
    return summary(downloading, waiting);
}

QString DownloadsPageModel::summary(const QList<const DownloadItem *> &items, Waiting waiting) {
    const auto downloading = items.size();
    double speed = 0;
    std::optional<qint64> longest;
    for (const DownloadItem *item : items) {
        speed += item->bytesPerSecond;
        // The downloads run side by side, so the longest estimate stands for them all: 120 s, none
        // and 300 s give 300 s. Items without an estimate add nothing.
        if (const auto eta = item->etaSeconds())
            longest = std::max(longest.value_or(*eta), *eta);
    }
    // The waiting numbers appear only while nothing downloads, and those that are zero are left
    // out.
    if (downloading == 0) {
        QStringList parts;
        const auto count = [&parts](int n, const QString &words) {
            if (n > 0)
                parts << PersianFormatter::toPersian(QString::number(n)) + words;
        };
        count(waiting.queued, QStringLiteral(" در صف"));
        count(waiting.lookedUp, QStringLiteral(" در انتظار سرور"));
        count(waiting.paused, QStringLiteral(" متوقف"));
        if (parts.isEmpty())
            return QStringLiteral("دانلود فعالی ندارید");
        return parts.join(PersianFormatter::listSeparator());
    }
    QStringList parts{PersianFormatter::toPersian(QString::number(qsizetype(downloading))) +
                      QStringLiteral(" در حال دانلود")};
    if (speed > 0)
        parts << PersianFormatter::bytes(qint64(speed)) + QStringLiteral("/ث");
    if (longest)
        parts << QStringLiteral("حدود ") + PersianFormatter::toPersian(DownloadItem::formatETA(*longest)) +
                     QStringLiteral(" تا پایان");
    return parts.join(PersianFormatter::listSeparator());
}
