#pragma once

#include <QString>

#include <functional>
#include <optional>

// Text values of secret items, one per account name, under the application's
// keychain service (see SecretStore).
namespace KeychainStore {

// The item's value, or absent when it is missing, unreadable or not UTF-8.
std::optional<QString> get(const QString &account);
// Replaces the item's value; true when it was written.
bool set(const QString &value, const QString &account);
// True when no such item remains.
bool remove(const QString &account);

} // namespace KeychainStore

// The sign-in token, kept in the secret store under "reveziz.auth_token".
//
// Older versions kept the token in the settings under "auth_token"; the first
// read moves it into the secret store, and the settings key is removed only
// once the secret store holds it.
//
// The token changes only through this store, so it is read from the secret
// store once per session and then served from memory; a read the store did not
// answer (locked, not running) is not kept, and the next read asks again. A token that could not
// be written to the secret store is kept in memory for the session. Use it on
// the main thread: the secret store may run a local event loop.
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
