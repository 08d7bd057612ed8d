// What the lints over the view sources share.
#pragma once

#include <QString>

namespace QmlSource {

// The source without comments (a block comment leaves its line breaks, so lines keep their
// numbers); string literals are kept as they are.
inline QString withoutComments(const QString &source) {
    QString out;
    out.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        if (c == u'"' || c == u'\'' || c == u'`') {
            const qsizetype start = i;
            for (++i; i < source.size() && source[i] != c; ++i)
                if (source[i] == u'\\')
                    ++i;
            out += source.mid(start, i - start + 1);
        } else if (c == u'/' && i + 1 < source.size() && source[i + 1] == u'/') {
            while (i < source.size() && source[i] != u'\n')
                ++i;
            out += u'\n';
        } else if (c == u'/' && i + 1 < source.size() && source[i + 1] == u'*') {
            const qsizetype end = source.indexOf(QStringLiteral("*/"), i + 2);
            for (qsizetype k = i; k < (end < 0 ? source.size() : end + 2); ++k)
                if (source[k] == u'\n')
                    out += u'\n';
            i = end < 0 ? source.size() : end + 1;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace QmlSource
