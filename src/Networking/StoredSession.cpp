/*
 * Starts two background reads once, counts them down and emits finished() after the second, which
 * resumes the coroutines waiting in read().
 */
#include "Networking/StoredSession.h"

#include "Networking/AuthTokenStore.h"
#include "Networking/CookieStore.h"

#include <QCoro/QCoroSignal>

StoredSession &StoredSession::instance() {
    // Lives as long as the process, as the API client does.
    static StoredSession *session = new StoredSession();
    return *session;
}

void StoredSession::preload() {
    StoredSession &session = instance();
    if (session.m_started)
        return;
    session.m_started = true;
    // Set before either read starts, so a callback that runs at once still finds the full count.
    session.m_pending = 2;
    const auto oneRead = [] {
        StoredSession &self = instance();
        if (--self.m_pending > 0)
            return;
        self.m_read = true;
        emit self.finished();
    };
    CookieStore::restoreSharedInBackground(oneRead);
    AuthTokenStore::preload(oneRead);
}

bool StoredSession::isRead() {
    return instance().m_read;
}

QCoro::Task<void> StoredSession::read() {
    preload();
    // Without this check, a call made after finished() was emitted would wait for good.
    if (isRead())
        co_return;
    co_await qCoro(&instance(), &StoredSession::finished);
}
