// The plot screen: once a plot drawn from the keyboard is finished, the keys
// move a cross cursor over it, pan and zoom the view, mark points, evaluate
// the function at a mark and print the plot.  The digits 1 to 9 are a
// direction pad around 5.
//
// Divisions: dispatch; the cursor and its coordinates; marks, centring and
// zoom; cursor operations that need the solver; printing.
#include <cstring>

#include "commands/program_control.h"
#include "core/eng.h"
#include "core/exec.h"
#include "core/key_screens.h"
#include "core/keys.h"
#include "vornak_keys.h"
#include "display/disp_append.h"
#include "display/disp_bitmap.h"
#include "display/disp_error.h"
#include "display/menus.h"
#include "display/plot.h"
#include "display/print_commands.h"
#include "display/print_lines.h"
#include "display/redisplay.h"
#include "core/rtn.h"
#include "matrix/integrator.h"
#include "matrix/solve_commands.h"
#include "matrix/solver.h"
#include "memory/directory.h"
#include "memory/variables.h"
#include "memory/flags.h"
#include "numbers/number_text.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "display/plot_own.h"

namespace {

// Clears active before redrawing, since screen_active reports that flag and so decides whether
// this screen still takes the keys.
void leave_plot_screen() {
    plot_screen_own().active = false;
    disp_clear_messages();
    disp_redisplay(0);
}

// The cursor's x and y; false when it is hidden.
bool cursor_values(const PlotParams *p, CalcReal *x, CalcReal *y) {
    int cx, cy;
    // x and y are left unwritten when the cursor is hidden, so callers test the result before
    // using them.
    if (!disp_get_pixel_cursor(&cx, &cy)) return false;
    *x = plot_column_to_x(p, cx);
    *y = plot_row_to_y(p, cy);
    return true;
}

// The limits are stored one after another and the chain stops at the first store that fails;
// callers then refuse instead of replotting.
bool set_limits(PlotParams *p, const CalcReal &x1, const CalcReal &x2, const CalcReal &y1, const CalcReal &y2) {
    return plot_set_ppar_real(p, PPAR_X_MIN, x1) && plot_set_ppar_real(p, PPAR_X_MAX, x2) &&
           plot_set_ppar_real(p, PPAR_Y_MIN, y1) && plot_set_ppar_real(p, PPAR_Y_MAX, y2);
}

// Returns false so that a handler can beep and give up in one statement; to plot_handle_key's
// caller, false means that no run was started.
bool refuse() {
    disp_beep_error();
    return false;
}

// ENTER: a new mark at the cursor (the last two marks are kept), and the
// function evaluated at its x.
bool mark_point() {
    PlotParams p;
    plot_read_ppar(&p);
    CalcReal x, y;
    if (p.err != E_NONE || !cursor_values(&p, &x, &y)) return refuse();
    bool ok;
    // A NaN in mark1_x stands for no mark set yet.
    if (real_isnan(p.mark1_x)) {
        ok = plot_set_ppar_int(&p, PPAR_MODE, PLOT_MODE_MARK1) && plot_set_ppar_real(&p, PPAR_MARK1_X, x) &&
             plot_set_ppar_real(&p, PPAR_MARK1_Y, y);
    } else {
        // The second mark has to be copied into the first before it is overwritten. With marks A
        // and B set, a new point C leaves B and C; with A alone, A stays and C becomes the second.
        ok = true;
        if (!real_isnan(p.mark2_y))
            ok = plot_set_ppar_real(&p, PPAR_MARK1_X, p.mark2_x) && plot_set_ppar_real(&p, PPAR_MARK1_Y, p.mark2_y);
        ok = ok && plot_set_ppar_int(&p, PPAR_MODE, PLOT_MODE_MARK2) && plot_set_ppar_real(&p, PPAR_MARK2_X, x) &&
             plot_set_ppar_real(&p, PPAR_MARK2_Y, y);
    }
    if (!ok) return refuse();
    // Remembered so that a failure below clears the running state only when no program was running
    // before the key was pressed.
    const bool was_running = exec_program_running();
    ErrorCode err = plot_begin_evaluation(&p);
    if (err == E_NONE) {
        // The return stack's depth before the evaluation, handed to plot_close_function_frame if
        // the evaluation fails.
        const int level = rtn_depth();
        err = plot_evaluate_at(&p, x);
        // E_RUN means the evaluation carries on as a run, so the screen gives up the keys and true
        // is reported.
        if (err == E_RUN) {
            plot_screen_own().active = false;
            return true;
        }
        if (err != E_NONE) plot_close_function_frame(level, false);
    }
    if (!was_running) eng_set_running(false);
    return refuse();
}

// Shifts both pairs of limits by the cursor's distance from the middle of the display. The spans
// stay the same, so the scale does not change.
bool centre_on_cursor() {
    PlotParams p;
    plot_read_ppar(&p);
    int cx, cy;
    if (p.err != E_NONE || !disp_get_pixel_cursor(&cx, &cy)) return refuse();
    const int dx = cx - disp_screen().width / 2, dy = cy - disp_screen().height / 2;
    // There are width - 1 steps from the first column to the last. On a display 131 wide, with the
    // cursor at column 75 and an x span of 26, dx is 10 and the limits move by 10 * 26 / 130 = 2.
    const CalcReal sx = real_from_int(dx) * (p.x.max - p.x.min) / real_from_int(disp_screen().width - 1);
    const CalcReal sy = real_from_int(dy) * (p.y.max - p.y.min) / real_from_int(disp_screen().height - 1);
    // Rows count downward while y grows upward, hence the minus: a cursor above the middle has a
    // negative sy, and subtracting it raises the y limits.
    if (!set_limits(&p, p.x.min + sx, p.x.max + sx, p.y.min - sy, p.y.max - sy)) return refuse();
    // The point that was under the cursor is now in the middle, so the cursor goes there before
    // the plot is redrawn.
    disp_move_pixel_cursor(disp_screen().width / 2, disp_screen().height / 2, false);
    return plot_replot(true);
}

bool zoom_to_marks() {
    PlotParams p;
    plot_read_ppar(&p);
    // Both marks must exist and differ in x and in y, because equal coordinates would give an axis
    // with no span.
    if (p.err != E_NONE || real_isnan(p.mark1_x) || real_isnan(p.mark2_x) || p.mark1_x == p.mark2_x ||
        !(p.mark1_y != p.mark2_y))
        return refuse();
    // Each axis is sorted separately, so the marks may be any two opposite corners. Marks (3, 1)
    // and (1, 5) give x from 1 to 3 and y from 1 to 5.
    const bool xs = p.mark1_x < p.mark2_x, ys = p.mark1_y < p.mark2_y;
    if (!set_limits(&p, xs ? p.mark1_x : p.mark2_x, xs ? p.mark2_x : p.mark1_x, ys ? p.mark1_y : p.mark2_y,
                    ys ? p.mark2_y : p.mark1_y))
        return refuse();
    disp_move_pixel_cursor(disp_screen().width / 2, disp_screen().height / 2, false);
    return plot_replot(true);
}

// The function as the menus show it, in one printer line.
void print_plot() {
    // Tested before the first line goes out; cmd_prlcd tests the flag too, but its result is not
    // looked at here.
    if (!flag_is_set(FLAG_PRINTER)) {
        disp_beep_error();
        return;
    }
    print_line(nullptr, 0, true);
    PlotParams p;
    plot_read_ppar(&p);
    if (p.err == E_NONE && p.function != nullptr) {
        char text[24];
        print_line(text, plot_function_text(&p, text, 24), true);
        print_line(nullptr, 0, true);
    }
    CommandArg none;
    cmd_prlcd(&none);
    // The picture is printed even when the plot parameters cannot be read; the axis lines below
    // need them.
    if (p.err != E_NONE) return;
    print_line(nullptr, 0, true);
    for (int axis = 0; axis < 2; axis++) {
        const PlotAxis &a = axis == 0 ? p.x : p.y;
        char line[24];
        int pos = 0;
        disp_append_bytes(line, 24, &pos, axis == 0 ? "X AXIS: " : "Y AXIS: ", 8);
        // An axis with no variable name is printed as <STK>.
        if (a.length == 0) disp_append_bytes(line, 24, &pos, "<STK>", 5);
        else disp_append_bytes(line, 24, &pos, a.name, a.length);
        print_line(line, pos, true);
        for (int k = 0; k < 2; k++) {
            char value[24];
            int n = real_format_display(k == 0 ? a.min : a.max, value, 24, 0);
            // n is passed by address so that the unit goes directly after the digits and the
            // length covers both.
            plot_append_unit(value, 24, &n, a.unit);
            print_label_value(k == 0 ? " MIN=" : " MAX=", 5, value, n);
        }
    }
}

}  // namespace

// ---- dispatch -------------------------------------------------------------------------------------------
bool plot_handle_key(int key, int *repeat) {
    *repeat = REPEAT_NONE;
    // Shift toggles, so pressing it twice cancels it.
    if (key == KEY_SHIFT) {
        eng_set_shift(!key_flags().shift);
        return false;
    }
    // Returns before the shift state is touched, so a pending shift survives this key.
    if (key == KEY_TICK) return false;
    // The state is read before it is cleared: whatever key follows uses up the shift, even one
    // that is then refused.
    const bool shifted = key_flags().shift;
    eng_set_shift(false);
    switch (key) {
    case KEY_ENTER: return mark_point();
    case KEY_BACKSPACE:
        leave_plot_screen();
        return false;
    case KEY_EXIT:
        if (shifted) {
            CommandArg none;
            cmd_off(&none);
        } else {
            leave_plot_screen();
        }
        return false;
    // Shifted 7 and 8 start the solver and the integrator; unshifted they fall out of the switch
    // to the cursor move, like the other direction keys.
    case KEY_7:
        if (shifted) return plot_solve_between_marks();
        break;
    case KEY_8:
        if (shifted) return plot_integrate_between_marks();
        break;
    case KEY_9:
    case KEY_4:
    case KEY_6:
    case KEY_1:
    case KEY_2:
    case KEY_3: break;
    case KEY_5: return centre_on_cursor();
    case KEY_0: return zoom_to_marks();
    case KEY_ADD: return plot_zoom(true);
    case KEY_SUB:
        if (shifted) {
            print_plot();
            return false;
        }
        return plot_zoom(false);
    default: return refuse();
    }
    // Of the keys that get this far, the shifted ones have no function: 7 and 8 have already
    // returned.
    if (shifted) return refuse();
    // The result is 0 when nothing more is to happen, 1 when the cursor moved within the view and
    // 2 when a pan started a new plot. A key repeats only after 1, so a pan does not start
    // repeating.
    int moved = plot_move_cursor(key, false);
    if (moved == 1) {
        plot_screen_own().repeat_key = key;
        *repeat = REPEAT_TYPE;
    }
    return moved == 2;
}

// Repeats the stored key with the fast step. At an edge plot_move_cursor clamps the cursor and
// returns 0, which ends the repeat, so holding a key down does not pan.
RepeatKind plot_repeat_cursor_key() {
    return plot_move_cursor(plot_screen_own().repeat_key, true) == 1 ? REPEAT_TYPE : REPEAT_NONE;
}

namespace {
bool screen_active() { return plot_screen().active; }
// Every key counts as taken (enqueued): the screen answers at once.
bool screen_take_key(int key, int *repeat, bool *enqueued) {
    *enqueued = true;
    return plot_handle_key(key, repeat);
}
// Ties the three functions to the key screen interface; plot_register hands over its address, so
// it has to stay alive after registration.
const KeyScreen plot_key_screen = {
    .active = screen_active, .take_key = screen_take_key, .repeat = plot_repeat_cursor_key};
}  // namespace

void plot_register() {
    key_screen_register(&plot_key_screen);
    menu_set_exit_handler(MENU_EXIT_PLOT_PARAM, plot_exit_to_param);
    menu_set_exit_handler(MENU_EXIT_PLOT, plot_exit_to_plot_menu);
    // The solver and the integrator are started with this same marker, which is what connects
    // their runs to these two plot functions.
    rtn_set_marker_handler(RTN_MARKER_PLOT, RtnMarkerHandler{plot_render, plot_abandon_after_error});
}

// ---- the cursor and its coordinates ---------------------------------------------------------------------------
int plot_move_cursor(int key, bool fast) {
    // dy is in rows, which count downward, so the keys 7, 8 and 9 have dy = -1.
    int dx, dy;
    switch (key) {
    case KEY_7: dx = -1; dy = -1; break;
    case KEY_8: dx = 0; dy = -1; break;
    case KEY_9: dx = 1; dy = -1; break;
    case KEY_4: dx = -1; dy = 0; break;
    case KEY_6: dx = 1; dy = 0; break;
    case KEY_1: dx = -1; dy = 1; break;
    case KEY_2: dx = 0; dy = 1; break;
    case KEY_3: dx = 1; dy = 1; break;
    default: return 0;
    }
    const int w = disp_screen().width, h = disp_screen().height;
    int x, y;
    disp_get_pixel_cursor(&x, &y);
    // A typed key moves one pixel, a repeated one five.
    const int step = fast ? 5 : 1;
    int nx = x + dx * step, ny = y + dy * step;
    if (nx >= 0 && nx < w && ny >= 0 && ny < h) {
        disp_move_pixel_cursor(nx, ny, true);
        plot_show_cursor_coords();
        disp_flush();
        return 1;
    }
    if (fast) {
        // Clamping brings the cursor exactly to the border: on a display 131 wide, a fast step
        // right from column 128 aims at 133 and ends at 130.
        nx = nx < 0 ? 0 : nx > w - 1 ? w - 1 : nx;
        ny = ny < 0 ? 0 : ny > h - 1 ? h - 1 : ny;
        disp_move_pixel_cursor(nx, ny, true);
        plot_show_cursor_coords();
        disp_flush();
        return 0;
    }
    // A single step off an edge pans the view by a quarter.
    PlotParams p;
    plot_read_ppar(&p);
    if (p.err != E_NONE) {
        disp_beep_error();
        return 0;
    }
    // The new limits are worked out in copies, since a diagonal step off a corner pans both axes
    // and they are stored together afterwards.
    CalcReal x1 = p.x.min, x2 = p.x.max, y1 = p.y.min, y2 = p.y.max;
    if (nx < 0 || nx >= w) {
        const CalcReal d = (x2 - x1) / real_from_int(4);
        if (nx < 0) {
            // The cursor moves back by the same quarter as the view, so it stays near its old
            // place on the curve. With w = 131, a step left from column 0 gives nx = -1 and the
            // new column 32 - 1 = 31.
            nx = w / 4 + nx;
            x1 = x1 - d;
            x2 = x2 - d;
        } else {
            nx = nx - w / 4;
            x1 = x1 + d;
            x2 = x2 + d;
        }
    }
    if (ny < 0 || ny >= h) {
        const CalcReal d = (y2 - y1) / real_from_int(4);
        if (ny < 0) {
            ny = h / 4 + ny;
            // Going off the top raises the y limits, because the upper rows show the larger y.
            y1 = y1 + d;
            y2 = y2 + d;
        } else {
            ny = ny - h / 4;
            y1 = y1 - d;
            y2 = y2 - d;
        }
    }
    if (!set_limits(&p, x1, x2, y1, y2)) {
        disp_beep_error();
        return 0;
    }
    disp_move_pixel_cursor(nx, ny, false);
    // A replot that ends at once or fails counts as 0, so the caller is told of a run only when
    // there is one.
    return plot_replot(true) ? 2 : 0;
}

void plot_show_cursor_coords() {
    PlotParams p;
    plot_read_ppar(&p);
    CalcReal x, y;
    // Gives up without a beep: the label is an extra to a cursor move that has already been made.
    if (p.err != E_NONE || !cursor_values(&p, &x, &y)) return;
    char text[100];
    int pos = 0;
    for (int axis = 0; axis < 2; axis++) {
        const PlotAxis &a = axis == 0 ? p.x : p.y;
        // An axis without a variable gets a placeholder, so the label reads like <X>=1.5.
        if (a.length != 0) disp_append_bytes(text, 100, &pos, a.name, a.length);
        else disp_append_bytes(text, 100, &pos, axis == 0 ? "<X>" : "<Y>", 3);
        disp_append_char(text, 100, &pos, '=');
        // The number gets the room left in the buffer; the test keeps that room above zero.
        if (pos < 100) pos += plot_format_label_number(axis == 0 ? x : y, text + pos, 100 - pos);
        plot_append_unit(text, 100, &pos, a.unit);
        if (axis == 0) disp_append_char(text, 100, &pos, ' ');
    }
    plot_draw_corner_label(text, pos);
}

// ---- zoom and replot -----------------------------------------------------------------------------------------------
bool plot_zoom(bool in) {
    PlotParams p;
    plot_read_ppar(&p);
    if (p.err != E_NONE) return refuse();
    // Zooming in takes a quarter off each end; zooming out divides by -2, so the negative step
    // pushes the ends outward. Limits 0 to 8 become 2 to 6, or -4 to 12, and zooming in on -4 to
    // 12 gives 0 to 8 again.
    const CalcReal dx = in ? (p.x.max - p.x.min) / real_from_int(4) : (p.x.max - p.x.min) / real_from_int(-2);
    const CalcReal dy = in ? (p.y.max - p.y.min) / real_from_int(4) : (p.y.max - p.y.min) / real_from_int(-2);
    if (!set_limits(&p, p.x.min + dx, p.x.max - dx, p.y.min + dy, p.y.max - dy)) return refuse();
    return plot_replot(true);
}

// Redraws with the limits now stored. True means that plotting goes on as a run; false covers both
// a plot finished at once and an error, which is shown here.
bool plot_replot(bool clear_marks) {
    plot_screen_own().active = false;
    const bool was_running = exec_program_running();
    ErrorCode err = plot_start(clear_marks);
    if (err == E_RUN) return true;
    if (err != E_NONE) {
        // The running state is cleared only if it was turned on during this call, so a program
        // that was already running keeps it.
        if (!was_running && exec_program_running()) eng_set_running(false);
        disp_show_error(err);
        disp_flush();
    }
    return false;
}

// ---- cursor operations between the marks ------------------------------------------------------------------------
namespace {

// The plot's function, a label or an equation, is one the solver and the
// integrator can take.
bool function_usable(const PlotParams &p) {
    return p.function != nullptr && (p.function->kind == VK_STRING || p.function->kind == VK_EQUATION);
}

// The solver's (or the integrator's) function becomes the plot's; false when
// the copy of an equation cannot be made.
bool hand_function(const PlotParams &p, bool to_solver) {
    if (p.function->kind == VK_EQUATION)
        return (to_solver ? solve_set_equation(p.function) : integ_set_equation(p.function)) == E_NONE;
    // A string names a program, so its characters are handed over; this branch has no failure to
    // report.
    const StringValue *s = val_string(p.function);
    if (to_solver) solve_set_program(val_get_string_chars(s), s->length);
    else integ_set_program(val_get_string_chars(s), s->length);
    return true;
}

// The run of a cursor operation from the plot screen: no program runs.
bool open_function_frame() {
    dir_clear_return_stack();
    rtn_save_resume_pc();
    eng_set_running(true);
    // The running state was set just before, so a frame that cannot be made has to clear it again.
    if (rtn_func(0) != E_NONE) {
        eng_set_running(false);
        return false;
    }
    // -2 says that no depth was saved. It differs from the -1 that stack_top_index gives for an
    // empty stack.
    plot_screen_own().saved_depth = flag_is_set(FLAG_DYNAMIC_STACK) ? stack_top_index() : -2;
    return true;
}

}  // namespace

bool plot_solve_between_marks() {
    PlotParams p;
    plot_read_ppar(&p);
    // hand_function comes last because it changes the solver's own setting, which should not
    // happen when an earlier test refuses.
    if (p.err != E_NONE || real_isnan(p.mark1_x) || real_isnan(p.mark2_x) || !function_usable(p) ||
        !hand_function(p, true))
        return refuse();
    if (p.y.length != 0) {
        // The root is the x where the curve meets y = 0.
        Value *zero = plot_axis_value(p.y, real_from_int(0));
        // On success the variable keeps the value; it is freed here only when the store fails.
        if (zero == nullptr || var_store(p.y.name, p.y.length, zero, false, false) != E_NONE) {
            val_free(zero);
            return refuse();
        }
    }
    Value *g1 = plot_axis_value(p.x, p.mark1_x), *g2 = plot_axis_value(p.x, p.mark2_x);
    // The frame is opened last, since doing so clears the return stack, which a refusal for
    // another reason should leave alone.
    if (g1 == nullptr || g2 == nullptr || !plot_set_ppar_int(&p, PPAR_MODE, PLOT_MODE_ROOT) || !open_function_frame()) {
        val_free(g1);
        val_free(g2);
        return refuse();
    }
    ErrorCode err = solve_start(RTN_MARKER_PLOT, p.x.name, p.x.length, g1, g2, nullptr);
    // The two guesses are still owned here after solve_start, whatever it returned.
    val_free(g1);
    val_free(g2);
    if (err == E_RUN || err == E_NONE) {
        plot_screen_own().active = false;
        return true;
    }
    // Level 0, because open_function_frame emptied the return stack before adding its frame.
    plot_close_function_frame(0, false);
    return refuse();
}

bool plot_integrate_between_marks() {
    PlotParams p;
    plot_read_ppar(&p);
    // Unlike solving, integrating needs two different x values, as equal limits enclose no
    // interval.
    if (p.err != E_NONE || real_isnan(p.mark1_x) || real_isnan(p.mark2_x) || p.mark1_x == p.mark2_x ||
        !function_usable(p))
        return refuse();
    // The lower x becomes the lower limit, so the sign of the result does not depend on which mark
    // was set first.
    const bool ordered = p.mark1_x < p.mark2_x;
    Value *a = plot_axis_value(p.x, ordered ? p.mark1_x : p.mark2_x);
    Value *b = plot_axis_value(p.x, ordered ? p.mark2_x : p.mark1_x);
    ListValue *list = nullptr;
    if (a != nullptr && b != nullptr && p.y.length != 0) {
        // At each sample the integrator solves for y between the y limits.
        list = val_new_list(4);
        if (list != nullptr) {
            list->body->items[0] = val_new_string(p.y.name, p.y.length);
            list->body->items[1] = plot_axis_value(p.y, p.y.min);
            list->body->items[2] = plot_axis_value(p.y, p.y.max);
            list->body->items[3] = val_new_real(real_from_int(0));
        }
    }
    // A missing list is an error only when y has a variable; otherwise the integrator is started
    // with a null list.
    bool ok = a != nullptr && b != nullptr && (p.y.length == 0 || list != nullptr);
    for (int i = 0; ok && list != nullptr && i < 4; i++) ok = list->body->items[i] != nullptr;
    if (!ok || !plot_set_ppar_int(&p, PPAR_MODE, PLOT_MODE_INTEGRAL)) {
        val_free(a);
        val_free(b);
        val_free(list);
        return refuse();
    }
    // With a y variable the function goes to both the solver and the integrator, since the solver
    // works inside each sample; without one the integrator alone needs it.
    if ((p.y.length != 0 && !hand_function(p, true)) || !hand_function(p, false) || !open_function_frame()) {
        val_free(a);
        val_free(b);
        val_free(list);
        return refuse();
    }
    // The limits are locals of the function frame: they go with it and leave
    // the user's own LLIM and ULIM alone.
    if (var_store("LLIM", 4, a, true, false) != E_NONE) val_free(a);
    if (var_store("ULIM", 4, b, true, false) != E_NONE) val_free(b);
    ErrorCode err = integ_start(RTN_MARKER_PLOT, p.x.name, p.x.length, list);
    if (err == E_RUN || err == E_NONE) {
        plot_screen_own().active = false;
        return true;
    }
    plot_close_function_frame(0, false);
    return refuse();
}
