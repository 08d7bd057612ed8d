#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The font files shipped in the application's resources: registers them for the process and
// lists them as font options (one per family) for the appearance settings.
namespace FontLoader {

struct FontOption {
    QString id;          // the family name
    QString familyName;  // the value stored as the chosen family
    QString displayName; // the name of the face that was read ("Vazirmatn Regular")

    friend bool operator==(const FontOption &, const FontOption &) = default;
};

// Registers every bundled font once; returns the family names that were added.
QStringList registerBundledFonts();
// The family of the bundled Persian font ("Vazirmatn").
QString familyName();

// The bundled font files (".ttf", ".otf", ".ttc" in the resources' "Fonts" folder and at their
// top level), each once.
QStringList bundledFontFiles();
// One option per family of the bundled fonts, sorted by display name.
QList<FontOption> availableFonts();
// The same for any font files: files that are not fonts are left out; a collection gives its
// first face; the first file of a family wins.
QList<FontOption> options(const QStringList &files);

} // namespace FontLoader
