/*
 * Converts between the agenda's value types and JSON for the toJson() and fromJson() methods of
 * the agenda's records. The readers are all-or-nothing: one bad element fails the whole value
 * instead of being skipped. The writers produce the shapes that the matching readers accept.
 */
#include "Services/Pet/Agenda/AgendaJson.h"

#include <algorithm>
#include <cmath>

namespace AgendaJson {

std::optional<PetDate> asDate(const QJsonValue &value) {
    const std::optional<double> seconds = Json::asNumber(value);
    // An infinite or NaN time would make later gap comparisons meaningless, so it is refused like
    // a wrong type.
    if (!seconds || !std::isfinite(*seconds))
        return std::nullopt;
    return PetDate{*seconds};
}

std::optional<QSet<QString>> asIdSet(const QJsonValue &value) {
    const std::optional<QList<QString>> ids = Json::asArrayOf<QString>(value, Json::asText);
    if (!ids)
        return std::nullopt;
    // Duplicates collapse here: an array of a, b, a gives two ids.
    return QSet<QString>(ids->begin(), ids->end());
}

std::optional<QHash<QString, PetDate>> asDateTable(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    QHash<QString, PetDate> out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::optional<PetDate> date = asDate(it.value());
        if (!date)
            return std::nullopt;
        out.insert(it.key(), *date);
    }
    return out;
}

// Keeps the array's order, on which NudgeWatch relies when it takes history.last() as the newest
// entry.
std::optional<QList<PetDate>> asDateList(const QJsonValue &value) {
    return Json::asArrayOf<PetDate>(value, asDate);
}

void putDate(QJsonObject &object, const char *key, const std::optional<PetDate> &date) {
    if (date)
        object.insert(QLatin1String(key), date->seconds);
}

QJsonArray idSet(const QSet<QString> &ids) {
    QStringList sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    return QJsonArray::fromStringList(sorted);
}

QJsonObject dateTable(const QHash<QString, PetDate> &table) {
    QJsonObject out;
    // QHash iterates in no fixed order, but QJsonObject keeps its keys sorted, so equal tables
    // still give equal text.
    for (auto it = table.begin(); it != table.end(); ++it)
        out.insert(it.key(), it.value().seconds);
    return out;
}

QJsonArray dateList(const QList<PetDate> &dates) {
    QJsonArray out;
    for (const PetDate &d : dates)
        out.append(d.seconds);
    return out;
}

} // namespace AgendaJson
