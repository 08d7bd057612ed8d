/*
 * Writes settings through UserDefaults and checks what comes back from the file, who may read that
 * file, and what is signalled when a key goes. The tests work on files in temporary folders of
 * their own; only the permissions test also touches the shared standard settings, and removes its
 * key afterwards.
 */
#include "Platform/UserDefaults.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/stat.h>

TEST(UserDefaults, ListsAndJsonSurviveAReload) {
    QTemporaryDir dir;
    const QString file = dir.filePath("settings.conf");
    {
        // This object must be gone before the file is opened again below, so that the values read
        // there come from the disk and not from memory.
        UserDefaults d(file);
        d.setStringList("reveziz.one", {"42"});
        d.setStringList("reveziz.none", {});
        // The comma inside an item must not split it: two items come back, not three.
        d.setStringList("reveziz.two", {"a,b", "c"});
        d.setJson("reveziz.records.v1", QJsonObject{{"id", 7}, {"name", "نام"}});
        d.setValue("reveziz.flag", true);
        d.setValue("reveziz.count", 3);
    }
    UserDefaults d(file);
    EXPECT_EQ(d.stringList("reveziz.one"), QStringList{"42"});
    // An empty list is stored as a present key, which its value alone could not tell from an
    // absent one.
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
    // Qt reports the owner's rights and the current user's as separate flags; a file of our own
    // with mode 0600 has both pairs.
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
    // The folder of the fresh file does not exist yet either, so the first write has to create it.
    for (const QString &file : {fresh, earlier}) {
        SCOPED_TRACE(file.toStdString());
        {
            UserDefaults d(file);
            d.setValue("reveziz.account.v1", QStringLiteral("{\"mobile\":\"09120000000\"}"));
            d.sync();
            EXPECT_EQ(QFile::permissions(file), ownerOnly);
        }
        // Checked again once the object is destroyed, as closing may write the file anew.
        EXPECT_EQ(QFile::permissions(file), ownerOnly);
    }
    // Narrowing the permissions must keep the settings the file already held.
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
        // Removed after the object was made, so permissions set at construction are not enough.
        // With the mask 022 a plainly created file would get 0644.
        ASSERT_TRUE(QFile::remove(fresh));
        d.setValue("reveziz.account.v1", QStringLiteral("{\"mobile\":\"09120000000\"}"));
        d.sync();
        EXPECT_EQ(QFile::permissions(fresh), ownerOnly);
        ASSERT_TRUE(QFile::remove(fresh));
        // Removing a key is a write too, and brings the missing file back with the same
        // permissions.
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
    // Connected after the value was set, so the list holds the removal's signal alone.
    QObject::connect(&d, &UserDefaults::changed, [&](const QString &key) { changed << key; });
    d.remove("reveziz.broken");
    EXPECT_FALSE(d.contains("reveziz.broken"));
    EXPECT_EQ(changed, QStringList{"reveziz.broken"});
}
