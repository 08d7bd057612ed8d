#pragma once

// The drone: a small flying robot with two rotors, an antenna, a body in the hull colour and a
// face screen; seven frames differing in rotor width and face, in one of four hull colours.

#include "Services/Pet/Art/PetArt.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace PeykArt {
inline constexpr QSizeF box{90, 80};
inline constexpr QSizeF points{72, 64};

struct Variant {
    QString name;
    quint32 hull; // body
};

const QList<Variant> &variants();
const QStringList &frameNames();

// All seven frames of the variant (wrapped into range), 144 × 128 pixels each, drawn anew.
PetFrames frames(int variant);

// The pale light cone the drone shines down: 40 × 50 points (80 × 100 pixels), 8 points wide at the
// top and 40 at the bottom. Drawn once and shared.
const QImage &beam();
} // namespace PeykArt
