#pragma once

// The cow: a standing cow in five poses and a cow lying with folded legs in two breathing
// phases, drawn with the vector kit in one of three colour variants.

#include "Services/Pet/Art/PetArt.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace CowArt {
inline constexpr QSizeF box{96, 64};
inline constexpr QSizeF points{84, 56};

struct Variant {
    QString name;
    quint32 coat;  // body, legs, ear, head
    quint32 patch; // coat patches, tail tuft, head patch
    quint32 nose;  // muzzle and udder
    quint32 horn;  // horns
};

const QList<Variant> &variants();
const QStringList &frameNames();

// All seven frames of the variant (wrapped into range), 168 × 112 pixels each, drawn anew.
PetFrames frames(int variant);
} // namespace CowArt
