// The calculator window's content: the skin with the live display, the lit
// annunciators and the pressed key; clicks and keys go to the input logic.
// The skin's rectangles are bottom-up skin pixels; this widget is the only
// place that turns them into its own top-down, scaled coordinates.
#pragma once

#include <QImage>
#include <QWidget>
#include <string>

class QAction;
class QKeyEvent;
class QPainter;

class CalcView : public QWidget {
    Q_OBJECT
public:
    explicit CalcView(QWidget *parent = nullptr);
    ~CalcView() override;
    // The skin was (re)loaded: rebuild the picture.
    void skin_changed();
    // A skin-pixel rectangle (bottom-up) as widget pixels, rounded outward.
    QRect to_widget(double x, double y, double width, double height) const;
    // The widget point of a skin point (bottom-up).
    QPoint widget_point(double x, double y) const;
    // Skin pixels (bottom-up) of a widget point.
    void to_skin(const QPointF &point, int *x, int *y) const;

    // The overlay of each key's computer keys, off at the start; the menu
    // item's check mark follows it.
    void toggle_keyboard_shortcuts();
    bool keyboard_shortcuts_showing() const { return shortcuts_showing; }
    void set_keyboard_shortcuts_menu_item(QAction *item) { shortcuts_menu_item = item; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void update_display_image();
    // The skin is drawn unstretched: one scale for both axes, centred.
    double scale() const;
    double offset_x() const;
    double offset_y() const;
    void draw_shortcuts(QPainter &p);

    QImage picture;         // the skin, in the widget's colour format
    QImage display_image;   // the engine's display, 1 bit a pixel
    bool shortcuts_showing = false;
    QAction *shortcuts_menu_item = nullptr;
};

// A key event as the keymap sees it: the characters (function keys as
// their 0xF700 codes, Return 13, keypad Enter 3, Backspace 127, Control
// letters as control characters) and the modifier bits of calc_input.h.
std::u16string key_event_characters(const QKeyEvent &event);
unsigned key_event_modifiers(const QKeyEvent &event);
