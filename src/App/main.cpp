#include "App/ProcessExit.h"
#include "App/RevezizApp.h"
#include "Platform/Desktop/DesktopPeers.h"
#include "Platform/Desktop/DesktopPortal.h"
#include "Platform/Desktop/SingleInstance.h"
#include "Platform/System/FontConfiguration.h"
#include "Platform/System/GLibStart.h"
#include "Platform/X11/PetX11Desktop.h"
#include "Services/Pet/Controller/PetController.h"
#include "Services/UserPresence.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    // Before any other thread: GLib's types are registered on this one (see GLibStart).
    GLibStart::registerTypes();
    // The font configuration is read meanwhile: the application registers its fonts later.
    FontConfiguration::loadInBackground();
    // Qt's dialogs through the desktop portal where one is installed.
    DesktopPortal::preferPortalDialogs();
    QApplication app(argc, argv);
    RevezizApp::configureApplication(app);
    // Before the first window: Qt's accessibility bridge would wait on a held launcher of the
    // accessibility bus, twice 25 s, with no window and no request meanwhile.
    DesktopPeers::boundAccessibilityBus();

    // One application per user: a second launch shows the running one's window and leaves;
    // when the running one does not answer, it says so and leaves all the same.
    SingleInstance instance;
    if (const std::optional<int> exitCode = RevezizApp::claimSingleInstance(instance))
        return *exitCode;

    // GLib's other first uses on this thread (the network information backend) come before the
    // secret store's thread starts, whichever of the two the application asks for first.
    GLibStart::prepare();
    // A launch that asked meanwhile is answered now, and again after each long step of the start
    // (the event loop, which would answer it, runs only once the window is up).
    instance.answerWaiting();

    RevezizApp::Options options;
    // The pet reads and places windows over X11 (XWayland included); elsewhere it has only Qt's
    // fallbacks, and on a native Wayland session no pet is built.
    const PetDesktop desktop = PetX11Desktop::session().value_or(PetDesktop{});
    options.petBuilder = PetController::builder(desktop);
    // The same desktop tells the window when nobody can see it (locked, asleep, away).
    UserPresence::shared().setSources(desktop.idle, desktop.session);
    RevezizApp reveziz(std::move(options));
    instance.answerWaiting();
    reveziz.shell().installSessionEndHandlers();
    QObject::connect(&instance, &SingleInstance::activationRequested, &reveziz,
                     [&reveziz] { reveziz.appDelegate().applicationShouldHandleReopen(false); });
    if (!reveziz.start())
        return 1;
    reveziz.appDelegate().applicationDidFinishLaunching();
    return app.exec();
}
