#pragma once

// The donkey, seen from the side facing right: five standing poses and a lying figure in
// two breathing phases, drawn with the vector kit in one of three colour variants.

#include "Services/Pet/Art/PetArt.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace DonkeyArt {
inline constexpr QSizeF box{96, 64};
inline constexpr QSizeF points{84, 56};

struct Variant {
    QString name;
    quint32 coat;  // legs, body, neck, ears, head, tail line
    quint32 light; // belly, inner ears, muzzle
    quint32 mane;  // mane and tail tuft
    quint32 dark;  // outlines, hooves, nostril, pupil, mouth, eye arcs
};

const QList<Variant> &variants();
const QStringList &frameNames();

// All seven frames of the variant (wrapped into range), 168 × 112 pixels each, drawn anew.
PetFrames frames(int variant);
} // namespace DonkeyArt
