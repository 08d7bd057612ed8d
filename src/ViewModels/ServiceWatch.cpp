/*
 * Each state change of the monitor, and each swap of the monitor itself, runs follow(), which
 * derives the away flag from the state and remembers in m_missed an absence that has yet to end.
 */
#include "ViewModels/ServiceWatch.h"

#include "Services/NetworkMonitor.h"

void ServiceWatch::setNetwork(NetworkMonitor *network) {
    if (network == m_network)
        return;
    if (m_network)
        disconnect(m_network, nullptr, this, nullptr);
    m_network = network;
    if (m_network)
        connect(m_network, &NetworkMonitor::stateChanged, this, &ServiceWatch::follow);
    follow();
}

void ServiceWatch::follow() {
    using State = NetworkMonitor::State;
    const State state = m_network ? m_network->state() : State::online;
    const bool away = state == State::offline || state == State::apiUnreachable;
    // A check that announces itself ("checking") may stand between the two.
    m_missed = m_missed || away;
    // Offline, checking, online: m_away is already false at checking, so m_missed carries the
    // absence on to online.
    const bool back = m_missed && state == State::online;
    if (back)
        m_missed = false;
    if (away != m_away) {
        m_away = away;
        emit awayChanged();
    }
    if (back)
        emit returned();
}
