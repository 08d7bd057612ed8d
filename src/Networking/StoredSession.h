#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

// The sign-in session the secret store keeps (the cookie copy and the sign-in token), read into
// memory once, in the background, from the start of the API client: the way to the first screen
// never waits for the secret store, and the first requests wait only while the reading is still
// under way. Main thread.
class StoredSession : public QObject {
    Q_OBJECT
public:
    // Starts the reading, once per process.
    static void preload();
    // The reading is over: what the store answered is in memory, or it did not answer (the next
    // use of the cookies or the token then asks the store again, as it always does then).
    static bool isRead();
    // Completes once the reading is over; starts it when nothing has yet.
    static QCoro::Task<void> read();

signals:
    void finished();

private:
    StoredSession() = default;
    static StoredSession &instance();

    bool m_started = false;
    bool m_read = false;
    int m_pending = 0;
};
