/*
 * Decides whether a chase, bee or trash scene is due by testing level, recent input and spacing,
 * and rolling last. The functions keep no state, so the caller must supply the elapsed times.
 */
#include "Services/Pet/Species/SceneRules.h"

#include <algorithm>

namespace SceneRules {
bool chaseDue(int chaseLevel, double secondsSinceInput, double secondsSinceLastChase, const Roll &roll) {
    const int level = std::min(chaseLevel, 3);
    // The lower check also protects `periods[level - 1]`. Exactly 600 s still blocks.
    if (level < 1 || secondsSinceInput >= 60 || secondsSinceLastChase <= 600) {
        return false;
    }
    static constexpr double periods[] = {3600, 1200, 600};
    // Chances per call are 1/60, 1/20 and 1/10 for levels 1 to 3.
    return roll() < 60.0 / periods[level - 1];
}

bool beeDue(int chaseLevel, double secondsSinceInput, double secondsSinceLastBee, const Roll &roll) {
    const int level = std::min(chaseLevel, 3);
    if (level < 1 || secondsSinceInput >= 60 || secondsSinceLastBee <= 300) {
        return false;
    }
    static constexpr double periods[] = {3600, 1500, 700};
    return roll() < 8.0 / periods[level - 1];
}

bool trashDue(int trashLevel, bool hasTrashScene, bool trashKnownOrHangs, double secondsSinceInput,
              std::optional<double> secondsSinceLastTrash, const Roll &roll) {
    const int level = std::min(trashLevel, 2);
    if (level < 1 || !hasTrashScene || !trashKnownOrHangs || secondsSinceInput >= 60) {
        return false;
    }
    const double spacing = level == 1 ? 86400 : 10800;
    // Without a stored visit there is no spacing to respect.
    if (secondsSinceLastTrash && *secondsSinceLastTrash <= spacing) {
        return false;
    }
    return roll() < 0.08;
}
} // namespace SceneRules
