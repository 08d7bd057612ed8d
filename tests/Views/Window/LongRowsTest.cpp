// The store front with a real service's amount of content (ten times the fixture's collections,
// articles, videos and items): its rows make only the cards in or near their view, and a card
// further on is made and shown when the row turns to it, by the wheel or by Tab.

#include "DrivenApp.h"
#include "ViewModels/RecordListModel.h"

#include <QWheelEvent>

namespace {

// Every item named `name` under `root`, shown or not.
QList<QQuickItem *> madeUnder(QQuickItem *root, const QString &name) {
    QList<QQuickItem *> out;
    if (!root)
        return out;
    if (root->objectName() == name)
        out << root;
    for (QQuickItem *child : root->childItems())
        out << madeUnder(child, name);
    return out;
}

QList<QQuickItem *> shownUnder(QQuickItem *root, const QString &name) {
    QList<QQuickItem *> out;
    for (QQuickItem *item : madeUnder(root, name))
        if (item->isVisible())
            out << item;
    return out;
}

class LongRows : public DrivenApp {
protected:
    void SetUp() override {
        svc.setCatalogueScale(10);
        DrivenApp::SetUp();
    }

    // The card wholly inside the row's frame, where the row shows it.
    static bool wholeInFrame(QQuickItem *card, QQuickItem *frame) {
        const QRectF r = card->mapRectToItem(frame, QRectF(0, 0, card->width(), card->height()));
        return card->isVisible() && r.left() >= -0.5 && r.right() <= frame->width() + 0.5;
    }
    static QString slugOf(QQuickItem *card) {
        return card->property("record").toMap().value(QStringLiteral("slug")).toString();
    }
};

} // namespace

// The application collections' carousel holds more collections than two of its pages (the
// service's first page of collections, twelve of them applications'): only the two pages from
// its start are made. A notch of the wheel over the row turns it a page, which makes the page after
// it, and shows that page's cards. Tab then walks every collection in the row's order, each card
// made by the time the focus comes to it and brought wholly into the row's view. The videos and
// the games band's collections make only the cards their one row shows.
TEST_F(LongRows, ARowMakesOnlyTheCardsNearItsViewAndBringsTheRestAsItTurns) {
    key(Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("appCollectionsSection"));
    QQuickItem *discover = item("discoverView");
    ASSERT_NE(discover, nullptr);
    ASSERT_TRUE(settleUntil([&] { return discover->property("ready").toBool(); }));
    QQuickItem *section = item("appCollectionsSection");
    QQuickItem *row = itemIn(section, "carousel");
    ASSERT_NE(row, nullptr) << "the collections fit in one row";
    QQuickItem *frame = itemIn(row, "carouselPages");
    auto *collections = qobject_cast<RecordListModel *>(row->property("model").value<QObject *>());
    ASSERT_NE(collections, nullptr);
    const int total = collections->count();
    const auto made = [&] { return madeUnder(row, QStringLiteral("collectionCard")); };
    // The two pages from the start: an even count, far fewer than the row holds.
    const int firstMade = int(made().size());
    EXPECT_GE(firstMade, 2);
    EXPECT_EQ(firstMade % 2, 0);
    ASSERT_LT(firstMade, total) << "cards far from the row's view were made";

    // Rows that show one line of a long list make that line alone.
    for (const auto &[within, card] :
         {std::pair{"videosSection", "videoTile"}, std::pair{"gamesBand", "collectionRow"}}) {
        QQuickItem *holder = item(QString::fromLatin1(within));
        ASSERT_NE(holder, nullptr) << within;
        const qsizetype shown = shownUnder(holder, QString::fromLatin1(card)).size();
        EXPECT_GE(shown, 1) << within;
        EXPECT_EQ(madeUnder(holder, QString::fromLatin1(card)).size(), shown) << within;
    }

    // The first card, reached by Tab: the page scrolls to the row.
    QQuickItem *first = tabTo(QStringLiteral("collectionCard"), 300);
    ASSERT_NE(first, nullptr) << "Tab never reached a collection";
    EXPECT_EQ(slugOf(first), collections->rows().at(0).value(QStringLiteral("slug")).toString());
    ASSERT_TRUE(settleUntil([&] { return wholeInFrame(first, frame); }));

    // A notch down over the row turns it on a page: the cards of that page are made and shown.
    const QPoint over = first->mapToScene(QPointF(first->width() / 2, first->height() / 2)).toPoint();
    QWheelEvent notch(over, window->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &notch);
    ASSERT_TRUE(settleUntil([&] { return row->property("currentPage").toInt() == 1; }));
    EXPECT_GT(made().size(), firstMade) << "the page after the one shown was not made";
    const auto cardOf = [&](int index) -> QQuickItem * {
        const QString slug = collections->rows().at(index).value(QStringLiteral("slug")).toString();
        for (QQuickItem *card : made())
            if (slugOf(card) == slug)
                return card;
        return nullptr;
    };
    QQuickItem *turnedTo = cardOf(firstMade / 2);
    ASSERT_NE(turnedTo, nullptr);
    EXPECT_TRUE(settleUntil([&] { return wholeInFrame(turnedTo, frame); }))
        << "the page turned to is not shown";
    EXPECT_LT(made().size(), total);

    // Tab from the first card walks every collection in order, each brought into the row's view.
    QStringList walked{slugOf(first)};
    for (int i = 0; i < 3 * total; ++i) {
        key(Qt::Key_Tab);
        QQuickItem *card = focused();
        if (!card || card->objectName() != QLatin1String("collectionCard"))
            break;
        walked << slugOf(card);
        ASSERT_TRUE(settleUntil([&] { return wholeInFrame(card, frame); }))
            << "card " << walked.size() << " was not brought into the row's view";
    }
    QStringList all;
    for (const QVariantMap &record : collections->rows())
        all << record.value(QStringLiteral("slug")).toString();
    EXPECT_EQ(walked, all);
}
