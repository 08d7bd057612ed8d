#pragma once

// When the controller's periodic decision plays the chase, the bee and the trash visit. Pure rules:
// the controller passes the times it measured and its source of uniform rolls in [0, 1), which is
// drawn from only once every other condition holds (so a closed gate costs no draw).

#include <functional>
#include <optional>

namespace SceneRules {
using Roll = std::function<double()>;

// The chase: chase level 1–3 (above 3 counts as 3), input under 60 s, more than 600 s since the
// last chase, and a roll below 60 / T with T = 3600, 1200, 600 for levels 1, 2, 3.
bool chaseDue(int chaseLevel, double secondsSinceInput, double secondsSinceLastChase, const Roll &roll);
// The bee: chase level above 0 (above 3 counts as 3), input under 60 s, more than 300 s since the
// last bee (or since the controller was made), and a roll below 8 / T with T = 3600, 1500, 700.
bool beeDue(int chaseLevel, double secondsSinceInput, double secondsSinceLastBee, const Roll &roll);
// The trash visit: trash level 1 or 2 (above 2 counts as 2), a trash builder, the trash's x known
// or a hanging species, input under 60 s, more than 86400 s (level 1) or 10800 s (level 2) since
// the last visit (always, when none is stored), and a roll below 0.08.
bool trashDue(int trashLevel, bool hasTrashScene, bool trashKnownOrHangs, double secondsSinceInput,
              std::optional<double> secondsSinceLastTrash, const Roll &roll);
} // namespace SceneRules
