/*
 * Decides when text passes between a field and its owner, and computes the field's line placement.
 * Both directions share lastEmitted: fieldEdited records what goes to the owner, and ownerChanged
 * recognises that value when it comes back. TextFieldSync keeps this state between calls.
 */
#include "Views/Components/Text/TextFieldRules.h"

#include <QFontMetricsF>

#include <cmath>

bool TextFieldRules::fieldEdited(const QString &fieldText, const QString &ownerText, QString *lastEmitted) {
    if (fieldText == ownerText)
        return false;
    *lastEmitted = fieldText;
    return true;
}

bool TextFieldRules::ownerChanged(const QString &fieldText, const QString &ownerText, bool editing,
                                  QString *lastEmitted) {
    if (fieldText == ownerText)
        return false;
    // With "ab" sent and "abc" already in the field, an owner value of "ab" is the field's own
    // echo; taking it would lose the "c".
    if (editing && ownerText == *lastEmitted)
        return false;
    *lastEmitted = ownerText;
    return true;
}

double TextFieldRules::lineHeight(const QFont &font) {
    return QFontMetricsF(font).boundingRect(QStringLiteral("Hg")).height();
}

double TextFieldRules::intrinsicHeight(double lineHeight, double nudge) {
    return std::ceil(2 * nudge + lineHeight);
}

double TextFieldRules::centeredTop(double boxTop, double boxHeight, double lineHeight, double nudge,
                                   bool flipped) {
    // For a box of 40, a line of 17.2 and a nudge of 2: the line counts as 18, half the rest is
    // 11, and the top is 13 (9 when not flipped).
    const double line = std::ceil(lineHeight);
    return boxTop + std::floor((boxHeight - line) * 0.5) + (flipped ? 1 : -1) * nudge;
}

bool TextFieldRules::FocusLatch::update(bool wanted, bool inWindow) {
    if (!wanted) {
        asked = false;
        return false;
    }
    if (asked || !inWindow)
        return false;
    // Set only once in a window, so a request made earlier stays open for a later update.
    asked = true;
    return true;
}

bool TextFieldSync::fieldEdited(const QString &fieldText, const QString &ownerText) {
    // The rule writes through the pointer, so the old value is kept to tell whether to signal.
    const QString before = m_lastEmitted;
    const bool write = TextFieldRules::fieldEdited(fieldText, ownerText, &m_lastEmitted);
    if (m_lastEmitted != before)
        emit lastEmittedChanged();
    return write;
}

bool TextFieldSync::ownerChanged(const QString &fieldText, const QString &ownerText, bool editing) {
    const QString before = m_lastEmitted;
    const bool write = TextFieldRules::ownerChanged(fieldText, ownerText, editing, &m_lastEmitted);
    if (m_lastEmitted != before)
        emit lastEmittedChanged();
    return write;
}

double TextFieldMetrics::intrinsicHeight(const QFont &font, double nudge) {
    return TextFieldRules::intrinsicHeight(TextFieldRules::lineHeight(font), nudge);
}

double TextFieldMetrics::centeredTop(double boxHeight, const QFont &font, double nudge) {
    return TextFieldRules::centeredTop(0, boxHeight, TextFieldRules::lineHeight(font), nudge);
}
