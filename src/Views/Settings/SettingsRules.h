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
    // The pet manager's colour variant as a plain integer for the views.
    Q_PROPERTY(int petVariant READ petVariant WRITE setPetVariant NOTIFY petVariantChanged)

public:
    explicit SettingsRules(QObject *parent = nullptr);

    // "پیش‌فرض", "بزرگ", "بزرگ‌تر", "خیلی بزرگ", or "+n" for any other step.
    Q_INVOKABLE static QString fontSizeLabel(int offset);
    // The description of a pet kind by its name ("zezoz", ...); empty for none or unknown.
    Q_INVOKABLE static QString blurb(const QString &kind);
    // The colour tiles of a pet kind: [{name, color}]; none for none or an unknown kind.
    Q_INVOKABLE static QVariantList petVariants(const QString &kind);
    // Whether a kind has a preview picture (image://petpreview/<kind>/<variant>); the "nosign"
    // symbol stands in otherwise.
    Q_INVOKABLE static bool hasPetPreview(const QString &kind, int variant);
    // Pixel-art kinds are drawn without smoothing.
    Q_INVOKABLE static bool isPixelArt(const QString &kind);
    static QVariantList appearanceModes();
    static QVariantList petLevels();
    static QVariantList petSwitches();
    int petVariant() const;
    void setPetVariant(int variant);

signals:
    void petVariantChanged();
};
