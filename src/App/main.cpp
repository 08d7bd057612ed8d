#include "App/RevezizApp.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    RevezizApp::configureApplication(app);
    RevezizApp reveziz;
    if (!reveziz.start())
        return 1;
    return app.exec();
}
