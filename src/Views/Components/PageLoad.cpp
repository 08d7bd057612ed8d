/*
 * Matches exactly two state names, case included; any other gives false.
 */
#include "Views/Components/PageLoad.h"

bool PageLoad::serviceAway(const QString &stateName) {
    return stateName == QStringLiteral("offline") || stateName == QStringLiteral("apiUnreachable");
}
