#pragma once

// The downloads page's view of the download list: which items show, their sections for the
// chosen filter, the row count of every filter and the header's summary line. A plain value
// rebuilt on every change of the list; nothing here keeps state or touches the file system.

#include "Services/Downloads/DownloadItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <array>
#include <optional>

class DownloadsPageModel {
public:
    enum class Filter { All, Active, Completed, Failed };
    enum class Kind { Active, Queued, Attention, History };

    static constexpr std::array<Filter, 4> allFilters{Filter::All, Filter::Active, Filter::Completed,
                                                      Filter::Failed};
    static QString rawValue(Filter filter);
    static std::optional<Filter> filterFromRawValue(const QString &raw);
    static QString title(Filter filter);
    static QString kindName(Kind kind); // "active", "queued", "attention", "history"

    struct Row {
        DownloadItem item;
        // For a failed download, how many failed items of the same slug and version this row
        // stands for; 1 for every other row.
        int attempts = 1;
        QUuid id() const { return item.id; }
        bool operator==(const Row &) const = default;
    };

    struct Section {
        QString id;
        QString title;
        Kind kind = Kind::History;
        QList<Row> rows;
        bool operator==(const Section &) const = default;
    };

    // A canceled item leaves the page once it ended longer ago than this many seconds.
    static constexpr qint64 canceledLifetime = 86400;

    // `tasks` in the manager's order (newest first). Days are those of `zone`.
    DownloadsPageModel(const QList<DownloadItem> &tasks, Filter filter, const QDateTime &now,
                       const QTimeZone &zone = QTimeZone::systemTimeZone());

    const QList<Section> &sections() const { return m_sections; }
    int count(Filter filter) const { return m_counts[size_t(filter)]; }
    // The id of the first history section, if any.
    std::optional<QString> firstHistoryID() const;

    static QList<Row> visibleRows(const QList<DownloadItem> &tasks, const QDateTime &now);
    static QList<Section> byDay(const QList<Row> &rows, const QDateTime &now, const QTimeZone &zone);
    // "امروز", "دیروز" or the Persian-calendar day and month ("۲۱ آذر").
    static QString dayTitle(const QDateTime &date, const QDateTime &now, const QTimeZone &zone);
    // The header's line: what is downloading; with nothing downloading, what waits (queued,
    // still looked up) and what is paused, and only with none of them "دانلود فعالی ندارید" (the
    // active filter counts them all).
    static QString summary(const QList<DownloadItem> &tasks);
    // The same line from the downloading items alone and the number of the others: queued, looked
    // up (a download asked for, waiting for its link) and paused.
    struct Waiting {
        int queued = 0;
        int lookedUp = 0;
        int paused = 0;
    };
    static QString summary(const QList<const DownloadItem *> &downloading, Waiting waiting);

private:
    QList<Section> m_sections;
    std::array<int, 4> m_counts{};
};
