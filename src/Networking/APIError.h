#pragma once

#include <QByteArray>
#include <QMap>
#include <QNetworkReply>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

// The one error of every call to the service. Thrown by the API client and
// the endpoint groups; screens show errorDescription() and drop errors whose
// isCancelled() is true.
class APIError : public std::exception {
public:
    enum class Kind {
        Transport,
        Forbidden,
        Validation,
        RateLimited,
        Server,
        Decoding,
        Unknown,
        InvalidURL,
        Unauthenticated,
        SessionExpired,
        Cancelled,
    };

    using FieldErrors = QMap<QString, QStringList>;

    // A failed transfer: the network error code and the platform's text for it (kept in
    // detail(); the description says it in Persian).
    static APIError transport(QNetworkReply::NetworkError code, const QString &description);
    static APIError forbidden(std::optional<QString> message);
    static APIError validation(FieldErrors errors, std::optional<QString> message);
    static APIError rateLimited(std::optional<qint64> remainingSeconds, std::optional<QString> message);
    static APIError server(int status, std::optional<QString> message);
    // `underlying` describes why the answer could not be read.
    static APIError decoding(const QString &underlying);
    static APIError unknown(const QString &text);
    static APIError invalidURL();
    static APIError unauthenticated();
    static APIError sessionExpired();
    static APIError cancelled();

    Kind kind() const { return m_kind; }

    // The Persian text shown to the user; always present.
    QString errorDescription() const;
    // Equal to errorDescription(): two errors with the same text share it.
    QString id() const { return errorDescription(); }
    // True for `cancelled` and for a transport failure whose code is the
    // cancelled code.
    bool isCancelled() const;

    // Payloads (meaningful for the kinds that carry them).
    QNetworkReply::NetworkError transportCode() const { return m_transportCode; }
    // Transport: the platform text; Decoding: the underlying error; Unknown: the carried text.
    QString detail() const { return m_detail; }
    std::optional<QString> message() const { return m_message; }
    const FieldErrors &fieldErrors() const { return m_fieldErrors; }
    std::optional<qint64> remainingSeconds() const { return m_remainingSeconds; }
    int status() const { return m_status; }

    const char *what() const noexcept override { return m_what.constData(); }

private:
    explicit APIError(Kind kind);
    void finish();

    Kind m_kind;
    QNetworkReply::NetworkError m_transportCode = QNetworkReply::NoError;
    QString m_detail;
    std::optional<QString> m_message;
    FieldErrors m_fieldErrors;
    std::optional<qint64> m_remainingSeconds;
    int m_status = 0;
    QByteArray m_what;
};
