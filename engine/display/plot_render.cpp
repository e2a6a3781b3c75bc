// The plot renderer: PLOT and the scanning of SCAN, as a chain of
// evaluations of the user's function through the program run loop.  Each
// evaluation runs the function as a program under a marker frame; its return
// re-enters plot_render, which records the point and starts the next one.
//
// Divisions: globals; values and pixels; axes, ticks and labels; starting a
// plot; one evaluation; the re-entry; the result label.
#include <cstring>
#include <string>

#include "commands/program_control.h"
#include "core/eng.h"
#include "core/exec.h"
#include "core/program.h"
#include "core/rtn.h"
#include "core/run_loop.h"
#include "display/disp_bitmap.h"
#include "display/plot.h"
#include "display/value_text.h"
#include "matrix/solve_commands.h"
#include "matrix/solve_state.h"
#include "matrix/solver.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "numbers/real_format.h"
#include "memory/stack.h"
#include "numbers/unit_arith.h"
#include "numbers/unit_expr.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "display/plot_own.h"

// ---- globals ---------------------------------------------------------------------------------
namespace plot_detail { PlotScreenState screen; }

// The state holds an equation that it owns, so the value is freed here and its pointer then
// cleared; otherwise the next place that frees isolated_eqn would release the same value again.
void plot_reset() {
    plot_screen_own().active = false;
    plot_screen_own().repeat_key = plot_screen_own().saved_depth = plot_screen_own().label_width = 0;
    val_free(plot_screen_own().isolated_eqn);
    plot_screen_own().isolated_eqn = nullptr;
}

namespace {

// Pixel positions are held to this far off the display: the line drawing
// walks only the visible part, and a point at 1E30 stays "far below"
// instead of overflowing an int.
constexpr int PLOT_COORD_LIMIT = 1 << 28;

// Order matters: a NaN fails both comparisons below, so it is caught first and sent to the
// positive limit. As a row that is far below the display, as a column far to its right. The limit
// is 268435456, which leaves room to add or subtract small pixel offsets without overflow.
int clamp_to_int(const CalcReal &v) {
    if (real_isnan(v)) return PLOT_COORD_LIMIT;
    if (v > real_from_int(PLOT_COORD_LIMIT)) return PLOT_COORD_LIMIT;
    if (v < real_from_int(-PLOT_COORD_LIMIT)) return -PLOT_COORD_LIMIT;
    return real_to_int(v);
}

// Added before a floor or truncation, this turns it into rounding to the nearest pixel.
CalcReal half() { return real_from_ratio(1, 2); }

// The scaled y of a value: (ymax - y) / (ymax - ymin) x (H - 1) + 0.5.
CalcReal scaled_row(const PlotParams *p, const CalcReal &y) {
    // Rows grow downward while y grows upward, hence ymax - y. With a height of 131 and y from -2
    // to 2, ymax gives 0.5 (row 0), zero gives 65.5 (row 65) and ymin gives 130.5 (row 130). The
    // limits must differ, which plot_start checks before it draws.
    return (p->y.max - y) / (p->y.max - p->y.min) * real_from_int(disp_screen().height - 1) + half();
}

// The row where a plotted point lands (the floor form).
int point_row(const PlotParams *p, const CalcReal &y) { return clamp_to_int(real_floor(scaled_row(p, y))); }

// Level 0 is X, 1 is Y, 3 is T. A stack too shallow for the level yields null, so callers test the
// pointer before they look at the kind.
Value *stack_level(int n) { return stack_top_index() - n >= 0 ? stack_item(stack_top_index() - n) : nullptr; }

// An absent or empty text draws nothing, which is how the labels of an axis without ticks drop
// out. The left edge may be negative; the room handed to the text drawing is counted from there to
// the right edge of the display.
void draw_small(int left, int top, const char *text, int length) {
    if (text == nullptr || length <= 0 || left >= disp_screen().width) return;
    int used = disp_draw_small_text(left, top, text, length, disp_screen().width - left, false, false, false);
    // The dirty rectangle must stay on the bitmap: labels may hang over an edge.
    const int bottom = top + 8 < disp_screen().height ? top + 8 : disp_screen().height;
    const int right = left + used < disp_screen().width ? left + used : disp_screen().width;
    if (bottom > 0 && right > 0) disp_mark_dirty(top < 0 ? 0 : top, left < 0 ? 0 : left, bottom, right);
}

}  // namespace

// ---- values and pixels -----------------------------------------------------------------------------
int plot_x_to_column(const PlotParams *p, const CalcReal &x) {
    // The same rounding as scaled_row, but along x: with a width of 131 and x from 0 to 130, x =
    // 64.6 gives 65.1 and so column 65.
    CalcReal s = (x - p->x.min) / (p->x.max - p->x.min) * real_from_int(disp_screen().width - 1) + half();
    return clamp_to_int(real_trunc(s));
}

// Truncation goes toward zero, so a scaled value between -1 and 0 still becomes row 0, where the
// floor in point_row gives -1. Axes, ticks and marks just above the display thus stick to its top
// row, while a curve point there counts as outside.
int plot_y_to_row(const PlotParams *p, const CalcReal &y) { return clamp_to_int(real_trunc(scaled_row(p, y))); }

// The inverse of plot_x_to_column: column 0 gives the lower limit and column width - 1 the upper
// one. Columns outside the display are valid too; a drawing starts at column -1, one step below
// the lower limit.
CalcReal plot_column_to_x(const PlotParams *p, int column) {
    return p->x.min + (p->x.max - p->x.min) * real_from_int(column) / real_from_int(disp_screen().width - 1);
}

CalcReal plot_row_to_y(const PlotParams *p, int row) {
    return p->y.max - (p->y.max - p->y.min) * real_from_int(row) / real_from_int(disp_screen().height - 1);
}

// The unit of an integral is the x unit times the y unit. If just one axis has a unit, that one is
// taken, and if neither has, the y template is copied. The caller owns the result and must free
// it; null means that no unit could be made.
Value *plot_integral_unit(const PlotParams *p) {
    const UnitValue *xu = p->x.unit != nullptr && p->x.unit->kind == VK_UNIT ? val_unit(p->x.unit) : nullptr;
    const UnitValue *yu = p->y.unit != nullptr && p->y.unit->kind == VK_UNIT ? val_unit(p->y.unit) : nullptr;
    if (xu != nullptr && yu != nullptr) {
        std::string joined(xu->text, static_cast<size_t>(xu->length));
        joined += '*';
        joined.append(yu->text, static_cast<size_t>(yu->length));
        std::string canonical;
        if (!unit_normalize_text(joined.data(), static_cast<int32_t>(joined.size()), &canonical)) return nullptr;
        // The number is a placeholder: render overwrites it with the integral, and the label uses
        // the unit alone.
        return val_new_unit(real_from_int(0), canonical.data(), static_cast<int>(canonical.size()));
    }
    // A duplicate even though nothing is joined, so that the caller can free the result whichever
    // way it was made.
    return val_duplicate(xu != nullptr ? p->x.unit : p->y.unit);
}

// ---- axes, ticks and labels ----------------------------------------------------------------------------
int plot_format_tick_text(int64_t n, int e, char *buf) {
    // Writes n x 10^e without going through a real, so the digits are exact. Exponents from -3 to
    // 2 are written out: n = 25, e = -1 gives 2.5, n = 5, e = -3 gives 0.005 and n = 3, e = 2
    // gives 300. Outside that range the text is n, the exponent sign and e. The return value is
    // the length; no terminating zero is written.
    char digits[24];
    // Negating the smallest int64 would overflow, so n + 1 is negated and the missing 1 is added
    // after the conversion to unsigned.
    uint64_t mag = n < 0 ? static_cast<uint64_t>(-(n + 1)) + 1 : static_cast<uint64_t>(n);
    int nd = 0;
    do {
        digits[nd++] = static_cast<char>('0' + mag % 10);
        mag /= 10;
    } while (mag != 0);
    int pos = 0;
    auto put_int = [&](int64_t v) {
        char t[24];
        int k = 0;
        uint64_t m = v < 0 ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
        do {
            t[k++] = static_cast<char>('0' + m % 10);
            m /= 10;
        } while (m != 0);
        if (v < 0) buf[pos++] = '-';
        while (k > 0) buf[pos++] = t[--k];
    };
    if (e < -3 || e > 2) {
        put_int(n);
        // Zero is written bare, since an exponent would add nothing to it.
        if (n != 0) {
            buf[pos++] = CHAR_EXPONENT;
            put_int(e);
        }
    } else if (e >= 0) {
        int64_t scale = e == 0 ? 1 : e == 1 ? 10 : 100;
        // The ticks keep n within 2^53, so even times 100 it is about 9.0E17 and fits an int64.
        put_int(n * scale);
    } else {
        // The digits are stored lowest first. Zeros are added at the high end until one digit
        // stands before the point: n = 5 with three places becomes 0005, printed as 0.005.
        const int frac = -e;
        while (nd < frac + 1) digits[nd++] = '0';
        if (n < 0) buf[pos++] = '-';
        for (int i = nd - 1; i >= 0; i--) {
            // The point goes in front of the highest of the frac fractional digits. Trailing zeros
            // are kept, so n = 10, e = -1 reads 1.0.
            if (i == frac - 1) buf[pos++] = flag_is_set(FLAG_DECIMAL_POINT) ? '.' : ',';
            buf[pos++] = digits[i];
        }
    }
    return pos;
}

// The caller owns the copy and releases it with mem_free. It has no terminating zero, so it must
// travel with its length. Without memory the result is null with length 0, which draw_small skips.
char *plot_format_tick_label(int64_t n, int e, int *length) {
    char buf[32];
    int len = plot_format_tick_text(n, e, buf);
    char *copy = static_cast<char *>(mem_alloc(static_cast<size_t>(len)));
    *length = copy != nullptr ? len : 0;
    if (copy != nullptr) std::memcpy(copy, buf, static_cast<size_t>(len));
    return copy;
}

int plot_format_label_number(const CalcReal &x, char *buffer, int size) {
    constexpr int LABEL_DIGITS = 4;   // significant digits at most
    DispFormat f = disp_current_format();
    int digits = f.digits < LABEL_DIGITS ? f.digits : LABEL_DIGITS;
    // The formatter's limit counts digit positions, the "0" before the point
    // of a fraction included, so FIX 4 would show 0.01538 as 0.015.  A
    // fraction that stays below 1 at FIX n shows n significant digits at
    // most: give it room for the n places and the "0".
    int positions = LABEL_DIGITS;
    // Just FIX 4 and above get here, as digits is capped at 4: 4 + 1 exceeds the 4 positions,
    // while FIX 3 needs exactly 4.
    if (f.mode == FMT_FIX && digits + 1 > positions) {
        int32_t scale = 1;
        for (int i = 0; i <= digits; i++) scale *= 10;
        // For 4 places scale is 100000 and the bound is 0.99995. From there on the value rounds to
        // 1.0000, is no longer a fraction and keeps the normal limit; 0.01538 is below it and gets
        // 5 positions.
        if (real_lt(real_abs(x), real_from_ratio(scale - 5, scale))) positions = digits + 1;
    }
    return real_format(x, buffer, size, 0, digits, f.mode, false, positions, nullptr);
}

void plot_draw_corner_label(const char *text, int length) {
    int w = disp_small_text_width(text, length);
    // The area cleared covers the wider of the old and the new label, so a short text leaves no
    // tail of a long one. The old width has to be read here, before the next line replaces it.
    disp_fill_rect(0, 0, (plot_screen_own().label_width >= w ? plot_screen_own().label_width : w) + 5, 6, false);
    plot_screen_own().label_width = w;
    draw_small(0, -2, text, length);
}

// The exponent of v: trunc(log10 |v|); that of 0 the smallest, so that the
// other limit decides.
static int tick_exponent(const CalcReal &v) {
    // This lies below anything clamp_to_int can return, so a limit of 0 never wins the comparison.
    // If both limits were 0, the step would vanish and no ticks would be drawn.
    if (real_iszero(v)) return -(1 << 30);
    // Truncation goes toward zero: 250 gives 2, and 0.05 with a logarithm of about -1.3 gives -1.
    return clamp_to_int(real_trunc(real_log10(real_abs(v))));
}

// Picks a power of ten as the tick distance, starting from the larger limit and going down until
// at least two multiples fit. For 12 to 17 the step 10 fits none, so step 1 is used and the ticks
// run from 12 to 17. The positions and label texts of the first and last multiple go out; without
// ticks the positions stay at axis and the texts null. The caller frees the texts.
void plot_draw_ticks(bool horizontal, int axis, const CalcReal &low, const CalcReal &high, int *first_pos,
                     int *last_pos, char **first_text, int *first_len, char **last_text, int *last_len) {
    *first_pos = *last_pos = axis;
    *first_text = *last_text = nullptr;
    *first_len = *last_len = 0;
    const int n = horizontal ? disp_screen().width : disp_screen().height;
    int e1 = tick_exponent(low), e2 = tick_exponent(high);
    int e = e1 > e2 ? e1 : e2;
    CalcReal step = real_pow(real_from_int(10), real_from_int(e));
    const CalcReal h = (high - low) / real_from_int(n - 1);
    // Just under half a pixel of slack at both ends. A limit that is meant to be a multiple, but
    // falls short of it by a rounding error, still gets its tick.
    const CalcReal spread = real_from_ratio(49, 100) * h;
    const CalcReal a = low - spread, b = high + spread;
    // Multiples far beyond 2^53 steps from 0 would not fit the tick counter;
    // such a narrow range at a large magnitude gets no ticks.  So does a step
    // that overflowed or vanished.
    const CalcReal counter_limit = real_from_int64(int64_t(1) << 53);
    CalcReal first = real_from_int(0), last = real_from_int(0);
    bool found = false;
    // The number of rounds is bounded so that limits too close together cannot keep the search
    // going. The exponent e is lowered with the step, since the labels are built from k and e.
    for (int round = 0; round < 64; round++) {
        if (!real_isfinite(step) || real_iszero(step) || !real_isfinite(a) || !real_isfinite(b)) break;
        first = real_ceil(a / step);
        last = real_floor(b / step);
        if (real_abs(first) > counter_limit || real_abs(last) > counter_limit) break;
        // Strictly less: a single multiple is not enough, because the axis needs two labelled
        // ticks to show its scale.
        if (first < last) {
            found = true;
            break;
        }
        step = step / real_from_int(10);
        e--;
    }
    if (!found) return;
    // The counter limit tested above keeps both conversions in range.
    const int64_t k1 = real_to_int64(first), k2 = real_to_int64(last);
    bool any = false;
    // m = k x step afresh for each k: adding the step could stand still
    // where the step is below the resolution of m.
    for (int64_t k = k1; k <= k2; k++) {
        CalcReal m = real_from_int64(k) * step;
        if (m > high) break;
        int pos;
        if (horizontal) {
            // The conversion to a column reads nothing but the x limits, so a scratch parameter
            // set with these two is enough. The vertical case below does the same with the y
            // limits.
            PlotParams q;
            q.x.min = low;
            q.x.max = high;
            pos = plot_x_to_column(&q, m);
            disp_draw_line(pos, axis - 1, pos, axis + 1);
        } else {
            PlotParams q;
            q.y.min = low;
            q.y.max = high;
            pos = plot_y_to_row(&q, m);
            disp_draw_line(axis - 1, pos, axis + 1, pos);
        }
        if (!any) *first_pos = pos;
        *last_pos = pos;
        any = true;
    }
    *first_text = plot_format_tick_label(k1, e, first_len);
    *last_text = plot_format_tick_label(k2, e, last_len);
}

// The frame of reference: both axes through the origin (pinned to an edge),
// their ticks and the values of the first and last tick of each.
static void draw_frame(const PlotParams *p) {
    const int w = disp_screen().width, hgt = disp_screen().height;
    int cx = plot_x_to_column(p, real_from_int(0));
    int ry = plot_y_to_row(p, real_from_int(0));
    // If 0 is outside the range, the axis moves to the nearest edge: for x from 5 to 10 the
    // origin's column is negative and the y axis stands in column 0.
    cx = cx < 0 ? 0 : cx > w - 1 ? w - 1 : cx;
    ry = ry < 0 ? 0 : ry > hgt - 1 ? hgt - 1 : ry;
    disp_draw_line(cx, 0, cx, hgt - 1);
    disp_draw_line(0, ry, w - 1, ry);
    int fx, lx, fy, ly;
    char *tfx, *tlx, *tfy, *tly;
    int nfx, nlx, nfy, nly;
    // The x ticks cross the row of the x axis and the y ticks the column of the y axis. This needs
    // the pinned positions, so that ticks stay visible when the origin is off the display.
    plot_draw_ticks(true, ry, p->x.min, p->x.max, &fx, &lx, &tfx, &nfx, &tlx, &nlx);
    plot_draw_ticks(false, cx, p->y.min, p->y.max, &fy, &ly, &tfy, &nfy, &tly, &nly);
    const int wfx = disp_small_text_width(tfx, nfx), wlx = disp_small_text_width(tlx, nlx);
    const int wfy = disp_small_text_width(tfy, nfy), wly = disp_small_text_width(tly, nly);

    // The x labels hang below their axis. If 8 rows do not fit there, they go above: with a height
    // of 80 and the axis in row 79 the top is 71.
    const int x_top = ry + 8 > hgt ? ry - 8 : ry;
    // A label whose tick is on the y axis would be cut by that axis if centred, so it stands 2
    // pixels to its right, or to its left where the right side is too narrow.
    auto x_left_on_axis = [&](int width) { return cx + width + 2 > w ? cx - width - 2 : cx + 2; };
    // Other x labels are centred on their tick and then pushed back inside, the first at the left
    // edge and the last at the right.
    int first_x_left = fx == cx ? x_left_on_axis(wfx) : fx - wfx / 2;
    if (fx != cx && first_x_left < 0) first_x_left = 0;
    int last_x_left = lx == cx ? x_left_on_axis(wlx) : lx - wlx / 2;
    if (lx != cx && last_x_left + wlx > w) last_x_left = w - wlx;
    const int widest_y = wfy > wly ? wfy : wly;
    // The wider y label decides for both, so that they stand on the same side of the axis.
    const bool y_left_of_axis = widest_y + cx + 2 > w;
    const int first_y_left = y_left_of_axis ? cx - wfy - 2 : cx + 2;
    const int last_y_left = y_left_of_axis ? cx - wly - 2 : cx + 2;
    // A y label at the crossing of the axes starts at the x axis's row, or 8 rows higher when
    // there is no room beneath.
    auto y_top_on_axis = [&](int pos) { return pos + 8 > hgt ? pos - 8 : pos; };
    int first_y_top = fy == ry ? y_top_on_axis(fy) : fy - 5;
    if (fy != ry && first_y_top > hgt - 7) first_y_top = hgt - 7;
    int last_y_top = ly == ry ? y_top_on_axis(ly) : ly - 5;
    // The text box may reach 2 rows above the display, the same offset at which the corner label
    // is drawn.
    if (ly != ry && last_y_top < -2) last_y_top = -2;

    draw_small(first_x_left, x_top, tfx, nfx);
    draw_small(last_x_left, x_top, tlx, nlx);
    draw_small(first_y_left, first_y_top, tfy, nfy);
    draw_small(last_y_left, last_y_top, tly, nly);
    mem_free(tfx);
    mem_free(tlx);
    mem_free(tfy);
    mem_free(tly);
}

// ---- starting a plot -------------------------------------------------------------------------------------
ErrorCode cmd_plot(CommandArg *) {
    disp_move_pixel_cursor(disp_screen().width / 2, disp_screen().height / 2, false);
    // A new plot drops the marks and the result of earlier cursor operations.
    return plot_start(true);
}

// Puts one axis's limits in order; false when they are equal or NaN.
static bool order_limits(PlotParams *p, bool x_axis) {
    PlotAxis &a = x_axis ? p->x : p->y;
    if (real_isnan(a.min) || real_isnan(a.max) || a.min == a.max) return false;
    if (a.min > a.max) {
        // Both limits are copied before anything is stored: a refers into p, and storing the first
        // limit would otherwise disturb the second. Limits of 5 and -5 come out as -5 and 5.
        const CalcReal lo = a.max, hi = a.min;
        const int base = x_axis ? PPAR_X_MIN : PPAR_Y_MIN;
        return plot_set_ppar_real(p, base, lo) && plot_set_ppar_real(p, base + 1, hi);
    }
    return true;
}

// Puts the drawing back to its start, checks the function, draws the frame and launches the first
// evaluation; plot_render carries on from there. With clear_marks false the marks and the result
// survive, which is how a finished cursor operation gets a redrawn plot with its shading and
// label.
ErrorCode plot_start(bool clear_marks) {
    PlotParams p;
    plot_read_ppar(&p);
    if (p.err != E_NONE) return p.err;
    const int x_ok = order_limits(&p, true), y_ok = x_ok && order_limits(&p, false);
    if (!y_ok) return E_INVALID_DATA;
    const CalcReal nan = REAL_NAN;
    // Column -1 lies just left of the display, so the curve can enter through the edge. A last y
    // of NaN says that there is no earlier point to draw a line from.
    if (!plot_set_ppar_int(&p, PPAR_MODE, PLOT_MODE_DRAW) || !plot_set_ppar_int(&p, PPAR_COLUMN, -1) ||
        !plot_set_ppar_real(&p, PPAR_LAST_Y, nan))
        return E_INSUFFICIENT_MEMORY;
    if (clear_marks) {
        // The loop relies on the mark items being consecutive in PPAR, from the first mark's x to
        // the second mark's y.
        for (int i = PPAR_MARK1_X; i <= PPAR_MARK2_Y; i++)
            if (!plot_set_ppar_real(&p, i, nan)) return E_INSUFFICIENT_MEMORY;
        if (!plot_set_ppar_int(&p, PPAR_RESULT_KIND, 0)) return E_INSUFFICIENT_MEMORY;
    }
    // This comes before the display is cleared, so a function that cannot be plotted leaves the
    // old picture in place.
    ErrorCode err = plot_begin_evaluation(&p);
    if (err != E_NONE) return err;
    disp_clear();
    disp_set_message_rows(MESSAGE_ROWS_GRAPHICS);
    plot_screen_own().label_width = 0;
    draw_frame(&p);
    // The depth is taken once the function frame exists. It lets the close below tell whether that
    // frame is still the one on top.
    const int level = rtn_depth();
    err = plot_evaluate_column(&p);
    // E_RUN and E_NONE leave the frame open for the evaluations to come. After any other error no
    // re-entry will close it, so it is closed here.
    if (err != E_RUN && err != E_NONE) plot_close_function_frame(level, false);
    return err;
}

ErrorCode plot_begin_evaluation(PlotParams *p) {
    // A y variable makes the function an equation to be solved for y at a given x, which needs a
    // named x.
    if (p->y.length != 0 && p->x.length == 0) return E_INVALID_DATA;
    if (p->function == nullptr) return E_NONEXISTENT;
    if (p->function->kind == VK_STRING) {
        const StringValue *s = val_string(p->function);
        if (s->length > PLOT_NAME_MAX) return E_NAME_TOO_LONG;
        if (s->length == 0) return E_LABEL_NOT_FOUND;
        ProgramPosition found;
        // Just the existence of the label matters here; the position found is not kept, as each
        // evaluation goes by the name.
        if (!prog_find_global_label(val_get_string_chars(s), s->length, &found)) return E_LABEL_NOT_FOUND;
    }
    if (p->x.length != 0) {
        // A variable the function does not use would give the same value in each column, so the
        // plot is refused.
        if (!plot_function_uses(p, p->x.name, p->x.length)) return E_INVALID_DATA;
        if (p->y.length != 0 && !plot_function_uses(p, p->y.name, p->y.length)) return E_INVALID_DATA;
    }
    // Within a program the step's own position is pushed as the return point. From the keyboard
    // there is nothing to return to: the return stack is emptied, the resume position saved and
    // the running state switched on.
    const bool from_program = exec_program_running();
    if (from_program) {
        ErrorCode err = rtn_push(prog_state().pos.dir, prog_state().pos.program, prog_state().pos.offset);
        if (err != E_NONE) return err;
    } else {
        dir_clear_return_stack();
        rtn_save_resume_pc();
        eng_set_running(true);
    }
    ErrorCode err = rtn_func(0);
    if (err != E_NONE) {
        // Undoes what was set up for the caller just above, as the function frame itself was not
        // made.
        if (from_program) rtn_discard_frame();
        else eng_set_running(false);
        return err;
    }
    // The depth to which render brings the stack back after an evaluation, so that whatever a
    // function leaves behind does not pile up from column to column.
    plot_screen_own().saved_depth = flag_is_set(FLAG_DYNAMIC_STACK) ? stack_top_index() : SOLVE_FOUR_LEVELS;
    val_free(plot_screen_own().isolated_eqn);
    // An isolated form belongs to one equation and one plot; a new plot starts without it, and
    // solve_start receives the pointer's address to fill or reuse.
    plot_screen_own().isolated_eqn = nullptr;
    if (p->y.length != 0) {
        // The solver is told its function once per plot. If it refuses the equation, the function
        // frame already stands and has to be closed before leaving.
        if (p->function->kind == VK_EQUATION && (err = solve_set_equation(p->function)) != E_NONE) {
            plot_close_function_frame(rtn_depth(), false);
            return err;
        }
        if (p->function->kind != VK_EQUATION) {
            const StringValue *s = val_string(p->function);
            solve_set_program(val_get_string_chars(s), s->length);
        }
    }
    return E_NONE;
}

// Ends the function frame and, when PLOT ran in a program, takes its return point off the stack.
// With back_to_caller the program is also put back at that point. The stack is restored first,
// while the frame that saved it is still the top level.
void plot_close_function_frame(int level, bool back_to_caller) {
    // A different depth means that the frame has been closed already or that something else is on
    // top, so nothing is touched.
    if (rtn_depth() != level) return;
    rtn_restore_func_stack(true);
    // Depth 0 means a plot started from the keyboard: there is no return point to pop, and the
    // running state ends.
    if (rtn_depth() == 0) {
        rtn_drop_level_locals();
        eng_set_running(false);
        return;
    }
    ProgramPosition to;
    bool stop;
    rtn_pop(&to, &stop);
    // A negative program index is a marker, not a place in a program, and an absent entry cannot
    // be returned to; the position then stays as it is.
    if (back_to_caller && to.program >= 0 && prog_entry(to.dir, to.program) != nullptr) {
        prog_set_position(to);
        // The error is the PLOT step's: the line before the return point.
        exec_set_step_offset(prog_line_to_offset(prog_offset_to_line(to.offset) - 1));
    }
}

namespace {

// The solver's or the integrator's run hands its end to the plot.
bool returns_to_plot(const SolveReturnPoint &r) { return r.dir == 0 && r.program == RTN_MARKER_PLOT; }

// The level of the plot's function frame while a plot's chain is on the
// return stack, else -1.  Every frame the chain pushes stands at that level:
// the plot's marker, or the marker of the solver or integrator the plot
// started (a solve for y inside an integration included).  A lower marker
// of another owner means the plot is not the chain's root.
int plot_chain_level() {
    // The scan goes from the oldest frame up, and the first marker decides. The index of that
    // marker is also the depth below it: with one return point of the calling program at index 0,
    // the plot's marker is at 1, and a depth of 1 is what plot_close_function_frame has to find.
    for (int i = 0; i < rtn_state().return_stack_depth; i++) {
        const ReturnFrame &f = rtn_state().return_stack[i];
        const int program = rtn_frame_program_index(f);
        // Frames of ordinary programs, such as the callers of the program that ran PLOT, are
        // passed over.
        if (f.dir != 0 || program >= 0) continue;
        const SolveReturnPoint &solver = solver_state().ret, &integ = integ_state().ret;
        const bool integ_for_plot = returns_to_plot(integ);
        bool plot_owned = program == RTN_MARKER_PLOT;
        // The solver counts as the plot's if it reports to the plot directly, or to an integrator
        // that in turn does.
        if (program == RTN_MARKER_SOLVER)
            plot_owned = returns_to_plot(solver) ||
                         (solver.dir == 0 && solver.program == RTN_MARKER_INTEG && integ_for_plot);
        if (program == RTN_MARKER_INTEG) plot_owned = integ_for_plot;
        return plot_owned ? i : -1;
    }
    return -1;
}

}  // namespace

// Cleans up when an error breaks off an evaluation in the middle, where plot_render is not
// re-entered. The frames above the plot's level go first, since closing requires exactly that
// depth; then the caller gets its stack and position back. Without a plot chain nothing happens.
void plot_abandon_after_error() {
    const int level = plot_chain_level();
    if (level < 0) return;
    while (rtn_depth() > level) rtn_discard_frame();
    val_free(plot_screen_own().isolated_eqn);
    plot_screen_own().isolated_eqn = nullptr;
    plot_close_function_frame(level, true);
}

// ---- one evaluation ---------------------------------------------------------------------------------------
ErrorCode plot_evaluate_column(PlotParams *p) { return plot_evaluate_at(p, plot_column_to_x(p, p->column)); }

// Supplies x, in the variable or on the stack, and starts the function under the plot's marker.
// The y value is not available on return: it arrives later, when plot_render is re-entered.
ErrorCode plot_evaluate_at(PlotParams *p, const CalcReal &x) {
    Value *xv = plot_axis_value(p->x, x);
    if (xv == nullptr) return E_INSUFFICIENT_MEMORY;
    ErrorCode err = p->x.length != 0 ? var_store(p->x.name, p->x.length, xv, false, false) : stack_push(xv);
    if (err != E_NONE) {
        // A failed store leaves the value with this function. After a failed push it is not
        // touched again.
        if (p->x.length != 0) val_free(xv);
        return err;
    }
    if (p->function == nullptr) return E_NONEXISTENT;
    if (p->y.length != 0) {
        // The solver finds y at this x, from guesses of the y axis's kind.
        CalcReal g1 = p->mode == PLOT_MODE_SCAN ? p->mark1_y : p->y.min;
        CalcReal g2 = p->mode == PLOT_MODE_SCAN ? p->mark2_y : p->y.max;
        if (real_isnan(g1) || real_isnan(g2)) g1 = g2 = real_from_int(0);
        Value *v1 = plot_axis_value(p->y, g1), *v2 = plot_axis_value(p->y, g2);
        ErrorCode r = v1 != nullptr && v2 != nullptr
                          ? solve_start(RTN_MARKER_PLOT, p->y.name, p->y.length, v1, v2, &plot_screen_own().isolated_eqn)
                          : E_INSUFFICIENT_MEMORY;
        // The guesses are released here whether or not the solver started.
        val_free(v1);
        val_free(v2);
        return r;
    }
    bool marker_failed;
    // An equation's program from the first line, under the marker, "REF"
    // holding it; a program through its global label.
    if (p->function->kind == VK_EQUATION)
        return solve_run_function(p->function, nullptr, 0, SOLVE_FOUR_LEVELS, RTN_MARKER_PLOT, &marker_failed);
    const StringValue *s = val_string(p->function);
    // These checks repeat those of plot_begin_evaluation, because render reads PPAR anew at each
    // re-entry and the function may have become another one.
    if (s->length > PLOT_NAME_MAX) return E_NAME_TOO_LONG;
    if (s->length == 0) return E_LABEL_NOT_FOUND;
    const ProgramPosition before = prog_state().pos;
    err = solve_run_function(nullptr, val_get_string_chars(s), s->length, SOLVE_FOUR_LEVELS, RTN_MARKER_PLOT,
                             &marker_failed);
    // Without the marker the evaluation has not begun, so the position goes back to where it was
    // before the call.
    if (marker_failed) prog_set_position(before);
    return err;
}

// ---- the re-entry ------------------------------------------------------------------------------------------------
namespace {

// X as a number in the unit of a template: X's own number for a real
// template and a real X, else the conversion.
ErrorCode number_in(const Value *unit_template, const Value *x, CalcReal *out) { return unit_convert(unit_template, x, out); }

// Marks are compared by column, not by x, as a mark seldom falls exactly on the x of a column. If
// both share the column, the first mark supplies the y.
bool is_mark_column(const PlotParams *p, int c, CalcReal *mark_y) {
    if (!real_isnan(p->mark1_x) && plot_x_to_column(p, p->mark1_x) == c) {
        *mark_y = p->mark1_y;
        return true;
    }
    if (!real_isnan(p->mark2_x) && plot_x_to_column(p, p->mark2_x) == c) {
        *mark_y = p->mark2_y;
        return true;
    }
    return false;
}

void draw_point(PlotParams *p, int c, const CalcReal &v) {
    const int hgt = disp_screen().height;
    const int r = point_row(p, v);
    // The previous y must be read before the new one is stored over it.
    const CalcReal prev = p->last_y;
    plot_set_ppar_real(p, PPAR_LAST_Y, v);
    if (real_isnan(prev)) {
        // The first evaluation is for column -1, where a lone point has no place; it still serves
        // as the start of the next line.
        if (r >= 0 && r < hgt && c >= 0) {
            disp_set_pixel(c, r);
            disp_flush();
        }
    } else {
        const int q = point_row(p, prev);
        // One visible end is enough. If the curve jumps from above the display to below it, as at
        // a pole, both ends are outside and no line is drawn across.
        if ((q >= 0 && q < hgt) || (r >= 0 && r < hgt)) {
            disp_draw_line(c - 1, q, c, r);
            disp_flush();
        }
    }
    CalcReal mark_y;
    const bool mark = is_mark_column(p, c, &mark_y);
    bool shade = mark;
    // After an integration the columns between the marks are shaded. The marks may lie in either
    // order, so they are sorted first.
    if (!shade && p->result_kind == PLOT_RESULT_INTEGRAL && !real_isnan(p->mark1_x) && !real_isnan(p->mark2_x)) {
        const CalcReal x = plot_column_to_x(p, c);
        const CalcReal lo = p->mark1_x < p->mark2_x ? p->mark1_x : p->mark2_x;
        const CalcReal hi = p->mark1_x < p->mark2_x ? p->mark2_x : p->mark1_x;
        shade = x >= lo && x <= hi;
    }
    if (!shade) return;
    const int z = plot_y_to_row(p, real_from_int(0));
    int top = r < z ? r : z, bottom = r < z ? z : r;
    // After both clamps top can exceed bottom, when curve and axis are both off the same edge; the
    // loop at the end then draws nothing.
    if (top < 0) top = 0;
    if (bottom > hgt - 1) bottom = hgt - 1;
    if (mark) {
        const int my = plot_y_to_row(p, mark_y);
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) disp_set_pixel(c + dx, my + dy);
    }
    // A mark's column is solid once an integral has been computed. Other shading sets just the
    // pixels where column plus row is even, a checkerboard: column 10 gets rows 0, 2, 4 and column
    // 11 gets rows 1, 3, 5.
    const bool solid = mark && p->result_kind == PLOT_RESULT_INTEGRAL;
    for (int y = top; y <= bottom; y++)
        if (solid || (c + y) % 2 == 0) disp_set_pixel(c, y);
}

}  // namespace

static ErrorCode render(bool failed, bool stop);

ErrorCode plot_render(bool failed, bool stop) {
    // Taken before render, whose normal end closes the frame. If the depth is unchanged after an
    // error, the frame is still open and is closed here; otherwise a second close would hit the
    // caller's level.
    const int level = rtn_depth();
    const ErrorCode r = render(failed, stop);
    // An error that ends the chain (a result in a unit the axis cannot take,
    // memory) gives the caller its stack back, unless the chain's end did.
    if (r != E_NONE && r != E_RUN && r != E_STOP && rtn_depth() == level) {
        val_free(plot_screen_own().isolated_eqn);
        plot_screen_own().isolated_eqn = nullptr;
        plot_close_function_frame(level, true);
    }
    return r;
}

// Takes the result off the stack, records it according to the mode, brings the stack back to its
// depth and then either starts the next column or ends the chain. The parameters are read from
// PPAR at each entry, since no local state survives between two evaluations.
static ErrorCode render(bool failed, bool stop) {
    PlotParams p;
    plot_read_ppar(&p);
    if (p.err != E_NONE) return p.err;
    const int c = p.column, m = p.mode;
    Value *to_push = nullptr;
    bool recorded = false;
    ErrorCode err;
    disp_set_message_rows(MESSAGE_ROWS_GRAPHICS);

    Value *x = stack_level(0);
    // A failed evaluation or an X that is neither a real nor a unit is no error: the column is
    // skipped and the plot goes on.
    bool point = !failed && x != nullptr && (x->kind == VK_REAL || x->kind == VK_UNIT);
    if (point) {
        // The solver leaves the root in X, a note string in Y for a direct
        // solution, else its message code in T.
        const bool from_solver = m == PLOT_MODE_ROOT || (m != PLOT_MODE_INTEGRAL && p.y.length != 0);
        const Value *y = stack_level(1), *t = stack_level(3);
        CalcReal code = real_from_int(0);
        // A string in Y marks a direct solution, so T is then no message code and code stays 0,
        // meaning a root was found.
        if (from_solver && (y == nullptr || y->kind != VK_STRING) && t != nullptr) val_number_of(t, &code);
        if (from_solver && !real_iszero(code) && !real_isnan(code)) {
            // Codes 1 and 2 still leave a usable x in X, which becomes the result, with the kind
            // telling how it was found.
            if (m == PLOT_MODE_ROOT && (code == real_from_int(1) || code == real_from_int(2))) {
                CalcReal v;
                err = number_in(p.x.unit, x, &v);
                if (err != E_NONE) return err;
                if (!plot_set_ppar_real(&p, PPAR_RESULT, v) ||
                    !plot_set_ppar_int(&p, PPAR_RESULT_KIND,
                                       code == real_from_int(1) ? PLOT_RESULT_SIGN_REVERSAL : PLOT_RESULT_EXTREMUM))
                    return E_INSUFFICIENT_MEMORY;
                to_push = plot_axis_value(p.x, v);
                recorded = true;
            } else if (m == PLOT_MODE_ROOT) {
                // Here the result holds the code itself, not an x: code 3 makes the label read
                // "Bad Guess(es)". Nothing is pushed for the user.
                if (!plot_set_ppar_real(&p, PPAR_RESULT, code) ||
                    !plot_set_ppar_int(&p, PPAR_RESULT_KIND, PLOT_RESULT_SOLVER_FAILED))
                    return E_INSUFFICIENT_MEMORY;
                recorded = true;
            }
            // In the other modes a nonzero code just means that there is no y in this column.
            point = false;
        }
    }
    if (point) {
        const Value *y = stack_level(1);
        const bool y_note = y != nullptr && y->kind == VK_STRING;
        CalcReal v;
        switch (m) {
        case PLOT_MODE_INTEGRAL: {
            Value *u = plot_integral_unit(&p);
            if (u == nullptr) return E_INVALID_UNIT;
            err = number_in(u, x, &v);
            if (err != E_NONE) {
                val_free(u);
                return err;
            }
            // The template receives the converted number and becomes the value pushed for the
            // user, so it is freed on the error paths alone.
            if (u->kind == VK_UNIT) val_unit(u)->x = v;
            else val_real(u)->x = v;
            to_push = u;
            break;
        }
        case PLOT_MODE_ROOT:
            err = number_in(p.x.unit, x, &v);
            if (err != E_NONE) return err;
            break;
        case PLOT_MODE_SCAN: {
            bool use = true;
            // With a solved y, an axis without a unit takes the bare number and a failed
            // conversion ends the chain. The branch below instead lets the axis change its unit.
            if (p.y.length != 0 && !y_note) {
                if (p.y.unit == nullptr || p.y.unit->kind != VK_UNIT) val_number_of(x, &v);
                else if ((err = number_in(p.y.unit, x, &v)) != E_NONE) return err;
            } else if (number_in(p.y.unit, x, &v) != E_NONE) {
                // The first point of another unit sets the axis unit.
                val_number_of(x, &v);
                // The range starts over at this one value, as limits gathered in another unit
                // cannot be compared with it.
                if (!plot_set_ppar_unit(&p, PPAR_Y_ITEM, x) || !plot_set_ppar_real(&p, PPAR_Y_MIN, v) ||
                    !plot_set_ppar_real(&p, PPAR_Y_MAX, v))
                    return E_INSUFFICIENT_MEMORY;
                use = false;
            }
            if (use) {
                // A NaN limit means no point so far. Points of 3, 1 and 5 thus give first 3 to 3,
                // then 1 to 3, then 1 to 5.
                if ((real_isnan(p.y.min) || p.y.min > v) && !plot_set_ppar_real(&p, PPAR_Y_MIN, v))
                    return E_INSUFFICIENT_MEMORY;
                if ((real_isnan(p.y.max) || p.y.max < v) && !plot_set_ppar_real(&p, PPAR_Y_MAX, v))
                    return E_INSUFFICIENT_MEMORY;
            }
            break;
        }
        default:
            // An axis without a unit takes over that of the first result that has one; later
            // results are converted to it.
            if ((p.y.unit == nullptr || p.y.unit->kind != VK_UNIT) && x->kind == VK_UNIT) {
                if (!plot_set_ppar_unit(&p, PPAR_Y_ITEM, x)) return E_INSUFFICIENT_MEMORY;
                val_number_of(x, &v);
            } else if (p.y.unit != nullptr && p.y.unit->kind == VK_UNIT) {
                err = number_in(p.y.unit, x, &v);
                if (err != E_NONE) return err;
            } else {
                val_number_of(x, &v);
            }
            break;
        }
        if (m == PLOT_MODE_DRAW) {
            draw_point(&p, c, v);
        } else if (m == PLOT_MODE_MARK1 || m == PLOT_MODE_MARK2) {
            if (!plot_set_ppar_real(&p, PPAR_RESULT, v) || !plot_set_ppar_int(&p, PPAR_RESULT_KIND, PLOT_RESULT_Y))
                return E_INSUFFICIENT_MEMORY;
            // The user gets the point as a pair: the x of the mark and the y just computed.
            to_push = val_new_complex(m == PLOT_MODE_MARK1 ? p.mark1_x : p.mark2_x, v);
            recorded = true;
        } else if (m == PLOT_MODE_ROOT) {
            if (!plot_set_ppar_real(&p, PPAR_RESULT, v) ||
                !plot_set_ppar_int(&p, PPAR_RESULT_KIND, y_note ? PLOT_RESULT_ROOT_NOTE : PLOT_RESULT_ROOT))
                return E_INSUFFICIENT_MEMORY;
            to_push = plot_axis_value(p.x, v);
            recorded = true;
        } else if (m == PLOT_MODE_INTEGRAL) {
            if (!plot_set_ppar_real(&p, PPAR_RESULT, v) ||
                !plot_set_ppar_int(&p, PPAR_RESULT_KIND, PLOT_RESULT_INTEGRAL)) {
                val_free(to_push);
                return E_INSUFFICIENT_MEMORY;
            }
            recorded = true;
        }
    }
    // A gap forgets the last y, so the next valid point starts afresh instead of being joined
    // across the gap.
    if (!point && m == PLOT_MODE_DRAW && !plot_set_ppar_real(&p, PPAR_LAST_Y, REAL_NAN)) return E_INSUFFICIENT_MEMORY;

    // This must follow the last use of x, y and t, which point at stack entries that may be
    // dropped here.
    solve_restore_stack_depth(plot_screen_own().saved_depth);
    // A scan samples one column in ten, as it needs just the y range; a drawing takes them all.
    const int next = m == PLOT_MODE_SCAN ? c + 10 : c + 1;
    if (!plot_set_ppar_int(&p, PPAR_COLUMN, next)) {
        val_free(to_push);
        return E_INSUFFICIENT_MEMORY;
    }

    // The mark, root and integral modes need one evaluation and have recorded it; scans and
    // drawings go on until the columns are used up.
    if (!recorded) {
        if (m == PLOT_MODE_SCAN && next < disp_screen().width) {
            ErrorCode r = plot_evaluate_column(&p);
            return r == E_NONE && stop ? E_STOP : r;
        }
        // Includes the column just right of the display, so that the curve can leave through the
        // edge: with a width of 131 the evaluations run from -1 to 131.
        if (m == PLOT_MODE_DRAW && next <= disp_screen().width) {
            ErrorCode r = plot_evaluate_column(&p);
            // The next evaluation is set up before the stop is reported, so the chain stands ready
            // at the column stored in PPAR.
            return r == E_NONE && stop ? E_STOP : r;
        }
        if (m == PLOT_MODE_SCAN) {
            // A scan adds a tenth of the range on both sides: 2 to 12 becomes 1 to 13. A constant
            // 4 becomes 3 to 5, and without any point the range is -1 to 1, so the limits always
            // differ.
            CalcReal lo = p.y.min, hi = p.y.max;
            if (real_isnan(lo)) {
                lo = real_from_int(-1);
                hi = real_from_int(1);
            } else if (lo == hi) {
                lo = lo - real_from_int(1);
                hi = hi + real_from_int(1);
            } else {
                const CalcReal tenth = (hi - lo) / real_from_int(10);
                lo = lo - tenth;
                hi = hi + tenth;
            }
            if (!plot_set_ppar_real(&p, PPAR_Y_MIN, lo) || !plot_set_ppar_real(&p, PPAR_Y_MAX, hi))
                return E_INSUFFICIENT_MEMORY;
            plot_show_params();
        } else if (m == PLOT_MODE_DRAW && p.result_kind != PLOT_RESULT_NONE) {
            char text[100];
            int n = 0;
            n = plot_result_label_text(&p, text, sizeof text);
            plot_draw_corner_label(text, n);
        }
    }

    // End of the chain: the function frame gives the caller its stack back.
    val_free(plot_screen_own().isolated_eqn);
    plot_screen_own().isolated_eqn = nullptr;
    // The return restores the caller's stack, so the result can be pushed only afterwards; pushed
    // earlier it would be lost with the function's stack.
    ErrorCode r = cmd_rtn(nullptr);
    if (to_push != nullptr && stack_push(to_push) != E_NONE) to_push = nullptr;
    if (recorded) {
        // The running state is cleared before plot_start, which asks whether a program is running
        // to decide if it needs a return point.
        if (stop || r == E_STOP) eng_set_running(false);
        // A cursor operation ends by drawing the plot again, now with the recorded result; that
        // drawing is a new chain of evaluations.
        return plot_start(false);
    }
    // The plot becomes active when nothing goes on running after it. A scan is left out, since it
    // ends by showing the parameters.
    if (m != PLOT_MODE_SCAN && (!exec_program_running() || stop || r == E_STOP)) plot_screen_own().active = true;
    if (r == E_NONE && stop) r = E_STOP;
    return r;
}

// ---- the result label ---------------------------------------------------------------------------------------------
// The corner label of the last cursor operation: the name, "=", the value
// and its unit, and the solver's note.
int plot_result_label_text(PlotParams *p, char *text, int size) {
    // Appends piece by piece within size and returns the length. For the root kinds it also draws
    // on the display, so it has to be called after the plot is complete.
    int pos = 0;
    const int kind = p->result_kind;
    Value *unit_owned = nullptr;
    const Value *unit = nullptr;
    if (kind == PLOT_RESULT_SOLVER_FAILED) {
        static const char *const messages[] = {"", "Sign Reversal", "Extremum", "Bad Guess(es)", "Constant?"};
        // The result holds the solver's code in this case and serves as an index into the
        // messages; NaN counts as 0, the empty text, and codes outside 0 to 4 add nothing.
        const int code = real_isnan(p->result) ? 0 : real_to_int(real_trunc(p->result));
        if (code >= 0 && code < 5)
            disp_append_bytes(text, size, &pos, messages[code], static_cast<int>(std::strlen(messages[code])));
        return pos;
    }
    if (kind == PLOT_RESULT_Y) {
        if (p->y.length != 0) disp_append_bytes(text, size, &pos, p->y.name, p->y.length);
        else disp_append_bytes(text, size, &pos, "<Y>", 3);
        unit = p->y.unit;
    } else if (kind == PLOT_RESULT_INTEGRAL) {
        disp_append_char(text, size, &pos, CHAR_INTEGRAL);
        // The integral's unit is made for this call and freed at the end, while the axis units
        // belong to p. Hence the separate owning pointer.
        unit_owned = plot_integral_unit(p);
        unit = unit_owned;
    } else {
        if (p->x.length != 0) disp_append_bytes(text, size, &pos, p->x.name, p->x.length);
        else disp_append_bytes(text, size, &pos, "<X>", 3);
        unit = p->x.unit;
        // An X-shaped mark around the root on the x axis.
        const int c = plot_x_to_column(p, p->result), r = plot_y_to_row(p, real_from_int(0));
        // Starting at 2 leaves the middle free, so the curve's crossing stays visible: four arms
        // of 3 pixels each.
        for (int k = 2; k <= 4; k++) {
            disp_set_pixel(c - k, r - k);
            disp_set_pixel(c + k, r - k);
            disp_set_pixel(c - k, r + k);
            disp_set_pixel(c + k, r + k);
        }
    }
    disp_append_char(text, size, &pos, '=');
    if (pos < size) pos += plot_format_label_number(p->result, text + pos, size - pos);
    plot_append_unit(text, size, &pos, unit);
    val_free(unit_owned);
    // The note of a direct solution is the only string the solver leaves.
    static const char *const notes[] = {"Direct", "Sign Reversal", "Extremum"};
    if (kind >= PLOT_RESULT_ROOT_NOTE && kind <= PLOT_RESULT_EXTREMUM) {
        // The table follows the order of the result kinds from PLOT_RESULT_ROOT_NOTE to
        // PLOT_RESULT_EXTREMUM; a kind inserted between them needs an entry here as well.
        const char *note = notes[kind - PLOT_RESULT_ROOT_NOTE];
        disp_append_char(text, size, &pos, ' ');
        disp_append_bytes(text, size, &pos, note, static_cast<int>(std::strlen(note)));
    }
    return pos;
}
