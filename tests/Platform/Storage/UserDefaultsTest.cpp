#include "Platform/Storage/UserDefaults.h"
#include "Platform/Storage/FileSync.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

TEST(UserDefaults, ListsAndJsonSurviveAReload) {
    QTemporaryDir dir;
    const QString file = dir.filePath("settings.conf");
    {
        UserDefaults d(file);
        d.setStringList("reveziz.one", {"42"});
        d.setStringList("reveziz.none", {});
        d.setStringList("reveziz.two", {"a,b", "c"});
        d.setJson("reveziz.records.v1", QJsonObject{{"id", 7}, {"name", "نام"}});
        d.setValue("reveziz.flag", true);
        d.setValue("reveziz.count", 3);
    }
    UserDefaults d(file);
    EXPECT_EQ(d.stringList("reveziz.one"), QStringList{"42"});
    EXPECT_TRUE(d.contains("reveziz.none"));
    EXPECT_EQ(d.stringList("reveziz.none"), QStringList{});
    EXPECT_EQ(d.stringList("reveziz.two"), (QStringList{"a,b", "c"}));
    EXPECT_EQ(d.json("reveziz.records.v1").toObject().value("name").toString(), QStringLiteral("نام"));
    EXPECT_EQ(d.boolean("reveziz.flag"), std::optional<bool>(true));
    EXPECT_EQ(d.integer("reveziz.count"), std::optional<qint64>(3));
    EXPECT_FALSE(d.integer("reveziz.absent").has_value());
    EXPECT_TRUE(d.json("reveziz.absent").isUndefined());
}

TEST(UserDefaults, TheFileIsTheOwnersAlone) {
    QTemporaryDir dir;
    const QFile::Permissions ownerOnly =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    // A new file, and one left readable by everyone by an earlier version.
    const QString fresh = dir.filePath("Reveziz/settings.conf");
    const QString earlier = dir.filePath("earlier.conf");
    QFile old(earlier);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[General]\nreveziz.kept=1\n");
    old.close();
    ASSERT_TRUE(QFile::setPermissions(earlier, ownerOnly | QFile::ReadGroup | QFile::ReadOther));
    for (const QString &file : {fresh, earlier}) {
        SCOPED_TRACE(file.toStdString());
        {
            UserDefaults d(file);
            d.setValue("reveziz.account.v1", QStringLiteral("{\"mobile\":\"09120000000\"}"));
            d.sync();
            EXPECT_EQ(QFile::permissions(file), ownerOnly);
        }
        EXPECT_EQ(QFile::permissions(file), ownerOnly);
    }
    EXPECT_EQ(UserDefaults(earlier).integer("reveziz.kept"), std::optional<qint64>(1));
    UserDefaults::standard().setValue("reveziz.test.touched", true);
    UserDefaults::standard().sync();
    EXPECT_EQ(QFile::permissions(UserDefaults::standard().fileName()), ownerOnly);
    UserDefaults::standard().remove("reveziz.test.touched");

    // The file removed while the application runs: the next write makes it owner-only again,
    // whatever the process's default mode for new files.
    const mode_t mask = ::umask(022);
    {
        UserDefaults d(fresh);
        ASSERT_TRUE(QFile::remove(fresh));
        d.setValue("reveziz.account.v1", QStringLiteral("{\"mobile\":\"09120000000\"}"));
        d.sync();
        EXPECT_EQ(QFile::permissions(fresh), ownerOnly);
        ASSERT_TRUE(QFile::remove(fresh));
        d.remove("reveziz.account.v1");
        d.sync();
        EXPECT_EQ(QFile::permissions(fresh), ownerOnly);
    }
    ::umask(mask);
}

TEST(UserDefaults, UnreadableJsonReadsAsUndefinedAndRemovalNotifies) {
    QTemporaryDir dir;
    UserDefaults d(dir.filePath("settings.conf"));
    d.setValue("reveziz.broken", QStringLiteral("{not json"));
    EXPECT_TRUE(d.json("reveziz.broken").isUndefined());
    QStringList changed;
    QObject::connect(&d, &UserDefaults::changed, [&](const QString &key) { changed << key; });
    d.remove("reveziz.broken");
    EXPECT_FALSE(d.contains("reveziz.broken"));
    EXPECT_EQ(changed, QStringList{"reveziz.broken"});
}

namespace {
// A copy of the settings file as it is on the disk now (every settings object of one file in a
// process shares what is not written yet).
QVariant onDisk(const QString &file, const QString &key) {
    QTemporaryDir copies;
    const QString copy = copies.filePath("copy.conf");
    if (!QFile::copy(file, copy))
        return {};
    return QSettings(copy, QSettings::IniFormat).value(key);
}
} // namespace

// A settings file that is a link, as a dotfile manager makes (relative, or through another
// link), stays one whoever writes it: the file it leads to takes the values, and nothing is left
// beside the link.
TEST(UserDefaults, ASettingsFileThatIsALinkStaysOne) {
    QTemporaryDir dir;
    const QString managed = dir.filePath("dotfiles/Reveziz.conf");
    const QString link = dir.filePath("config/Reveziz/Reveziz.conf");
    const QString hop = dir.filePath("config/hop.conf");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("dotfiles")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("config/Reveziz")));
    const struct {
        const char *name;
        bool throughAnotherLink;
        bool byTheListWriter;
    } rows[] = {
        {"a relative link, written by the settings", false, false},
        {"a relative link, written by the list's writer", false, true},
        {"a link to a link, written by the list's writer", true, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(link);
        QFile::remove(hop);
        QFile::remove(managed);
        {
            QFile f(managed);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[General]\nreveziz.kept=1\n");
        }
        if (row.throughAnotherLink) {
            ASSERT_EQ(::symlink("../dotfiles/Reveziz.conf", QFile::encodeName(hop).constData()), 0);
            ASSERT_EQ(::symlink("../hop.conf", QFile::encodeName(link).constData()), 0);
        } else {
            ASSERT_EQ(::symlink("../../dotfiles/Reveziz.conf", QFile::encodeName(link).constData()), 0);
        }
        const QString value = QString::fromUtf8(row.name);
        {
            UserDefaults settings(link);
            if (row.byTheListWriter) {
                QString error;
                SettingsFileWriter writer(link, FileSync::system());
                EXPECT_TRUE(writer.store("reveziz.written", value, &error)) << error.toStdString();
            } else {
                settings.setValue("reveziz.written", value);
                settings.sync();
            }
            EXPECT_TRUE(settings.unwritableFolder().isEmpty());
        }
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo(link).canonicalFilePath(), QFileInfo(managed).canonicalFilePath());
        EXPECT_EQ(onDisk(managed, "reveziz.written").toString(), value);
        EXPECT_EQ(onDisk(managed, "reveziz.kept").toInt(), 1);
        EXPECT_EQ(QDir(dir.filePath("config/Reveziz"))
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{"Reveziz.conf"});
    }
}

// The settings folder stops taking files (here a file stands in its place, which stops the
// owner and root alike): the write fails and the folder is named; values changed meanwhile are
// kept, written again by themselves once the folder takes files again, and the folder is no
// longer named.
TEST(UserDefaults, AFailedWriteNamesTheFolderAndIsTriedAgainUntilItGoesThrough) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("config");
    const QString file = folder + "/Reveziz.conf";
    UserDefaults settings(file);
    settings.setFailedWriteRetryMs(20);
    QStringList told;
    QObject::connect(&settings, &UserDefaults::writabilityChanged, &settings,
                     [&] { told << settings.unwritableFolder(); });
    settings.setValue("reveziz.before", 1);
    settings.sync();
    EXPECT_TRUE(settings.unwritableFolder().isEmpty());

    ASSERT_TRUE(QDir().rename(folder, folder + "-away"));
    {
        QFile standIn(folder);
        ASSERT_TRUE(standIn.open(QIODevice::WriteOnly));
    }
    settings.setValue("reveziz.meanwhile", 2);
    settings.sync();
    EXPECT_EQ(settings.unwritableFolder(), QDir::toNativeSeparators(folder));
    EXPECT_EQ(told, QStringList{QDir::toNativeSeparators(folder)});

    // Another writer of the file succeeding says nothing of this one's failure.
    settings.noteWrite("reveziz.downloads.v2", true);
    EXPECT_EQ(settings.unwritableFolder(), QDir::toNativeSeparators(folder));

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(folder + "-away", folder));
    ASSERT_TRUE(waitUntil([&] { return settings.unwritableFolder().isEmpty(); }));
    EXPECT_EQ(told, QStringList({QDir::toNativeSeparators(folder), QString()}));
    EXPECT_EQ(onDisk(file, "reveziz.meanwhile").toInt(), 2);
    EXPECT_EQ(onDisk(file, "reveziz.before").toInt(), 1);
}
