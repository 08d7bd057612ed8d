// Every sheet and card of the application: the control it opens on, and what a Return and a Space
// do there. A sheet that comes by itself (the client update, offered or mandatory; the installed
// application's update; the second launch's box) opens on a control that starts nothing: it only
// closes the sheet, or it is the sheet's message. A sheet the person opens opens on its default,
// the choice that keeps things as they are, or its first control (the screenshot viewer opens on
// «بستن», which Return presses; Space goes to the viewer's own keys, the next picture). Nothing is
// fetched, removed, stopped or sent by either key.

#include "DrivenApp.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

enum class Sheet {
    clientOffered,
    clientMandatory,
    installedUpdate,
    about,
    removal,
    cancelQuestion,
    signIn,
    versions,
    screenshotViewer,
    secondLaunch
};

// What Return and Space do on the control a sheet opens on: close it, leave it as it is, or (the
// screenshot viewer's own keys) show the next picture.
enum class Keys { close, nothing, nextPicture };

struct Row {
    Sheet sheet;
    const char *name;
    // Whether it comes by itself (else the person opens it).
    bool unasked;
    // The control the keyboard is on as it opens.
    const char *opensOn;
    // What Return and Space do there.
    Keys onReturn;
    Keys onSpace;
};

const Row rows[] = {
    {Sheet::clientOffered, "clientUpdateOffered", true, "laterButton", Keys::close, Keys::close},
    {Sheet::clientMandatory, "clientUpdateMandatory", true, "updateMessage", Keys::nothing, Keys::nothing},
    {Sheet::installedUpdate, "installedAppUpdate", true, "sheetClose", Keys::close, Keys::close},
    {Sheet::secondLaunch, "secondLaunchBox", true, "okButton", Keys::close, Keys::close},
    {Sheet::about, "about", false, "aboutClose", Keys::close, Keys::close},
    {Sheet::removal, "removalQuestion", false, "confirmCancel", Keys::close, Keys::close},
    {Sheet::cancelQuestion, "downloadCancelQuestion", false, "keepDownloading", Keys::close, Keys::close},
    {Sheet::signIn, "signInCard", false, "mobileField", Keys::nothing, Keys::nothing},
    {Sheet::versions, "versionsSheet", false, "versionsCloseButton", Keys::close, Keys::close},
    // Return and Space are the viewer's own keys before its focused «بستن»: Escape closes it.
    {Sheet::screenshotViewer, "screenshotViewer", false, "viewerCloseButton", Keys::nextPicture,
     Keys::nextPicture},
};

// A row by its name, in a failure's message.
void PrintTo(const Row &row, std::ostream *out) {
    *out << row.name;
}

QString nameOf(QQuickItem *item) {
    return item ? item->objectName() + u'(' + QString::fromLatin1(item->metaObject()->className()) + u')'
                : QStringLiteral("none");
}

class SheetOpening : public DrivenApp, public ::testing::WithParamInterface<Row> {
protected:
    Sheet sheet() const { return GetParam().sheet; }

    // What a sheet is opened over or about: applications on disk, downloads under way, a page.
    void prepare() {
        ASSERT_TRUE(waitForItem(QStringLiteral("signInButton")));
        switch (sheet()) {
        case Sheet::installedUpdate:
        case Sheet::removal: {
            // Two applications, each with an update in the catalogue: one sheet each.
            ASSERT_TRUE(scanInstalledApps(
                {installedtest::app(QStringLiteral("Lumina Photo"), QStringLiteral("com.example.lumina"),
                                    QStringLiteral("3.1.4")),
                 installedtest::app(QStringLiteral("CodeSmith"), QStringLiteral("com.example.codesmith"),
                                    QStringLiteral("1.14.0"))},
                false));
            for (const LocalApp &installed : app->appState().installed()->installed())
                apps << installed.id;
            key(Qt::Key_6, Qt::ControlModifier);
            ASSERT_TRUE(waitForItem(QStringLiteral("installedTab_installed")));
            if (sheet() == Sheet::removal)
                click(QStringLiteral("installedTab_installed"));
            break;
        }
        case Sheet::cancelQuestion: {
            Answer slow;
            slow.options = QJsonObject{{"bytesPerSecond", 20000}};
            ASSERT_TRUE(svc.script("GET /files/code-smith/*", slow));
            ASSERT_TRUE(svc.script("GET /files/frame-cut/*", slow));
            downloadIds << startDirect("code-smith", "CodeSmith") << startDirect("frame-cut", "FrameCut");
            key(Qt::Key_5, Qt::ControlModifier);
            ASSERT_TRUE(waitForItem(QStringLiteral("downloadRow_") +
                                    downloadIds.first().toString(QUuid::WithoutBraces)));
            break;
        }
        case Sheet::versions:
        case Sheet::screenshotViewer:
            app->appState().navigateToSoftware(QStringLiteral("lumina-photo"));
            // The page settles (the hero and texts arrive) before its controls stay where they are.
            ASSERT_TRUE(waitForItem(QStringLiteral("otherVersionsButton")));
            ASSERT_TRUE(waitForItem(QStringLiteral("screenshotThumb_0")));
            break;
        default:
            break;
        }
    }

    // Opens the sheet the `which`th time, as it comes: by itself, or as the person opens it.
    void open(int which) {
        switch (sheet()) {
        case Sheet::clientOffered:
        case Sheet::clientMandatory: {
            ApplicationInfo release;
            release.latestVersion = QStringLiteral("2.1.0");
            release.build = QStringLiteral("210");
            release.mandatory = sheet() == Sheet::clientMandatory;
            app->appState().setAppUpdate(release);
            app->appState().setShowAppUpdateSheet(true);
            break;
        }
        case Sheet::installedUpdate:
            // The check's answer: the sheet of the first update not dismissed yet.
            app->appState().installed()->startScanAndCheck();
            break;
        case Sheet::secondLaunch:
            box = RevezizApp::noticeBox(
                QStringLiteral("ریوزیز باز است اما پاسخ نمی‌دهد."));
            box->show();
            box->activateWindow();
            break;
        case Sheet::about:
            ASSERT_NO_FATAL_FAILURE(openApplicationMenu());
            ASSERT_NO_FATAL_FAILURE(chooseEntry(QStringLiteral("About Reveziz")));
            break;
        case Sheet::removal:
            ASSERT_NO_FATAL_FAILURE(askToRemove(apps[which]));
            break;
        case Sheet::cancelQuestion:
            ASSERT_NO_FATAL_FAILURE(askToCancel(downloadIds[which].toString(QUuid::WithoutBraces)));
            break;
        case Sheet::signIn:
            click(QStringLiteral("signInButton"));
            break;
        case Sheet::versions:
            click(QStringLiteral("otherVersionsButton"));
            break;
        case Sheet::screenshotViewer:
            click(QStringLiteral("screenshotThumb_0"));
            break;
        }
        ASSERT_TRUE(settleUntil([&] { return isOpen(); })) << "the sheet did not open";
    }

    bool isOpen() const {
        switch (sheet()) {
        case Sheet::clientOffered:
        case Sheet::clientMandatory:
            return updateSheet() != nullptr;
        case Sheet::installedUpdate:
            return item(QStringLiteral("sheetCard")) != nullptr;
        case Sheet::secondLaunch:
            return box && box->isVisible();
        case Sheet::about:
            return aboutOpen();
        case Sheet::removal:
            return shown(QStringLiteral("confirmTitle")) != nullptr;
        case Sheet::cancelQuestion:
            return shown(QStringLiteral("cancelDownload")) != nullptr;
        case Sheet::signIn:
            return item(QStringLiteral("mobileStep")) != nullptr;
        case Sheet::versions:
            return item(QStringLiteral("versionsModalLayer")) != nullptr;
        case Sheet::screenshotViewer:
            return item(QStringLiteral("screenshotViewerLayer")) != nullptr;
        }
        return false;
    }

    // Whether the sheet opened has closed: for the installed application's update, its update
    // dismissed (the next update's sheet may come by itself at once).
    bool closedSince(qsizetype dismissedBefore) const {
        if (sheet() == Sheet::installedUpdate)
            return app->appState().installed()->dismissedNotificationIds().size() > dismissedBefore;
        return !isOpen();
    }

    // The name of the control the keyboard is on now.
    QString focusedControl() const {
        if (sheet() == Sheet::secondLaunch) {
            if (!box || !box->focusWidget())
                return QStringLiteral("none");
            return box->focusWidget() == box->button(QMessageBox::Ok) ? QStringLiteral("okButton")
                                                                      : box->focusWidget()->objectName();
        }
        // The sign-in card's field is read by its name; its text input inside has the keys.
        if (sheet() == Sheet::signIn && focusInside(item(QStringLiteral("mobileField"))))
            return QStringLiteral("mobileField");
        return focused() ? focused()->objectName() : QStringLiteral("none");
    }
    QString pictureCounter() const {
        QQuickItem *counter = item(QStringLiteral("viewerCounter"));
        return counter ? counter->property("text").toString() : QString();
    }

    void press(Qt::Key k) {
        if (sheet() == Sheet::secondLaunch) {
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box.get(), k);
            return;
        }
        key(k);
    }

    // Nothing was started: no file fetched, no update downloaded, no application removed, no
    // download stopped, no code asked for.
    void expectNothingStarted() {
        for (const RecordedRequest &request : svc.requests()) {
            EXPECT_FALSE(request.path.startsWith(QStringLiteral("/download/"))) << request.path.toStdString();
            EXPECT_FALSE(request.path.startsWith(QStringLiteral("/otp/"))) << request.path.toStdString();
            EXPECT_FALSE(request.path.startsWith(QStringLiteral("/files/")) &&
                         sheet() != Sheet::cancelQuestion)
                << request.path.toStdString();
        }
        EXPECT_FALSE(app->appState().isDownloadingAppUpdate()) << "the client update started";
        EXPECT_EQ(app->appState().downloads()->requests().size(), 0) << "a download was asked for";
        EXPECT_EQ(app->appState().downloads()->count(), downloadIds.size());
        for (const QUuid &id : std::as_const(downloadIds)) {
            const std::optional<DownloadItem> download = app->appState().downloads()->item(id);
            ASSERT_TRUE(download.has_value()) << "a download was removed";
            EXPECT_EQ(download->state.kind(), DownloadState::Kind::Downloading) << "a download stopped";
        }
        EXPECT_EQ(app->appState().installed()->installed().size(), apps.size())
            << "an application was removed";
        if (sheet() != Sheet::signIn)
            EXPECT_FALSE(app->appState().auth()->isLoginPresented()) << "the sign-in card opened";
    }

    QStringList apps;
    QList<QUuid> downloadIds;
    std::unique_ptr<QMessageBox> box;
};

} // namespace

// Opened, the keyboard is on its control; Return. Opened again where Return closed it, Space.
TEST_P(SheetOpening, OpensOnAControlWhereReturnAndSpaceStartNothing) {
    const Row row = GetParam();
    ASSERT_NO_FATAL_FAILURE(prepare());
    int which = 0;
    bool closed = true;
    for (const Qt::Key pressed : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(pressed == Qt::Key_Return ? "Return" : "Space");
        const Keys does = pressed == Qt::Key_Return ? row.onReturn : row.onSpace;
        if (closed)
            ASSERT_NO_FATAL_FAILURE(open(which));
        closed = does == Keys::close;
        ASSERT_TRUE(settleUntil([&] { return focusedControl() == QLatin1String(row.opensOn); }))
            << "the sheet is on " << focusedControl().toStdString() << ", "
            << nameOf(focused()).toStdString();
        const QString picture = pictureCounter();
        const qsizetype dismissed = app->appState().installed()->dismissedNotificationIds().size();
        press(pressed);
        switch (does) {
        case Keys::close:
            ASSERT_TRUE(settleUntil([&] { return closedSince(dismissed); }))
                << "the key did not close the sheet";
            break;
        case Keys::nextPicture:
            ASSERT_TRUE(settleUntil([&] { return pictureCounter() != picture; })) << "the picture stayed";
            [[fallthrough]];
        case Keys::nothing:
            ASSERT_TRUE(nextFrame(window, loadedMachineMs));
            EXPECT_TRUE(isOpen()) << "the key closed the sheet";
            EXPECT_EQ(focusedControl(), QLatin1String(row.opensOn));
            break;
        }
        expectNothingStarted();
        ++which;
    }
}

INSTANTIATE_TEST_SUITE_P(EverySheet, SheetOpening, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row> &info) {
                             return std::string(info.param.name);
                         });
