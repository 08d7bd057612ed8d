#pragma once

// Reading and writing of the stored agenda document's values: a date is a JSON number of
// seconds since 2001-01-01T00:00:00Z, a set of update ids a JSON array of strings, a
// table from update id to date a JSON object. Reads fail on any value of another type.

#include "Models/Common.h"
#include "Services/Pet/PetDate.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <optional>

namespace AgendaJson {

std::optional<PetDate> asDate(const QJsonValue &value);
std::optional<QSet<QString>> asIdSet(const QJsonValue &value);
std::optional<QHash<QString, PetDate>> asDateTable(const QJsonValue &value);
std::optional<QList<PetDate>> asDateList(const QJsonValue &value);

// Writes the date under the key only when there is one.
void putDate(QJsonObject &object, const char *key, const std::optional<PetDate> &date);
// Sorted, so the same set always gives the same text.
QJsonArray idSet(const QSet<QString> &ids);
QJsonObject dateTable(const QHash<QString, PetDate> &table);
QJsonArray dateList(const QList<PetDate> &dates);

} // namespace AgendaJson
