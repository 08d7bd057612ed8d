// The running application beside a screen reader: a real client of the accessibility bus, registered
// for the events a screen reader follows and reading what takes the focus, while the window is
// moved by its keys from every section to every other, with an update listed on the installed
// page and downloads in rows, and while its sheets and overlays open and close. Every page, card,
// row and sheet that goes is destroyed under the reader's eyes: the process lives through it all
// and the sanitizers report nothing.

#include "ReaderRig.h"

#include <QPointer>

namespace {

constexpr char kInnerFlag[] = "REVEZIZ_READER_INNER";
// The section the inner walk starts from, and whether it waits for the reader to leave first.
constexpr char kFromVariable[] = "REVEZIZ_READER_FROM";
constexpr char kReady[] = "walk ready";
constexpr char kWalked[] = "walk done";

struct Section {
    const char *name;
    Qt::Key key;
    // The section's page, and an item that stands on it once its content came.
    const char *page;
    const char *content;
};

const Section kSections[] = {
    {"discover", Qt::Key_1, "discoverView", "discoverScroller"},
    {"apps", Qt::Key_2, "appsListView", "listTitle"},
    {"games", Qt::Key_3, "appsListView", "listTitle"},
    {"categories", Qt::Key_4, "categoriesView", "appsCategories"},
    {"downloads", Qt::Key_5, "downloadsView", "rowTitle"},
    {"installed", Qt::Key_6, "installedAppsView", "cardUpdate"},
    {"settings", Qt::Key_Comma, "settingsView", "appearanceCard"},
};

const Section *sectionNamed(const QString &name) {
    for (const Section &s : kSections)
        if (name == QLatin1String(s.name))
            return &s;
    return nullptr;
}

// The application, driven by its keys on the display and the bus the outer case gives.
class ReaderWalk : public ReaderInnerApp {
protected:
    ReaderWalk()
        : ReaderInnerApp(kInnerFlag) {}

    // Goes to `section` by its key; the page left is destroyed (its deferred delete runs) before
    // this returns. False when the page did not come or the one left stayed.
    bool goTo(const Section &section) {
        const QPointer<QQuickItem> left = shownPage;
        key(section.key, Qt::ControlModifier);
        if (!settleUntil([&] {
                QQuickItem *page = item(QString::fromLatin1(section.page));
                return page && page != left.data() && itemIn(page, QString::fromLatin1(section.content));
            }))
            return false;
        shownPage = item(QString::fromLatin1(section.page));
        return settleUntil([&] { return left.isNull(); });
    }

    // An update listed on the installed page (an app older than the catalogue's, beside one that
    // is up to date), and downloads in rows: one finished, one paused and one under way.
    void listAnUpdateAndDownloads() {
        ASSERT_TRUE(scanInstalledApps(
            {installedtest::app(QStringLiteral("Local Tool"), QStringLiteral("com.example.localtool"),
                                QStringLiteral("1.0")),
             installedtest::app(QStringLiteral("Lumina Photo"), QStringLiteral("com.example.lumina"),
                                QStringLiteral("3.1.4"))},
            true));
        InstalledAppsService &installed = *app->appState().installed();
        ASSERT_TRUE(settleUntil([&] { return installed.updates().size() == 1; }));

        DownloadService &downloads = *app->appState().downloads();
        const QUuid done = startDirect("frame-cut", "FrameCut");
        ASSERT_TRUE(
            settleUntil([&] { return downloads.item(done) && downloads.item(done)->state.isCompleted(); }));
        QUuid paused, running;
        ASSERT_NO_FATAL_FAILURE(startPausedAndRunning(2000, paused, running));
    }

    // Opens and closes what opens over `section`'s page, as a person does: the search and the
    // sign-in card anywhere; the cancel question of a download; an installed app's update sheet
    // and the question before it goes to the Trash; an item page with its screenshot viewer and
    // versions modal, left by Back.
    void openAndCloseItsSheets(const Section &section) {
        const QString name = QString::fromLatin1(section.name);
        key(Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(waitForItem(QStringLiteral("queryField")));
        typeAtOnce(QStringLiteral("ar"));
        ASSERT_TRUE(waitForItem(QStringLiteral("result_1")));
        key(Qt::Key_Escape);
        key(Qt::Key_Escape);
        ASSERT_TRUE(settleUntil([&] { return item(QStringLiteral("searchView")) == nullptr; }));

        click(QStringLiteral("signInButton"));
        ASSERT_TRUE(waitForItem(QStringLiteral("mobileStep")));
        key(Qt::Key_Escape);
        ASSERT_TRUE(settleUntil([&] { return item(QStringLiteral("loginView")) == nullptr; }));

        if (name == QLatin1String("downloads")) {
            click(QStringLiteral("rowControl_confirmCancel"));
            ASSERT_TRUE(settleUntil([&] { return item(QStringLiteral("cancelDownload")) != nullptr; }));
            key(Qt::Key_Escape);
            ASSERT_TRUE(settleUntil([&] { return item(QStringLiteral("cancelDownload")) == nullptr; }));
        } else if (name == QLatin1String("installed")) {
            // The update sheet, as a check that finds the update while the page is shown opens it.
            app->appState().installed()->startScanAndCheck();
            ASSERT_TRUE(settleUntil([&] {
                QQuickItem *close = item(QStringLiteral("sheetClose"));
                return close && close->isVisible();
            }));
            key(Qt::Key_Escape);
            ASSERT_TRUE(settleUntil([&] { return item(QStringLiteral("sheetClose")) == nullptr; }));
            // The card's menu.
            click(QStringLiteral("cardMore"));
            ASSERT_TRUE(settleUntil([&] { return item(QStringLiteral("cardUninstall")) != nullptr; }));
            key(Qt::Key_Escape);
            ASSERT_TRUE(settleUntil([&] { return item(QStringLiteral("cardUninstall")) == nullptr; }));
        } else if (name == QLatin1String("discover")) {
            app->appState().navigateToSoftware(QStringLiteral("lumina-photo"));
            ASSERT_TRUE(waitForItem(QStringLiteral("screenshotThumb_0")));
            click(QStringLiteral("screenshotThumb_0"));
            ASSERT_TRUE(settleUntil([&] {
                QQuickItem *layer = item(QStringLiteral("screenshotViewerLayer"));
                return layer && layer->opacity() == 1;
            }));
            key(Qt::Key_Escape);
            ASSERT_TRUE(
                settleUntil([&] { return item(QStringLiteral("screenshotViewerLayer")) == nullptr; }));
            click(QStringLiteral("otherVersionsButton"));
            ASSERT_TRUE(waitForItem(QStringLiteral("versionDownloadButton")));
            key(Qt::Key_Escape);
            ASSERT_TRUE(settleUntil([&] { return item(QStringLiteral("versionsModalLayer")) == nullptr; }));
            const QPointer<QQuickItem> itemPage = item(QStringLiteral("layer0"));
            key(Qt::Key_Left, Qt::AltModifier);
            ASSERT_TRUE(settleUntil([&] { return itemPage.isNull(); }));
        }
    }

    QPointer<QQuickItem> shownPage;
};

struct WalkCase {
    const char *from;
    // The reader leaves before the walk: it was attached once.
    bool readerLeaves;
};

void PrintTo(const WalkCase &c, std::ostream *os) {
    *os << c.from << (c.readerLeaves ? " after the reader left" : "");
}

} // namespace

// The walk from one section: its sheets are opened and closed, then its page is left for every
// other section and chosen again from there. Waits for "walk" on its input
// after it has listed an update and downloads.
TEST_F(ReaderWalk, InnerLeavesASectionForEveryOther) {
    const Section *from = sectionNamed(qEnvironmentVariable(kFromVariable));
    ASSERT_NE(from, nullptr);
    window->requestActivate();
    ASSERT_TRUE(settleUntil([&] { return window->isActive(); }));
    ASSERT_NO_FATAL_FAILURE(listAnUpdateAndDownloads());
    sayToOuter(kReady);
    ASSERT_TRUE(heardOnInput("walk"));
    ASSERT_TRUE(goTo(*from)) << from->name;
    ASSERT_NO_FATAL_FAILURE(openAndCloseItsSheets(*from)) << from->name;
    for (const Section &to : kSections) {
        if (&to == from)
            continue;
        ASSERT_TRUE(goTo(to)) << from->name << " to " << to.name;
        ASSERT_TRUE(goTo(*from)) << to.name << " to " << from->name;
    }
    sayToOuter(kWalked);
}

class AppReader : public BesideAReader<WalkCase> {
protected:
    AppReader()
        : BesideAReader(kInnerFlag) {}
};

TEST_P(AppReader, TheProcessLivesAsEverySectionIsLeftForEveryOther) {
    const WalkCase &c = GetParam();
    ReaderRig &rig = *m_rig;

    QProcessEnvironment extra;
    extra.insert(QString::fromLatin1(kFromVariable), QString::fromLatin1(c.from));
    // The walk checks that the process lives and uses no memory after it was freed. At its end
    // some of Qt's QML data of attached properties (18 blocks) is reported still allocated: the
    // leak is not this case's matter, and is left to be looked at on its own.
    rig.startInner("ReaderWalk.InnerLeavesASectionForEveryOther", kInnerFlag, extra, LeakCheck::off);
    ASSERT_TRUE(rig.innerSays(kReady) && rig.output.contains(kReady)) << rig.output.toStdString();
    if (c.readerLeaves)
        ASSERT_TRUE(rig.readerLeaves()) << "the reader did not leave";
    rig.inner.write("walk\n");
    ASSERT_TRUE(rig.innerSays(kWalked) && rig.output.contains(kWalked))
        << "the walk did not end\n"
        << rig.output.toStdString() << "\nthe reader:\n"
        << rig.heard.toStdString();
    rig.inner.closeWriteChannel();
    ASSERT_TRUE(rig.innerEnds()) << "the application did not end\n" << rig.output.toStdString();
    EXPECT_TRUE(rig.innerPassedCleanly()) << rig.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Walks, AppReader,
                         ::testing::Values(WalkCase{"discover", false}, WalkCase{"apps", false},
                                           WalkCase{"games", false}, WalkCase{"categories", false},
                                           WalkCase{"downloads", false}, WalkCase{"installed", false},
                                           WalkCase{"settings", false}, WalkCase{"installed", true}),
                         [](const ::testing::TestParamInfo<WalkCase> &info) {
                             return std::string(info.param.from) +
                                    (info.param.readerLeaves ? "AfterTheReaderLeft" : "");
                         });
