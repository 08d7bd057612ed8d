#pragma once

// The connection-help screen's state: the header and status lines for the monitor's state,
// the DNS comparison card (opened on request; its first opening runs the comparison), one row
// per resolver, the tip when any resolver found the service, and the desktop's network
// settings, started with a fixed argument list when one of the known tools is installed.

#include "Networking/DNSDiagnostic.h"
#include "Services/NetworkMonitor.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class DiagnosticsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool offline READ offline NOTIFY stateChanged)
    Q_PROPERTY(QString heroTitle READ heroTitle NOTIFY stateChanged)
    Q_PROPERTY(QString heroMessage READ heroMessage NOTIFY stateChanged)
    // "warning" or "danger".
    Q_PROPERTY(QString heroTone READ heroTone NOTIFY stateChanged)
    // [{icon, color ("danger"/"success"/"warning"), text}]
    Q_PROPERTY(QVariantList statusLines READ statusLines NOTIFY stateChanged)
    Q_PROPERTY(bool showDiagnostic READ showDiagnostic NOTIFY showDiagnosticChanged)
    Q_PROPERTY(QString toggleTitle READ toggleTitle NOTIFY showDiagnosticChanged)
    Q_PROPERTY(QString toggleIcon READ toggleIcon NOTIFY showDiagnosticChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY resultsChanged)
    // [{id, provider, ok, detail, badge}]
    Q_PROPERTY(QVariantList rows READ rows NOTIFY resultsChanged)
    Q_PROPERTY(bool hasAnyWorking READ hasAnyWorking NOTIFY resultsChanged)
    Q_PROPERTY(bool canOpenNetworkSettings READ canOpenNetworkSettings CONSTANT)
    Q_PROPERTY(QString tipText READ tipText CONSTANT)

public:
    using Resolver = std::function<QCoro::Task<QList<DNSDiagnostic::ProviderResult>>()>;
    // A program found on the PATH and its fixed arguments.
    struct Launcher {
        QString program;
        QStringList arguments;
    };

    // Over the published app-wide state's monitor (ViewEnvironment).
    explicit DiagnosticsModel(QObject *parent = nullptr);
    DiagnosticsModel(NetworkMonitor &network, Resolver resolver, QObject *parent = nullptr);

    // "حل شد در ۸۷ میلی‌ثانیه" for a success, the error text (or "خطا") otherwise.
    static QString detailLine(const DNSDiagnostic::ProviderResult &result);
    // The first installed network-settings tool, as `find` (QStandardPaths::findExecutable by
    // default) locates it; none when no known tool is installed.
    static std::optional<Launcher>
    networkSettingsLauncher(const std::function<QString(const QString &)> &find);

    bool offline() const;
    QString heroTitle() const;
    QString heroMessage() const;
    QString heroTone() const;
    QVariantList statusLines() const;
    bool showDiagnostic() const { return m_showDiagnostic; }
    QString toggleTitle() const;
    QString toggleIcon() const;
    bool isRunning() const { return m_isRunning; }
    QVariantList rows() const;
    bool hasAnyWorking() const;
    bool canOpenNetworkSettings() const;
    static QString tipText();

    // The header's retry: checks the service again.
    Q_INVOKABLE void retry();
    // Opens or closes the card; opening it with no rows runs the comparison.
    Q_INVOKABLE void toggle();
    // "اجرای مجدد".
    Q_INVOKABLE void run();
    Q_INVOKABLE void openNetworkSettings();

    QCoro::Task<void> runDiagnostic();

signals:
    void stateChanged();
    void showDiagnosticChanged();
    void resultsChanged();

private:
    QPointer<NetworkMonitor> m_network;
    Resolver m_resolve;
    QList<DNSDiagnostic::ProviderResult> m_results;
    bool m_isRunning = false;
    bool m_showDiagnostic = false;
};
