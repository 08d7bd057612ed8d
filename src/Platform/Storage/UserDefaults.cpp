#include "Platform/Storage/UserDefaults.h"

#include "Platform/Storage/FileSync.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <tuple>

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
    const int fd = ::open(QFile::encodeName(filePath).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    ::fchmod(fd, 0600);
    ::close(fd);
}

// Every write of a settings file in the process holds this, for as long as the write takes; no read
// does. A SettingsFileWriter moves its copy of the file into place under it, and only when the
// file is still the one it copied: a write since then holds everything the copy does and more.
std::mutex &fileWrites() {
    static std::mutex lock;
    return lock;
}

// What tells one version of a file from the next: every write replaces the file (or rewrites it
// in place, where the folder takes no new file).
using FileStamp = std::tuple<dev_t, ino_t, off_t, time_t, long, time_t, long>;
std::optional<FileStamp> stampOf(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileStamp{st.st_dev,          st.st_ino,         st.st_size,        st.st_mtim.tv_sec,
                     st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

// How this object's own writes are told among the writers of the file.
const QString ownWrites = QStringLiteral("settings");

QString standardFilePath() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Reveziz";
    QDir().mkpath(dir);
    return dir + "/Reveziz.conf";
}
} // namespace

UserDefaults &UserDefaults::standard() {
    static UserDefaults *instance = new UserDefaults(standardFilePath(), QCoreApplication::instance());
    return *instance;
}

UserDefaults::UserDefaults(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_file(filePath) {
    restrictToOwner(filePath);
    {
        // Opening the file writes what another settings object of it has not written yet.
        const std::lock_guard lock(fileWrites());
        m_settings = open();
    }
    // Changes are written at the next turn of the event loop, as Qt does, but through sync().
    m_settings->installEventFilter(this);
}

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
    emit changed(key);
}

void UserDefaults::remove(const QString &key) {
    restrictToOwner(m_settings->fileName());
    m_settings->remove(key);
    emit changed(key);
}

std::optional<QString> UserDefaults::string(const QString &key) const {
    const QVariant v = m_settings->value(key);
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
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return doc.array().at(0);
}

void UserDefaults::setJson(const QString &key, const QJsonValue &value) {
    QJsonArray wrapper{value};
    QByteArray text = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    text = text.mid(1, text.size() - 2);
    setValue(key, QString::fromUtf8(text));
}

std::unique_ptr<QSettings> UserDefaults::open() const {
    return std::make_unique<QSettings>(m_file, QSettings::IniFormat);
}

void UserDefaults::sync() {
    restrictToOwner(m_settings->fileName());
    bool written = true;
    {
        const std::lock_guard lock(fileWrites());
        // A settings object keeps its first error for good: after one, a fresh object of the file
        // takes over, which writes what is still unwritten as it opens. The old one may be the
        // object whose event is being filtered: it goes on the next turn of the event loop.
        if (m_settings->status() != QSettings::NoError) {
            std::unique_ptr<QSettings> fresh = open();
            fresh->installEventFilter(this);
            m_settings->removeEventFilter(this);
            std::exchange(m_settings, std::move(fresh)).release()->deleteLater();
        }
        m_settings->sync();
        written = m_settings->status() != QSettings::AccessError;
    }
    noteWrite(ownWrites, written);
}

QString UserDefaults::writtenPath(const QString &path) {
    QFileInfo info(path);
    // A chain of links is followed to its end; a loop of them is left as it is.
    for (int hops = 0; info.isSymLink(); ++hops) {
        if (hops == 40)
            return QFileInfo(path).absoluteFilePath();
        info.setFile(info.symLinkTarget());
    }
    return info.absoluteFilePath();
}

QString UserDefaults::unwritableFolder() const {
    if (m_failing.isEmpty())
        return {};
    return QDir::toNativeSeparators(QFileInfo(writtenPath(m_file)).absolutePath());
}

void UserDefaults::noteWrite(const QString &writer, bool written) {
    const bool wasFailing = !m_failing.isEmpty();
    if (written)
        m_failing.remove(writer);
    else
        m_failing.insert(writer);
    if (writer == ownWrites) {
        if (!written) {
            if (!m_retry) {
                m_retry = new QTimer(this);
                m_retry->setSingleShot(true);
                connect(m_retry, &QTimer::timeout, this, &UserDefaults::sync);
            }
            if (!m_retry->isActive())
                m_retry->start(m_retryMs);
        } else if (m_retry) {
            m_retry->stop();
        }
    }
    if (wasFailing != !m_failing.isEmpty())
        emit writabilityChanged();
}

void UserDefaults::forgetWriteFailures() {
    if (m_retry)
        m_retry->stop();
    if (!std::exchange(m_failing, {}).isEmpty())
        emit writabilityChanged();
}

bool UserDefaults::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_settings.get() && event->type() == QEvent::UpdateRequest) {
        sync();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QString UserDefaults::fileName() const {
    return m_settings->fileName();
}

SettingsFileWriter::SettingsFileWriter(const QString &filePath, FileSync &sync)
    : m_file(QFileInfo(filePath).absoluteFilePath())
    , m_sync(sync) {
    restrictToOwner(m_file);
    const std::lock_guard lock(fileWrites());
    m_settings = std::make_unique<QSettings>(m_file, QSettings::IniFormat);
}

SettingsFileWriter::~SettingsFileWriter() {
    // Qt writes a settings object's changes when it goes, whether or not the file holds them.
    restrictToOwner(m_file);
    const std::lock_guard lock(fileWrites());
    m_settings->sync();
}

bool SettingsFileWriter::store(const QString &key, const QVariant &value, QString *error) {
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // From here on every reader of the file reads the new value, and every write of it holds it.
    m_settings->setValue(key, value);
    std::optional<FileStamp> copied;
    {
        const std::lock_guard lock(fileWrites());
        copied = stampOf(m_file);
    }

    // The whole file as it reads now, written and flushed under another name: Qt holds the file's
    // lock, which every read of it takes, while it writes, so the file itself is not written here.
    // A file that is a link stays one: the copy is made beside the file it leads to and takes
    // that file's place.
    const QString target = UserDefaults::writtenPath(m_file);
    const QString copyPath = target + QStringLiteral(".writing");
    QFile::remove(copyPath);
    restrictToOwner(copyPath); // the copy keeps the mode of the file it replaces
    bool written = false;
    {
        QSettings copy(copyPath, QSettings::IniFormat);
        copy.clear(); // anything kept of an earlier copy
        const QStringList keys = m_settings->allKeys();
        for (const QString &k : keys)
            copy.setValue(k, m_settings->value(k));
        copy.sync();
        written = copy.status() == QSettings::NoError;
    }
    if (!written) {
        QFile::remove(copyPath);
        return fail(QStringLiteral("the copy of the settings file was not written"));
    }
    // Qt flushes what it writes; the copy is flushed here as well (at little cost, its data is on
    // the disk already) so that its data comes before its move whatever Qt does.
    if (!m_sync.syncData(copyPath, error)) {
        QFile::remove(copyPath);
        return false;
    }
    {
        const std::lock_guard lock(fileWrites());
        if (stampOf(m_file) != copied) {
            // Written meanwhile, with the value and whatever changed after the copy was made.
            QFile::remove(copyPath);
        } else if (::rename(QFile::encodeName(copyPath).constData(), QFile::encodeName(target).constData()) !=
                   0) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            QFile::remove(copyPath);
            return fail(why);
        }
    }
    // The move itself outlives a power loss only with the folder flushed.
    return m_sync.syncFolder(QFileInfo(target).absolutePath(), error);
}
