#pragma once

#include <QStringList>

// Registers the font files shipped in the application's resources.
namespace FontLoader {
// Registers every bundled font once; returns the family names that were added.
QStringList registerBundledFonts();
// The family of the bundled Persian font ("Vazirmatn").
QString familyName();
} // namespace FontLoader
