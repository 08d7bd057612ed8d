#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The sign-in token, kept in the secret store under "reveziz.auth_token".
//
// Older versions kept the token in the settings under "auth_token"; the first
// read moves it into the secret store, and the settings key is removed only
// once the secret store holds it.
//
// The token changes only through this store, so it is read from the secret
// store once per session and then served from memory; a read the store did not
// answer (locked, not running) is not kept, and the next read asks again; the store is also read
// again by itself once it answers the calls it held (its keyring unlocked late), and
// `AuthTokenWatch` tells that the token is known at last. A token that could not
// be written to the secret store is kept in memory for the session. Use it on
// the main thread: the secret store may run a local event loop.
//
// Taking a new token into use (save) begins a new session for the calls (CookieStore::session):
// an answer to a call sent before it stores no cookie over the new session's.
//
// A token the store may still hold though it is not to be used (a sign-out whose removal did not
// reach the store; a save the store did not answer, which it may still do late) is removed once
// the store answers the calls it held, and otherwise before the store is read next, at the next
// start too: the settings say so meanwhile.
namespace AuthTokenStore {

inline constexpr const char *account = "reveziz.auth_token";
inline constexpr const char *legacyDefaultsKey = "auth_token";
inline constexpr const char *staleDefaultsKey = "reveziz.auth.storedTokenStale";

std::optional<QString> token();
// Reads the token into memory without waiting for the secret store; `done` runs once it is
// there (or the store did not answer), never before this returns.
void preload(std::function<void()> done);
// Keeps the token; false when the secret store could not hold it (it is then
// kept in memory only, until the application quits).
bool save(const QString &token);
// Forgets the token everywhere; false when the secret store still holds it (it is removed
// once the store answers).
bool clear();

// Drops the in-memory copy so the next read goes to the secret store again.
void forgetSessionCopy();

// Whether `token()` tells what there is: the store answered, or the token is this session's own
// or one not to be used. False while the store has not answered a read.
bool known();

} // namespace AuthTokenStore

// Tells that the token became known after the secret store had not answered a read of it (at the
// start, say, while the keyring was locked): `token()` now tells what the store holds. Told on the
// event loop, once each time.
class AuthTokenWatch : public QObject {
    Q_OBJECT
public:
    static AuthTokenWatch &shared();

signals:
    void knownLate();

private:
    AuthTokenWatch() = default;
};
