#pragma once

// Trimming that keeps line breaks: the tab and the Unicode space separators
// (trimHorizontalSpace), or the tab and the plain space alone (trimSpacesAndTabs).

#include <QChar>
#include <QString>
#include <QStringView>

inline bool isHorizontalSpace(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

inline QStringView trimHorizontalSpace(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text[begin]))
        ++begin;
    while (end > begin && isHorizontalSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// The plain space and the tab only, at both ends: what the sign-in fields and the session trim
// before they judge a name, a number or a code.
inline QString trimSpacesAndTabs(const QString &text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}
