// What a listener hears when something happens away from the keyboard's focus, driven by keys in
// the real window against the stand-in service, with a reader that reads each notification late
// (`LateReader`): a telling is read whole even after the page or overlay that said it has gone
// and the telling itself has left the tree; a download asked for from the search, and its end,
// are told; every error of the sign-in card is told and describes its field; what waits is said.

#include "DrivenApp.h"
#include "LateReader.h"
#include "StandInSignIn.h"
#include "Utilities/PersianFormatter.h"
#include "Views/Keyboard/KeyboardFocus.h"
#include "Views/Keyboard/ScreenReader.h"
#include "Views/Search/SearchOverlay.h"
#include "Views/Search/SpotlightLayout.h"

#include <QAccessible>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQuickWindow>

#include <algorithm>
#include <vector>

namespace {

class Listener : public DrivenApp {
protected:
    void SetUp() override {
        DrivenApp::SetUp();
        ASSERT_TRUE(waitForItem("signInButton"));
        QAccessible::setActive(true);
        reader = std::make_unique<LateReader>(window);
    }
    void TearDown() override {
        reader.reset();
        DrivenApp::TearDown();
    }

    // The search opened by Ctrl+K, `query` typed, its hits come: the overlay.
    SearchOverlay *search(const QString &query) {
        key(Qt::Key_K, Qt::ControlModifier);
        if (!waitForItem("queryField"))
            return nullptr;
        auto *overlay = window->findChild<SearchOverlay *>();
        if (!overlay)
            return nullptr;
        type(query);
        if (!settleUntil([&] { return overlay->panel() == QLatin1String("results") && item("result_0"); }))
            return nullptr;
        return overlay;
    }

    // The description a reader hears for the focused item.
    QString focusedDescription() const {
        QAccessibleInterface *node = focused() ? QAccessible::queryAccessibleInterface(focused()) : nullptr;
        return node ? node->text(QAccessible::Description) : QString();
    }

    std::unique_ptr<LateReader> reader;
};

// The items the window tells a reader have the focus as it is made active, in order.
class FocusTellings {
public:
    explicit FocusTellings(QQuickWindow *window) {
        for (KeyboardFocus *focus : window->findChildren<KeyboardFocus *>())
            if (focus->window() == window)
                QObject::connect(focus, &KeyboardFocus::focusTold, &m_context,
                                 [this](QQuickItem *item) { m_told.append(item); });
    }
    int count() const { return int(m_told.size()); }
    QQuickItem *last() const { return m_told.isEmpty() ? nullptr : m_told.last().data(); }

private:
    QObject m_context;
    QList<QPointer<QQuickItem>> m_told;
};

QString count(int n) {
    return PersianFormatter::toPersian(QString::number(n)) + QStringLiteral(" نتیجه");
}

} // namespace

// The search's tellings, its last one said a moment before Return opens a hit: a reader that
// comes to them only after the overlay has gone, and after each telling has left the tree, still
// reads their words; none is shown twice. The page opened tells its arrival the same way.
TEST_F(Listener, TellingsAreReadWholeAfterTheSearchHasGoneAndTheyLeftTheTree) {
    SearchOverlay *overlay = search(QStringLiteral("ar"));
    ASSERT_NE(overlay, nullptr);
    const QString hits = count(overlay->resultCount());
    ASSERT_TRUE(settleUntil([&] { return reader->heard(hits); })) << reader->said();
    // The first hits come with the one chosen, which Return opens.
    const SearchResult first = *overlay->selectedResult();
    EXPECT_TRUE(reader->heard(hits + PersianFormatter::listSeparator() + Spotlight::spokenName(first)))
        << reader->said();
    // Tab: the filter, what it shows and the hit chosen in it.
    key(Qt::Key_Tab);
    ASSERT_TRUE(settleUntil([&] { return reader->heard(Spotlight::title(overlay->filter())); }))
        << reader->said();
    if (const std::optional<SearchResult> chosen = overlay->selectedResult())
        EXPECT_TRUE(reader->heard(Spotlight::title(overlay->filter()) + PersianFormatter::listSeparator() +
                                  overlay->statusText() + PersianFormatter::listSeparator() +
                                  Spotlight::spokenName(*chosen)))
            << reader->said();
    key(Qt::Key_Backtab);
    const QString backToAll =
        Spotlight::title(Spotlight::Filter::all) + PersianFormatter::listSeparator() + hits;
    ASSERT_TRUE(settleUntil([&] { return reader->heard(backToAll); })) << reader->said();
    // Escape empties the field: nothing was searched, nothing is told. The same query again is
    // told anew.
    const qsizetype before = reader->readNow().size();
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return overlay->panel() != QLatin1String("results"); }));
    type(QStringLiteral("ar"));
    ASSERT_TRUE(settleUntil([&] {
        return overlay->panel() == QLatin1String("results") && reader->readNow().size() > before;
    })) << reader->said();
    EXPECT_TRUE(reader->readNow().at(before).startsWith(hits)) << reader->said();
    ASSERT_TRUE(settleUntil(
        [&] { return overlay->selectedResult() && overlay->selectedResult()->id() == first.id(); }));

    // Return at once: the overlay goes while its last telling stands.
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] {
        const QStringList read = reader->readNow();
        return item(QStringLiteral("searchView")) == nullptr && read.size() > before + 1 &&
               read.last().startsWith(first.title);
    })) << reader->said();
    ASSERT_TRUE(settleUntil([&] { return reader->allLeft(); }));
    const QStringList read = reader->readNow();
    EXPECT_FALSE(read.contains(QString())) << "read empty: " << reader->said();
    EXPECT_EQ(reader->shownAgain(), 0) << reader->said();
    for (const QString &words : read)
        EXPECT_FALSE(words.contains(QStringLiteral("نتیجه‌ای نیست"))) << reader->said();
}

// Ctrl+Return from the search asks for a download, the overlay going at once: a reader hears
// that it started, and, the window in front, that it ended (the system's notification is only
// for a window out of sight), in the words the pet and the notification use; read late, whole.
// The stand-in's file comes within moments of the request: the end is said while the start still
// waits for the focus to settle, and neither replaces the other. The toast that then says the
// download started is shown, and not told: the start was told once already.
TEST_F(Listener, ADownloadAskedForFromTheSearchAndItsEndAreTold) {
    signInAgainst(svc, *app->appState().auth());
    SearchOverlay *overlay = search(QStringLiteral("FrameCut"));
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->selectedResult()->title, QStringLiteral("FrameCut"));
    // The toasts shown meanwhile.
    QStringList toasts;
    QObject::connect(&app->appState(), &AppState::noticeChanged, window, [&] {
        if (const std::optional<Notice> notice = app->appState().notice())
            toasts.append(notice->text);
    });
    key(Qt::Key_Return, Qt::ControlModifier);
    const QString started = QStringLiteral("دانلود شروع شد") + PersianFormatter::listSeparator() + "FrameCut";
    const QString ended = QStringLiteral("دانلود کامل شد") + PersianFormatter::listSeparator() + "FrameCut";
    const QString toast = QStringLiteral("دانلود «FrameCut» شروع شد.");
    DownloadService &downloads = *app->appState().downloads();
    ASSERT_TRUE(settleUntil(
        [&] { return !downloads.tasks().isEmpty() && downloads.tasks().front().state.isCompleted(); }));
    ASSERT_TRUE(app->appState().isInFront());
    EXPECT_TRUE(settleUntil([&] { return reader->heard(started) && reader->heard(ended); }))
        << reader->said();
    EXPECT_TRUE(settleUntil([&] { return toasts.contains(toast); })) << toasts.join(u'|').toStdString();
    EXPECT_TRUE(notifier.posted.isEmpty());
    ASSERT_TRUE(settleUntil([&] { return reader->allLeft(); }));
    const QStringList read = reader->readNow();
    EXPECT_FALSE(read.contains(QString())) << "read empty: " << reader->said();
    EXPECT_LT(read.indexOf(started), read.indexOf(ended)) << reader->said();
    for (const QString &words : {started, ended})
        EXPECT_EQ(read.count(words), 1) << reader->said();
    EXPECT_FALSE(reader->heard(toast)) << reader->said();
}

// What the window tells of the app's doing, several things in the same moment (two downloads
// asked for at once, a notice beside them): each is told, in the order it happened, none lost
// to the next.
TEST_F(Listener, TellingsOfTheSameMomentAreEachTold) {
    AppState &state = app->appState();
    const QStringList happened{QStringLiteral("دانلود شروع شد، Notes"),
                               QStringLiteral("دانلود شروع شد، TaskFlow"),
                               QStringLiteral("دانلود کامل شد، Notes")};
    for (const QString &words : happened)
        emit state.announcement(words);
    state.setNotice(Notice::message(QStringLiteral("ذخیره شد"), Notice::Kind::success));
    ASSERT_TRUE(settleUntil([&] {
        return std::all_of(happened.cbegin(), happened.cend(),
                           [&](const QString &w) { return reader->heard(w); }) &&
               reader->heard(QStringLiteral("ذخیره شد"));
    })) << reader->said();
    const QStringList read = reader->readNow();
    EXPECT_LT(read.indexOf(happened.at(0)), read.indexOf(happened.at(1))) << reader->said();
    EXPECT_LT(read.indexOf(happened.at(1)), read.indexOf(happened.at(2))) << reader->said();
}

// The window made active again (the user comes back to it from another): a reader is told where
// the focus stands, once for each activation, however many times the window system flips the
// window's activity in a burst on the way.
TEST_F(Listener, TheWindowMadeActiveTellsTheFocusOncePerActivation) {
    ASSERT_TRUE(settleUntil([&] { return window->isActive() && focused() != nullptr; }));
    FocusTellings tellings(window);
    QQuickWindow other;
    other.resize(200, 200);
    other.show();
    // Away to the other window and back: the focus is told once.
    other.requestActivate();
    ASSERT_TRUE(settleUntil([&] { return other.isActive(); }));
    // (The window's own activation as the case began may have been told meanwhile.)
    const int away = tellings.count();
    window->requestActivate();
    ASSERT_TRUE(settleUntil([&] { return window->isActive() && tellings.count() > away; }));
    QQuickItem *at = focused();
    EXPECT_EQ(tellings.last(), at);
    // A burst of activations, delivered in one go: told once more, as it ends.
    const int before = tellings.count();
    for (int flip = 0; flip < 3; ++flip) {
        other.requestActivate();
        window->requestActivate();
    }
    ASSERT_TRUE(settleUntil([&] { return tellings.count() > before; }));
    // Another activation afterwards tells again: each passes the same way, so by the time it is
    // told, anything more from the burst would have been told before it.
    other.requestActivate();
    ASSERT_TRUE(settleUntil([&] { return other.isActive(); }));
    window->requestActivate();
    ASSERT_TRUE(settleUntil([&] { return tellings.count() > before + 1; }));
    EXPECT_EQ(tellings.count(), before + 2);
    // Where the focus is now: the store front coming meanwhile may have moved it.
    EXPECT_EQ(tellings.last(), focused());
}

// Every error of the sign-in card, the number's, the code's and the profile's, found here or
// refused by the service: told as it appears while the keyboard stays where it is, and the
// description of its field while it stands. The same error again is told again.
TEST_F(Listener, EverySignInErrorIsToldAndDescribesItsField) {
    AuthService &auth = *app->appState().auth();
    const auto error = [&] { return auth.lastError().value_or(QString()); };
    const auto inputOf = [&](const char *field) -> QQuickItem * {
        QQuickItem *at = item(QString::fromLatin1(field));
        return at ? itemIn(at, QStringLiteral("input")) : nullptr;
    };
    const auto descriptionOf = [](QQuickItem *control) {
        QAccessibleInterface *node = control ? QAccessible::queryAccessibleInterface(control) : nullptr;
        return node ? node->text(QAccessible::Description) : QString();
    };
    // Told once more than before, and the field describes it.
    const auto told = [&](const QString &words, int times, QQuickItem *field) {
        if (words.isEmpty())
            return ::testing::AssertionFailure() << "no error";
        if (!settleUntil([&] { return reader->readNow().count(words) == times; }))
            return ::testing::AssertionFailure()
                   << "«" << words.toStdString() << "» not told " << times << " times: " << reader->said();
        if (descriptionOf(field) != words)
            return ::testing::AssertionFailure()
                   << "the field is described «" << descriptionOf(field).toStdString() << "»";
        return ::testing::AssertionSuccess();
    };

    click("signInButton");
    ASSERT_TRUE(waitForItem("mobileStep"));
    QQuickItem *mobile = inputOf("mobileField");
    ASSERT_TRUE(settleUntil([&] { return mobile && mobile->hasActiveFocus(); }));
    // A number too short, found here.
    type(QStringLiteral("0912"));
    key(Qt::Key_Return);
    EXPECT_TRUE(told(error(), 1, mobile));
    EXPECT_TRUE(mobile->hasActiveFocus());
    // The service refusing to send the code.
    ASSERT_TRUE(
        svc.script("POST /otp/send", Answer::withStatus(503, R"({"message":"سرویس پیامک در دسترس نیست."})")));
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("09121112222"));
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return !auth.isWorking() && !error().isEmpty(); }));
    EXPECT_TRUE(told(error(), 1, mobile));

    // The code refused, twice.
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForItem("codeStep"));
    QQuickItem *code = item("entry");
    ASSERT_TRUE(settleUntil([&] { return code && code->hasActiveFocus(); }));
    for (int time = 1; time <= 2; ++time) {
        type(QStringLiteral("11111"));
        key(Qt::Key_Return);
        ASSERT_TRUE(settleUntil([&] { return !auth.isWorking() && !error().isEmpty(); }));
        EXPECT_TRUE(told(error(), time, code));
        EXPECT_TRUE(code->hasActiveFocus());
        for (int i = 0; i < 5; ++i)
            key(Qt::Key_Backspace);
    }

    // The profile refused by the service, sent from its button.
    type(QStringLiteral("12345"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForItem("profileStep"));
    QQuickItem *firstName = inputOf("firstNameField");
    ASSERT_TRUE(settleUntil([&] { return firstName && firstName->hasActiveFocus(); }));
    type(QStringLiteral("سارا"));
    key(Qt::Key_Tab);
    type(QStringLiteral("رضایی"));
    ASSERT_TRUE(svc.script(
        "POST /otp/complete-profile",
        Answer::withStatus(
            422, R"({"message":"این نام کاربری پیش‌تر گرفته شده است."})")));
    ASSERT_NE(tabTo(QStringLiteral("submitProfileButton")), nullptr);
    key(Qt::Key_Space);
    ASSERT_TRUE(settleUntil([&] { return !auth.isWorking() && !error().isEmpty(); }));
    EXPECT_TRUE(told(error(), 1, firstName));
    EXPECT_EQ(focused()->objectName(), QStringLiteral("submitProfileButton"));
}

// Two downloads asked for and still looked up, one paused: the page's line says what waits, not
// that nothing is active; each look-up's cancel says which download it cancels; the paused row's
// first control says where it stands.
TEST_F(Listener, LookUpRowsNameTheirDownloadAndThePageSaysWhatWaits) {
    AppState &state = app->appState();
    signInAgainst(svc, *state.auth());
    DownloadService &downloads = *state.downloads();
    Answer slow;
    slow.options = QJsonObject{{"bytesPerSecond", 20000}};
    ASSERT_TRUE(svc.script("GET /files/code-smith/*", slow));
    SoftwareItem direct;
    direct.slug = QStringLiteral("code-smith");
    direct.title = QStringLiteral("CodeSmith");
    direct.version = QStringLiteral("1.0");
    downloads.startDirect(direct,
                          svc.baseUrl().resolved(QStringLiteral("/files/code-smith/1/code-smith.dmg")), 1);
    const QUuid paused = downloads.tasks().front().id;
    ASSERT_TRUE(
        settleUntil([&] { return downloads.item(paused) && downloads.item(paused)->receivedBytes > 0; }));
    downloads.pause(paused);
    std::vector<QCoro::Task<void>> asked;
    for (const char *slug : {"lumina-photo", "termi-kit"}) {
        ASSERT_TRUE(svc.script(QStringLiteral("GET /software/") + QLatin1String(slug),
                               Answer::held(QLatin1String(slug))));
        SoftwareItem software;
        software.slug = QString::fromLatin1(slug);
        software.title = software.slug == QLatin1String("termi-kit") ? QStringLiteral("TermiKit")
                                                                     : QStringLiteral("Lumina Photo");
        software.postType = QStringLiteral("apps");
        asked.push_back(state.requestDownload(software, std::nullopt));
    }
    ASSERT_EQ(downloads.requests().size(), 2);

    key(Qt::Key_5, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("downloadsSummary"));
    EXPECT_TRUE(settleUntil([&] {
        return item("downloadsSummary")->property("text").toString() ==
               QStringLiteral("۲ در انتظار سرور") + PersianFormatter::listSeparator() +
                   QStringLiteral("۱ متوقف");
    })) << item("downloadsSummary")->property("text").toString().toStdString();

    // Tab reaches each look-up's cancel: each names its download.
    QStringList names;
    for (int row = 0; row < 2; ++row) {
        QQuickItem *cancel = tabTo(QStringLiteral("rowControl_cancelRequest"));
        ASSERT_NE(cancel, nullptr);
        names.append(QAccessible::queryAccessibleInterface(cancel)->text(QAccessible::Name));
    }
    EXPECT_NE(names.at(0), names.at(1));
    for (const QString &name : names)
        EXPECT_TRUE(
            name.startsWith(QStringLiteral("لغو درخواست دانلود")) &&
            (name.contains(QStringLiteral("Lumina Photo")) || name.contains(QStringLiteral("TermiKit"))))
            << name.toStdString();

    // The paused row's first control: its description says where it stands.
    QQuickItem *row = item(QStringLiteral("downloadRow_") + paused.toString(QUuid::WithoutBraces));
    ASSERT_NE(row, nullptr);
    for (int i = 0; i < 40 && !focusInside(row); ++i)
        key(Qt::Key_Tab);
    ASSERT_TRUE(focusInside(row));
    const QString where = itemIn(row, QStringLiteral("rowStatus"))->property("text").toString();
    EXPECT_TRUE(where.startsWith(QStringLiteral("متوقف"))) << where.toStdString();
    EXPECT_EQ(focusedDescription(), where);

    for (const char *slug : {"lumina-photo", "termi-kit"})
        ASSERT_TRUE(svc.release(QLatin1String(slug)));
    for (QCoro::Task<void> &task : asked)
        runTask(std::move(task));
}

// An item page whose record is slow: the words that say what it waits for are told once as they
// come, then the page's arrival.
TEST_F(Listener, WaitingWordsAreToldOnceAsTheyCome) {
    ASSERT_TRUE(svc.script("GET /software/frame-cut", Answer::held("page")));
    app->appState().navigateToSoftware(QStringLiteral("frame-cut"));
    const QString waiting =
        QStringLiteral("در انتظار پاسخ سرور برای صفحه‌ی برنامه…");
    ASSERT_TRUE(settleUntil([&] { return reader->heard(waiting); })) << reader->said();
    ASSERT_TRUE(svc.release(QStringLiteral("page")));
    ASSERT_TRUE(settleUntil([&] { return reader->heard(QStringLiteral("FrameCut")); })) << reader->said();
    EXPECT_EQ(reader->readNow().count(waiting), 1) << reader->said();
}

// The categories page waiting for the service: its two sections show the same waiting words; a
// listener hears them once.
TEST_F(Listener, WaitingWordsShownTwiceAreToldOnce) {
    ASSERT_TRUE(svc.script("GET /categories", {Answer::held("categories"), Answer::held("categories")}));
    key(Qt::Key_4, Qt::ControlModifier);
    const QString waiting = QStringLiteral("در انتظار پاسخ سرور برای دسته‌ها…");
    // Both sections show them, and neither has words left to tell.
    const auto shownTwice = [&] {
        QList<QQuickItem *> shown;
        for (const char *section : {"appsCategories", "gamesCategories"})
            if (QQuickItem *at = item(QString::fromLatin1(section)))
                if (QQuickItem *words = itemIn(at, QStringLiteral("categoriesWaitWordsText")))
                    shown.append(words);
        if (shown.size() != 2)
            return false;
        for (QQuickItem *words : shown)
            for (const Announcer *announcer : words->findChildren<Announcer *>())
                if (announcer->pending())
                    return false;
        return true;
    };
    ASSERT_TRUE(settleUntil([&] { return shownTwice() && reader->heard(waiting); })) << reader->said();
    EXPECT_EQ(reader->readNow().count(waiting), 1) << reader->said();
    ASSERT_TRUE(svc.release(QStringLiteral("categories")));
}
