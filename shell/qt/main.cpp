#include <QApplication>
#include <clocale>

#include "app.h"

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    // Qt sets the process locale from the environment; the number scanning
    // and formatting of skins and the engine need the C one.
    std::setlocale(LC_NUMERIC, "C");
    VornakApp app;
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &app, [&app] { app.terminate(); });
    // Another instance holds the support folder: it keeps it.
    if (!app.launch()) return 1;
    return application.exec();
}
