#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QObject>
#include <QUrl>

#include "Platform/Storage/SecretStore.h"

#include <functional>
#include <optional>

// The service's cookie session: one cookie storage for the process, with a copy
// of every cookie kept in the secret store (item "reveziz.cookies") so the
// session survives a restart. The copy holds a session credential, so it never
// goes into the settings file. Use it on the main thread.
//
// A copy a sign-out could not remove (the secret store locked or not answering; a write it held may
// still be done late) is not to be used: the settings mark it until it is gone, and while they do,
// no store reads it, at the next start too; it is removed once the secret store answers.
class CookieStore : public QObject {
    Q_OBJECT
public:
    static inline const QString persistedKey = QStringLiteral("reveziz.cookies");
    static inline const QString staleDefaultsKey = QStringLiteral("reveziz.cookies.stale");

    // The one store; its first access restores the persisted copy.
    static CookieStore &shared();
    // Reads the persisted copy without waiting for the secret store; `done` runs once the one
    // store was made from it (or was made meanwhile by a first access), never before this returns.
    static void restoreSharedInBackground(std::function<void()> done);

    // Sets the cookies a response to `url` sent, then rewrites the persisted copy. While the
    // copy has not been read (the secret store failed at start), it is read first and its
    // cookies kept under the new ones; it is not rewritten until it could be read.
    void store(const QList<QNetworkCookie> &cookies, const QUrl &url);
    // The same for the answer to a call sent in `sentIn` (what `session()` was then): an answer to
    // a call of another session stores nothing (a service that renews its session cookie on every
    // answer would otherwise bring an ended session back, beside or over the one that followed
    // it, for the next start too). False when it was dropped.
    bool storeAnswer(const QList<QNetworkCookie> &cookies, const QUrl &url, quint64 sentIn);
    // The session calls are sent in: a count of the process that grows whenever one ends or
    // another begins, of any store.
    static quint64 session();
    // Ends the session calls are sent in and begins another, without touching the cookies: a
    // sign-in that takes a new token into use, or the service's refusal that ends the window's
    // session (a sign-out, clear(), does it too).
    static void beginSession();
    // The cookies the storage would send to `url`.
    QList<QNetworkCookie> cookies(const QUrl &url) const;
    // Every cookie of the storage, in its order.
    QList<QNetworkCookie> allCookies() const;
    // The percent-decoded value of the first "XSRF-TOKEN" cookie.
    std::optional<QString> xsrfToken() const;
    // The first cookie whose name contains "session".
    std::optional<QNetworkCookie> sessionCookie() const;
    bool hasSession() const { return sessionCookie().has_value(); }
    // Deletes every cookie and the persisted copy (marked as not to be used until it is gone).
    void clear();

    // The secret store holds no session to be used: the sign-in's token could not be saved there
    // (AuthTokenStore keeps the session for this run only and marks what the store may hold as
    // stale). The persisted copy is marked the same way (the session before may be in it) and
    // removed once the secret store answers, and the cookies are not written there again in this
    // run, until a token is saved (keepCopies) or a sign-out. The same rule for both stores: the
    // next start is signed out, never in an older session. Before the one store is made, only
    // the mark is set: the store then drops the copy.
    static void keepForThisRunOnly();
    // A token was saved: the cookies are written to the persisted copy again.
    static void keepCopies();

    // Serialised form of the persisted copy, and its reading (cookies that
    // cannot be built are skipped; anything that is not a list gives none).
    static QByteArray serialise(const QList<QNetworkCookie> &cookies);
    static QList<QNetworkCookie> deserialise(const QByteArray &data);

    // For tests: a fresh store that restores from the current secret store.
    static void resetShared();

private:
    class Jar : public QNetworkCookieJar {
    public:
        using QNetworkCookieJar::allCookies;
        using QNetworkCookieJar::setAllCookies;
    };

    CookieStore();
    void restore();
    void restore(const SecretStore::ReadResult &copy);
    // Whether the settings mark the persisted copy as one a sign-out ended.
    static bool copyEnded();
    static void setCopyEnded(bool ended);
    // The persisted copy is of an ended session: none of it is taken, and it is removed.
    void dropEndedCopy();
    void persist();
    void writeNext();

    Jar m_jar;
    // Writes to the secret store go one at a time; a change during a write
    // schedules one more write of the then-current cookies.
    bool m_writing = false;
    bool m_dirty = false;
    bool m_removePending = false;
    // The persisted copy was read (or found missing, or dropped as ended) by this store.
    bool m_restored = false;
    // Kept for this run only (keepForThisRunOnly): nothing is written to the persisted copy.
    bool m_runOnly = false;
    // Counts the sign-outs of this store: only a write or a removal asked since the last one
    // leaves no ended copy behind.
    int m_signOuts = 0;
};
