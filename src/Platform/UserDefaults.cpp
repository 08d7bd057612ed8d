/*
 * Keeps the application's settings in an INI file through QSettings and reads them back as typed
 * values, with an empty optional where a key is absent or its value does not convert. Changes go
 * through setValue() or remove(), which first narrow the file to its owner and then emit
 * changed(); JSON values and string lists become text and take the same path. QSettings may write
 * later, so sync() and the destructor force out what is pending.
 */
#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The settings hold the account's name, mobile number and e-mail and the download list: the
// file is the user's alone. It is made (or narrowed) owner-only before every write: a write
// replaces the file with a copy that keeps its permissions, but a file removed meanwhile would
// come back with the default ones.
void restrictToOwner(const QString &filePath) {
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    // Without O_TRUNC an existing file keeps its contents. The mode given here counts only for a
    // file being created, so fchmod follows for one that already exists.
    const int fd = ::open(QFile::encodeName(filePath).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    ::fchmod(fd, 0600);
    ::close(fd);
}

QString standardFilePath() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Reveziz";
    QDir().mkpath(dir);
    return dir + "/Reveziz.conf";
}
} // namespace

UserDefaults &UserDefaults::standard() {
    // The application object is the parent: its end deletes the store, which writes what is
    // pending. The first call must therefore come after that object exists, and none after it is
    // gone.
    static UserDefaults *instance = new UserDefaults(standardFilePath(), QCoreApplication::instance());
    return *instance;
}

// The comma expression in the initializer makes the file owner-only before QSettings opens it; a
// call in the body would come after the opening.
UserDefaults::UserDefaults(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_settings((restrictToOwner(filePath), std::make_unique<QSettings>(filePath, QSettings::IniFormat))) {}

UserDefaults::~UserDefaults() {
    sync();
}

bool UserDefaults::contains(const QString &key) const {
    return m_settings->contains(key);
}

QVariant UserDefaults::value(const QString &key) const {
    return m_settings->value(key);
}

void UserDefaults::setValue(const QString &key, const QVariant &value) {
    restrictToOwner(m_settings->fileName());
    m_settings->setValue(key, value);
    // Emitted even when the value is the same as before; a directly connected receiver already
    // reads the new one.
    emit changed(key);
}

void UserDefaults::remove(const QString &key) {
    restrictToOwner(m_settings->fileName());
    m_settings->remove(key);
    emit changed(key);
}

std::optional<QString> UserDefaults::string(const QString &key) const {
    const QVariant v = m_settings->value(key);
    // QSettings reads an INI value with unquoted commas, such as a, b, as a list. That counts as
    // no string, so the overload with a fallback returns the fallback.
    if (!v.isValid() || v.userType() == QMetaType::QStringList)
        return std::nullopt;
    return v.toString();
}

QString UserDefaults::string(const QString &key, const QString &fallback) const {
    return string(key).value_or(fallback);
}

std::optional<qint64> UserDefaults::integer(const QString &key) const {
    const QVariant v = m_settings->value(key);
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    // Text such as 4.5 is no whole number and gives nullopt, not 4.
    if (v.isValid() && ok)
        return n;
    return std::nullopt;
}

qint64 UserDefaults::integer(const QString &key, qint64 fallback) const {
    return integer(key).value_or(fallback);
}

std::optional<double> UserDefaults::number(const QString &key) const {
    const QVariant v = m_settings->value(key);
    bool ok = false;
    const double n = v.toDouble(&ok);
    if (v.isValid() && ok)
        return n;
    return std::nullopt;
}

std::optional<bool> UserDefaults::boolean(const QString &key) const {
    const QVariant v = m_settings->value(key);
    if (!v.isValid())
        return std::nullopt;
    const QString text = v.toString().trimmed().toLower();
    if (text == "true" || text == "1")
        return true;
    if (text == "false" || text == "0")
        return false;
    return std::nullopt;
}

bool UserDefaults::boolean(const QString &key, bool fallback) const {
    return boolean(key).value_or(fallback);
}

std::optional<QByteArray> UserDefaults::data(const QString &key) const {
    const QVariant v = m_settings->value(key);
    if (!v.isValid())
        return std::nullopt;
    return v.toByteArray();
}

QStringList UserDefaults::stringList(const QString &key) const {
    const QJsonValue v = json(key);
    QStringList out;
    if (v.isArray()) {
        for (const QJsonValue &e : v.toArray())
            if (e.isString())
                out << e.toString();
    }
    return out;
}

void UserDefaults::setStringList(const QString &key, const QStringList &list) {
    setJson(key, QJsonArray::fromStringList(list));
}

QJsonValue UserDefaults::json(const QString &key) const {
    const QVariant v = m_settings->value(key);
    if (!v.isValid())
        return QJsonValue(QJsonValue::Undefined);
    QJsonParseError error{};
    // Wrap the text in an array so that scalar JSON values parse as well.
    const QByteArray text = "[" + v.toString().toUtf8() + "]";
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // Empty text wraps to an array of none and 1,2 to an array of two. Both parse, but neither is
    // one value, so the size is checked too.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return doc.array().at(0);
}

void UserDefaults::setJson(const QString &key, const QJsonValue &value) {
    QJsonArray wrapper{value};
    QByteArray text = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    // Strips the wrapper's own brackets, the mirror of json(): true is written as [true] and
    // stored as true, while a list [["a"]] keeps its inner pair.
    text = text.mid(1, text.size() - 2);
    setValue(key, QString::fromUtf8(text));
}

void UserDefaults::sync() {
    restrictToOwner(m_settings->fileName());
    m_settings->sync();
}

QString UserDefaults::fileName() const {
    return m_settings->fileName();
}
