#include "Utilities/FontLoader.h"

#include <QDir>
#include <QFontDatabase>

QStringList FontLoader::registerBundledFonts() {
    static QStringList families = [] {
        QStringList out;
        const QDir dir(":/resources/Fonts");
        for (const QString &name : dir.entryList({"*.ttf", "*.otf"}, QDir::Files, QDir::Name)) {
            const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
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
