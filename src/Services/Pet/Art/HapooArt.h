#pragma once

// The dog, seen from the side facing right, with its tail curled into a ring: six standing
// frames, two lying with the head up and two curled up asleep, in one of four coat colourings.

#include "Services/Pet/Art/PetArt.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace HapooArt {
inline constexpr QSizeF box{90, 72};
inline constexpr QSizeF points{80, 64};

struct Variant {
    QString name;
    quint32 fur;   // coat
    quint32 cream; // light markings
};

const QList<Variant> &variants();
const QStringList &frameNames();

// All ten frames of the variant (wrapped into range), 160 × 128 pixels each, drawn anew.
PetFrames frames(int variant);
} // namespace HapooArt
