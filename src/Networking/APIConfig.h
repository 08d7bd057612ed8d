#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Fixed configuration of the service's API and the way the client names itself.
namespace APIConfig {

// The built-in API base URL, used when REVEZIZ_API_BASE_URL is not set.
inline constexpr const char *defaultBaseURLString = "https://api.reveziz.ir";

// The API base URL: REVEZIZ_API_BASE_URL when set (and a valid absolute
// http(s) URL), else the built-in address. Worked out once, on first use.
QUrl baseURL();
// The same address; the Referer, the cookie address and the base of the
// anti-forgery bootstrap.
QUrl webBaseURL();
// Points the client at another service (the stand-in service of the tests);
// an empty URL makes the next use work the address out again.
void setBaseURL(const QUrl &url);

// Timeout of one whole request, in milliseconds.
inline constexpr int requestTimeoutMs = 60'000;

QString clientName();     // "reveziz-macos"
QString clientPlatform(); // "macos"
// "<short version> (<build>)", read from the application on every call.
QString clientVersion();
// "Reveziz-Mac/" followed by clientVersion().
QString userAgent();

// The version text from its two parts; a missing part takes "1.0" / "1".
QString versionText(const std::optional<QString> &shortVersion, const std::optional<QString> &build);

} // namespace APIConfig
