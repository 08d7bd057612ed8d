/*
 * Builds application bundles on disk and answers catalogue calls from memory, so that scans and
 * update checks can run without installed software or a network. A map of keys, usually from
 * app(), goes through makeBundle and xmlPlist into an Info.plist that the service then reads.
 * FakeCatalogue records each call, passes it through admit() and then answers from its tables.
 * With hold set before the calls are made, each one waits at its own gate, and the release methods
 * open the gates in the order of arrival.
 */
#pragma once

#include "Services/AppState.h"
#include "Services/InstalledApps/InstalledAppsService.h"

#include "Networking/APIError.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>

#include <QCoro/QCoroSignal>

#include <gtest/gtest.h>

namespace installedtest {

// App state without its own scan of installed applications.
inline AppState::Dependencies quietState() {
    AppState::Dependencies deps;
    deps.startInstalledChecks = false;
    return deps;
}

inline QString fixturePath(const QString &name) {
    // The macro has to be a string literal supplied by the build, since it is joined to the path
    // at compile time.
    return QStringLiteral(REVEZIZ_SOURCE_DIR "/tests/Services/InstalledApps/fixtures/") + name;
}

// Strings become string elements and other types go through toLongLong, so a bool would be written
// as 1 or 0. The map iterates in key order, which keeps the output the same from run to run. Names
// are escaped, so "A & B" stays well-formed XML.
inline QByteArray xmlPlist(const QMap<QString, QVariant> &keys) {
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        out += "<key>" + it.key().toHtmlEscaped().toUtf8() + "</key>";
        if (it.value().userType() == QMetaType::QString)
            out += "<string>" + it.value().toString().toHtmlEscaped().toUtf8() + "</string>\n";
        else
            out += "<integer>" + QByteArray::number(it.value().toLongLong()) + "</integer>\n";
    }
    return out + "</dict>\n</plist>\n";
}

// Writes <root>/<relative> as a bundle whose Info.plist holds the given keys.
inline QString makeBundle(const QString &root, const QString &relative, const QMap<QString, QVariant> &keys) {
    const QString bundle = root + QLatin1Char('/') + relative;
    // Creates the missing parents too, so nested paths such as Group/Sub/Third.app need no
    // preparation, and Resources is ready for icon files.
    QDir().mkpath(bundle + QStringLiteral("/Contents/Resources"));
    // Opening for writing truncates, so a second call for the same path replaces the keys. The
    // file is closed on return, before the caller can scan it.
    QFile f(bundle + QStringLiteral("/Contents/Info.plist"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xmlPlist(keys));
    return bundle;
}

// An empty id or version leaves its key out instead of writing an empty string, which the reader
// would treat as text that is present.
inline QMap<QString, QVariant> app(const QString &name, const QString &id = {}, const QString &version = {}) {
    QMap<QString, QVariant> keys{{QStringLiteral("CFBundleName"), name}};
    if (!id.isEmpty())
        keys.insert(QStringLiteral("CFBundleIdentifier"), id);
    if (!version.isEmpty())
        keys.insert(QStringLiteral("CFBundleShortVersionString"), version);
    return keys;
}

inline SearchResult result(const QString &title, const QString &slug = {}, const QString &lastVersion = {},
                           const QString &fileSize = {}) {
    SearchResult r;
    r.title = title;
    // Without a slug, one is made from the title: "Photo Editor" gives "photo-editor".
    r.slug = slug.isEmpty() ? title.toLower().replace(QLatin1Char(' '), QLatin1Char('-')) : slug;
    if (!lastVersion.isEmpty())
        r.lastVersion = lastVersion;
    if (!fileSize.isEmpty())
        r.fileSize = fileSize;
    r.postType = QStringLiteral("apps");
    return r;
}

// A signal for one waiting call.
class TestGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void opened();
};

// A catalogue in memory. Answers by keyword; a keyword listed in `failing` throws;
// with `hold` set, each call waits until release() lets it go.
class FakeCatalogue final : public QObject, public InstalledAppsCatalogue {
    Q_OBJECT
public:
    QHash<QString, QList<SearchResult>> results;
    QSet<QString> failing;
    QHash<QString, SoftwareDetail> details;
    QSet<QString> failingDetails;
    // Read when a call arrives; clearing it does not free calls that already wait.
    bool hold = false;

    QStringList searches;
    QStringList detailRequests;
    int inFlight = 0;
    int maxInFlight = 0;

    QCoro::Task<PaginatedCollection<SearchResult>> search(QString keyword, int page) override {
        // Recorded before the wait, so a test can see which calls have arrived while they are
        // still held.
        searches << keyword;
        Q_UNUSED(page);
        co_await admit();
        // Failures and results are looked up after the wait, so a test may change them while the
        // call is held.
        if (failing.contains(keyword))
            throw APIError::transport(QNetworkReply::HostNotFoundError, QStringLiteral("offline"));
        PaginatedCollection<SearchResult> page1;
        // An unknown keyword gives an empty page, not an error.
        page1.data = results.value(keyword);
        co_return page1;
    }

    QCoro::Task<SoftwareDetail> detail(QString slug) override {
        detailRequests << slug;
        co_await admit();
        // Unlike a search, a slug without an entry fails, just like one listed as failing.
        if (failingDetails.contains(slug) || !details.contains(slug))
            throw APIError::server(500, std::nullopt);
        co_return details.value(slug);
    }

    // Lets the oldest waiting call go on (it resumes at the next turn of the event loop).
    void releaseOne() {
        // Does nothing when no call waits. Opened gates stay in the list; the index moves past
        // them.
        if (m_next < m_gates.size())
            QMetaObject::invokeMethod(m_gates[m_next++], &TestGate::opened, Qt::QueuedConnection);
    }
    void releaseAll() {
        // Cleared first, so calls that start later pass straight through.
        hold = false;
        while (m_next < m_gates.size())
            releaseOne();
    }
    int waiting() const { return int(m_gates.size() - m_next); }

private:
    // Counts the call in flight and, with `hold` set, waits at a gate of its own (a signal
    // awaited by one call only).
    QCoro::Task<void> admit() {
        // Covers just the time spent in this method. Without hold the count goes up and down with
        // no suspension in between, so maxInFlight says something about parallel calls only while
        // calls are held.
        ++inFlight;
        maxInFlight = std::max(maxInFlight, inFlight);
        if (hold) {
            // Owned by the catalogue, so the gates live as long as it does.
            auto *gate = new TestGate(this);
            m_gates.append(gate);
            co_await qCoro(gate, &TestGate::opened);
        }
        --inFlight;
    }

    QList<TestGate *> m_gates;
    qsizetype m_next = 0;
};

// Bytes and label are set independently, so a test can offer an exact size, a text label, both or
// neither.
inline SoftwareDetail detailWithSize(std::optional<qint64> bytes,
                                     std::optional<QString> label = std::nullopt) {
    SoftwareDetail d;
    SoftwareVersion v;
    v.version = QStringLiteral("x");
    v.fileSizeBytes = bytes;
    v.fileSize = label;
    d.version = v;
    return d;
}

} // namespace installedtest
