#pragma once

// Records as QML sees them: one map per record, keyed by the record's field
// names. An absent optional field is an invalid QVariant (undefined in QML).

#include "Models/Editorial.h"
#include "Models/Slider.h"
#include "Models/Software.h"

#include <QList>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace RecordVariants {

QVariantMap toMap(const Category &category);
QVariantMap toMap(const SoftwareItem &item);
QVariantMap toMap(const SliderItem &slide);
QVariantMap toMap(const AppCollection &collection);
QVariantMap toMap(const ContentArticle &article);
QVariantMap toMap(const VideoItem &video);
QVariantMap toMap(const SearchResult &result);
QVariantMap toMap(const CreatorProfile &creator);
QVariantMap toMap(const CollectionDetailResponse &collection);
QVariantMap toMap(const Compatibility &compatibility);
QVariantMap toMap(const SoftwareVersion &version);
QVariantMap toMap(const SoftwareDetail::OtherVersion &version);
QVariantMap toMap(const SoftwareDetail &detail);

template <class T>
QList<QVariantMap> toMaps(const QList<T> &records) {
    QList<QVariantMap> out;
    out.reserve(records.size());
    for (const T &record : records)
        out.append(toMap(record));
    return out;
}

template <class T>
QVariantList toList(const QList<T> &records) {
    QVariantList out;
    out.reserve(records.size());
    for (const T &record : records)
        out.append(toMap(record));
    return out;
}

// The field names of a record type: the roles of its list model.
template <class T>
QStringList keys() {
    return toMap(T{}).keys();
}

} // namespace RecordVariants
