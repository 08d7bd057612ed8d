/*
 * Builds the error values of the API calls and turns them into the Persian text shown to the user.
 * Each factory creates an error of one kind, fills in the payload of that kind and ends with
 * finish(), which renders the text once for what(). errorDescription() works the text out again
 * from the kind and payload whenever it is asked, and hands network failures to transportText().
 */
#include "Networking/APIError.h"

namespace {
// What went wrong on the way to the service, in Persian; the transport's own (English) text only
// for an error it alone knows.
QString transportText(QNetworkReply::NetworkError code, const QString &detail) {
    switch (code) {
    case QNetworkReply::TimeoutError:
        return QStringLiteral("سرور در زمان مقرر پاسخ نداد.");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("سرور اتصال را نپذیرفت.");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("سرور اتصال را پیش از پاسخ بست.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("نشانی سرور پیدا نشد؛ اتصال اینترنت را بررسی کنید.");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("درخواست لغو شد.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("برقراری اتصال امن با سرور ممکن نشد.");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("شبکه در دسترس نیست؛ اتصال اینترنت را بررسی کنید.");
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return QStringLiteral("استفاده از شبکه مجاز نیست.");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral(
            "سرور درخواست را بیش از حد به نشانی‌های دیگر فرستاد.");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("سرور درخواست را به نشانی دیگری فرستاد؛ برای امنیت دنبال نشد.");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
        return QStringLiteral("اتصال از راه پراکسی ممکن نشد.");
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("پراکسی احراز هویت می‌خواهد.");
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("پاسخ سرور ناقص رسید.");
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return QStringLiteral("نشانی سرور پشتیبانی نمی‌شود.");
    // Codes without a text of their own land here. The platform's text is put in brackets after
    // the general sentence, and the brackets are left out when that text is empty.
    default:
        return detail.isEmpty()
                   ? QStringLiteral("خطای ناشناخته‌ای در شبکه رخ داد.")
                   : QStringLiteral("خطای ناشناخته‌ای در شبکه رخ داد (") + detail +
                         QStringLiteral(").");
    }
}
} // namespace

// Leaves m_what empty, so a factory that skips finish() would give an error whose what() is an
// empty text.
APIError::APIError(Kind kind)
    : m_kind(kind) {}

// Must be the last step of a factory, after the payload is set: a message stored later would show
// in errorDescription() but not in what(). The bytes are kept in a member because what() is
// noexcept and returns a bare pointer, which stays valid only as long as this error and its m_what
// do.
void APIError::finish() {
    m_what = errorDescription().toUtf8();
}

APIError APIError::transport(QNetworkReply::NetworkError code, const QString &description) {
    APIError e(Kind::Transport);
    e.m_transportCode = code;
    // Kept for every code, though the description shows it only for codes that transportText()
    // does not know.
    e.m_detail = description;
    e.finish();
    return e;
}

APIError APIError::forbidden(std::optional<QString> message) {
    APIError e(Kind::Forbidden);
    e.m_message = std::move(message);
    e.finish();
    return e;
}

APIError APIError::validation(FieldErrors errors, std::optional<QString> message) {
    APIError e(Kind::Validation);
    e.m_fieldErrors = std::move(errors);
    e.m_message = std::move(message);
    e.finish();
    return e;
}

// Both parts are optional and independent: without a message the description uses its own
// sentence, and without a time it leaves out the bracketed seconds.
APIError APIError::rateLimited(std::optional<qint64> remainingSeconds, std::optional<QString> message) {
    APIError e(Kind::RateLimited);
    e.m_remainingSeconds = remainingSeconds;
    e.m_message = std::move(message);
    e.finish();
    return e;
}

APIError APIError::server(int status, std::optional<QString> message) {
    APIError e(Kind::Server);
    e.m_status = status;
    e.m_message = std::move(message);
    e.finish();
    return e;
}

APIError APIError::decoding(const QString &underlying) {
    APIError e(Kind::Decoding);
    // The reason stays out of the user's text, which is the same for each decoding error; callers
    // and logs read it through detail().
    e.m_detail = underlying;
    e.finish();
    return e;
}

APIError APIError::unknown(const QString &text) {
    APIError e(Kind::Unknown);
    e.m_detail = text;
    e.finish();
    return e;
}

APIError APIError::invalidURL() {
    APIError e(Kind::InvalidURL);
    e.finish();
    return e;
}

APIError APIError::unauthenticated() {
    APIError e(Kind::Unauthenticated);
    e.finish();
    return e;
}

APIError APIError::sessionExpired() {
    APIError e(Kind::SessionExpired);
    e.finish();
    return e;
}

APIError APIError::cancelled() {
    APIError e(Kind::Cancelled);
    e.finish();
    return e;
}

// A cancelled call can surface in two ways, as the kind Cancelled or as a transfer that the
// network layer ended with its cancelled code. Both must count, or a screen would show an error
// for a call that was dropped on purpose.
bool APIError::isCancelled() const {
    return m_kind == Kind::Cancelled ||
           (m_kind == Kind::Transport && m_transportCode == QNetworkReply::OperationCanceledError);
}

// For the kinds that carry a message, that message wins and the fixed sentence stands in only when
// it is absent. The switch has no default branch, so a compiler that warns about unhandled enum
// values can point out a new Kind that still lacks a text.
QString APIError::errorDescription() const {
    switch (m_kind) {
    case Kind::Transport:
        return QStringLiteral("ارتباط با سرور ممکن نشد: ") + transportText(m_transportCode, m_detail);
    case Kind::Forbidden:
        return m_message.value_or(
            QStringLiteral("دسترسی به این بخش امکان‌پذیر نیست."));
    case Kind::Validation:
        return m_message.value_or(QStringLiteral("اطلاعات وارد شده معتبر نیست."));
    case Kind::RateLimited: {
        QString text =
            m_message.value_or(QStringLiteral("تعداد درخواست‌ها زیاد است."));
        // Tests for presence, not for a value above zero: a remaining time of 30 adds a bracket
        // with "30", and a time of 0 adds one with "0".
        if (m_remainingSeconds)
            text +=
                QStringLiteral(" (تا ") + QString::number(*m_remainingSeconds) + QStringLiteral(" ثانیه)");
        return text;
    }
    case Kind::Server:
        return m_message.value_or(QStringLiteral("خطای سرور. لطفاً بعداً تلاش کنید."));
    case Kind::Decoding:
        return QStringLiteral("پاسخ سرور قابل پردازش نبود.");
    case Kind::Unknown:
        return m_detail;
    case Kind::InvalidURL:
        return QStringLiteral("آدرس نامعتبر است.");
    case Kind::Unauthenticated:
        return QStringLiteral("برای ادامه باید وارد حساب کاربری شوید.");
    case Kind::SessionExpired:
        return QStringLiteral("نشست شما منقضی شده است. لطفاً دوباره وارد شوید.");
    case Kind::Cancelled:
        return QStringLiteral("درخواست لغو شد.");
    }
    // Reached only if m_kind holds a value outside the enum; the function must still return a
    // text.
    return m_detail;
}
