#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QUrl>

class QGuiApplication;
class QQuickWindow;

// The application entry: prepares the process (names, right-to-left layout, fonts),
// owns the QML engine and shows the main window.
class RevezizApp : public QObject {
    Q_OBJECT
public:
    explicit RevezizApp(QObject *parent = nullptr);
    ~RevezizApp() override;

    // Process-wide set-up; runs once however often it is called.
    static void configureApplication(QGuiApplication &app);

    // The root QML file of the main window.
    static QUrl mainWindowUrl();

    // Loads the main window; false when the QML could not be loaded.
    bool start();

    QQmlApplicationEngine &engine() { return m_engine; }
    QQuickWindow *mainWindow() const;

private:
    QQmlApplicationEngine m_engine;
    QPointer<QQuickWindow> m_window;
};

// Registers the C++ types of the QML module "Reveziz" and makes the module importable
// by the engine. Safe to call more than once.
void registerRevezizQmlModule(QQmlEngine &engine);
