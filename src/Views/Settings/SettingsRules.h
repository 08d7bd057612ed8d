#pragma once

// The settings screen's fixed texts and choices: the names of the font-size steps, the
// appearance tiles, and the pet card's behaviours (titles, labels of each level, switches) and
// the description of each pet.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class SettingsRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // [{id, label, icon}] for system, light, dark.
    Q_PROPERTY(QVariantList appearanceModes READ appearanceModes CONSTANT)
    // [{setting, title, labels: [..]}] in order: chase, trash, roaming, talk.
    Q_PROPERTY(QVariantList petLevels READ petLevels CONSTANT)
    // [{setting, title}] in order.
    Q_PROPERTY(QVariantList petSwitches READ petSwitches CONSTANT)

public:
    explicit SettingsRules(QObject *parent = nullptr);

    // "پیش‌فرض", "بزرگ", "بزرگ‌تر", "خیلی بزرگ", or "+n" for any other step.
    Q_INVOKABLE static QString fontSizeLabel(int offset);
    // The description of a pet kind by its name ("zezoz", ...); empty for none or unknown.
    Q_INVOKABLE static QString blurb(const QString &kind);
    static QVariantList appearanceModes();
    static QVariantList petLevels();
    static QVariantList petSwitches();
};
