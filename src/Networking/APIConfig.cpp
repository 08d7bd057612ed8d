/*
 * Works out the service's base address and builds the texts by which the client names itself. The
 * address is one cached value behind a mutex: the first read fills it, and setBaseURL() replaces
 * or clears it. The version texts are not cached, so userAgent() follows the application object on
 * each call.
 */
#include "Networking/APIConfig.h"

#include <QCoreApplication>
#include <QMutex>
#include <QVariant>

namespace {

QMutex s_mutex;
std::optional<QUrl> s_baseURL;

QUrl initialBaseURL() {
    const QByteArray fromEnv = qgetenv("REVEZIZ_API_BASE_URL");
    if (!fromEnv.isEmpty()) {
        // "localhost:8080" parses as scheme "localhost" without a host, so it fails the test below
        // and the built-in address is used.
        const QUrl url(QString::fromUtf8(fromEnv), QUrl::StrictMode);
        if (url.isValid() && !url.host().isEmpty() &&
            (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
            return url;
    }
    return QUrl(QString::fromLatin1(APIConfig::defaultBaseURLString), QUrl::StrictMode);
}

} // namespace

namespace APIConfig {

QUrl baseURL() {
    QMutexLocker lock(&s_mutex);
    if (!s_baseURL)
        s_baseURL = initialBaseURL();
    return *s_baseURL;
}

// Takes no lock itself: s_mutex is not recursive, and baseURL() locks it.
QUrl webBaseURL() {
    return baseURL();
}

void setBaseURL(const QUrl &url) {
    QMutexLocker lock(&s_mutex);
    if (url.isEmpty())
        s_baseURL.reset();
    else
        s_baseURL = url;
}

QString clientName() {
    return QStringLiteral("reveziz-macos");
}

QString clientPlatform() {
    return QStringLiteral("macos");
}

QString versionText(const std::optional<QString> &shortVersion, const std::optional<QString> &build) {
    return shortVersion.value_or(QStringLiteral("1.0")) + QStringLiteral(" (") +
           build.value_or(QStringLiteral("1")) + QLatin1Char(')');
}

QString clientVersion() {
    std::optional<QString> shortVersion;
    std::optional<QString> build;
    if (const QCoreApplication *app = QCoreApplication::instance()) {
        const QString version = QCoreApplication::applicationVersion();
        if (!version.isEmpty())
            shortVersion = version;
        // The application entry sets the build number as the "buildVersion" property.
        const QVariant buildValue = app->property("buildVersion");
        // Only a text property counts; an unset or integer build number leaves the "1" of
        // versionText(), as in "2.1 (1)".
        if (buildValue.typeId() == QMetaType::QString)
            build = buildValue.toString();
    }
    return versionText(shortVersion, build);
}

QString userAgent() {
    return QStringLiteral("Reveziz-Mac/") + clientVersion();
}

} // namespace APIConfig
