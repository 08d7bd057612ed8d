#pragma once

#include "Networking/CancelToken.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

// A multipart/form-data body.
class MultipartData {
public:
    struct Field {
        QString name;
        std::optional<QString> filename;
        std::optional<QString> mimeType;
        QByteArray data;
    };

    MultipartData();
    explicit MultipartData(QList<Field> fields);

    const QList<Field> &fields() const { return m_fields; }
    // "----Reveziz-Boundary-" followed by a new upper-case UUID; fixed at creation.
    const QString &boundary() const { return m_boundary; }

    // Adds a text field (UTF-8 bytes, no filename, no type).
    void append(const QString &name, const QString &value);
    // Reads the whole file and adds it as a file field. On a read failure adds
    // nothing, returns false and puts the reason in `error` when given.
    bool append(const QString &name, const QUrl &fileURL, const QString &mime, QString *error = nullptr);

    QByteArray encode() const;

private:
    QList<Field> m_fields;
    QString m_boundary;
};

// One call of the service's API.
struct APIRequest {
    enum class Method { Get, Post, Put, Delete };

    // URL-encoded pairs.
    using FormBody = QMap<QString, QString>;
    // A JSON body; the value is written compactly.
    struct JsonBody {
        QJsonValue value;
    };
    using Body = std::variant<JsonBody, FormBody, MultipartData>;

    Method method = Method::Get;
    // Relative to the API base URL; slashes are kept. Build variable parts with
    // pathSegment() so that they stay one segment each.
    QString path;
    // Entries whose value is absent are dropped when the URL is built.
    QMap<QString, std::optional<QString>> query;
    std::optional<Body> body;
    bool requiresAuth = false;
    bool allowAuthInterceptor = true;
    bool allowToastInterceptor = true;
    // Cancels the call when its owner cancels the token.
    CancelToken cancel;

    static QString methodName(Method method);
    static std::optional<Method> methodFromName(const QString &name);

    // A text as one encoded path segment ("/" and every reserved character
    // percent-encoded). Throws APIError::invalidURL for "", "." and "..".
    static QString pathSegment(const QString &raw);
};
