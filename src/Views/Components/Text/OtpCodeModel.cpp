/*
 * Reduces typed text to a code of limited length and derives the boxes from it. Input goes through
 * edit, which filters, stores and then reports completion; setCode stores its text unfiltered.
 */
#include "Views/Components/Text/OtpCodeModel.h"

#include "Utilities/PersianFormatter.h"

OtpCodeModel::OtpCodeModel(QObject *parent)
    : QObject(parent) {}

QString OtpCodeModel::filter(const QString &typed, int length) {
    const QString latin = PersianFormatter::toEnglish(typed);
    QString out;
    int kept = 0;
    // Walks code points, so a digit stored as a surrogate pair counts once. With length 6, "12-34
    // 567" gives "123456".
    for (const uint code : latin.toUcs4()) {
        if (kept >= length)
            break;
        const char32_t c = code;
        // Numbers of any script (decimal, digit or other numeric types) are kept as they are.
        if (!QChar::isNumber(c))
            continue;
        out.append(QString::fromUcs4(&c, 1));
        ++kept;
    }
    return out;
}

void OtpCodeModel::setCode(const QString &code) {
    if (m_code == code)
        return;
    m_code = code;
    emit codeChanged();
}

void OtpCodeModel::setLength(int length) {
    length = std::max(1, length);
    if (m_length == length)
        return;
    m_length = length;
    // The code itself is not cut, but boxes and isComplete depend on the length and notify through
    // codeChanged.
    emit lengthChanged();
    emit codeChanged();
}

QStringList OtpCodeModel::boxes() const {
    QStringList out;
    for (const uint code : m_code.toUcs4()) {
        if (out.size() >= m_length)
            break;
        const char32_t c = code;
        out.append(PersianFormatter::toPersian(QString::fromUcs4(&c, 1)));
    }
    return out;
}

void OtpCodeModel::edit(const QString &typed) {
    // Read before setCode: going from five digits to six reports completion, replacing six with
    // six does not.
    const bool wasComplete = isComplete();
    const QString cleaned = filter(typed, m_length);
    setCode(cleaned);
    if (!wasComplete && isComplete())
        emit completed();
}
