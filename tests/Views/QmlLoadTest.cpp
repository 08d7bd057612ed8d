// Instantiates every QML file of the module and fails on any QML warning or error.
// A view that needs data gets it from tests/Views/fixtures/<Name>.json (initial properties).

#include "App/RevezizApp.h"
#include "AppStateHarness.h"
#include "QuickItems.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace {
QStringList g_messages;

void collect(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_messages << message;
}

std::vector<QString> qmlFiles() {
    QStringList out;
    QDirIterator it(QStringLiteral(":/Reveziz/Views"), {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return {out.begin(), out.end()};
}

QVariantMap fixtureFor(const QString &qmlPath) {
    const QString name = QFileInfo(qmlPath).completeBaseName();
    QFile f(QStringLiteral(REVEZIZ_SOURCE_DIR "/tests/Views/fixtures/%1.json").arg(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object().toVariantMap();
}
} // namespace

class QmlLoad : public ::testing::TestWithParam<QString> {};

TEST_P(QmlLoad, InstantiatesWithoutWarnings) {
    RevezizApp::configureApplication(*qGuiApp);
    ViewHarness objects;
    QQmlEngine engine;
    registerRevezizQmlModule(engine);
    g_messages.clear();
    QObject::connect(&engine, &QQmlEngine::warnings, [](const QList<QQmlError> &warnings) {
        for (const QQmlError &w : warnings)
            g_messages << w.toString();
    });
    const QtMessageHandler previous = qInstallMessageHandler(collect);

    const QString path = GetParam();
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + path));
    std::unique_ptr<QObject> object(component.createWithInitialProperties(fixtureFor(path)));
    if (!object)
        g_messages << component.errorString();
    // What the view does after it was made (laid out, drawn, calls put off to the event loop)
    // has been done and has said anything it had to say.
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    if (window && window->isVisible()) {
        EXPECT_TRUE(waitUntil([&] { return window->isExposed(); }, 10000));
        EXPECT_TRUE(nextFrame(window));
    }
    EXPECT_TRUE(postedEventsDelivered());
    if (window)
        window->close();
    object.reset();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_messages.isEmpty()) << g_messages.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Views, QmlLoad, ::testing::ValuesIn(qmlFiles()),
                         [](const ::testing::TestParamInfo<QString> &info) {
                             QString name = info.param;
                             name.remove(QStringLiteral(":/Reveziz/Views/"));
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")),
                                          QStringLiteral("_"));
                             return name.toStdString();
                         });

// A view that reaches an object nobody published reports it by name: no silent undefined.
TEST(ViewEnvironment, AnUnpublishedObjectIsALoadError) {
    RevezizApp::configureApplication(*qGuiApp);
    ViewEnvironment::clear();
    QQmlEngine engine;
    registerRevezizQmlModule(engine);
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Reveziz\nQtObject { property string section: AppState.section }",
                      QUrl(QStringLiteral("qrc:/probe.qml")));
    std::unique_ptr<QObject> object(component.create());
    qInstallMessageHandler(previous);
    // The engine names the missing object; the load test fails on that message.
    EXPECT_TRUE(g_messages.join('\n').contains(QStringLiteral("\"AppState\" is not available")))
        << g_messages.join('\n').toStdString();
}

// Published objects reach the views as the module's singletons.
TEST(ViewEnvironment, PublishedObjectsAreTheViewsSingletons) {
    RevezizApp::configureApplication(*qGuiApp);
    ViewHarness objects;
    objects.state->select(QStringLiteral("games"));
    QQmlEngine engine;
    registerRevezizQmlModule(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Reveziz\nQtObject { property string section: AppState.section;"
                      " property bool same: AuthService === AppState.auth }",
                      QUrl(QStringLiteral("qrc:/probe.qml")));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_NE(object, nullptr) << component.errorString().toStdString();
    EXPECT_EQ(object->property("section").toString(), QStringLiteral("games"));
    EXPECT_TRUE(object->property("same").toBool());
}
