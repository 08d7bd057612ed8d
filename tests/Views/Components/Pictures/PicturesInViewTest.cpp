// Which pictures a person waits for in a view: those shown and reaching into it, through every
// clipping item on their way; and the wait for them, bounded.

#include "Views/Components/Pictures/PicturesInView.h"
#include "ComponentScene.h"
#include "StandInService.h"
#include "Views/Components/Pictures/RemoteImageView.h"

#include <QQmlProperty>

namespace {

// A 200 × 200 view over pictures of 50 × 50, each a picture the service holds.
QByteArray scene(const QString &base) {
    return QStringLiteral(R"(
        property string picture: "%1/media/logos/frame-cut.png"
        Item {
            objectName: "view"
            width: 200; height: 200
            RemoteImageView { objectName: "inView"; x: 10; y: 10; width: 50; height: 50; url: picture }
            RemoteImageView { objectName: "partlyInView"; x: 180; y: 180; width: 50; height: 50; url: picture + "?2" }
            RemoteImageView { objectName: "belowTheView"; y: 260; width: 50; height: 50; url: picture + "?3" }
            RemoteImageView { objectName: "hidden"; visible: false; width: 50; height: 50; url: picture + "?4" }
            RemoteImageView { objectName: "faded"; opacity: 0; width: 50; height: 50; url: picture + "?5" }
            Item {
                // A strip of slides: only the first shows through its clip.
                y: 100; width: 60; height: 60; clip: true
                RemoteImageView { objectName: "throughTheClip"; width: 50; height: 50; url: picture + "?6" }
                RemoteImageView { objectName: "pastTheClip"; x: 70; width: 50; height: 50; url: picture + "?7" }
            }
        }
        PicturesInView { objectName: "pictures" }
    )")
        .arg(base)
        .toUtf8();
}

} // namespace

TEST(PicturesInView, OnlyThePicturesShownInTheViewAreAwaitedAndTheWaitIsBounded) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    ASSERT_TRUE(svc.script(QStringLiteral("GET /media/*"),
                           QList<Answer>(20, Answer::held(QStringLiteral("pictures")))));
    ComponentScene s(scene(svc.baseUrlString()), 400, 400);
    QQuickItem *view = s.item("view");
    ASSERT_TRUE(view);
    auto *pictures = s.window->findChild<PicturesInView *>(QStringLiteral("pictures"));
    ASSERT_TRUE(pictures);
    pictures->setScope(s.window->contentItem());
    pictures->setView(view);

    QStringList awaited;
    for (RemoteImageView *picture : PicturesInView::awaited(s.window->contentItem(), view))
        awaited << picture->objectName();
    awaited.sort();
    EXPECT_EQ(awaited, (QStringList{"inView", "partlyInView", "throughTheClip"}));

    // Awaited: unsettled until they come.
    pictures->setLimitMs(600000);
    pictures->setActive(true);
    ASSERT_TRUE(waitUntil([&] { return pictures->drawn(); }));
    EXPECT_FALSE(pictures->settled());
    ASSERT_TRUE(svc.release(QStringLiteral("pictures")));
    ASSERT_TRUE(waitUntil([&] { return pictures->settled(); }));
    EXPECT_TRUE(PicturesInView::awaited(s.window->contentItem(), view).isEmpty());

    // Asked again with a picture that never comes: settled once the limit has passed.
    pictures->setActive(false);
    EXPECT_FALSE(pictures->settled());
    ASSERT_TRUE(svc.reset()); // the answers scripted above and left over go
    ASSERT_TRUE(svc.script(QStringLiteral("GET /media/*"), Answer::held(QStringLiteral("never"))));
    auto *inView = qobject_cast<RemoteImageView *>(s.item("inView"));
    inView->setUrl(svc.baseUrlString() + QStringLiteral("/media/logos/frame-cut.png?again"));
    ASSERT_TRUE(waitUntil([&] { return inView->busy(); }));
    pictures->setLimitMs(200);
    pictures->setActive(true);
    ASSERT_TRUE(waitUntil([&] { return pictures->settled(); }));
    EXPECT_TRUE(inView->busy());
}
