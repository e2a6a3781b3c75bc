// The print-out window: the paper of the print-out, 358 pixels wide with the
// dots in pixels 36 to 321, one pixel row per ring row, scrolled to the
// newest line as lines are printed.
#pragma once

// A text line is 9 printer rows, 18 pixel rows on the paper; the window's
// height goes in whole lines.
constexpr int PRINT_LINE_PIXELS = 18;
constexpr int PRINT_WINDOW_MAX_HEIGHT = 18 * 500;

#include <QImage>
#include <QMainWindow>
#include <QWidget>

#include "printout.h"

class QScrollArea;

class PrintView : public QWidget {
    Q_OBJECT
public:
    explicit PrintView(QWidget *parent = nullptr);
    // The paper as an image, rows first to last: paper and ink colours
    // as on the screen.
    QImage paper_image(int first, int count) const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class PrintWindow : public QMainWindow {
    Q_OBJECT
public:
    PrintWindow();
    ~PrintWindow() override;
    static PrintWindow *instance();

    // Sizes the paper to the ring and shows its end.
    void initial_update();
    void scroll_to_bottom();
    // After a print: grows the paper and redraws the rows just added (all
    // of it once the ring has lapped).
    void update_printout(const PrintoutUpdate &update);
    PrintView *view() const { return paper; }

private:
    QScrollArea *scroller;
    PrintView *paper;
};

// Copy Print-Out as Image: 358 pixels wide, one row per ring row (one white
// row when empty), black dots on white.
QImage printout_as_image();
