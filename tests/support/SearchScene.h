#pragma once

// The window with the search open over the store front, a word typed, its hits shown and the
// first chosen, and the client update feed scripted for the sheet that comes over it: the scene of
// the cases that check what keys do to what is on top of a layer (a sheet, a card, a menu), and
// that what lay beneath is as it was.

#include "DrivenApp.h"
#include "Views/MainWindowController.h"
#include "Views/Search/SearchOverlay.h"

class SearchScene : public DrivenApp {
protected:
    // How the client update feed answers.
    enum class Feed {
        // The launch's check is held until the test releases "feed"; then a newer client.
        held,
        // Nothing new at launch; the next check (from the menu) finds a newer client.
        onCheck,
        // Nothing new, ever.
        none,
    };
    virtual Feed feed() const { return Feed::held; }

    bool offersClientUpdate() const override { return true; }
    void scriptService() override {
        switch (feed()) {
        case Feed::held:
            ASSERT_TRUE(svc.script(QStringLiteral("GET /appcast.xml"),
                                   QList<Answer>{Answer::held(QStringLiteral("feed")), Answer{}}));
            break;
        case Feed::onCheck:
            ASSERT_TRUE(svc.script(QStringLiteral("GET /appcast.xml"),
                                   QList<Answer>{Answer::withStatus(404, ""), Answer{}}));
            break;
        case Feed::none:
            ASSERT_TRUE(svc.script(QStringLiteral("GET /appcast.xml"), Answer::withStatus(404, "")));
            break;
        }
    }

    // With Feed::onCheck: the launch's quiet check has had its answer (nothing new), so that the
    // check a person asks for from the menu is the one that finds the newer client.
    bool quietCheckAnswered() {
        return settleUntil([&] {
            return !svc.requests(QStringLiteral("GET"), QStringLiteral("/appcast.xml")).isEmpty() &&
                   !app->appState().isCheckingAppUpdate();
        });
    }

    MainWindowController *controller() const { return window->findChild<MainWindowController *>(); }
    SearchOverlay *overlay() const { return window->findChild<SearchOverlay *>(); }
    // The text of the shown field of that name.
    QString textOf(const QString &name) const {
        QQuickItem *field = item(name);
        return field ? field->property("text").toString() : QStringLiteral("<no field>");
    }
    QString queryText() const { return textOf(QStringLiteral("queryField")); }
    // The focused menu entry's text, empty when the focus is on none.
    QString focusedEntry() const {
        QQuickItem *f = focused();
        return f && f->inherits("QQuickMenuItem") ? f->property("text").toString() : QString();
    }

    // The search opened by Ctrl+K with «ar» typed, its hits shown, the first chosen, its field
    // holding the keyboard.
    void openSearch() {
        ASSERT_TRUE(waitForItem(QStringLiteral("signInButton")));
        key(Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(waitForItem(QStringLiteral("queryField")));
        ASSERT_TRUE(settleUntil([&] { return focusInside(item(QStringLiteral("queryField"))); }));
        typeAtOnce(QStringLiteral("ar"));
        ASSERT_TRUE(settleUntil([&] {
            return overlay() && overlay()->panel() == QLatin1String("results") &&
                   item(QStringLiteral("result_1"));
        }));
        ASSERT_EQ(overlay()->selectedIndex(), 0);
    }
    // The search as openSearch() left it: shown, its query, filter and chosen hit untouched,
    // nothing opened from it.
    void expectSearchAsItWas() {
        EXPECT_TRUE(controller()->searchPresented()) << "the search closed";
        EXPECT_EQ(queryText(), QStringLiteral("ar")) << "the query changed";
        ASSERT_NE(overlay(), nullptr);
        EXPECT_EQ(overlay()->filterName(), QStringLiteral("all")) << "the filter turned";
        EXPECT_EQ(overlay()->selectedIndex(), 0) << "the chosen hit moved";
        EXPECT_TRUE(app->appState().history().stack.isEmpty()) << "a hit was opened";
    }
};
