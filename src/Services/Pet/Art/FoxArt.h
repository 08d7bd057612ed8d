#pragma once

// The vector fox, seen from the side facing right, with a bushy light-tipped tail: five
// standing poses and a curled-up figure in two breathing phases, in one of four colour variants.

#include "Services/Pet/Art/PetArt.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace FoxArt {
inline constexpr QSizeF box{96, 64};
inline constexpr QSizeF points{84, 56};

struct Variant {
    QString name;
    quint32 fur;   // tail, leg sleeves, body, ears, head, snout
    quint32 shade; // outlines
    quint32 white; // tail tip, chest, inner ears, jaw, cheek
    quint32 dark;  // lower legs, ear tips, nose, pupil, eye lines
};

const QList<Variant> &variants();
const QStringList &frameNames();

// All seven frames of the variant (wrapped into range), 168 × 112 pixels each, drawn anew.
PetFrames frames(int variant);
} // namespace FoxArt
