/*
 * Reports whether the network is reachable, using Qt's network information backend. After start(),
 * one report follows on the next event loop turn and another at each change of reachability.
 */
#include "Platform/PathMonitor.h"

#include <QNetworkInformation>
#include <QPointer>
#include <QTimer>

namespace {

class SystemPathMonitor final : public PathMonitor {
public:
    void start() override {
        // A second start would connect again and send each change twice.
        if (m_started)
            return;
        m_started = true;
        QNetworkInformation *info = loadSystemBackend() ? QNetworkInformation::instance() : nullptr;
        if (info)
            connect(info, &QNetworkInformation::reachabilityChanged, this,
                    [this](QNetworkInformation::Reachability r) { emit pathUpdated(satisfied(r)); });
        // The first report comes on the next turn, as with the system's own monitor.
        QPointer<SystemPathMonitor> self(this);
        QTimer::singleShot(0, this, [self, info] {
            if (!self)
                return;
            // Without a backend the path is reported as up, once, and no further report follows.
            emit self->pathUpdated(info ? satisfied(info->reachability()) : true);
        });
    }

private:
    static bool satisfied(QNetworkInformation::Reachability r) {
        // Unknown, Local and Site also count as satisfied; only a definite disconnect does not.
        return r != QNetworkInformation::Reachability::Disconnected;
    }

    bool m_started = false;
};

} // namespace

bool PathMonitor::loadSystemBackend() {
    // Asked again, Qt answers from the backend it loaded.
    return QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
}

std::unique_ptr<PathMonitor> PathMonitor::createSystemMonitor() {
    return std::make_unique<SystemPathMonitor>();
}
