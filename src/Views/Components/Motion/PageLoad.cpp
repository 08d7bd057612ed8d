/*
 * Matches state names exactly; any other name counts as not away.
 */
#include "Views/Components/Motion/PageLoad.h"

bool PageLoad::serviceAway(const QString &stateName) {
    return stateName == QStringLiteral("offline") || stateName == QStringLiteral("apiUnreachable");
}
