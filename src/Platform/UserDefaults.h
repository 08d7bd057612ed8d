#pragma once

#include <QJsonValue>
#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class FileSync;

// The application's settings store: an INI file under the user's config folder.
// Keys keep their dotted names ("reveziz.downloads.v2"). Structured values are kept
// as JSON text, and string lists are stored as JSON arrays so that an empty and a
// one-element list read back exactly as they were written.
class UserDefaults : public QObject {
    Q_OBJECT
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

    void sync();
    QString fileName() const;

signals:
    void changed(const QString &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<QSettings> m_settings;
};

// Stores values in a settings file from a thread of its own and puts the file on the disk there,
// without holding anything a read of the file's UserDefaults waits for: a value stored is read
// back by every reader of the file at once; the whole file is then written and flushed beside
// itself, moved into its place and its folder flushed. Made, used and destroyed on that thread.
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
