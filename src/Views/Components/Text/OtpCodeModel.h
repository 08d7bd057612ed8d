#pragma once

// The one-time-code field's input rule: what is typed or pasted becomes ASCII digits (Persian
// digits mapped, other numbers such as Arabic-Indic digits kept, everything else dropped),
// cut to the code's length. `completed` is reported once, when an edit makes the code full:
// a further keystroke or paste into a full code does not report it again.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class OtpCodeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(int length READ length WRITE setLength NOTIFY lengthChanged)
    // The code's characters for the boxes, digits in Persian.
    Q_PROPERTY(QStringList boxes READ boxes NOTIFY codeChanged)
    Q_PROPERTY(bool isComplete READ isComplete NOTIFY codeChanged)

public:
    explicit OtpCodeModel(QObject *parent = nullptr);

    // The stored form of a typed text: numbers only (Persian digits as ASCII), at most `length`.
    static QString filter(const QString &typed, int length);

    QString code() const { return m_code; }
    // Sets the code from outside (clearing it, for instance); reports no completion.
    void setCode(const QString &code);
    int length() const { return m_length; }
    void setLength(int length);
    QStringList boxes() const;
    // Counted in characters (code points), not UTF-16 units.
    bool isComplete() const { return m_code.toUcs4().size() >= m_length; }

    // The hidden entry reports a new text (a keystroke, a deletion, a paste).
    Q_INVOKABLE void edit(const QString &typed);

signals:
    void codeChanged();
    void lengthChanged();
    void completed();

private:
    QString m_code;
    int m_length = 6;
};
