#pragma once

// The jelly: a translucent dome on a soft shadow with a two-colour gradient, squashed and
// stretched about the middle of its base; six frames in one of four colour variants.

#include "Services/Pet/Art/PetArt.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace JelehArt {
inline constexpr QSizeF box{90, 76};
inline constexpr QSizeF points{64, 54};

struct Variant {
    QString name;
    quint32 top;    // gradient colour at the top of the dome
    quint32 bottom; // gradient colour at the base, outer glow
    quint32 rim;    // outline
};

const QList<Variant> &variants();
const QStringList &frameNames();

// All six frames of the variant (wrapped into range), 128 × 108 pixels each, drawn anew.
PetFrames frames(int variant);
} // namespace JelehArt
