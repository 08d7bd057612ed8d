#pragma once

// The rules of the right-to-left text field: keeping the field and its owner's text in step
// without feedback loops, its height and the vertical place of its line, and the focus latch.

#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace TextFieldRules {

// Field to owner, after an edit: whether the owner's text must take the field's string. When it
// must, `lastEmitted` becomes that string first.
bool fieldEdited(const QString &fieldText, const QString &ownerText, QString *lastEmitted);
// Owner to field, on every change of the owner's text: whether the field must take the owner's
// value (and `lastEmitted` with it). While the user edits, the field's own echo is left alone; a
// value the owner set itself (a clear button) replaces what is being typed.
bool ownerChanged(const QString &fieldText, const QString &ownerText, bool editing, QString *lastEmitted);

// The height of "Hg" in the font.
double lineHeight(const QFont &font);
// The field reserves the nudge above and below its line: ceil(2 * nudge + line height).
double intrinsicHeight(double lineHeight, double nudge);
// The top of the line inside a box: floor((box - ceil(line)) / 2) plus the nudge downwards
// (`flipped`: y grows downwards, as in every Qt view).
double centeredTop(double boxTop, double boxHeight, double lineHeight, double nudge, bool flipped = true);

// The focus request: asks when the flag is on and not yet asked while in a window; a false flag
// resets the latch, so a later true asks again.
struct FocusLatch {
    bool asked = false;
    // True when focus must be asked for now.
    bool update(bool wanted, bool inWindow);
};

} // namespace TextFieldRules

// The same rules for the field's QML.
class TextFieldSync : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString lastEmitted READ lastEmitted NOTIFY lastEmittedChanged)
public:
    using QObject::QObject;
    QString lastEmitted() const { return m_lastEmitted; }
    Q_INVOKABLE bool fieldEdited(const QString &fieldText, const QString &ownerText);
    Q_INVOKABLE bool ownerChanged(const QString &fieldText, const QString &ownerText, bool editing);
    Q_INVOKABLE bool requestFocus(bool wanted, bool inWindow) { return m_latch.update(wanted, inWindow); }

signals:
    void lastEmittedChanged();

private:
    QString m_lastEmitted;
    TextFieldRules::FocusLatch m_latch;
};

// The field's metrics for its QML: `TextFieldMetrics.intrinsicHeight(font, nudge)`.
class TextFieldMetrics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static double intrinsicHeight(const QFont &font, double nudge);
    Q_INVOKABLE static double centeredTop(double boxHeight, const QFont &font, double nudge);
};
