/*
 * Draws the print-out ring as paper in a scrolling window. A print reaches update_printout(),
 * which sizes the paper, scrolls to its end and asks for a repaint; paintEvent() then builds the
 * exposed rows straight from the ring, so the widget keeps no picture of its own. Paper row 0 is
 * the ring row at printout_ring_head, both on the screen and in the copied image.
 */
#include "print_window.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>

constexpr int PAPER_WIDTH = 358, PAPER_MARGIN = 36;

static PrintWindow *the_print_window = nullptr;

// A dark window palette asks for dark paper with light ink.
static bool dark_appearance() { return QApplication::palette().color(QPalette::Window).lightness() < 128; }

PrintView::PrintView(QWidget *parent) : QWidget(parent) { setFixedSize(PAPER_WIDTH, 0); }

QImage PrintView::paper_image(int first, int count) const {
    const bool dark = dark_appearance();
    const QRgb paper = dark ? qRgb(18, 18, 18) : qRgb(255, 255, 255);
    const QRgb ink = dark ? qRgb(219, 219, 219) : qRgb(0, 0, 0);
    QImage image(PAPER_WIDTH, std::max(count, 0), QImage::Format_RGB32);
    image.fill(paper);
    for (int y = 0; y < count; y++) {
        // Wraps at the ring's end: with the head on the last ring row and first 0, y 0 reads that
        // row and y 1 reads ring row 0.
        const int row = (printout_ring_head + first + y) % PRINTOUT_RING_ROWS;
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int p = 0; p < PRINTOUT_PIXELS; p++)
            if (printout_pixel(row, p)) line[PAPER_MARGIN + p] = ink;
    }
    return image;
}

void PrintView::paintEvent(QPaintEvent *event) {
    const int count = printout_ring_count();
    const QRect rect = event->rect().intersected(QRect(0, 0, PAPER_WIDTH, count));
    QPainter painter(this);
    if (rect.isEmpty()) return;
    // The image is full width, so it starts at x 0 even when only a narrow strip is exposed.
    painter.drawImage(QPoint(0, rect.top()), paper_image(rect.top(), rect.height()));
}

PrintWindow::PrintWindow() {
    the_print_window = this;
    setWindowTitle("Print-Out");
    scroller = new QScrollArea(this);
    paper = new PrintView;
    scroller->setWidget(paper);
    scroller->setWidgetResizable(false);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setCentralWidget(scroller);
    resize(PAPER_WIDTH + scroller->verticalScrollBar()->sizeHint().width() + 4, 400);
}

PrintWindow::~PrintWindow() {
    // A newer window may have registered itself since; it stays registered.
    if (the_print_window == this) the_print_window = nullptr;
}

PrintWindow *PrintWindow::instance() { return the_print_window; }

void PrintWindow::initial_update() {
    paper->setFixedSize(PAPER_WIDTH, printout_ring_count());
    paper->update();
    scroll_to_bottom();
}

void PrintWindow::scroll_to_bottom() {
    QScrollBar *bar = scroller->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void PrintWindow::update_printout(const PrintoutUpdate &update) {
    if (update.count < PRINTOUT_RING_ROWS) {
        // The size comes first, because the scroll bar's maximum follows from the paper's height.
        paper->setFixedSize(PAPER_WIDTH, update.count);
        scroll_to_bottom();
        // One printer row is two pixel rows: 9 added rows repaint 18.
        paper->update(0, update.first, PAPER_WIDTH, 2 * update.added);
    } else {
        if (update.first != PRINTOUT_RING_ROWS - 2) paper->setFixedSize(PAPER_WIDTH, PRINTOUT_RING_ROWS - 2);
        scroll_to_bottom();
        paper->update();
    }
}

QImage printout_as_image() {
    const int count = printout_ring_count();
    // A QImage without rows is a null image, hence at least one.
    QImage image(PAPER_WIDTH, std::max(count, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < count; y++) {
        const int row = (printout_ring_head + y) % PRINTOUT_RING_ROWS;
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int p = 0; p < PRINTOUT_PIXELS; p++)
            if (printout_pixel(row, p)) line[PAPER_MARGIN + p] = qRgb(0, 0, 0);
    }
    return image.convertToFormat(QImage::Format_Mono);
}
