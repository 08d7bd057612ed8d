// The catalogue screens' rows: item pages (with and without screenshots, one per verdict on
// this machine, the download question, the page's end with this machine's card), the versions
// modal, the screenshot viewer, the apps and games lists, the categories, a collection and a
// creator page.

#include "ShotTable.h"

#include "Networking/Endpoints/SoftwareAPI.h"
#include "ViewModels/AppDetailViewModel.h"

#include <QCoro/QCoroTask>

namespace {

const QSize pageSize(880, 1500);
const QSize windowSize(1100, 720);

Shot detailShot(const QString &name, const QString &slug, QSize size = pageSize) {
    return {.name = name,
            .qml = QStringLiteral("Apps/Detail/AppDetailView.qml"),
            .size = size,
            .properties = {{QStringLiteral("slug"), slug}},
            .settleMs = 800};
}

// The item page's state object (AppDetailPage) of a detail view.
QObject *detailPage(QObject *view) {
    return view->property("page").value<QObject *>();
}

} // namespace

std::vector<Shot> catalogueShots() {
    std::vector<Shot> rows;
    // One page per verdict on this machine (an Intel machine on the default macOS 14.5 with
    // less than 32 GB): compatible, system too old, processor unsupported, system too new, too
    // little memory. The Rosetta verdict needs an Apple-silicon machine.
    rows.push_back(detailShot(QStringLiteral("detail"), QStringLiteral("lumina-photo")));
    rows.push_back(detailShot(QStringLiteral("detail-os-too-old"), QStringLiteral("termi-kit")));
    rows.push_back(detailShot(QStringLiteral("detail-arch"), QStringLiteral("vector-nest")));
    rows.push_back(detailShot(QStringLiteral("detail-os-too-new"), QStringLiteral("lost-lantern")));
    rows.push_back(detailShot(QStringLiteral("detail-low-ram"), QStringLiteral("frame-cut")));

    // The same item without screenshots: its record, stripped, under a slug of its own in the
    // detail cache (the page shows the cached record; the refresh finds nothing and changes
    // nothing).
    Shot bare = detailShot(QStringLiteral("detail-no-screenshots"), QStringLiteral("lumina-photo-bare"));
    bare.setup = [](ShotContext &) {
        try {
            SoftwareDetail detail = QCoro::waitFor(SoftwareAPI().detail(QStringLiteral("lumina-photo")));
            detail.slug = QStringLiteral("lumina-photo-bare");
            detail.screenshots.reset();
            DetailCache::shared().store(detail);
        } catch (...) {
        }
    };
    rows.push_back(bare);

    // The question before downloading a version this machine cannot run.
    Shot question = detailShot(QStringLiteral("detail-question"), QStringLiteral("vector-nest"), windowSize);
    question.action = [](QObject *view) { QMetaObject::invokeMethod(detailPage(view), "startDownload"); };
    rows.push_back(question);

    // The versions modal with one other version expanded.
    Shot versions = detailShot(QStringLiteral("versions"), QStringLiteral("lumina-photo"), QSize(880, 900));
    versions.settleMs = 1500;
    versions.action = [](QObject *view) {
        QObject *page = detailPage(view);
        page->setProperty("showVersionsModal", true);
        const QVariantList versionRows = page->property("versionRows").toList();
        for (const QVariant &row : versionRows) {
            const QVariantMap map = row.toMap();
            if (!map.value(QStringLiteral("current")).toBool()) {
                QMetaObject::invokeMethod(page, "toggleVersion",
                                          Q_ARG(qint64, map.value(QStringLiteral("id")).toLongLong()));
                break;
            }
        }
    };
    rows.push_back(versions);

    // The page's end: this machine's system card ("اطلاعات دستگاه شما").
    Shot systemInfo =
        detailShot(QStringLiteral("detail-system-info"), QStringLiteral("lumina-photo"), QSize(880, 720));
    systemInfo.action = [](QObject *view) {
        if (QObject *scroll = view->findChild<QObject *>(QStringLiteral("detailScroll")))
            scroll->setProperty("contentY", std::max(0.0, scroll->property("contentHeight").toDouble() -
                                                              scroll->property("height").toDouble()));
    };
    rows.push_back(systemInfo);

    // The screenshot viewer on the second screenshot.
    Shot viewer = detailShot(QStringLiteral("viewer"), QStringLiteral("lumina-photo"), windowSize);
    viewer.settleMs = 1000;
    viewer.action = [](QObject *view) {
        QMetaObject::invokeMethod(detailPage(view), "openScreenshot", Q_ARG(int, 1));
    };
    rows.push_back(viewer);

    rows.push_back({.name = QStringLiteral("apps"),
                    .qml = QStringLiteral("Apps/AppsListView.qml"),
                    .size = windowSize,
                    .properties = {{QStringLiteral("kind"), QStringLiteral("apps")},
                                   {QStringLiteral("title"), QStringLiteral("برنامه‌ها")}},
                    .settleMs = 1500});
    rows.push_back({.name = QStringLiteral("games"),
                    .qml = QStringLiteral("Apps/AppsListView.qml"),
                    .size = windowSize,
                    .properties = {{QStringLiteral("kind"), QStringLiteral("games")},
                                   {QStringLiteral("title"), QStringLiteral("بازی‌ها")}},
                    .settleMs = 1500});
    rows.push_back({.name = QStringLiteral("categories"),
                    .qml = QStringLiteral("Apps/CategoriesView.qml"),
                    .size = QSize(880, 720)});
    rows.push_back({.name = QStringLiteral("collection"),
                    .qml = QStringLiteral("Apps/CollectionDetailView.qml"),
                    .size = QSize(880, 900),
                    .properties = {{QStringLiteral("slug"), QStringLiteral("creative-tools")}},
                    .settleMs = 800});
    rows.push_back({.name = QStringLiteral("creator"),
                    .qml = QStringLiteral("Apps/CreatorDetailView.qml"),
                    .size = QSize(880, 900),
                    .properties = {{QStringLiteral("slug"), QStringLiteral("noorplex")}},
                    .settleMs = 800});
    return rows;
}
