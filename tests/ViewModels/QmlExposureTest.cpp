// The screen models as QML sees them: creatable where a page makes its own,
// their lists as models with one role per field, their enums by name.

#include "App/RevezizApp.h"
#include "ViewModels/AppDetailViewModel.h"
#include "ViewModels/AppListViewModel.h"

#include "ViewModelTestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>

using namespace vmtest;

namespace {

class QmlExposureTest : public ViewModelTest {};

// The list model is made and loaded in C++ and handed in, while the QML text creates the other
// models itself, without constructor arguments. Results are copied into plain properties of the
// root object so that C++ can read them by name.
TEST_F(QmlExposureTest, ModelsReachQmlThroughTheirProperties) {
    svc.script("GET /categories", ok(page({})));
    svc.script("GET /software/apps", ok(page(items(1, 2), 1, 1)));
    AppListViewModel list(ContentType::apps, client());
    runTask(list.loadAsync(false, false));

    QQmlEngine engine;
    // Has to come before setData(), because the text imports the module and its types are looked
    // up when it is compiled.
    registerRevezizQmlModule(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import Reveziz
        QtObject {
            required property AppListViewModel list
            property AppDetailViewModel detail: AppDetailViewModel { slug: "sketch" }
            property HomeViewModel home: HomeViewModel {}
            property int rows: list.displayed.count
            property string firstTitle: list.displayed.get(0).title
            property string sortLabel: list.sortOptions[2].label
            property bool featuredEnum: AppListViewModel.Featured === list.sortOptions[1].value
            property bool homeLoading: home.isLoading
            property string detailSlug: detail.slug
            property SearchViewModel search: SearchViewModel { query: "  x " }
            property bool searchIdle: search.phase === SearchViewModel.Idle && search.results.count === 0
        }
    )",
                      QUrl("qrc:/exposure.qml"));
    // A required property must have its value when the object is created, so the list is passed
    // here and not set afterwards. The object is declared last and is therefore destroyed before
    // the component, the engine and the list it refers to.
    std::unique_ptr<QObject> object(
        component.createWithInitialProperties({{"list", QVariant::fromValue(&list)}}));
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("rows").toInt(), 2);
    EXPECT_EQ(object->property("firstTitle").toString(), "App 1");
    EXPECT_EQ(object->property("sortLabel").toString(), "بر اساس نام");
    EXPECT_TRUE(object->property("featuredEnum").toBool());
    // No load was started from the text; a new home model already reports loading.
    EXPECT_TRUE(object->property("homeLoading").toBool());
    EXPECT_EQ(object->property("detailSlug").toString(), "sketch");
    EXPECT_TRUE(object->property("searchIdle").toBool());
}

} // namespace
