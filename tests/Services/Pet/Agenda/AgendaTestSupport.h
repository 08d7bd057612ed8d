#pragma once

// Shared pieces of the agenda tests: local wall-clock moments, pending updates and a
// usage lookup that counts its calls.

#include "Services/Pet/Agenda/AgendaCore.h"

#include "TestSupport.h"

#include <QDateTime>

// A moment of local wall-clock time (the tests run in Asia/Tehran, which keeps no
// summer time).
inline PetDate local(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    return PetDate::fromDateTime(
        QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime));
}

inline PendingUpdate update(const QString &app, const QString &remote = QStringLiteral("2.0"),
                            std::optional<QString> localVersion = QStringLiteral("1.5"),
                            std::optional<PetDate> releasedAt = std::nullopt) {
    return PendingUpdate{app + QLatin1Char('|') + remote,
                         app.toUpper(),
                         QUrl::fromLocalFile(QStringLiteral("/Applications/") + app + QStringLiteral(".app")),
                         localVersion,
                         remote,
                         releasedAt};
}

// A usage lookup with a fixed table; counts its calls and keeps the last pool asked for.
struct UsageProbe {
    QHash<QString, AppUsage> table;
    int calls = 0;
    QStringList lastPool;

    AppUsageLookup lookup() {
        return [this](const QList<PendingUpdate> &pool) {
            ++calls;
            lastPool.clear();
            for (const PendingUpdate &u : pool)
                lastPool << u.id;
            return table;
        };
    }
};

inline void PrintTo(const PetDate &date, std::ostream *os) {
    *os << date.seconds << " (" << date.toDateTime().toLocalTime().toString(Qt::ISODate).toStdString() << ")";
}

inline void PrintTo(const AgendaItem &item, std::ostream *os) {
    *os << "{topic " << AgendaTopics::rawValue(item.topic).toStdString() << ", priority " << item.priority
        << ", line " << int(item.line.kind) << " '" << item.line.name.toStdString() << "' total "
        << item.line.total << " variant " << item.line.variant << ", action " << int(item.action.kind) << " '"
        << item.action.ref.toStdString() << "', update "
        << item.updateID.value_or(QStringLiteral("-")).toStdString() << "}";
}
