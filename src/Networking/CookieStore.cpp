#include "Networking/CookieStore.h"

#include "Platform/Storage/SecretStore.h"
#include "Platform/Storage/UserDefaults.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

#include <memory>

namespace {

std::unique_ptr<CookieStore> &sharedSlot() {
    static std::unique_ptr<CookieStore> store;
    return store;
}

// Counts the shared stores dropped, so that a reading for one that is gone is not applied.
int s_sharedGeneration = 0;

// Counts the sessions of the process: a call's answer is of the session it was sent in.
quint64 s_session = 0;

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Strict percent-decoding; absent on a malformed escape or bytes that are not UTF-8.
std::optional<QString> percentDecoded(const QByteArray &value) {
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out.append(value[i]);
            continue;
        }
        if (i + 2 >= value.size())
            return std::nullopt;
        const int high = hexValue(value[i + 1]);
        const int low = hexValue(value[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.append(char(high * 16 + low));
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(out);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

CookieStore &CookieStore::shared() {
    std::unique_ptr<CookieStore> &slot = sharedSlot();
    if (!slot) {
        slot.reset(new CookieStore());
        if (copyEnded())
            slot->dropEndedCopy();
        else
            slot->restore();
    }
    return *slot;
}

void CookieStore::restoreSharedInBackground(std::function<void()> done) {
    if (sharedSlot()) {
        QTimer::singleShot(0, std::move(done));
        return;
    }
    if (copyEnded()) {
        // Nothing in the copy is to be used: the store is made without reading it.
        shared();
        QTimer::singleShot(0, std::move(done));
        return;
    }
    const int generation = s_sharedGeneration;
    SecretStore::shared().readAsync(
        persistedKey, [generation, done = std::move(done)](const SecretStore::ReadResult &copy) {
            std::unique_ptr<CookieStore> &slot = sharedSlot();
            if (!slot && generation == s_sharedGeneration) {
                slot.reset(new CookieStore());
                // A sign-out since the reading was asked (another store's) ended the copy.
                if (copyEnded())
                    slot->dropEndedCopy();
                else
                    slot->restore(copy);
            }
            if (done)
                done();
        });
}

void CookieStore::resetShared() {
    sharedSlot().reset();
    ++s_sharedGeneration;
}

CookieStore::CookieStore() = default;

void CookieStore::store(const QList<QNetworkCookie> &cookies, const QUrl &url) {
    m_jar.setCookiesFromUrl(cookies, url);
    persist();
}

bool CookieStore::storeAnswer(const QList<QNetworkCookie> &cookies, const QUrl &url, quint64 sentIn) {
    if (sentIn != s_session)
        return false;
    store(cookies, url);
    return true;
}

quint64 CookieStore::session() {
    return s_session;
}

void CookieStore::beginSession() {
    ++s_session;
}

QList<QNetworkCookie> CookieStore::cookies(const QUrl &url) const {
    return m_jar.cookiesForUrl(url);
}

QList<QNetworkCookie> CookieStore::allCookies() const {
    return m_jar.allCookies();
}

std::optional<QString> CookieStore::xsrfToken() const {
    for (const QNetworkCookie &cookie : m_jar.allCookies()) {
        if (cookie.name() == "XSRF-TOKEN") {
            if (std::optional<QString> decoded = percentDecoded(cookie.value()))
                return decoded;
            return QString::fromUtf8(cookie.value());
        }
    }
    return std::nullopt;
}

std::optional<QNetworkCookie> CookieStore::sessionCookie() const {
    for (const QNetworkCookie &cookie : m_jar.allCookies()) {
        if (cookie.name().contains("session"))
            return cookie;
    }
    return std::nullopt;
}

void CookieStore::clear() {
    m_jar.setAllCookies({});
    // Signing out drops the copy, read or not; until its removal is done, the settings say that
    // whatever the secret store holds is of the ended session, for the next start too.
    ++m_signOuts;
    beginSession();
    m_runOnly = false;
    setCopyEnded(true);
    m_restored = true;
    m_dirty = false;
    m_removePending = true;
    writeNext();
}

void CookieStore::keepForThisRunOnly() {
    setCopyEnded(true);
    std::unique_ptr<CookieStore> &slot = sharedSlot();
    if (!slot)
        return; // the store, once made, drops the copy
    CookieStore &store = *slot;
    store.m_runOnly = true;
    // A write under way (of the session before, or of this one) leaves the mark in place.
    ++store.m_signOuts;
    store.m_restored = true;
    store.m_dirty = false;
    store.m_removePending = true;
    store.writeNext();
}

void CookieStore::keepCopies() {
    std::unique_ptr<CookieStore> &slot = sharedSlot();
    if (!slot || !slot->m_runOnly)
        return;
    slot->m_runOnly = false;
    slot->persist();
}

bool CookieStore::copyEnded() {
    return UserDefaults::standard().boolean(staleDefaultsKey, false);
}

void CookieStore::setCopyEnded(bool ended) {
    if (ended == copyEnded())
        return;
    if (ended)
        UserDefaults::standard().setValue(staleDefaultsKey, true);
    else
        UserDefaults::standard().remove(staleDefaultsKey);
    UserDefaults::standard().sync();
}

void CookieStore::dropEndedCopy() {
    m_restored = true;
    m_removePending = true;
    writeNext();
}

void CookieStore::restore() {
    restore(SecretStore::shared().read(persistedKey));
}

void CookieStore::restore(const SecretStore::ReadResult &result) {
    if (result.status == SecretStore::ReadStatus::Failed)
        return; // asked again before the copy is first rewritten
    m_restored = true;
    if (result.status != SecretStore::ReadStatus::Found)
        return;
    // Cookies set since the start are newer than the copy: they stay over its ones.
    const QList<QNetworkCookie> newer = m_jar.allCookies();
    m_jar.setAllCookies({});
    for (const QNetworkCookie &cookie : deserialise(result.data))
        m_jar.insertCookie(cookie);
    for (const QNetworkCookie &cookie : newer)
        m_jar.insertCookie(cookie);
}

void CookieStore::persist() {
    if (m_runOnly)
        return;
    m_dirty = true;
    m_removePending = false;
    // A copy that could not be read (the store locked or not up yet at start) may hold the
    // signed-in session: it is read before it is replaced, and never written over unread.
    if (!m_restored)
        restore();
    if (!m_restored)
        return;
    writeNext();
}

void CookieStore::writeNext() {
    if (m_writing || (!m_dirty && !m_removePending))
        return;
    m_writing = true;
    QPointer<CookieStore> self(this);
    const bool removing = m_removePending;
    const int rounds = SecretStore::shared().answeredRounds();
    const int signOuts = m_signOuts;
    auto done = [self, removing, rounds, signOuts](bool ok) {
        if (!self)
            return;
        self->m_writing = false;
        // Removed, or replaced by cookies set after the last sign-out: no ended copy is left. The
        // secret store does the calls in order, so one that outlived its wait (a write of the
        // ended session) was done before this.
        if (ok && signOuts == self->m_signOuts)
            setCopyEnded(false);
        // Not done, and nothing asked since: asked again once the store answers the calls it
        // held (one of which may still write an older copy, late). A change since goes on now.
        if (!ok && !self->m_dirty && !self->m_removePending) {
            (removing ? self->m_removePending : self->m_dirty) = true;
            SecretStore::shared().askAgainOnceAnswered(rounds, [self] {
                if (self)
                    self->writeNext();
            });
            return;
        }
        self->writeNext();
    };
    if (m_removePending) {
        m_removePending = false;
        SecretStore::shared().removeAsync(persistedKey, done);
    } else {
        m_dirty = false;
        SecretStore::shared().writeAsync(persistedKey, serialise(m_jar.allCookies()), done);
    }
}

QByteArray CookieStore::serialise(const QList<QNetworkCookie> &cookies) {
    QJsonArray list;
    for (const QNetworkCookie &cookie : cookies) {
        QJsonObject o;
        o.insert(QStringLiteral("Name"), QString::fromLatin1(cookie.name().toPercentEncoding()));
        o.insert(QStringLiteral("Value"), QString::fromLatin1(cookie.value().toPercentEncoding()));
        o.insert(QStringLiteral("Domain"), cookie.domain());
        o.insert(QStringLiteral("Path"), cookie.path());
        if (!cookie.isSessionCookie())
            o.insert(QStringLiteral("Expires"), cookie.expirationDate().toUTC().toString(Qt::ISODateWithMs));
        o.insert(QStringLiteral("Secure"), cookie.isSecure());
        o.insert(QStringLiteral("HttpOnly"), cookie.isHttpOnly());
        list.append(o);
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

QList<QNetworkCookie> CookieStore::deserialise(const QByteArray &data) {
    QList<QNetworkCookie> cookies;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return cookies;
    for (const QJsonValue &entry : document.array()) {
        if (!entry.isObject())
            continue;
        const QJsonObject o = entry.toObject();
        const QJsonValue name = o.value(QStringLiteral("Name"));
        const QJsonValue value = o.value(QStringLiteral("Value"));
        const QJsonValue domain = o.value(QStringLiteral("Domain"));
        const QJsonValue path = o.value(QStringLiteral("Path"));
        if (!name.isString() || name.toString().isEmpty() || !value.isString() || !domain.isString() ||
            domain.toString().isEmpty() || !path.isString())
            continue;
        QNetworkCookie cookie(QByteArray::fromPercentEncoding(name.toString().toLatin1()),
                              QByteArray::fromPercentEncoding(value.toString().toLatin1()));
        cookie.setDomain(domain.toString());
        cookie.setPath(path.toString());
        const QJsonValue expires = o.value(QStringLiteral("Expires"));
        if (expires.isString()) {
            const QDateTime when = QDateTime::fromString(expires.toString(), Qt::ISODateWithMs);
            if (!when.isValid())
                continue;
            cookie.setExpirationDate(when);
        }
        cookie.setSecure(o.value(QStringLiteral("Secure")).toBool(false));
        cookie.setHttpOnly(o.value(QStringLiteral("HttpOnly")).toBool(false));
        cookies.append(cookie);
    }
    return cookies;
}
