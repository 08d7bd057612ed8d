/*
 * Folds three session flags and an idle clock into one answer. setSources() swaps both sources and
 * ties the session's signals to the flags through set(). Idle time raises no signal here, so a
 * caller has to ask away() again to notice it.
 */
#include "Services/UserPresence.h"

UserPresence &UserPresence::shared() {
    static UserPresence presence;
    return presence;
}

void UserPresence::setSources(std::shared_ptr<PetIdle> idle, std::shared_ptr<PetSession> session) {
    for (const QMetaObject::Connection &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_idle = std::move(idle);
    m_session = std::move(session);
    // Taken before the flags return to their defaults, so replacing a locked session still
    // announces that the screen can be seen.
    const bool wasHidden = screenHidden();
    m_locked = false;
    m_asleep = false;
    m_sessionActive = true;
    if (m_session) {
        m_links << connect(m_session.get(), &PetSession::lockedChanged, this,
                           [this](bool locked) { set(m_locked, locked); });
        m_links << connect(m_session.get(), &PetSession::displaySleepChanged, this,
                           [this](bool asleep) { set(m_asleep, asleep); });
        m_links << connect(m_session.get(), &PetSession::sessionActiveChanged, this,
                           [this](bool active) { set(m_sessionActive, active); });
    }
    if (screenHidden() != wasHidden)
        emit screenHiddenChanged();
}

bool UserPresence::away() const {
    return screenHidden() || (m_idle && m_idle->idleSeconds() >= awaySeconds);
}

double UserPresence::idleSeconds() const {
    return m_idle ? m_idle->idleSeconds() : 0;
}

// The flags overlap: locking while the displays already sleep changes one flag but not
// screenHidden(), so nothing is emitted.
void UserPresence::set(bool &flag, bool value) {
    const bool wasHidden = screenHidden();
    flag = value;
    if (screenHidden() != wasHidden)
        emit screenHiddenChanged();
}
