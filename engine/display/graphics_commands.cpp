#include "display/graphics_commands.h"
#include "core/command_handlers.h"

#include "core/command_arg.h"
#include "core/command_numbers.h"
#include "display/disp_bitmap.h"
#include "memory/alpha.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "display/disp_own.h"

// Sends what was drawn and keeps the redisplay off the bitmap.
static ErrorCode graphics_done() {
    disp_flush();
    disp_screen_own().message_rows = MESSAGE_ROWS_GRAPHICS;
    return E_NONE;
}

// ---- AGRAPH and PIXEL ------------------------------------------------------------

using PointFn = void (*)(const CalcReal &column, const CalcReal &row);

// Checks the kinds first, so that nothing is drawn when the answer is an
// error, then draws every point.
static ErrorCode graphics_draw_points(PointFn draw) {
    if (stack_top_index() < 0) return E_TOO_FEW_ARGUMENTS;
    Value *x = stack_x();
    switch (x->kind) {
        case VK_REAL: {
            if (stack_top_index() < 1) return E_TOO_FEW_ARGUMENTS;
            Value *y = stack_y();
            if (y->kind == VK_STRING) return E_ALPHA_DATA_IS_INVALID;
            if (y->kind != VK_REAL) return E_INVALID_TYPE;
            draw(val_as_real(x)->x, val_as_real(y)->x);
            break;
        }
        case VK_COMPLEX: {
            ComplexValue *c = val_as_complex(x);
            draw(c->re, c->im);
            break;
        }
        case VK_COMPLEX_MATRIX: {
            ComplexMatrixValue *m = val_as_complex_matrix(x);
            int n = m->rows * m->columns;
            const CalcReal *cells = m->body->cells;
            for (int i = 0; i < n; i++) draw(cells[2 * i], cells[2 * i + 1]);
            break;
        }
        case VK_STRING: return E_ALPHA_DATA_IS_INVALID;
        default: return E_INVALID_TYPE;
    }
    return graphics_done();
}

static void agraph_point(const CalcReal &column, const CalcReal &row) {
    disp_agraph(column, row, alpha_register().text, alpha_register().length);
}

ErrorCode cmd_agraph(CommandArg *) { return graphics_draw_points(agraph_point); }

// Only ever sets pixels.  A negative column draws that whole pixel column, a
// negative row that whole pixel row (both when both are negative); zero and
// coordinates beyond the display draw nothing.
static void pixel_point(const CalcReal &column, const CalcReal &row) {
    int x = disp_round_coordinate(column, disp_screen_own().width + 1);
    int y = disp_round_coordinate(row, disp_screen_own().height + 1);
    if (x < 0 && -x <= disp_screen_own().width) {
        for (int r = 0; r < disp_screen_own().height; r++) disp_set_pixel(-x - 1, r);
    }
    if (y < 0 && -y <= disp_screen_own().height) {
        for (int c = 0; c < disp_screen_own().width; c++) disp_set_pixel(c, -y - 1);
    }
    if (x >= 1 && y >= 1 && x <= disp_screen_own().width && y <= disp_screen_own().height) disp_set_pixel(x - 1, y - 1);
}

ErrorCode cmd_pixel(CommandArg *) { return graphics_draw_points(pixel_point); }

// ---- LINE --------------------------------------------------------------------------

// The line is clipped to this box (1-based coordinates) before it is drawn:
// the box holds every pixel a display can show, and inside it the drawing's
// int arithmetic cannot overflow.  Clipping moves a far end along the line,
// so a huge coordinate keeps the line's direction.
static constexpr int LINE_BOX = 1 << 28;

// Rounded half away from zero.
static CalcReal line_round(const CalcReal &v) {
    CalcReal m = real_floor(real_add(real_abs(v), real_from_ratio(1, 2)));
    return real_signbit(v) ? real_neg(m) : m;
}

// Liang-Barsky clipping of (x1, y1)-(x2, y2) to the box, in CalcReal so that
// reals far beyond the int range clip as exactly as near ones.  Half
// coordinates keep every difference finite.  False when no part of the line
// is in the box (it is then far outside the display).
static bool line_clip(CalcReal &x1, CalcReal &y1, CalcReal &x2, CalcReal &y2) {
    const CalcReal half = real_from_ratio(1, 2);
    const CalcReal box_half = real_from_int(LINE_BOX / 2);
    CalcReal hx1 = real_mul(x1, half), hy1 = real_mul(y1, half);
    CalcReal hdx = real_sub(real_mul(x2, half), hx1);
    CalcReal hdy = real_sub(real_mul(y2, half), hy1);
    CalcReal p[4] = {real_neg(hdx), hdx, real_neg(hdy), hdy};
    CalcReal q[4] = {real_add(hx1, box_half), real_sub(box_half, hx1), real_add(hy1, box_half),
                     real_sub(box_half, hy1)};
    CalcReal t0 = real_from_int(0), t1 = real_from_int(1);
    for (int i = 0; i < 4; i++) {
        if (real_iszero(p[i])) {
            if (real_signbit(q[i]) && !real_iszero(q[i])) return false;
            continue;
        }
        CalcReal t = real_div(q[i], p[i]);
        if (real_signbit(p[i])) {
            if (real_gt(t, t1)) return false;
            if (real_gt(t, t0)) t0 = t;
        } else {
            if (real_lt(t, t0)) return false;
            if (real_lt(t, t1)) t1 = t;
        }
    }
    // x1 + t (x2 - x1), as two half steps so that no sum overflows.
    auto along = [](const CalcReal &start, const CalcReal &t, const CalcReal &half_delta) {
        CalcReal step = real_mul(t, half_delta);
        return line_round(real_add(real_add(start, step), step));
    };
    // Ends inside the box stay exactly as they were.
    if (real_lt(t1, real_from_int(1))) {
        x2 = along(x1, t1, hdx);
        y2 = along(y1, t1, hdy);
    }
    if (real_gt(t0, real_from_int(0))) {
        x1 = along(x1, t0, hdx);
        y1 = along(y1, t0, hdy);
    }
    return true;
}

// A clipped coordinate as an int; the limit only absorbs rounding errors of
// ends that were far away.
static int line_int(const CalcReal &v) { return disp_round_coordinate(v, LINE_BOX + 2); }

// The first offending level, from T up to X, decides the error; the four
// levels must be present only once none offends.
static ErrorCode line_check_reals() {
    for (int depth = 3; depth >= 0; depth--) {
        int index = stack_top_index() - depth;
        if (index < 0) continue;
        int32_t kind = stack_item(index)->kind;
        if (kind == VK_STRING) return E_ALPHA_DATA_IS_INVALID;
        if (kind != VK_REAL) return E_INVALID_TYPE;
    }
    return stack_top_index() < 3 ? E_TOO_FEW_ARGUMENTS : E_NONE;
}

ErrorCode cmd_line(CommandArg *) {
    if (stack_top_index() < 0) return E_TOO_FEW_ARGUMENTS;
    Value *x = stack_x();
    Value *y = stack_top_index() >= 1 ? stack_y() : nullptr;
    CalcReal x1, y1, x2, y2;
    if (x->kind == VK_COMPLEX && y != nullptr && y->kind == VK_COMPLEX) {
        x1 = val_as_complex(x)->re;
        y1 = val_as_complex(x)->im;
        x2 = val_as_complex(y)->re;
        y2 = val_as_complex(y)->im;
    } else {
        ErrorCode err = line_check_reals();
        if (err != E_NONE) return err;
        x1 = val_as_real(x)->x;
        y1 = val_as_real(y)->x;
        x2 = val_as_real(stack_item(stack_top_index() - 2))->x;
        y2 = val_as_real(stack_item(stack_top_index() - 3))->x;
    }
    bool finite = real_isfinite(x1) && real_isfinite(y1) && real_isfinite(x2) && real_isfinite(y2);
    x1 = line_round(x1);
    y1 = line_round(y1);
    x2 = line_round(x2);
    y2 = line_round(y2);
    if (finite && line_clip(x1, y1, x2, y2)) {
        disp_draw_line(line_int(x1) - 1, line_int(y1) - 1, line_int(x2) - 1, line_int(y2) - 1);
    }
    return graphics_done();
}

// ---- LIFE and CLLCD ----------------------------------------------------------------

ErrorCode cmd_life(CommandArg *) {
    if (!disp_life_generation()) return E_INSUFFICIENT_MEMORY;
    disp_screen_own().message_rows = MESSAGE_ROWS_GRAPHICS;  // the generation has repainted everything
    return E_NONE;
}

ErrorCode cmd_cllcd(CommandArg *) {
    disp_clear();
    return graphics_done();
}

// ---- sounds --------------------------------------------------------------------------

ErrorCode cmd_beep(CommandArg *) {
    static const int tones[4] = {8, 5, 9, 8};
    for (int t : tones) disp_play_tone(t);
    return E_NONE;
}

ErrorCode cmd_tone(CommandArg *arg) {
    if (arg->kind == AK_STACK) return E_INVALID_DATA;
    int n = 0;
    ErrorCode err = val_arg_to_int(arg, &n);
    if (err != E_NONE) return err;
    if (n > 9) return E_INVALID_DATA;
    disp_play_tone(n);
    return E_NONE;
}
