#pragma once

#include "Models/Common.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Reads the client's update feed (RSS with Sparkle appcast elements) into its
// newest release.
namespace AppcastParser {

// The newest release of the feed. Throws APIError::decoding when the XML is
// malformed or no item carries a version.
ApplicationInfo parse(const QByteArray &data);

// The size text of an enclosure length (absent for a missing, unreadable or
// non-positive length).
std::optional<QString> formattedFileSize(const std::optional<QString> &length);

// The version number of an item title: the first dotted number of two to four
// parts, else the whole trimmed title.
QString titleVersion(const QString &title);

} // namespace AppcastParser
