/*
 * Maps pet kinds to their stored names and Persian labels through one table, and holds the small
 * arithmetic that options, lanes, announcements and bubbles share. Names, labels and the list of
 * kinds come from the same rows, so a kind needs a row here to be stored, shown or read back.
 * Bubble times build on the character count.
 */
#include "Services/Pet/PetControl.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {
struct KindRow {
    PetKind kind;
    const char *raw;
    const char *label;
};

const KindRow kindRows[] = {
    {PetKind::none, "none", "خاموش"},          {PetKind::zezoz, "zezoz", "پیشی"},
    {PetKind::hapoo, "hapoo", "هاپو"},         {PetKind::peyk, "peyk", "پیک"},
    {PetKind::tanbal, "tanbal", "تنبل"},       {PetKind::fox, "fox", "روباه"},
    {PetKind::rubah, "rubah", "روباه پیکسلی"}, {PetKind::jeleh, "jeleh", "ژله"},
    {PetKind::panda, "panda", "پاندا"},        {PetKind::cow, "cow", "گاو"},
    {PetKind::donkey, "donkey", "الاغ"},       {PetKind::chicken, "chicken", "مرغ"},
    {PetKind::sheep, "sheep", "گوسفند"},
};

// A kind without a row falls back to the first one, so `none` has to stay at the top of the table.
const KindRow &row(PetKind kind) {
    for (const KindRow &r : kindRows) {
        if (r.kind == kind) {
            return r;
        }
    }
    return kindRows[0];
}
} // namespace

namespace PetKinds {
const QList<PetKind> &all() {
    static const QList<PetKind> kinds = [] {
        QList<PetKind> list;
        for (const KindRow &r : kindRows) {
            list.append(r.kind);
        }
        return list;
    }();
    return kinds;
}

QString rawValue(PetKind kind) {
    return QString::fromLatin1(row(kind).raw);
}

std::optional<PetKind> fromRawValue(const QString &raw) {
    for (const KindRow &r : kindRows) {
        if (raw == QLatin1String(r.raw)) {
            return r.kind;
        }
    }
    return std::nullopt;
}

QString label(PetKind kind) {
    return QString::fromUtf8(row(kind).label);
}
} // namespace PetKinds

PetOptions PetOptions::clamped() const {
    PetOptions options = *this;
    options.variant = std::max<qint64>(0, variant);
    options.chase = std::clamp(chase, 0, 3);
    options.trash = std::clamp(trash, 0, 2);
    options.roaming = std::clamp(roaming, 0, 2);
    options.talk = std::clamp(talk, 0, 3);
    return options;
}

double Lane::clamp(double value) const {
    // With crossed bounds (minX above maxX) the result is maxX, a case std::clamp leaves
    // undefined.
    return std::min(std::max(value, minX), maxX);
}

void Announcement::tap() {
    if (resolved) {
        return;
    }
    // Set before the callback runs, so a tap made from inside onTap does nothing.
    resolved = true;
    if (onTap) {
        onTap();
    }
}

int PetControl::characters(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder starts at 0 and each step closes one grapheme, so an emoji built from several
    // code points counts once and an empty text gives 0.
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

double PetControl::readingTime(const QString &text) {
    return std::max(4.5, 2.5 + 0.11 * characters(text));
}

double PetControl::bubbleSeconds(const QString &text, double seconds) {
    // Eight characters give 2.0 s; nine already give 0.8 × 4.5 = 3.6 s, because the 4.5 s floor of
    // the reading time holds up to 18 characters.
    const double usual = characters(text) <= 8 ? 2.0 : 0.8 * readingTime(text);
    return std::max(seconds, usual);
}

QList<double> PetControl::keyTimes(const QList<double> &durations) {
    double total = 0;
    for (double d : durations) {
        total += d;
    }
    QList<double> times;
    double sum = 0;
    for (double d : durations) {
        // Durations 1, 1, 2 give 0, 0.25, 0.5 and the closing 1. A zero total gives zeros instead
        // of dividing by zero.
        times.append(total > 0 ? sum / total : 0);
        sum += d;
    }
    times.append(1.0);
    return times;
}
