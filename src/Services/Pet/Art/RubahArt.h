#pragma once

// The neon pixel fox: a fox seen from the side, facing right, in a neon colour with dark insides, on
// a grid of 28 × 18 cells rendered at one pixel per cell.

#include "Services/Pet/Art/PetArt.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace RubahArt {
inline constexpr int width = 28;
inline constexpr int height = 18;

struct Variant {
    QString name;
    quint32 neon;
    quint32 eye;
};

const QList<Variant> &variants();
const QStringList &frameNames();

// The sleeping fox's colour: each channel of `neon` × 0.35 + the ink's × 0.65, truncated.
quint32 dim(quint32 neon);

// All seven frames of the variant (wrapped into range), 28 × 18 pixels each, drawn anew.
PetFrames frames(int variant);
} // namespace RubahArt
