#pragma once

// The panda: a standing panda in five poses and a lying panda with raised legs in two breathing
// phases, drawn with the vector kit in one of three colour variants.

#include "Services/Pet/Art/PetArt.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace PandaArt {
inline constexpr QSizeF box{96, 64};
inline constexpr QSizeF points{84, 56};

struct Variant {
    QString name;
    quint32 light; // body and head
    quint32 dark;  // legs, shoulder band, tail, ears, eye patches
    quint32 line;  // outlines, pupils, nose, mouth
};

const QList<Variant> &variants();
const QStringList &frameNames();

// All seven frames of the variant (wrapped into range), 168 × 112 pixels each, drawn anew.
PetFrames frames(int variant);
} // namespace PandaArt
