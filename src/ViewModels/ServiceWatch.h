#pragma once

// What a screen model whose load may wait on a silent service follows of the network monitor:
// whether the service cannot be answering now (the monitor says offline or that the service does
// not answer), and when it is back. A load under way meanwhile shows what a failed load shows,
// the connection placeholder, instead of its spinner; once the monitor says online again, the
// model loads anew rather than wait out the request's time-out. Without a monitor the service is
// taken to be there. Main thread only.

#include <QObject>
#include <QPointer>

class NetworkMonitor;

class ServiceWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    NetworkMonitor *network() const { return m_network; }
    void setNetwork(NetworkMonitor *network);
    // Offline, or the service does not answer.
    bool away() const { return m_away; }

signals:
    void awayChanged();
    // Online again after being away.
    void returned();

private:
    void follow();

    QPointer<NetworkMonitor> m_network;
    bool m_away = false;
    // Away since the service last answered.
    bool m_missed = false;
};
