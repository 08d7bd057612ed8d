#pragma once

// The hen, seen from the side facing right: five standing poses and a resting figure in two
// breathing phases, drawn with the vector kit in one of three colour variants.

#include "Services/Pet/Art/PetArt.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace ChickenArt {
inline constexpr QSizeF box{64, 64};
inline constexpr QSizeF points{56, 56};

struct Variant {
    QString name;
    quint32 body;  // tail, body, head
    quint32 shade; // inner tail patch and wing
};

const QList<Variant> &variants();
const QStringList &frameNames();

// All seven frames of the variant (wrapped into range), 112 × 112 pixels each, drawn anew.
PetFrames frames(int variant);
} // namespace ChickenArt
