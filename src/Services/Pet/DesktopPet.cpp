#include "Services/Pet/DesktopPet.h"

#include <algorithm>
#include <limits>

namespace PetDefaults {

QString variant(PetKind kind) {
    return QStringLiteral("reveziz.pet.") + PetKinds::rawValue(kind) + QStringLiteral(".variant");
}

} // namespace PetDefaults

std::optional<qint64> PendingUpdate::major(const std::optional<QString> &version) {
    if (!version)
        return std::nullopt;
    // The prefix is taken by code point, so a number character outside the basic plane
    // belongs to it (and then fails to parse) as any other non-ASCII digit does.
    const QList<uint> points = version->toUcs4();
    qsizetype length = 0;
    while (length < points.size() && QChar::isNumber(char32_t(points[length])))
        ++length;
    if (length == 0)
        return std::nullopt;
    qint64 value = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const uint c = points[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = int(c - '0');
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool PendingUpdate::isMajorJump() const {
    const std::optional<qint64> local = major(localVersion);
    const std::optional<qint64> remote = major(remoteVersion);
    return local && remote && *local < *remote;
}
