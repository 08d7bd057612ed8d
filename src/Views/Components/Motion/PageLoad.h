#pragma once

// What a page whose load is under way shows while the service cannot be answering: the network
// monitor says it is offline or the service does not answer. A load may wait out a whole request
// time-out meanwhile; its page shows what a failed load shows (the connection placeholder, which
// reloads it when the service is back) instead of its loading shapes.

#include <QString>

namespace PageLoad {
// "offline" or "apiUnreachable".
bool serviceAway(const QString &stateName);
// The page shows its loading shapes.
inline bool loadingShown(bool isLoading, bool serviceAway) {
    return isLoading && !serviceAway;
}
// The page shows what a failed load shows.
inline bool failedShown(bool failed, bool isLoading, bool serviceAway) {
    return failed || (isLoading && serviceAway);
}
} // namespace PageLoad
