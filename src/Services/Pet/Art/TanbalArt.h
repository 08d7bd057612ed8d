#pragma once

// The sloth, seen from the front, hanging by both arms from whatever it is placed under;
// body and head shaded with radial gradients; nine frames in one of three fur colourings.

#include "Services/Pet/Art/PetArt.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace TanbalArt {
inline constexpr QSizeF box{90, 100};
inline constexpr QSizeF points{64, 72};

struct Variant {
    QString name;
    quint32 light; // centre of the body and head shading
    quint32 mid;   // arms
    quint32 dark;  // edge of the shading, feet
};

const QList<Variant> &variants();
const QStringList &frameNames();

// All nine frames of the variant (wrapped into range), 128 × 144 pixels each, drawn anew.
PetFrames frames(int variant);
} // namespace TanbalArt
