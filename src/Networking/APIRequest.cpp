/*
 * Builds the parts of a call that need encoding: multipart bodies, method names and single path
 * segments. A MultipartData collects its fields in order under a boundary fixed at construction,
 * and encode() writes them out without changing the object, so boundary() matches the encoded
 * bytes however often it is called.
 */
#include "Networking/APIRequest.h"

#include "Networking/APIError.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {

QString newBoundary() {
    return QStringLiteral("----Reveziz-Boundary-") +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

MultipartData::MultipartData()
    : m_boundary(newBoundary()) {}

MultipartData::MultipartData(QList<Field> fields)
    : m_fields(std::move(fields))
    , m_boundary(newBoundary()) {}

void MultipartData::append(const QString &name, const QString &value) {
    // Without a filename, encode() writes the field without a Content-Type line.
    m_fields.append(Field{name, std::nullopt, std::nullopt, value.toUtf8()});
}

bool MultipartData::append(const QString &name, const QUrl &fileURL, const QString &mime, QString *error) {
    QFile file(fileURL.toLocalFile());
    // A URL that is not local is refused before open() is tried, so errorString() has nothing to
    // say and the reason is given by hand.
    if (!fileURL.isLocalFile() || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = fileURL.isLocalFile() ? file.errorString() : QStringLiteral("Not a local file");
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before a failure, so only this check keeps a cut-off file
    // from being added.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Sends the last part of the path only, so "/a/b.png" goes out as "b.png".
    m_fields.append(Field{name, QFileInfo(fileURL.path()).fileName(), mime, bytes});
    return true;
}

QByteArray MultipartData::encode() const {
    static const QByteArray crlf("\r\n");
    const QByteArray boundary = m_boundary.toUtf8();
    QByteArray out;
    for (const Field &field : m_fields) {
        out += "--" + boundary + crlf;
        if (field.filename) {
            out += "Content-Disposition: form-data; name=\"" + field.name.toUtf8() + "\"; filename=\"" +
                   field.filename->toUtf8() + "\"" + crlf;
            out += "Content-Type: " +
                   field.mimeType.value_or(QStringLiteral("application/octet-stream")).toUtf8() + crlf + crlf;
        } else {
            out += "Content-Disposition: form-data; name=\"" + field.name.toUtf8() + "\"" + crlf + crlf;
        }
        out += field.data + crlf;
    }
    // The closing line has two more dashes after the boundary. It is written even when there are
    // no fields, and is then the whole body.
    out += "--" + boundary + "--" + crlf;
    return out;
}

QString APIRequest::methodName(Method method) {
    switch (method) {
    case Method::Get:
        return QStringLiteral("GET");
    case Method::Post:
        return QStringLiteral("POST");
    case Method::Put:
        return QStringLiteral("PUT");
    case Method::Delete:
        return QStringLiteral("DELETE");
    }
    return QStringLiteral("GET");
}

// The match is exact and case-sensitive: "GET" is found, "get" gives no value.
std::optional<APIRequest::Method> APIRequest::methodFromName(const QString &name) {
    for (Method m : {Method::Get, Method::Post, Method::Put, Method::Delete}) {
        if (methodName(m) == name)
            return m;
    }
    return std::nullopt;
}

QString APIRequest::pathSegment(const QString &raw) {
    // Percent-encoding leaves dots as they are, so "." and ".." would act as steps within the
    // path, and an empty text would make the segment vanish. Other texts stay one segment: "a/b"
    // becomes "a%2Fb".
    if (raw.isEmpty() || raw == QLatin1String(".") || raw == QLatin1String(".."))
        throw APIError::invalidURL();
    return QString::fromLatin1(QUrl::toPercentEncoding(raw));
}
