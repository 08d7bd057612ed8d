#include "App/RevezizApp.h"
#include "Platform/SingleInstance.h"
#include "Services/Pet/PetController.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    RevezizApp::configureApplication(app);

    // One application per user: a second launch shows the running one's window and leaves;
    // when the running one does not answer, it says so and leaves all the same.
    SingleInstance instance;
    if (const std::optional<int> exitCode = RevezizApp::claimSingleInstance(instance))
        return *exitCode;

    RevezizApp::Options options;
    options.petBuilder = PetController::builder(PetDesktop{});
    RevezizApp reveziz(std::move(options));
    reveziz.shell().installSessionEndHandlers();
    QObject::connect(&instance, &SingleInstance::activationRequested, &reveziz,
                     [&reveziz] { reveziz.appDelegate().applicationShouldHandleReopen(false); });
    if (!reveziz.start())
        return 1;
    reveziz.appDelegate().applicationDidFinishLaunching();
    return app.exec();
}
