#pragma once

// The warning the main window shows while the settings file cannot be written (its folder
// read-only, or the disk full): the settings and the download list are not being kept, and the
// folder is named so that the user can free it; new and resumed downloads wait for the list. It
// goes once a write goes through.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class UserDefaults;

class SettingsWarning : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The warning's text; empty while the settings are written.
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
public:
    // Follows the application's settings (UserDefaults::standard()).
    explicit SettingsWarning(QObject *parent = nullptr);
    SettingsWarning(UserDefaults &defaults, QObject *parent = nullptr);

    QString text() const;
    // The text naming the folder that takes nothing (in the platform's form).
    static QString textFor(const QString &folder);

signals:
    void textChanged();

private:
    QPointer<UserDefaults> m_defaults;
};
