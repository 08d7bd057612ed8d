#pragma once

#include <QJsonValue>
#include <QObject>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class FileSync;
class QTimer;

// The application's settings store: an INI file under the user's config folder.
// Keys keep their dotted names ("reveziz.downloads.v2"). Structured values are kept
// as JSON text, and string lists are stored as JSON arrays so that an empty and a
// one-element list read back exactly as they were written.
//
// A settings file that is a symbolic link (as a dotfile manager makes) stays one: the file it
// leads to is written. Every writer of the file tells here how its last write went; while one
// failed, `unwritableFolder` names the folder the file could not be written in. A failed write
// of this object's own is tried again every few seconds until it goes through.
class UserDefaults : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString unwritableFolder READ unwritableFolder NOTIFY writabilityChanged)
public:
    // The shared store of the running application.
    static UserDefaults &standard();

    // A store backed by the given INI file (tests use a temporary file).
    explicit UserDefaults(const QString &filePath, QObject *parent = nullptr);
    ~UserDefaults() override;

    bool contains(const QString &key) const;
    QVariant value(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

    std::optional<QString> string(const QString &key) const;
    QString string(const QString &key, const QString &fallback) const;
    std::optional<qint64> integer(const QString &key) const;
    qint64 integer(const QString &key, qint64 fallback) const;
    std::optional<double> number(const QString &key) const;
    std::optional<bool> boolean(const QString &key) const;
    bool boolean(const QString &key, bool fallback) const;
    std::optional<QByteArray> data(const QString &key) const;

    QStringList stringList(const QString &key) const;
    void setStringList(const QString &key, const QStringList &list);

    // JSON text kept under a key; an absent key or unreadable text gives an undefined value.
    QJsonValue json(const QString &key) const;
    void setJson(const QString &key, const QJsonValue &value);

    // Writes what changed; a failure is told as any writer's (noteWrite).
    void sync();
    QString fileName() const;

    // The folder the file is written in (that of the file a link leads to), in the platform's
    // form, while the last write of some writer of the file failed; empty otherwise.
    QString unwritableFolder() const;
    // A writer of the file, named by itself, tells how its last write went.
    void noteWrite(const QString &writer, bool written);
    // Forgets every failure told (a test's fresh start).
    void forgetWriteFailures();
    // How long a failed write of this object's own waits before it is tried again (5 s).
    void setFailedWriteRetryMs(int ms) { m_retryMs = ms; }

    // Where a write of the settings file `path` goes: the file a link leads to, followed to its
    // end, or the path itself.
    static QString writtenPath(const QString &path);

signals:
    void changed(const QString &key);
    void writabilityChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<QSettings> open() const;

    QString m_file;
    std::unique_ptr<QSettings> m_settings;
    // The writers whose last write failed.
    QSet<QString> m_failing;
    QTimer *m_retry = nullptr;
    int m_retryMs = 5000;
};

// Stores values in a settings file from a thread of its own and puts the file on the disk there,
// without holding anything a read of the file's UserDefaults waits for: a value stored is read
// back by every reader of the file at once; the whole file is then written and flushed beside
// itself, moved into its place and its folder flushed (beside and in place of the file a link
// leads to, when the file is a link). Made, used and destroyed on that thread.
class SettingsFileWriter {
public:
    // `sync` flushes the file's copy and folder and must outlive this object.
    SettingsFileWriter(const QString &filePath, FileSync &sync);
    // Lets go of the file, writing it once more if something stored is not written yet.
    ~SettingsFileWriter();
    SettingsFileWriter(const SettingsFileWriter &) = delete;
    SettingsFileWriter &operator=(const SettingsFileWriter &) = delete;

    // Stores `value` under `key` and returns once the file holding it is on the disk. False, with
    // the reason in `error`, when the file could not be written or flushed.
    bool store(const QString &key, const QVariant &value, QString *error);

private:
    const QString m_file;
    FileSync &m_sync;
    std::unique_ptr<QSettings> m_settings;
};
