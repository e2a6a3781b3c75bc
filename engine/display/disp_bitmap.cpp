// The display bitmap: geometry, dirty rectangle, drawing primitives, the run
// indicator, message rows, sound gates, the pixel cursor, AGRAPH and LIFE.
#include "display/disp_bitmap.h"

#include <cmath>
#include <cstring>
#include <new>

#include "display/disp_append.h"
#include "display/font_large.h"
#include "display/font_small.h"
#include "display/menu_keys.h"
#include "memory/flags.h"
#include "numbers/real_format.h"
#include "vornak_engine.h"
#include "display/disp_own.h"

namespace disp_detail { DisplayScreen screen; }
// constinit: fixed at link time, no code runs to set it, so the SHOW view
// reads this screen even where eng_init never runs.
constinit RealShowScreen real_format_detail::show_screen = {&disp_detail::screen.rows, &disp_detail::screen.cols};

DispBlitFn disp_blit_fn = host_display_blit;
DispClockFn disp_clock_fn = host_time_ms;
DispToneFn disp_tone_fn = host_play_tone;

// The bitmap lives for the whole process and is replaced on a resize.
static std::vector<uint8_t> disp_bitmap_store;

// ---- geometry ------------------------------------------------------------------

void disp_bind_numbers() { real_format_bind_screen(&disp_detail::screen.rows, &disp_detail::screen.cols); }

bool disp_set_size(int rows, int columns) {
    if (disp_screen_own().bitmap != nullptr && rows == disp_screen_own().rows && columns == disp_screen_own().cols) return false;
    if (rows < DISP_MIN_ROWS) rows = DISP_MIN_ROWS;
    if (columns < DISP_MIN_COLS) columns = DISP_MIN_COLS;
    // A size from a damaged state file must not turn into a huge allocation.
    if (rows > DISP_MAX_ROWS) rows = DISP_MAX_ROWS;
    if (columns > DISP_MAX_COLS) columns = DISP_MAX_COLS;
    int width = 6 * columns - 1;
    int bytes_per_line = (width + 7) / 8;
    int height = 8 * rows;
    std::vector<uint8_t> fresh;
    try {
        // Cleared: the padding bits past the width are never drawn, and LIFE
        // and the state file read them.
        fresh.assign(static_cast<size_t>(height) * bytes_per_line, 0);
    } catch (const std::bad_alloc &) {
        return false;  // keep the old display rather than none
    }
    disp_bitmap_store.swap(fresh);
    disp_screen_own().bitmap = disp_bitmap_store.data();
    disp_screen_own().rows = rows;
    disp_screen_own().cols = columns;
    disp_screen_own().width = width;
    disp_screen_own().height = height;
    disp_screen_own().bytes_per_line = bytes_per_line;
    disp_screen_own().dirty.valid = false;
    disp_screen_own().pixel_cursor.shown = false;
    if (disp_screen_own().message_rows == MESSAGE_ROWS_GRAPHICS) disp_screen_own().message_rows = 0;
    return true;
}

bool disp_is_ready() { return disp_screen_own().bitmap != nullptr; }

void disp_release() {
    std::vector<uint8_t>().swap(disp_bitmap_store);
    disp_screen_own().bitmap = nullptr;
    disp_screen_own().rows = disp_screen_own().cols = disp_screen_own().width = disp_screen_own().height = disp_screen_own().bytes_per_line = 0;
    disp_screen_own().dirty.valid = false;
    disp_screen_own().pixel_cursor.shown = false;
}

void disp_clear() {
    menu_reset_key_kinds();
    if (disp_screen_own().bitmap == nullptr) return;
    std::memset(disp_screen_own().bitmap, 0, static_cast<size_t>(disp_screen_own().height) * disp_screen_own().bytes_per_line);
    disp_mark_dirty(0, 0, disp_screen_own().height, disp_screen_own().width);
    disp_screen_own().pixel_cursor.shown = false;
}

// ---- dirty rectangle and flush ---------------------------------------------------

void disp_mark_dirty(int top, int left, int bottom, int right) {
    if (!disp_screen_own().dirty.valid) {
        disp_screen_own().dirty = {true, left, top, right, bottom};
        return;
    }
    if (top < disp_screen_own().dirty.top) disp_screen_own().dirty.top = top;
    if (left < disp_screen_own().dirty.left) disp_screen_own().dirty.left = left;
    if (bottom > disp_screen_own().dirty.bottom) disp_screen_own().dirty.bottom = bottom;
    if (right > disp_screen_own().dirty.right) disp_screen_own().dirty.right = right;
}

void disp_flush() {
    if (!disp_screen_own().dirty.valid) return;
    disp_screen_own().dirty.valid = false;
    if (disp_screen_own().bitmap == nullptr) return;
    disp_blit_fn(disp_screen_own().bitmap, disp_screen_own().bytes_per_line, disp_screen_own().dirty.left, disp_screen_own().dirty.top,
                 disp_screen_own().dirty.right - disp_screen_own().dirty.left, disp_screen_own().dirty.bottom - disp_screen_own().dirty.top);
}

void disp_repaint_all() {
    if (disp_screen_own().bitmap == nullptr) return;
    disp_blit_fn(disp_screen_own().bitmap, disp_screen_own().bytes_per_line, 0, 0, disp_screen_own().width, disp_screen_own().height);
}

// ---- pixels, lines and rectangles ------------------------------------------------

static inline bool disp_inside(int x, int y) {
    return x >= 0 && x < disp_screen_own().width && y >= 0 && y < disp_screen_own().height;
}

static inline void disp_write_bit(int x, int y, bool on) {
    uint8_t &b = disp_screen_own().bitmap[y * disp_screen_own().bytes_per_line + (x >> 3)];
    uint8_t bit = static_cast<uint8_t>(1u << (x & 7));
    if (on) b |= bit; else b &= static_cast<uint8_t>(~bit);
}

// The bits of mask in b take their values from bits.
static inline void disp_write_masked(uint8_t &b, uint8_t mask, uint8_t bits) {
    b = static_cast<uint8_t>((b & ~mask) | (bits & mask));
}

void disp_put_pixel(int x, int y, bool on) {
    if (disp_inside(x, y)) disp_write_bit(x, y, on);
}

int disp_get_pixel(int x, int y) {
    if (!disp_inside(x, y)) return 0;
    return (disp_screen_own().bitmap[y * disp_screen_own().bytes_per_line + (x >> 3)] >> (x & 7)) & 1;
}

void disp_set_pixel(int x, int y) {
    if (!disp_inside(x, y)) return;
    disp_write_bit(x, y, true);
    disp_mark_dirty(y, x, y + 1, x + 1);
}

// Digital differential analyser along the longer axis.  The minor value is
// rounded half away from zero; once the line has left the display on the
// minor axis in the direction it is going, the walk stops.
void disp_draw_line(int x1, int y1, int x2, int y2) {
    bool x_major = std::abs(x1 - x2) >= std::abs(y1 - y2);
    int a, b, c, d;  // start and end: major, minor
    if (x_major) {
        a = x1; b = y1; c = x2; d = y2;
    } else {
        a = y1; b = x1; c = y2; d = x2;
    }
    if (a > c) {
        std::swap(a, c);
        std::swap(b, d);
    }
    int major_limit = x_major ? disp_screen_own().width : disp_screen_own().height;
    int minor_limit = x_major ? disp_screen_own().height : disp_screen_own().width;
    auto plot = [x_major](int major, int minor) {
        if (x_major) disp_set_pixel(major, minor); else disp_set_pixel(minor, major);
    };
    if (a >= major_limit || c < 0) return;
    if (a >= 0 && b >= 0) plot(a, b);
    if (a == c) return;
    double slope = static_cast<double>(d - b) / static_cast<double>(c - a);
    int major = a;
    double minor = b;
    if (a < -1) {
        major = -1;
        minor = b - slope * (static_cast<double>(a) + 1.0);
    }
    int stop = major_limit - 1 < c ? major_limit - 1 : c;
    while (major < stop) {
        major++;
        minor += slope;
        double rounded = std::trunc(std::fabs(minor) + 0.5);
        if (minor < 0) rounded = -rounded;
        if (rounded >= 0 && rounded < minor_limit) {
            plot(major, static_cast<int>(rounded));
        } else if ((rounded < 0 && slope <= 0) || (rounded >= minor_limit && slope >= 0)) {
            return;
        }
    }
}

void disp_fill_rect(int x, int y, int width, int height, bool set) {
    if (disp_screen_own().bitmap == nullptr) return;
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (x >= disp_screen_own().width) return;
    if (y < 0) {
        height += y;
        y = 0;
    }
    if (y >= disp_screen_own().height) return;
    if (width > disp_screen_own().width - x) width = disp_screen_own().width - x;
    if (height > disp_screen_own().height - y) height = disp_screen_own().height - y;
    // An empty rectangle (also one clipped away on the left or top) marks
    // nothing: an inverted dirty rectangle would reach the blit.
    if (width <= 0 || height <= 0) return;
    // A row's run of pixels is a partial byte at each end (or one partial
    // byte when the run lies inside a byte) and whole bytes between; the
    // same three pieces serve every row.
    const int bpl = disp_screen_own().bytes_per_line;
    const int first = x >> 3, last = (x + width - 1) >> 3;
    const uint8_t head = static_cast<uint8_t>(0xFFu << (x & 7));
    const uint8_t tail = static_cast<uint8_t>(0xFFu >> (7 - ((x + width - 1) & 7)));
    const uint8_t fill = set ? 0xFF : 0x00;
    uint8_t *line = disp_screen_own().bitmap + static_cast<size_t>(y) * bpl;
    for (int row = 0; row < height; row++, line += bpl) {
        if (first == last) {
            disp_write_masked(line[first], static_cast<uint8_t>(head & tail), fill);
            continue;
        }
        disp_write_masked(line[first], head, fill);
        if (last - first > 1) std::memset(line + first + 1, fill, static_cast<size_t>(last - first - 1));
        disp_write_masked(line[last], tail, fill);
    }
    disp_mark_dirty(y, x, y + height, x + width);
}

void disp_clear_row(int row) {
    disp_fill_rect(0, 8 * row, disp_screen_own().width, 8, false);
    disp_screen_own().pixel_cursor.shown = false;
}

// ---- large font ------------------------------------------------------------------

const uint8_t *disp_large_glyph(int code) {
    code &= 255;
    if (code >= LARGE_FONT_GLYPHS) code -= 128;
    return &large_font[code * 5];
}

static bool disp_cell_inside(int column, int row) {
    return disp_screen_own().bitmap != nullptr && column >= 0 && column < disp_screen_own().cols && row >= 0 &&
           row < disp_screen_own().rows;
}

// Writes the five pixels of each of a cell's eight pixel rows: bits 0-4 of
// byte i of rows (bit 0 leftmost) go to pixel row i.  A cell's five columns
// span one byte or two; the second exists because a cell ends at least one
// pixel inside the width.
static void disp_write_cell(int column, int row, uint64_t rows) {
    const int x0 = 6 * column, bpl = disp_screen_own().bytes_per_line;
    const int shift = x0 & 7;
    const uint16_t mask = static_cast<uint16_t>(0x1Fu << shift);
    uint8_t *b = disp_screen_own().bitmap + static_cast<size_t>(8 * row) * bpl + (x0 >> 3);
    for (int i = 0; i < 8; i++, b += bpl) {
        uint16_t bits = static_cast<uint16_t>(((rows >> (8 * i)) & 0x1F) << shift);
        disp_write_masked(b[0], static_cast<uint8_t>(mask), static_cast<uint8_t>(bits));
        if (mask > 0xFF) disp_write_masked(b[1], static_cast<uint8_t>(mask >> 8), static_cast<uint8_t>(bits >> 8));
    }
    disp_mark_dirty(8 * row, x0, 8 * row + 8, x0 + 5);
}

void disp_draw_char(int column, int row, int code) {
    if (!disp_cell_inside(column, row)) return;
    const uint8_t *glyph = disp_large_glyph(code);
    // The glyph is five column bytes (bit i the pixel in row i); the cell is
    // written row by row.  Byte j of m holding column j, the 8 x 8 bit matrix
    // is transposed in three swaps of ever larger blocks (1, 2 and 4 bits
    // square) so that byte i holds row i.
    uint64_t m = 0;
    for (int j = 0; j < 5; j++) m |= static_cast<uint64_t>(glyph[j]) << (8 * j);
    uint64_t t = (m ^ (m >> 7)) & 0x00AA00AA00AA00AAull;
    m ^= t ^ (t << 7);
    t = (m ^ (m >> 14)) & 0x0000CCCC0000CCCCull;
    m ^= t ^ (t << 14);
    t = (m ^ (m >> 28)) & 0x00000000F0F0F0F0ull;
    m ^= t ^ (t << 28);
    disp_write_cell(column, row, m);
}

void disp_draw_text(int column, int row, const char *text, int length) {
    for (int i = 0; i < length && column < disp_screen_own().cols; i++, column++) {
        disp_draw_char(column, row, static_cast<unsigned char>(text[i]));
    }
}

void disp_draw_block_cursor(int column, int row) {
    if (!disp_cell_inside(column, row)) return;
    disp_write_cell(column, row, 0x001F1F1F1F1F1F1Full);  // rows 0-6 dark, row 7 clear
}

// ---- small font ------------------------------------------------------------------

const uint8_t *disp_small_glyph(int code, int *width) {
    code &= 255;
    if (code >= SMALL_FONT_CODES) code &= 127;
    int glyph = small_font_map[code];
    int start = small_font_offsets[glyph];
    *width = small_font_offsets[glyph + 1] - start;
    return &small_font_columns[start];
}

static int disp_small_width(int code) {
    int width;
    disp_small_glyph(code, &width);
    return width;
}

int disp_small_text_width(const char *text, int length) {
    if (length <= 0) return 0;
    int total = length - 1;
    for (int i = 0; i < length; i++) total += disp_small_width(static_cast<unsigned char>(text[i]));
    return total;
}

// Draws one glyph's 1-bits with its top left at (x, y); returns the x after
// the glyph and its one-column gap.
static int disp_small_glyph_at(int x, int y, int code, bool clear) {
    int width;
    const uint8_t *columns = disp_small_glyph(code, &width);
    for (int j = 0; j < width; j++, x++) {
        if (x < 0 || x >= disp_screen_own().width) continue;
        for (int i = 0; i < 8; i++) {
            if (((columns[j] >> i) & 1) && y + i >= 0 && y + i < disp_screen_own().height) {
                disp_write_bit(x, y + i, !clear);
            }
        }
    }
    return x + 1;
}

int disp_draw_small_text(int x, int y, const char *text, int length, int width, bool right_align,
                         bool keep_end, bool clear) {
    if (length <= 0 || disp_screen_own().bitmap == nullptr) return 0;
    const int ellipsis = disp_small_width(CHAR_ELLIPSIS);
    // Measure in walking order: the full width, and the width of the ellipsis
    // with the characters that fit beside it (frozen at the first that does not).
    int full = 0;
    int with_ellipsis = ellipsis <= width ? ellipsis : -1;
    bool frozen = with_ellipsis < 0;
    int kept = 0;  // characters that go with the ellipsis
    bool cut = false;
    for (int n = 0; n < length; n++) {
        int code = static_cast<unsigned char>(text[keep_end ? length - 1 - n : n]);
        int w = disp_small_width(code);
        full += (n == 0 ? w : w + 1);
        if (!frozen) {
            if (with_ellipsis + w + 1 <= width) {
                with_ellipsis += w + 1;
                kept++;
            } else {
                frozen = true;
            }
        }
        if (full > width) {
            cut = true;
            break;
        }
    }
    int used;
    if (!cut) {
        used = full;
    } else {
        if (with_ellipsis < 0) return 0;
        used = with_ellipsis;
    }
    int pos = right_align ? x + width - used : x;
    if (!cut) {
        for (int i = 0; i < length; i++) {
            pos = disp_small_glyph_at(pos, y, static_cast<unsigned char>(text[i]), clear);
        }
    } else if (!keep_end) {
        for (int i = 0; i < kept; i++) {
            pos = disp_small_glyph_at(pos, y, static_cast<unsigned char>(text[i]), clear);
        }
        disp_small_glyph_at(pos, y, CHAR_ELLIPSIS, clear);
    } else {
        pos = disp_small_glyph_at(pos, y, CHAR_ELLIPSIS, clear);
        for (int i = length - kept; i < length; i++) {
            pos = disp_small_glyph_at(pos, y, static_cast<unsigned char>(text[i]), clear);
        }
    }
    return used;
}

// ---- run indicator ---------------------------------------------------------------

void disp_tick_run_indicator() {
    uint32_t now = static_cast<uint32_t>(disp_clock_fn());
    if (now < disp_screen_own().run_last_tick) disp_screen_own().run_last_tick = 0;
    if (now - disp_screen_own().run_last_tick < 100) return;
    disp_screen_own().run_last_tick = now;
    if (disp_screen_own().cols <= 0) return;
    if (disp_screen_own().run_col < 0) {
        disp_clear_row(0);
        // -INT_MIN would overflow; any negative value is a "clear first" request.
        int start = disp_screen_own().run_col == INT32_MIN ? 0 : -disp_screen_own().run_col;
        disp_screen_own().run_col = start % disp_screen_own().cols;
    } else {
        disp_draw_char(disp_screen_own().run_col, 0, ' ');
        disp_screen_own().run_col = (disp_screen_own().run_col + 1) % disp_screen_own().cols;
    }
    disp_draw_char(disp_screen_own().run_col, 0, CHAR_LINE_MARK);
    disp_flush();
}

// ---- message rows ----------------------------------------------------------------

void disp_show_message(int row, const char *text, int length, bool flush) {
    if (row < 0) return;
    if (length < 0) length = 0;
    disp_clear_row(row);
    disp_draw_text(0, row, text, length);
    disp_screen_own().message_rows = row + 1;
    disp_screen_own().messages.resize(static_cast<size_t>(row) + 1);
    disp_screen_own().messages[row].assign(text, static_cast<size_t>(length));
    if (flush) disp_flush();
}

void disp_set_message_rows(int rows) { disp_screen_own().message_rows = rows; }

void disp_clear_messages() {
    disp_screen_own().messages.clear();
    disp_screen_own().message_rows = 0;
}

// ---- sound gates -------------------------------------------------------------------

void disp_beep_error() {
    if (flag_is_set(FLAG_SOUND)) disp_tone_fn(10);
}

void disp_play_tone(int n) {
    if (flag_is_set(FLAG_SOUND)) disp_tone_fn(n);
}

// ---- the pixel cursor --------------------------------------------------------------

// The nine covered pixels in the order of the saved bits, bit 8 first.
static const int8_t CURSOR_DX[9] = {0, -1, 1, 0, 0, -2, 2, 0, 0};
static const int8_t CURSOR_DY[9] = {0, 0, 0, -1, 1, 0, 0, -2, 2};

static void disp_mark_cursor_area(int x, int y) {
    int left = x - 2 < 0 ? 0 : x - 2;
    int top = y - 2 < 0 ? 0 : y - 2;
    int right = x + 3 > disp_screen_own().width ? disp_screen_own().width : x + 3;
    int bottom = y + 3 > disp_screen_own().height ? disp_screen_own().height : y + 3;
    if (left < right && top < bottom) disp_mark_dirty(top, left, bottom, right);
}

void disp_hide_pixel_cursor() {
    PixelCursor &pc = disp_screen_own().pixel_cursor;
    if (!pc.shown) return;
    for (int k = 0; k < 9; k++) {
        disp_put_pixel(pc.x + CURSOR_DX[k], pc.y + CURSOR_DY[k], (pc.saved >> (8 - k)) & 1);
    }
    disp_mark_cursor_area(pc.x, pc.y);
    pc.shown = false;
}

void disp_move_pixel_cursor(int x, int y, bool show) {
    disp_hide_pixel_cursor();
    if (x < -2 || x >= disp_screen_own().width + 2 || y < -2 || y >= disp_screen_own().height + 2) return;
    PixelCursor &pc = disp_screen_own().pixel_cursor;
    pc.x = static_cast<int16_t>(x);
    pc.y = static_cast<int16_t>(y);
    if (!show) return;
    pc.saved = 0;
    for (int k = 0; k < 9; k++) {
        int px = x + CURSOR_DX[k], py = y + CURSOR_DY[k];
        pc.saved |= static_cast<uint16_t>(disp_get_pixel(px, py) << (8 - k));
        disp_put_pixel(px, py, true);
    }
    disp_mark_cursor_area(x, y);
    pc.shown = true;
}

bool disp_get_pixel_cursor(int *x, int *y) {
    const PixelCursor &pc = disp_screen_own().pixel_cursor;
    if (disp_inside(pc.x, pc.y)) {
        *x = pc.x;
        *y = pc.y;
    } else {
        *x = disp_screen_own().width / 2;
        *y = disp_screen_own().height / 2;
    }
    return pc.shown;
}

// ---- AGRAPH ------------------------------------------------------------------------

// Rounds half away from zero and converts to int; values beyond +-limit
// become +-limit, which lies off the display in the same direction (a huge
// coordinate must not be converted to int as it is).
int disp_round_coordinate(const CalcReal &v, int limit) {
    if (real_isnan(v)) return limit;
    if (real_gt(v, real_from_int(limit))) return limit;
    if (real_lt(v, real_from_int(-limit))) return -limit;
    CalcReal magnitude = real_floor(real_add(real_abs(v), real_from_ratio(1, 2)));
    int n = real_to_int(magnitude);
    return real_signbit(v) ? -n : n;
}

void disp_agraph(const CalcReal &column, const CalcReal &row, const char *bytes, int count) {
    if (disp_screen_own().bitmap == nullptr || count <= 0) return;
    int c = disp_round_coordinate(column, disp_screen_own().width + count + 2);
    int r = disp_round_coordinate(row, disp_screen_own().height + 10);
    if (c + count <= 0 || c > disp_screen_own().width || r + 8 <= 0 || r > disp_screen_own().height) return;
    bool invert_bits = flag_is_set(FLAG_AGRAPH_INVERT);
    bool replace = flag_is_set(FLAG_AGRAPH_REPLACE);
    int k_first = c <= 0 ? 1 - c : 0;
    int k_last = disp_screen_own().width - c;  // c + k <= disp_screen_own().width
    if (k_last > count - 1) k_last = count - 1;
    int j_first = r <= 0 ? 1 - r : 0;
    int j_last = disp_screen_own().height - r;
    if (j_last > 7) j_last = 7;
    if (k_first > k_last || j_first > j_last) return;
    for (int k = k_first; k <= k_last; k++) {
        uint8_t pattern = static_cast<uint8_t>(bytes[k]);
        int x = c - 1 + k;
        for (int j = j_first; j <= j_last; j++) {
            int y = r - 1 + j;
            bool one = (pattern >> j) & 1;
            if (!invert_bits && !replace) {
                if (one) disp_write_bit(x, y, true);
            } else if (!invert_bits) {
                disp_write_bit(x, y, one);
            } else if (!replace) {
                if (one) disp_write_bit(x, y, false);
            } else if (one) {
                disp_write_bit(x, y, !disp_get_pixel(x, y));
            }
        }
    }
    disp_mark_dirty(r - 1 + j_first, c - 1 + k_first, r + j_last, c + k_last);
}

// ---- LIFE --------------------------------------------------------------------------

// Rows are processed as 32-bit words (pixel x is bit x % 32 of word x / 32,
// the bitmap's own bit order).  Words are assembled byte by byte from the
// bitmap, so nothing past a row's last byte is read, and the padding bits
// past disp_screen_own().width are masked off on the way in and out.
bool disp_life_generation() {
    if (disp_screen_own().bitmap == nullptr) return true;
    const int bpl = disp_screen_own().bytes_per_line;
    const int words = (bpl + 3) / 4;
    std::vector<uint32_t> cur, next;
    try {
        cur.assign(static_cast<size_t>(disp_screen_own().height) * words, 0);
        next.assign(static_cast<size_t>(disp_screen_own().height) * words, 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    std::vector<uint32_t> mask(words, 0);
    for (int w = 0; w < words; w++) {
        int first = 32 * w;
        int bits = disp_screen_own().width - first;
        mask[w] = bits >= 32 ? 0xFFFFFFFFu : bits <= 0 ? 0u : ((1u << bits) - 1u);
    }
    for (int y = 0; y < disp_screen_own().height; y++) {
        const uint8_t *src = disp_screen_own().bitmap + y * bpl;
        for (int i = 0; i < bpl; i++) {
            cur[y * words + i / 4] |= static_cast<uint32_t>(src[i]) << (8 * (i % 4));
        }
        for (int w = 0; w < words; w++) cur[y * words + w] &= mask[w];
    }
    auto word = [&](int y, int w) -> uint32_t {
        if (y < 0 || y >= disp_screen_own().height || w < 0 || w >= words) return 0;
        return cur[y * words + w];
    };
    for (int y = 0; y < disp_screen_own().height; y++) {
        for (int w = 0; w < words; w++) {
            // The eight neighbour planes: for each of the three rows the pixel
            // to the left (x - 1 moved to x), the pixel itself, and the right.
            uint32_t planes[8];
            int n = 0;
            for (int dy = -1; dy <= 1; dy++) {
                uint32_t mid = word(y + dy, w);
                uint32_t left = (mid << 1) | (word(y + dy, w - 1) >> 31);
                uint32_t right = (mid >> 1) | (word(y + dy, w + 1) << 31);
                planes[n++] = left;
                planes[n++] = right;
                if (dy != 0) planes[n++] = mid;
            }
            // Bit-sliced count of the eight planes: s0 + 2 s1 + 4 s2 (mod 8;
            // a count of 8 reads as 0, which neither survives nor is born).
            uint32_t s0 = 0, s1 = 0, s2 = 0;
            for (uint32_t p : planes) {
                uint32_t c0 = s0 & p;
                s0 ^= p;
                uint32_t c1 = s1 & c0;
                s1 ^= c0;
                s2 ^= c1;
            }
            uint32_t alive = word(y, w);
            uint32_t two_or_three = s1 & ~s2;  // count 2 or 3
            next[y * words + w] = two_or_three & (s0 | alive) & mask[w];
        }
    }
    for (int y = 0; y < disp_screen_own().height; y++) {
        uint8_t *dst = disp_screen_own().bitmap + y * bpl;
        for (int i = 0; i < bpl; i++) {
            dst[i] = static_cast<uint8_t>(next[y * words + i / 4] >> (8 * (i % 4)));
        }
    }
    disp_repaint_all();
    disp_screen_own().dirty.valid = false;
    return true;
}

void disp_set_run_col(int col) { disp_screen_own().run_col = col; }
