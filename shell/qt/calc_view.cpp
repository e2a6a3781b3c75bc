/*
 * Paints the calculator's skin with its live display and turns mouse and key events into input
 * calls. The skin code reports changed areas through a callback in bottom-up skin pixels; the view
 * maps them to widget rectangles and asks Qt for a repaint, and paintEvent draws from the shared
 * skin state. skin_changed has to run after a skin load, because painting uses the converted
 * picture and not skin_image itself. Key events are first offered to event, which claims bound
 * keys from the menu shortcuts, and then reach the press and release handlers, which translate
 * them with the same two helpers.
 */
#include "calc_view.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app.h"
#include "calc_input.h"
#include "skin_image.h"
#include "skin_layout.h"
#include "skin_shortcuts.h"
#include "skin_view.h"
#include "state_record.h"

// The lambda given to skin_set_invalidate captures nothing, so it finds the view through this
// pointer. The view constructed last holds it.
static CalcView *current_view = nullptr;

CalcView::CalcView(QWidget *parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Tells Qt not to erase the background first; in return paintEvent has to cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    current_view = this;
    skin_set_invalidate([](const SkinArea &area) {
        if (current_view != nullptr)
            current_view->update(current_view->to_widget(area.x, area.y, area.width, area.height));
    });
}

CalcView::~CalcView() {
    // Only the view that current_view names removes the callback, so destroying an older view
    // leaves a newer one's updates working.
    if (current_view == this) {
        current_view = nullptr;
        skin_set_invalidate(nullptr);
    }
}

void CalcView::skin_changed() {
    const SkinImage &img = skin_image;
    // Each QImage built over img.pixels below only borrows that memory; convertToFormat makes the
    // copy that picture owns, so picture stays valid when skin_image changes. A type not handled
    // here leaves picture null, and paintEvent then shows plain black.
    picture = QImage();
    if (img.type == SKIN_IMAGE_MONO) {
        QImage mono(img.pixels.data(), img.width, img.height, img.bytes_per_row, QImage::Format_Mono);
        // Format_Mono pixels are table indexes: a 0 bit becomes black, a 1 bit white.
        mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        picture = mono.convertToFormat(QImage::Format_RGB32);
    } else if (img.type == SKIN_IMAGE_GRAY) {
        picture = QImage(img.pixels.data(), img.width, img.height, img.bytes_per_row, QImage::Format_Grayscale8)
                      .convertToFormat(QImage::Format_RGB32);
    } else if (img.type == SKIN_IMAGE_INDEXED || img.type == SKIN_IMAGE_RGB) {
        // Indexed skins are read as three bytes a pixel too, so for both types bytes_per_row has
        // to cover 3 * width.
        picture = QImage(img.pixels.data(), img.width, img.height, img.bytes_per_row, QImage::Format_RGB888)
                      .convertToFormat(QImage::Format_RGB32);
    }
    update();
}

// The fallback of 1 keeps scale() from dividing by zero while the layout has no size.
static double skin_w() { return skin_layout.skin.width > 0 ? skin_layout.skin.width : 1; }
static double skin_h() { return skin_layout.skin.height > 0 ? skin_layout.skin.height : 1; }

// The smaller ratio lets the whole skin fit, and the offsets split what is left over. A 300 by 500
// skin in a 600 by 1200 widget gets min(2, 2.4) = 2, offset_x 0 and offset_y (1200 - 1000) / 2 =
// 100.
double CalcView::scale() const { return std::min(width() / skin_w(), height() / skin_h()); }
double CalcView::offset_x() const { return (width() - skin_w() * scale()) / 2; }
double CalcView::offset_y() const { return (height() - skin_h() * scale()) / 2; }

// y is the area's bottom edge, so its top lies at y + h from the skin's bottom. With scale 2, no
// offsets and a skin 500 high, x 10, y 20, w 30, h 40 gives left 20, top (500 - 20 - 40) * 2 = 880
// and a size of 60 by 80. Rounding outward keeps partly covered pixels in the repaint.
QRect CalcView::to_widget(double x, double y, double w, double h) const {
    const double s = scale();
    double left = offset_x() + x * s, top = offset_y() + (skin_h() - y - h) * s;
    int l = static_cast<int>(std::floor(left)), t = static_cast<int>(std::floor(top));
    int r = static_cast<int>(std::ceil(left + w * s)), b = static_cast<int>(std::ceil(top + h * s));
    return QRect(l, t, r - l, b - t);
}

QPoint CalcView::widget_point(double x, double y) const {
    const double s = scale();
    return QPoint(static_cast<int>(offset_x() + x * s), static_cast<int>(offset_y() + (skin_h() - y) * s));
}

// The inverse of the mapping above: with the same skin, widget point (25, 881) gives x 12 and y
// floor(500 - 440.5) = 59. floor, unlike a plain cast, turns a point just left of the skin into -1
// and not 0.
void CalcView::to_skin(const QPointF &point, int *x, int *y) const {
    // A widget without width or height has scale 0, which must not become the divisor.
    const double s = scale() > 0 ? scale() : 1;
    *x = static_cast<int>(std::floor((point.x() - offset_x()) / s));
    *y = static_cast<int>(std::floor(skin_h() - (point.y() - offset_y()) / s));
}

static QColor rgb(uint32_t c) { return QColor((c >> 16) & 255, (c >> 8) & 255, c & 255); }

// The engine's bitmap as one 1-bit image (top row first), with the pressed
// menu key's label shown inverted.  The image keeps its size between paints.
void CalcView::update_display_image() {
    const SkinLayout &l = skin_layout;
    const int w = l.pixel_width, h = l.pixel_height;
    if (w <= 0 || h <= 0) {
        display_image = QImage();
        return;
    }
    if (display_image.width() != w || display_image.height() != h)
        display_image = QImage(w, h, QImage::Format_Mono);
    // Set on each paint, so new colours are picked up even when the image keeps its size. A 1 bit
    // shows display_fg.
    display_image.setColorTable({rgb(l.display_bg).rgb(), rgb(l.display_fg).rgb()});
    const int stride = skin_display_bytes_per_row();
    // Rounded up to whole bytes: 131 pixels need (131 + 7) / 8 = 17.
    const size_t row_bytes = static_cast<size_t>(w + 7) / 8;
    // The copy below needs h rows of stride bytes in the buffer and at least row_bytes in each;
    // otherwise the display is drawn empty.
    const bool filled = skin_display_buffer.size() >= static_cast<size_t>(stride) * h &&
                        static_cast<size_t>(stride) >= row_bytes;
    // The skin's copy holds the bottom row first, leftmost pixel in the high
    // bit: the bit order of Format_Mono, rows reversed.
    for (int row = 0; row < h; row++) {
        uchar *line = display_image.scanLine(row);
        if (filled)
            std::memcpy(line, skin_display_buffer.data() + static_cast<size_t>(stride) * (h - 1 - row), row_bytes);
        else
            std::memset(line, 0, row_bytes);
    }
    // Keys -2 to -7 become menu keys 1 to 6, so -4 gives 4 - 1 = 3. Other values give 0 and
    // nothing is inverted.
    const int menu = skin_active_key <= -2 && skin_active_key >= -7 ? -skin_active_key - 1 : 0;
    if (menu == 0) return;
    // l.columns serves as a label's width in pixels, the last one being a gap. With 22 columns,
    // key 2 inverts pixels 22 to 42 and leaves 43 alone. The limit w - 1 keeps the writes inside
    // the row.
    const int first = (menu - 1) * l.columns, last = std::min(first + l.columns - 2, w - 1);
    // The label takes the bottom seven rows, or all rows of a lower display.
    for (int row = std::max(0, h - 7); row < h; row++) {
        uchar *line = display_image.scanLine(row);
        // Exclusive-or swaps the two colours bit by bit: column 22 is byte 2, mask 0x80 >> 6.
        for (int col = first; col <= last; col++) line[col / 8] ^= static_cast<uchar>(0x80 >> (col % 8));
    }
}

void CalcView::paintEvent(QPaintEvent *) {
    // Qt clips the painting to the rectangles the skin invalidated (the
    // display's dirty rectangle among them).
    QPainter p(this);
    const SkinLayout &l = skin_layout;
    // Comes before the null test because the margins, and the whole widget when there is no
    // picture, still have to be covered.
    p.fillRect(rect(), Qt::black);
    if (picture.isNull()) return;
    // From here on the painter works in skin pixels, top-down.
    p.translate(offset_x(), offset_y());
    // Scaling after translating keeps the offsets in widget pixels; the other way round they would
    // be scaled too. What is drawn later covers what came before, so the order of the steps below
    // matters.
    p.scale(scale(), scale());
    p.setClipRect(QRectF(0, 0, skin_w(), skin_h()));
    const double H = skin_h();
    // Only what lies inside the picture is drawn.
    auto draw_piece = [&](double x, double y, int src_x, int src_y, int w, int h) {
        SkinPiece piece = {x, y, src_x, src_y, w, h};
        if (!skin_clip_piece(&piece, picture.width(), picture.height())) return;
        p.drawImage(QRectF(piece.dest_x, piece.dest_y, piece.width, piece.height), picture,
                    QRectF(piece.src_x, piece.src_y, piece.width, piece.height));
    };
    // r.y is the bottom edge, hence H - y - height for the top. The source point is not flipped.
    auto draw_at = [&](const SkinRect &r, SkinPoint src) {
        draw_piece(r.x, H - r.y - r.height, src.x, src.y, r.width, r.height);
    };

    draw_piece(0, 0, l.skin.x, l.skin.y, l.skin.width, l.skin.height);
    // Mode 0 has no alternates. In another mode each matching piece is drawn in list order, so a
    // later one covers an earlier one where they overlap.
    if (skin_current_mode != 0)
        for (const AltBackgroundPiece &piece : l.alt_backgrounds)
            if (piece.mode == skin_current_mode)
                draw_piece(piece.destination.x, H - piece.destination.y - piece.source.height, piece.source.x,
                           piece.source.y, piece.source.width, piece.source.height);
    // Only indexes into keys are handled here; the negative menu keys are shown by
    // update_display_image.
    if (skin_active_key >= 0 && skin_active_key < static_cast<int>(l.keys.size())) {
        const KeyArea &key = l.keys[static_cast<size_t>(skin_active_key)];
        // The key's own image is the fallback; the first alternate that matches both mode and code
        // replaces it.
        SkinPoint src = key.source;
        if (skin_current_mode != 0)
            for (const AltKeyImage &alt : l.alt_keys)
                if (alt.mode == skin_current_mode && alt.code == key.code) {
                    src = alt.source;
                    break;
                }
        draw_at(key.display, src);
    }

    // The display: one image, scaled once onto its place in the skin.
    const double xs = l.display_xscale, ys = l.display_yscale;
    // display_y is the display's bottom edge and ys the height of one display pixel. Sixteen rows
    // at ys 2 and display_y 300 in a skin 500 high start at 500 - 300 - 32 = 168.
    const double top = H - l.display_y - l.pixel_height * ys;
    update_display_image();
    if (!display_image.isNull())
        p.drawImage(QRectF(l.display_x, top, l.pixel_width * xs, l.pixel_height * ys), display_image);

    for (int i = 1; i <= SKIN_ANNUNCIATORS; i++) {
        if (!skin_annunciator_drawn[i]) continue;
        const AnnunciatorArea &a = l.annunciators[i];
        draw_at(a.display, a.source);
    }
    if (shortcuts_showing) draw_shortcuts(p);
    // With a dark window palette the finished picture, overlay included, is dimmed by black at 38
    // of 255, about 15 percent.
    if (palette().color(QPalette::Window).lightness() < 128)
        p.fillRect(QRectF(0, 0, skin_w(), H), QColor(0, 0, 0, 38));
}

// Over the picture: a white veil, then each key with computer keys gets a
// lighter box with its shifted line above its unshifted one.  The painter
// works in skin pixels (top-down) here.
void CalcView::draw_shortcuts(QPainter &p) {
    const double H = skin_h();
    const QColor veil(255, 255, 255, 128);
    p.fillRect(QRectF(0, 0, skin_w(), H), veil);
    QFont font = QApplication::font();
    // The text grows with the square root of the skin's area: 300 by 588 gives 420 / 42 = 10
    // pixels. setPixelSize needs a value above zero, hence the lower limit.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(std::sqrt(skin_w() * H) / 42))));
    p.setFont(font);
    p.setPen(Qt::black);
    for (const ShortcutLabel &item : skin_collect_shortcuts()) {
        const double top = H - item.y - item.height;
        p.fillRect(QRectF(item.x + 2, top + 2, item.width - 4, item.height - 4), veil);
        p.drawText(QRectF(item.x + 4, top + 4, item.width - 8, item.height - 8),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(skin_shortcut_label(item)));
    }
}

void CalcView::toggle_keyboard_shortcuts() {
    // The flag decides what is painted; the menu item may be absent and only mirrors it.
    shortcuts_showing = !shortcuts_showing;
    if (shortcuts_menu_item != nullptr) shortcuts_menu_item->setChecked(shortcuts_showing);
    update();
}

void CalcView::resizeEvent(QResizeEvent *event) {
    // The new size is stored before the app is told the old one, and the app hears of it only when
    // this widget is the view it reports.
    shell_state.main_width = width();
    shell_state.main_height = height();
    update();
    if (VornakApp *app = VornakApp::instance())
        if (app->view() == this) app->view_resized(event->oldSize().width(), event->oldSize().height());
}

// A key held while the keyboard goes elsewhere would never see its release.
void CalcView::focusOutEvent(QFocusEvent *event) {
    input_release_held();
    QWidget::focusOutEvent(event);
}

void CalcView::changeEvent(QEvent *event) {
    // Activation changes both when the window gains and when it loses it, so held input is
    // released either way.
    if (event->type() == QEvent::ActivationChange) input_release_held();
    QWidget::changeEvent(event);
}

void CalcView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    int x, y;
    // Clicks in the margins are passed on too, as coordinates outside the skin, a negative x for
    // instance.
    to_skin(event->position(), &x, &y);
    input_mouse_down(x, y);
}

void CalcView::mouseReleaseEvent(QMouseEvent *event) {
    // No position is needed: Qt sends the release to the widget that got the press, even when the
    // pointer has left it.
    if (event->button() == Qt::LeftButton) input_mouse_up();
}

unsigned key_event_modifiers(const QKeyEvent &event) {
    Qt::KeyboardModifiers m = event.modifiers();
    unsigned bits = 0;
    if (m & Qt::ShiftModifier) bits |= INPUT_SHIFT;
    if (m & Qt::ControlModifier) bits |= INPUT_CONTROL;
    if (m & Qt::AltModifier) bits |= INPUT_OPTION;
    if (m & Qt::KeypadModifier) bits |= INPUT_NUMPAD;
    return bits;
}

std::u16string key_event_characters(const QKeyEvent &event) {
    const int key = event.key();
    // Named keys come first, then function keys, then Control combinations, and the event's own
    // text last. The result can be empty, as for a modifier key alone, and can hold a NUL, so
    // callers pass its length along.
    switch (key) {
    case Qt::Key_Up: return std::u16string(1, INPUT_KEY_UP);
    case Qt::Key_Down: return std::u16string(1, INPUT_KEY_DOWN);
    case Qt::Key_Left: return std::u16string(1, INPUT_KEY_LEFT);
    case Qt::Key_Right: return std::u16string(1, INPUT_KEY_RIGHT);
    case Qt::Key_Insert: return std::u16string(1, INPUT_KEY_INSERT);
    case Qt::Key_Delete: return std::u16string(1, INPUT_KEY_DELETE);
    case Qt::Key_Home: return std::u16string(1, INPUT_KEY_HOME);
    case Qt::Key_End: return std::u16string(1, INPUT_KEY_END);
    case Qt::Key_PageUp: return std::u16string(1, INPUT_KEY_PAGE_UP);
    case Qt::Key_PageDown: return std::u16string(1, INPUT_KEY_PAGE_DOWN);
    case Qt::Key_Return: return std::u16string(1, u'\r');
    case Qt::Key_Enter: return std::u16string(1, (event.modifiers() & Qt::KeypadModifier) ? u'\x03' : u'\r');
    case Qt::Key_Escape: return std::u16string(1, u'\x1b');
    case Qt::Key_Backspace: return std::u16string(1, u'\x7f');
    case Qt::Key_Tab: return std::u16string(1, u'\t');
    default: break;
    }
    // Qt numbers F1 to F35 in sequence, so F5 gives INPUT_KEY_F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return std::u16string(1, static_cast<char16_t>(INPUT_KEY_F1 + (key - Qt::Key_F1)));
    if (event.modifiers() & Qt::ControlModifier) {
        // Control with a letter or one of @ [ \ ] ^ _ gives the control character.
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::u16string(1, static_cast<char16_t>(key - Qt::Key_A + 1));
        // On a US keyboard @ shares its key with 2, so Control-2 counts as Control-@.
        if (key == Qt::Key_At || key == Qt::Key_2) return std::u16string(1, u'\0');
        // These five keys follow each other in Qt's codes and give 27 to 31; ] is two after [ and
        // gives 29.
        if (key >= Qt::Key_BracketLeft && key <= Qt::Key_Underscore)
            return std::u16string(1, static_cast<char16_t>(key - Qt::Key_BracketLeft + 27));
    }
    QString text = event.text();
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), static_cast<size_t>(text.size()));
}

// A key the keymap binds is the calculator's, even where a menu item has
// it as its shortcut (F1, say, the first menu key and also Help).
bool CalcView::event(QEvent *event) {
    // Qt sends this event before it looks for a matching shortcut. Accepting it makes the key
    // arrive as an ordinary press in keyPressEvent; an unbound key is left to QWidget, and its
    // menu shortcut still works.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        std::u16string chars = key_event_characters(*key);
        if (input_key_is_bound(chars.data(), static_cast<int>(chars.size()), key_event_modifiers(*key))) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void CalcView::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Shift) {
        // Whether a Shift event's own modifiers already include the change depends on the
        // platform, so the bit is set here and cleared on release.
        input_flags_changed(key_event_modifiers(*event) | INPUT_SHIFT);
        return;
    }
    // A held key repeats as pairs of release and press; both handlers drop these, so the input
    // logic sees one press and one release.
    if (event->isAutoRepeat()) return;
    std::u16string chars = key_event_characters(*event);
    // The last argument is the scan code, or Qt's key code where there is none. keyReleaseEvent
    // forms it the same way, so a release carries its press's number even if the characters differ
    // because Shift was let go in between.
    input_key_down(chars.data(), static_cast<int>(chars.size()), key_event_modifiers(*event),
                   static_cast<int>(event->nativeScanCode() != 0 ? event->nativeScanCode() : event->key()));
}

void CalcView::keyReleaseEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Shift) {
        input_flags_changed(key_event_modifiers(*event) & ~INPUT_SHIFT);
        return;
    }
    if (event->isAutoRepeat()) return;
    std::u16string chars = key_event_characters(*event);
    input_key_up(chars.data(), static_cast<int>(chars.size()), key_event_modifiers(*event),
                 static_cast<int>(event->nativeScanCode() != 0 ? event->nativeScanCode() : event->key()));
}
