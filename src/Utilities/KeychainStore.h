#pragma once

#include <QString>

#include <optional>

#include "Platform/Storage/SecretStore.h"

// Text values of secret items, one per account name, under the application's
// keychain service (see SecretStore).
namespace KeychainStore {

// The item's value, or absent when it is missing, unreadable or not UTF-8.
std::optional<QString> get(const QString &account);
// Replaces the item's value; true when it was written.
bool set(const QString &value, const QString &account);
// True when no such item remains.
bool remove(const QString &account);

// A reading's text: the item's value, or absent when it is missing or not UTF-8; `answered` (when
// given) tells whether the store answered at all (a locked or unreachable store does not).
std::optional<QString> decoded(const SecretStore::ReadResult &result, bool *answered);
// The item's value read now, with whether the store answered.
std::optional<QString> read(const QString &account, bool *answered);

} // namespace KeychainStore
