#pragma once

// Whether anyone can be looking at the screen. Not while the screen is locked, the displays
// sleep or the session is not the active one (each told by the desktop's signals as it happens),
// nor once nobody has touched the keyboard or the pointer for `awaySeconds` (the desktop's idle
// time, read when asked). What moves by itself on screen (a banner's advance, a spinner) holds
// still meanwhile. One per process, fed by the same desktop sources as the pet; without sources
// the user is always there.

#include "Platform/System/PetDesktop.h"

#include <QList>
#include <QMetaObject>
#include <QObject>

#include <memory>

class UserPresence : public QObject {
    Q_OBJECT
public:
    // As long as the pet takes to grow drowsy.
    static constexpr double awaySeconds = 120;

    static UserPresence &shared();

    // The desktop's idle time and session; none: never away, the screen always seen.
    void setSources(std::shared_ptr<PetIdle> idle, std::shared_ptr<PetSession> session);

    // Locked, asleep or another session's turn: nothing on screen is seen.
    bool screenHidden() const { return m_locked || m_asleep || !m_sessionActive; }
    // The screen is hidden, or nobody has touched the keyboard or the pointer for `awaySeconds`.
    bool away() const;
    // Seconds since anyone touched the keyboard or the pointer; 0 without the desktop's idle time.
    double idleSeconds() const;

signals:
    void screenHiddenChanged();

private:
    void set(bool &flag, bool value);

    std::shared_ptr<PetIdle> m_idle;
    std::shared_ptr<PetSession> m_session;
    QList<QMetaObject::Connection> m_links;
    bool m_locked = false;
    bool m_asleep = false;
    bool m_sessionActive = true;
};
