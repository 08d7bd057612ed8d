#pragma once

// The Ed25519 signature of a release file, checked before the release is mounted,
// copied or started. The public key is built in; the setting reveziz.update.publicKey
// (Base64 of the 32 key bytes) replaces it, for test services.

#include <QByteArray>
#include <QString>

#include <optional>

namespace AppUpdateSignature {

inline constexpr const char *publicKeySettingKey = "reveziz.update.publicKey";

// Base64 of the release-signing public key (32 bytes).
QString builtInPublicKey();
// The key in force: the setting when present and non-empty, else the built-in key.
QString publicKey();

// Whether `signatureBase64` (64 bytes, Base64) is a valid Ed25519 signature of the file's
// whole content under `publicKeyBase64`. False for a missing or unreadable file, a
// malformed key or signature, or a signature that does not verify.
bool verifyFile(const QString &path, const std::optional<QString> &signatureBase64,
                const QString &publicKeyBase64);

// The same for data in memory.
bool verifyData(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey);

} // namespace AppUpdateSignature
