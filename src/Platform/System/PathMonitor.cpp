// GLib's headers come first: Qt's keyword macros (signals) would rename their fields.
#include <gio/gio.h>

#include "Platform/System/PathMonitor.h"

#include <QNetworkInformation>
#include <QPointer>
#include <QTimer>

namespace {

class SystemPathMonitor final : public PathMonitor {
public:
    ~SystemPathMonitor() override {
        if (m_gio)
            g_signal_handlers_disconnect_by_data(m_gio, this);
    }

    void start() override {
        if (m_started)
            return;
        m_started = true;
        QNetworkInformation *info = loadSystemBackend() ? QNetworkInformation::instance() : nullptr;
        if (info && info->backendName() == QLatin1String("glib")) {
            // Qt's GLib backend hears only GIO's connectivity, which GLib's own monitors (the
            // netlink one, wherever NetworkManager is not on the system bus) never announce: they
            // announce `network-changed` and `network-available`. The monitor is the one the
            // backend made on this thread at its load (GLibStart keeps that order); its signals
            // come on this thread's main context, which Qt's event loop runs, so the path is heard
            // when the system changes it, with no wake-up of ours in between.
            m_gio = g_network_monitor_get_default();
            g_signal_connect(m_gio, "network-changed", G_CALLBACK(&SystemPathMonitor::gioChanged), this);
            g_signal_connect(m_gio, "notify::network-available", G_CALLBACK(&SystemPathMonitor::gioNotified),
                             this);
        } else if (info) {
            connect(info, &QNetworkInformation::reachabilityChanged, this,
                    [this](QNetworkInformation::Reachability r) { emit pathUpdated(satisfied(r)); });
        }
        // The first report comes on the next turn, as with the system's own monitor.
        QPointer<SystemPathMonitor> self(this);
        QTimer::singleShot(0, this, [self, info] {
            if (!self)
                return;
            emit self->pathUpdated(self->m_gio ? bool(g_network_monitor_get_network_available(self->m_gio))
                                   : info      ? satisfied(info->reachability())
                                               : true);
        });
    }

private:
    static bool satisfied(QNetworkInformation::Reachability r) {
        return r != QNetworkInformation::Reachability::Disconnected;
    }

    static void gioChanged(GNetworkMonitor *, gboolean, gpointer self) {
        static_cast<SystemPathMonitor *>(self)->gioReport();
    }
    static void gioNotified(GNetworkMonitor *, GParamSpec *, gpointer self) {
        static_cast<SystemPathMonitor *>(self)->gioReport();
    }
    // GIO tells a change by both signals, one after the other: one report, on the next turn, says
    // the path as it is then.
    void gioReport() {
        if (m_reportPending)
            return;
        m_reportPending = true;
        QTimer::singleShot(0, this, [this] {
            m_reportPending = false;
            emit pathUpdated(g_network_monitor_get_network_available(m_gio));
        });
    }

    bool m_started = false;
    GNetworkMonitor *m_gio = nullptr; // GIO's, for the life of the process
    bool m_reportPending = false;
};

} // namespace

bool PathMonitor::loadSystemBackend() {
    // Asked again, Qt answers from the backend it loaded.
    return QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
}

std::unique_ptr<PathMonitor> PathMonitor::createSystemMonitor() {
    return std::make_unique<SystemPathMonitor>();
}
