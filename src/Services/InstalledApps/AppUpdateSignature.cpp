/*
 * Decides whether a file carries a valid Ed25519 signature. verifyFile() decodes the Base64 key
 * and signature and brings in the file's content, and verifyData() has OpenSSL judge the bytes.
 * Every problem on the way ends in false, so a caller cannot tell a bad signature from an
 * unreadable file. publicKey() only supplies the key in force; the caller passes it in.
 */
#include "Services/InstalledApps/AppUpdateSignature.h"

#include "Platform/Storage/UserDefaults.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace AppUpdateSignature {

namespace {

// Surrounding white space is allowed, but any other character outside the alphabet fails the
// decoding instead of being skipped.
std::optional<QByteArray> decodeBase64(const QString &text) {
    const auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace

QString builtInPublicKey() {
    return QStringLiteral("2Q//ZJhsudNX9jiN2+FD/A6UXmlcW9le83ZF5/W8dVA=");
}

// A setting of nothing but white space counts as absent.
QString publicKey() {
    const auto configured = UserDefaults::standard().string(QString::fromLatin1(publicKeySettingKey));
    if (configured && !configured->trimmed().isEmpty())
        return configured->trimmed();
    return builtInPublicKey();
}

bool verifyData(const QByteArray &data, const QByteArray &signature, const QByteArray &key) {
    // Ed25519 has fixed sizes, so decoded text of any other length is refused before OpenSSL sees
    // it.
    if (signature.size() != 64 || key.size() != 32)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char *>(key.constData()),
                                    size_t(key.size())),
        &EVP_PKEY_free);
    if (!pkey)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 does its own hashing; OpenSSL rejects a
    // digest named here.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // Compared with 1 because OpenSSL may also return a negative value for an error, which would
    // count as true in a plain test.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char *>(data.constData()),
                            size_t(data.size())) == 1;
}

bool verifyFile(const QString &path, const std::optional<QString> &signatureBase64,
                const QString &publicKeyBase64) {
    if (!signatureBase64)
        return false;
    const auto signature = decodeBase64(*signatureBase64);
    const auto key = decodeBase64(publicKeyBase64);
    if (!signature || !key)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Ed25519 signs the whole message at once: map the file rather than copy it.
    const qint64 size = file.size();
    // An empty range cannot be mapped, so an empty file is verified as an empty message.
    if (size == 0)
        return verifyData(QByteArray(), *signature, *key);
    // Some file systems do not support mapping; the content is then read into memory instead.
    uchar *mapped = file.map(0, size);
    if (!mapped) {
        const QByteArray content = file.readAll();
        return verifyData(content, *signature, *key);
    }
    // fromRawData() makes no copy, so the check has to finish before the mapping is released, and
    // its result is kept until then.
    const bool ok = verifyData(
        QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), qsizetype(size)), *signature, *key);
    file.unmap(mapped);
    return ok;
}

} // namespace AppUpdateSignature
