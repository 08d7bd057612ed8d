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
