#pragma once

#include <QObject>

#include <memory>

// Watches whether the machine has a usable network path. After start() it reports the
// current path soon (on a later turn of the event loop) and then every change, on the
// main thread.
class PathMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PathMonitor() override = default;

    virtual void start() = 0;

    // The reachability reported by the system: a path exists unless the system says it is
    // disconnected; without a reachability backend the path counts as satisfied. With Qt's GLib
    // backend (where NetworkManager is not there), GIO's own monitor is heard: its
    // `network-changed` and `network-available`, as they come (no poll).
    static std::unique_ptr<PathMonitor> createSystemMonitor();

    // Loads the system's reachability backend, once per process, on the main thread (the system
    // monitor's start does it too); false when there is none. GLibStart loads it before any other
    // thread uses GLib.
    static bool loadSystemBackend();

signals:
    void pathUpdated(bool satisfied);
};
