#pragma once

#include <QString>

// The extension after the last dot of a file name ("" when there is none, when the name
// ends with the dot, or when it starts with its only dot).
inline QString pathExtension(const QString &fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == fileName.size() - 1)
        return {};
    return fileName.mid(dot + 1);
}

// The extension of a file name kept to what a file type is named by: the ASCII letters and
// digits it starts with, at most `maxLength` of them ("" when it starts with anything else).
inline QString plainExtension(const QString &fileName, qsizetype maxLength = 8) {
    const QString extension = pathExtension(fileName);
    qsizetype kept = 0;
    while (kept < extension.size() && kept < maxLength) {
        const char16_t c = extension.at(kept).unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            break;
        ++kept;
    }
    return extension.left(kept);
}
