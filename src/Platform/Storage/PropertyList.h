#pragma once

// A small reader of property lists, the key-value files application bundles carry
// ("Contents/Info.plist") and that disk-image tools print. Reads the XML form and the
// binary form ("bplist00").
//
// Values come back as QVariant: a dictionary as QVariantMap, an array as QVariantList,
// a string as QString, an integer as qint64, a real as double, a Boolean as bool, a
// date as QDateTime (UTC) and data as QByteArray. A reader can so tell a text value
// from a number-typed one.

#include <QByteArray>
#include <QVariant>

#include <optional>

namespace PropertyList {

// The root value of a property list in either form; absent when the data is neither
// form or is malformed (truncated, out-of-range references, cycles, unknown elements,
// a dictionary key that is not text).
std::optional<QVariant> parse(const QByteArray &data);

// The two forms on their own.
std::optional<QVariant> parseXml(const QByteArray &data);
std::optional<QVariant> parseBinary(const QByteArray &data);

// The text held under a key of a dictionary, absent when the key is missing or its
// value is not text.
std::optional<QString> text(const QVariantMap &dictionary, const QString &key);

} // namespace PropertyList
