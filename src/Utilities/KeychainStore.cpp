/*
 * Keeps text in the secret store as UTF-8 bytes; get and read both end in decoded, which turns a
 * store result into text.
 */
#include "Utilities/KeychainStore.h"

#include "Platform/Storage/SecretStore.h"

#include <QStringDecoder>

namespace KeychainStore {

std::optional<QString> decoded(const SecretStore::ReadResult &result, bool *answered) {
    // A missing item still counts as an answer, so a caller can tell absence from failure.
    if (answered)
        *answered = result.status != SecretStore::ReadStatus::Failed;
    if (result.status != SecretStore::ReadStatus::Found)
        return std::nullopt;
    // Stateless makes a sequence cut off at the end of the data an error instead of waiting for
    // more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(result.data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> read(const QString &account, bool *answered) {
    return decoded(SecretStore::shared().read(account), answered);
}

std::optional<QString> get(const QString &account) {
    return read(account, nullptr);
}

bool set(const QString &value, const QString &account) {
    // The secret store replaces an existing item's value.
    return SecretStore::shared().write(account, value.toUtf8());
}

bool remove(const QString &account) {
    return SecretStore::shared().remove(account);
}

} // namespace KeychainStore
