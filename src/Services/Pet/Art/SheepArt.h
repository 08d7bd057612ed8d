#pragma once

// The sheep, seen from the side facing right: a fleece of rimmed puffs on four dark legs, a
// dark head with a woolly topknot; five standing poses and a lying figure in two breathing phases.

#include "Services/Pet/Art/PetArt.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace SheepArt {
inline constexpr QSizeF box{96, 64};
inline constexpr QSizeF points{84, 56};

struct Variant {
    QString name;
    quint32 wool; // fleece, topknot, mouth line
    quint32 face; // legs, ear, head
};

const QList<Variant> &variants();
const QStringList &frameNames();

// All seven frames of the variant (wrapped into range), 168 × 112 pixels each, drawn anew.
PetFrames frames(int variant);
} // namespace SheepArt
