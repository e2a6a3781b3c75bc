// The yardstick of the start-up benchmark: the least Qt widget program, one
// window that paints itself.  It prints the monotonic clock (nanoseconds)
// once its first frame is drawn and quits, as vornak-decimal does under
// VORNAK_BENCH_FIRST_FRAME (tools/bench_startup.py runs both the same way).
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace {

class Bare : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), Qt::darkGray);
        if (painted) return;
        painted = true;
        // After this paint has reached the window.
        QTimer::singleShot(0, [] {
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("first-frame %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }

private:
    bool painted = false;
};

}  // namespace

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    Bare window;
    window.resize(330, 544);
    window.show();
    return application.exec();
}
