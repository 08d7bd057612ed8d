/*
 * Finds the font files in the resources and uses that one list twice: to register the fonts with
 * Qt and to build the options. Options are read straight from the files, so they do not depend on
 * registration having run.
 */
#include "Utilities/FontLoader.h"

#include <QCollator>
#include <QDir>
#include <QFontDatabase>
#include <QRawFont>
#include <QSet>

#include <algorithm>

namespace {
const QString resourcesRoot = QStringLiteral(":/resources");
} // namespace

QStringList FontLoader::bundledFontFiles() {
    QStringList out;
    // The extension is the outer loop, so the .ttf files of both folders come before any .otf.
    // That order decides which file names a family in options().
    for (const QString &extension : {QStringLiteral("ttf"), QStringLiteral("otf"), QStringLiteral("ttc")}) {
        for (const QString &folder : {resourcesRoot + QStringLiteral("/Fonts"), resourcesRoot}) {
            const QDir dir(folder);
            for (const QString &name :
                 dir.entryList({QStringLiteral("*.") + extension}, QDir::Files, QDir::Name)) {
                const QString path = QDir::cleanPath(dir.filePath(name));
                if (!out.contains(path))
                    out << path;
            }
        }
    }
    return out;
}

QStringList FontLoader::registerBundledFonts() {
    // The lambda runs on the first call only; later calls return the same list. A file Qt cannot
    // load gives a negative id and is skipped.
    static QStringList families = [] {
        QStringList out;
        for (const QString &file : bundledFontFiles()) {
            const int id = QFontDatabase::addApplicationFont(file);
            if (id < 0)
                continue;
            for (const QString &family : QFontDatabase::applicationFontFamilies(id))
                if (!out.contains(family))
                    out << family;
        }
        return out;
    }();
    return families;
}

QString FontLoader::familyName() {
    return QStringLiteral("Vazirmatn");
}

QList<FontLoader::FontOption> FontLoader::options(const QStringList &files) {
    QList<FontOption> out;
    QSet<QString> families;
    for (const QString &file : files) {
        const QRawFont font(file, 13);
        if (!font.isValid() || font.familyName().isEmpty())
            continue;
        const QString family = font.familyName();
        if (families.contains(family))
            continue;
        families.insert(family);
        const QString style = font.styleName();
        // A family "Vazirmatn" whose face has the style "Bold" is shown as "Vazirmatn Bold";
        // without a style name the family stands alone.
        out.append({family, family, style.isEmpty() ? family : family + QLatin1Char(' ') + style});
    }
    // The collator orders names by the locale's rules instead of by character code, and the stable
    // sort leaves equal names in file order.
    QCollator collator;
    std::stable_sort(out.begin(), out.end(), [&](const FontOption &a, const FontOption &b) {
        return collator.compare(a.displayName, b.displayName) < 0;
    });
    return out;
}

QList<FontLoader::FontOption> FontLoader::availableFonts() {
    return options(bundledFontFiles());
}
