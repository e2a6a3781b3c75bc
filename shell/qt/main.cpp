#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app.h"
#include "calc_view.h"

namespace {

void print_clock(const char *what) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%s %lld\n", what, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
}

// For the start-up benchmark (VORNAK_BENCH_FIRST_FRAME set): once the
// calculator's first frame is drawn, the monotonic clock is printed and the
// File menu's Quit is chosen, its request time printed too.
class FirstFrame : public QObject {
public:
    explicit FirstFrame(VornakApp *app) : app(app) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            QTimer::singleShot(0, this, [this] {
                print_clock("first-frame");
                if (auto *quit = app->window()->findChild<QAction *>("quit")) {
                    print_clock("quit-request");
                    quit->trigger();
                }
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    VornakApp *app;
    bool seen = false;
};

}  // namespace

int main(int argc, char **argv) {
    int code = 1;
    {
        QApplication application(argc, argv);
        // Qt sets the process locale from the environment; the number scanning
        // and formatting of skins and the engine need the C one.
        std::setlocale(LC_NUMERIC, "C");
        // The desktop entry whose icon and name the window takes.
        QGuiApplication::setDesktopFileName(VORNAK_BINARY ? "vornak-binary" : "vornak-decimal");
        VornakApp app;
        QObject::connect(&application, &QCoreApplication::aboutToQuit, &app, [&app] { app.terminate(); });
        FirstFrame first_frame(&app);
        // Another instance holds the support folder: it keeps it.
        if (app.launch()) {
            if (std::getenv("VORNAK_BENCH_FIRST_FRAME") != nullptr) app.view()->installEventFilter(&first_frame);
            code = application.exec();
        }
    }
    app_end_process(code);
}
