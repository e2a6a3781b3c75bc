// "PPAR", the plot set-up commands, the plot menus and what they show.
//
// Divisions: reading and repairing "PPAR"; the setters and getters; the
// function's variables; set-up commands; menus and exit callbacks; the
// menus' displays.
#include "display/plot.h"
#include "core/command_handlers.h"

#include <cstring>

#include "commands/item_commands.h"
#include "core/command_numbers.h"
#include "display/disp_bitmap.h"
#include "display/disp_error.h"
#include "display/menu_user.h"
#include "display/menus.h"
#include "display/redisplay.h"
#include "display/value_text.h"
#include "equations/eqn_vars.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "numbers/number_text.h"
#include "numbers/real_format.h"
#include "memory/stack.h"
#include "numbers/unit_arith.h"
#include "numbers/value.h"
#include "memory/variables.h"

namespace {

constexpr char PPAR_NAME[] = "PPAR";
// The length passed with the name leaves out the terminating zero of the array.
constexpr int PPAR_NAME_LENGTH = 4;

// The menu commands below ask this before drawing: in program mode they still switch the menu but
// leave out the display, and with it the axis check that can rewrite "PPAR".
bool program_mode() { return flag_is_set(FLAG_PROGRAM_MODE); }

// The borrowed pointers of the record follow the list's elements 0, 2 and 6.
void refresh_borrowed(PlotParams *p) {
    Value *f = p->list->body->items[PPAR_FUNCTION];
    // Element 0 starts out as the real 0, which is neither a string nor an equation, so a new
    // "PPAR" reads as a null function. Callers take null as "no function set".
    p->function = f != nullptr && (f->kind == VK_STRING || f->kind == VK_EQUATION) ? f : nullptr;
    p->x.unit = p->list->body->items[PPAR_X_ITEM];
    p->y.unit = p->list->body->items[PPAR_Y_ITEM];
}

void replace_item(PlotParams *p, int index, Value *v) {
    val_free(p->list->body->items[index]);
    p->list->body->items[index] = v;
    refresh_borrowed(p);
}

// Mirrors one element into the record's field.
void decode_field(PlotParams *p, int index) {
    const CalcReal nan = REAL_NAN, zero = real_from_int(0);
    switch (index) {
    case PPAR_X_NAME: p->x.length = static_cast<uint8_t>(plot_get_ppar_axis_name(p, index, p->x.name)); break;
    case PPAR_Y_NAME: p->y.length = static_cast<uint8_t>(plot_get_ppar_axis_name(p, index, p->y.name)); break;
    case PPAR_X_MIN: p->x.min = plot_get_ppar_real(p, index, real_from_int(-1)); break;
    case PPAR_X_MAX: p->x.max = plot_get_ppar_real(p, index, real_from_int(1)); break;
    case PPAR_Y_MIN: p->y.min = plot_get_ppar_real(p, index, real_from_int(-1)); break;
    case PPAR_Y_MAX: p->y.max = plot_get_ppar_real(p, index, real_from_int(1)); break;
    case PPAR_MODE: p->mode = plot_get_ppar_int(p, index, 0); break;
    case PPAR_COLUMN: p->column = plot_get_ppar_int(p, index, 0); break;
    case PPAR_LAST_Y: p->last_y = plot_get_ppar_real(p, index, nan); break;
    case PPAR_MARK1_X: p->mark1_x = plot_get_ppar_real(p, index, nan); break;
    case PPAR_MARK1_Y: p->mark1_y = plot_get_ppar_real(p, index, nan); break;
    case PPAR_MARK2_X: p->mark2_x = plot_get_ppar_real(p, index, nan); break;
    case PPAR_MARK2_Y: p->mark2_y = plot_get_ppar_real(p, index, nan); break;
    case PPAR_RESULT: p->result = plot_get_ppar_real(p, index, zero); break;
    case PPAR_RESULT_KIND: p->result_kind = plot_get_ppar_int(p, index, 0); break;
    default: break;
    }
}

// A new value holding the default of an element; none when memory runs out.
Value *default_value(int index) {
    switch (index) {
    case PPAR_X_NAME:
    case PPAR_Y_NAME: return val_new_string("", 0);
    case PPAR_X_MIN:
    case PPAR_Y_MIN: return val_new_real(real_from_int(-1));
    case PPAR_X_MAX:
    case PPAR_Y_MAX: return val_new_real(real_from_int(1));
    default: return val_new_real(real_from_int(0));
    }
}

// Pads an unshared list to PPAR_COUNT elements, each appended with its
// default, so that a list cut short by a memory failure is completed
// with defaults, not zeros, by the next read.
bool pad_list(ListValue *l) {
    // A list longer than PPAR_COUNT passes unchanged, so extra elements at its end survive.
    if (l->count >= PPAR_COUNT) return true;
    void *grown = mem_realloc(l->body->items, sizeof(Value *) * PPAR_COUNT);
    if (grown == nullptr) return false;
    l->body->items = static_cast<Value **>(grown);
    while (l->count < PPAR_COUNT) {
        Value *v = default_value(l->count);
        if (v == nullptr) return false;
        // The count grows only once the element is in place, so when an allocation fails halfway
        // each element below count is still a valid value.
        l->body->items[l->count++] = v;
    }
    return true;
}

}  // namespace

// ---- reading and repairing "PPAR" -------------------------------------------------------------
void plot_read_ppar(PlotParams *p) {
    *p = PlotParams{};
    // Set in advance, so that the early returns below report a memory failure without further
    // code. On such a return p->list is still null, and the setters and getters go through that
    // pointer: callers must test err before using the record.
    p->err = E_INSUFFICIENT_MEMORY;
    Value *found = var_find(PPAR_NAME, PPAR_NAME_LENGTH, nullptr);
    ListValue *l;
    // A "PPAR" that holds something other than a list is treated like a missing one: a list of
    // defaults is built and stored under the name.
    if (found == nullptr || found->kind != VK_LIST) {
        l = val_new_list(PPAR_COUNT);
        if (l == nullptr) return;
        l->count = 0;   // filled below, one default at a time
        if (!pad_list(l)) {
            val_free(l);
            return;
        }
        // Once stored, the list belongs to the variable and the record merely borrows it. If the
        // store fails the list is still ours, so it is freed here and the store's own error
        // replaces the memory error.
        ErrorCode err = var_store(PPAR_NAME, PPAR_NAME_LENGTH, l, false, false);
        if (err != E_NONE) {
            val_free(l);
            p->err = err;
            return;
        }
    } else {
        // Elements 0 to count - 1 keep whatever they hold.
        l = val_list(found);
        // The setters change this list in place, so it must first stop being shared with other
        // holders, or their copies would change along with "PPAR". Padding comes second because it
        // too writes into the list.
        if (!val_unshare(l) || !pad_list(l)) return;
    }
    // The list pointer has to be set first: both refresh_borrowed and the getters behind
    // decode_field read through it.
    p->list = l;
    refresh_borrowed(p);
    p->err = E_NONE;
    for (int i = 0; i < PPAR_COUNT; i++) decode_field(p, i);
}

// ---- the setters and getters ---------------------------------------------------------------------
bool plot_set_ppar_object(PlotParams *p, int index, Value *value) {
    if (value == nullptr) {
        value = val_new_real(real_from_int(0));
        if (value == nullptr) return false;
    }
    replace_item(p, index, value);
    decode_field(p, index);
    return true;
}

bool plot_set_ppar_real(PlotParams *p, int index, const CalcReal &x) {
    Value *old = p->list->body->items[index];
    // A real element is overwritten where it stands, which needs no memory and cannot fail. An
    // allocation happens only when the element holds another kind, such as a string the user
    // stored there.
    if (old != nullptr && old->kind == VK_REAL) {
        val_real(old)->x = x;
    } else {
        Value *v = val_new_real(x);
        if (v == nullptr) return false;
        replace_item(p, index, v);
    }
    decode_field(p, index);
    return true;
}

// Integers are kept as reals, so plot_get_ppar_int has to convert and limit them again on the way
// back.
bool plot_set_ppar_int(PlotParams *p, int index, int n) { return plot_set_ppar_real(p, index, real_from_int(n)); }

// Only the unit is taken from value: 5_m leaves 0_m as the template. A plain real or null leaves
// the real 0, which makes the axis unitless. No decode_field is needed, since replace_item already
// points the record at the new template.
bool plot_set_ppar_unit(PlotParams *p, int index, const Value *value) {
    Value *copy;
    const UnitValue *u = value != nullptr && value->kind == VK_UNIT ? val_unit(value) : nullptr;
    if (u != nullptr) copy = val_new_unit(real_from_int(0), u->text, u->length);
    else copy = val_new_real(real_from_int(0));
    if (copy == nullptr) return false;
    replace_item(p, index, copy);
    return true;
}

// The whole text goes into the list, but the record takes at most PLOT_NAME_MAX bytes of it when
// the element is decoded.
bool plot_set_ppar_name(PlotParams *p, int index, const char *text, int length) {
    StringValue *s = val_new_string(text, length);
    if (s == nullptr) return false;
    replace_item(p, index, s);
    decode_field(p, index);
    return true;
}

// Index must lie in 0 to PPAR_COUNT - 1; there is no check here, and the padding done by
// plot_read_ppar is what makes each of those elements exist.
Value *plot_get_ppar_element(const PlotParams *p, int index) { return p->list->body->items[index]; }

Value *plot_get_ppar_function(const PlotParams *p) {
    Value *f = plot_get_ppar_element(p, PPAR_FUNCTION);
    return f != nullptr && (f->kind == VK_STRING || f->kind == VK_EQUATION) ? f : nullptr;
}

// Writes no terminating zero, so out needs just PLOT_NAME_MAX bytes and the returned length must
// travel with it. A stored name of 9 characters yields its first 7; an element that is not a
// string yields 0, meaning no variable.
int plot_get_ppar_axis_name(const PlotParams *p, int index, char *out) {
    const Value *v = plot_get_ppar_element(p, index);
    if (v == nullptr || v->kind != VK_STRING) return 0;
    const StringValue *s = val_string(v);
    int n = s->length < PLOT_NAME_MAX ? s->length : PLOT_NAME_MAX;
    std::memcpy(out, val_get_string_chars(s), static_cast<size_t>(n));
    return n;
}

// Only a plain real counts. A unit value stored by hand in a limit gives the fallback, because the
// axis unit is kept apart in its own element.
CalcReal plot_get_ppar_real(const PlotParams *p, int index, const CalcReal &otherwise) {
    const Value *v = plot_get_ppar_element(p, index);
    return v != nullptr && v->kind == VK_REAL ? val_real(v)->x : otherwise;
}

int plot_get_ppar_int(const PlotParams *p, int index, int otherwise) {
    const Value *v = plot_get_ppar_element(p, index);
    if (v == nullptr || v->kind != VK_REAL) return otherwise;
    // Held to the int range: a user may store anything there.
    CalcReal t = real_trunc(val_real(v)->x);
    if (real_isnan(t)) return otherwise;
    if (t > real_from_int(1 << 30)) return 1 << 30;
    if (t < real_from_int(-(1 << 30))) return -(1 << 30);
    return real_to_int(t);
}

// The caller owns the new value; null means memory ran out. With the template 0_m and x = 5 the
// result is 5_m, and without a unit template it is the real 5.
Value *plot_axis_value(const PlotAxis &axis, const CalcReal &x) {
    const UnitValue *u = axis.unit != nullptr && axis.unit->kind == VK_UNIT ? val_unit(axis.unit) : nullptr;
    if (u != nullptr) return val_new_unit(x, u->text, u->length);
    return val_new_real(x);
}

void plot_append_unit(char *buffer, int size, int *pos, const Value *unit) {
    if (unit == nullptr || unit->kind != VK_UNIT) return;
    const UnitValue *u = val_unit(unit);
    disp_append_char(buffer, size, pos, '_');
    disp_append_bytes(buffer, size, pos, u->text, u->length);
}

// ---- the function's variables ---------------------------------------------------------------------
bool plot_function_uses(const PlotParams *p, const char *name, int length) {
    const Value *f = p->function;
    // Refusing a length of 0 here also keeps an empty name from matching a menu cell whose length
    // is 0.
    if (f == nullptr || length <= 0) return false;
    char label[EQN_MENU_NAME_MAX];
    if (f->kind == VK_STRING) {
        const StringValue *s = val_string(f);
        if (s->length > PLOT_NAME_MAX) return false;
        int n;
        // The index i walks the label's MVAR names until the lookup returns false, so the cost
        // grows with the number of names and no list of them has to be built.
        for (int i = 0; menu_label_mvar_name(val_get_string_chars(s), s->length, i, label, &n); i++)
            if (n == length && std::memcmp(label, name, static_cast<size_t>(n)) == 0) return true;
        return false;
    }
    const EquationValue *eqn = val_equation(f);
    if (!eqn_has_variables(eqn)) return false;
    char labels[6][EQN_MENU_NAME_MAX];
    int lengths[6];
    int row = 0;
    // This first call is made for the row count. The loop then fetches the rows one at a time into
    // the same six cells, setting row afresh on each pass because the callee receives it by
    // pointer.
    int rows = eqn_fill_variable_menu_row(eqn, 0, &row, labels, lengths);
    for (int r = 0; r < rows; r++) {
        row = r;
        eqn_fill_variable_menu_row(eqn, 0, &row, labels, lengths);
        for (int k = 0; k < 6; k++)
            if (lengths[k] == length && std::memcmp(labels[k], name, static_cast<size_t>(length)) == 0) return true;
    }
    return false;
}

// ---- set-up commands ---------------------------------------------------------------------------------
namespace {

// The direct name an argument gives, indirection resolved; an indirect
// number has no name to take.
ErrorCode name_argument(CommandArg *arg) {
    if (arg_is_indirect(arg->kind)) {
        ErrorCode err = val_resolve_indirect_arg(arg);
        if (err != E_NONE) return err;
    }
    return arg->kind == AK_NAME ? E_NONE : E_INVALID_TYPE;
}

// Element 0 := the new function (none: out of memory).
ErrorCode set_function(Value *function) {
    if (function == nullptr) return E_INSUFFICIENT_MEMORY;
    PlotParams p;
    plot_read_ppar(&p);
    // The function is owned by this routine from the call on, so it is freed when "PPAR" could not
    // be read. Since it is not null here, the setter itself cannot fail after taking it.
    if (p.err != E_NONE || !plot_set_ppar_object(&p, PPAR_FUNCTION, function)) {
        val_free(function);
        return p.err != E_NONE ? p.err : E_INSUFFICIENT_MEMORY;
    }
    return E_NONE;
}

}  // namespace

// Only the label's text is stored; it is not looked up here, so a plot can be set up before the
// program it names exists.
ErrorCode cmd_pgmplot(CommandArg *arg) {
    ErrorCode err = name_argument(arg);
    if (err != E_NONE) return err;
    return set_function(val_new_string(arg->payload.text, arg->length));
}

ErrorCode cmd_eqnplot(CommandArg *arg) {
    EquationValue *eqn;
    ErrorCode err = val_arg_to_equation(arg, &eqn);
    if (err != E_NONE) return err;
    // set_function keeps its argument in the list or frees it, so it gets a duplicate and not the
    // equation the argument refers to.
    return set_function(val_duplicate(eqn));
}

static ErrorCode plot_set_axis(CommandArg *arg, char letter) {
    ErrorCode err = name_argument(arg);
    if (err != E_NONE) return err;
    PlotParams p;
    plot_read_ppar(&p);
    if (p.err != E_NONE) return p.err;
    int n = arg->length < PLOT_NAME_MAX ? arg->length : PLOT_NAME_MAX;
    if (!plot_set_ppar_name(&p, letter == 'X' ? PPAR_X_NAME : PPAR_Y_NAME, arg->payload.text, n))
        return E_INSUFFICIENT_MEMORY;
    // With the variable menu on top, the choice was made from a menu key, so the parameter menu
    // comes back and shows the new axes. The record can be passed on without a new read, because
    // the setter has updated it too.
    if (menu_top_id() == MENUID_VARMENU) return plot_open_param_menu(&p);
    return E_NONE;
}

ErrorCode cmd_xaxis(CommandArg *arg) { return plot_set_axis(arg, 'X'); }
ErrorCode cmd_yaxis(CommandArg *arg) { return plot_set_axis(arg, 'Y'); }

static ErrorCode plot_set_limit(bool x_axis, bool minimum) {
    PlotParams p;
    plot_read_ppar(&p);
    if (p.err != E_NONE) return p.err;
    const Value *x = stack_x();
    CalcReal v;
    // The type is checked before the first write, so a wrong X leaves both limits and the unit as
    // they were.
    if (!val_number_of(x, &v)) return E_INVALID_TYPE;
    const int base = x_axis ? PPAR_X_MIN : PPAR_Y_MIN;
    // Each maximum sits right after its minimum in "PPAR". For YMAX, base is 7, so index is 8,
    // other is 7 and the unit template is element 6.
    const int index = base + (minimum ? 0 : 1), other = base + (minimum ? 1 : 0);
    const int item = x_axis ? PPAR_X_ITEM : PPAR_Y_ITEM;
    PlotAxis &axis = x_axis ? p.x : p.y;
    if (!plot_set_ppar_real(&p, index, v)) return E_INSUFFICIENT_MEMORY;
    // The other limit follows into X's unit when the two units agree.
    const CalcReal other_value = minimum ? axis.max : axis.min;
    // This must run before the template is replaced, since the other limit's number still counts
    // in the old unit. With an axis in cm whose maximum is 200, XMIN given as 1_m converts 200_cm
    // to 2, and the axis becomes 1 to 2 with the template 0_m.
    Value *old = plot_axis_value(axis, other_value);
    if (old == nullptr) return E_INSUFFICIENT_MEMORY;
    CalcReal converted;
    ErrorCode conv = unit_convert(x, old, &converted);
    val_free(old);
    if (!plot_set_ppar_unit(&p, item, x)) return E_INSUFFICIENT_MEMORY;
    // When the units do not agree, the error in conv is not reported: the other limit keeps its
    // number, which from now on is read in the new unit.
    if (conv == E_NONE && !plot_set_ppar_real(&p, other, converted)) return E_INSUFFICIENT_MEMORY;

    char *text = static_cast<char *>(mem_alloc(static_cast<size_t>(disp_screen().cols)));
    // The limits are already stored by now, so lacking memory for the message is no reason to
    // report an error.
    if (text == nullptr) return E_NONE;
    int pos = 0;
    disp_append_char(text, disp_screen().cols, &pos, x_axis ? 'X' : 'Y');
    disp_append_bytes(text, disp_screen().cols, &pos, minimum ? "MIN=" : "MAX=", 4);
    if (pos < disp_screen().cols) pos += real_format_display(v, text + pos, disp_screen().cols - pos, 0);
    plot_append_unit(text, disp_screen().cols, &pos, x);
    disp_show_message(0, text, pos, true);
    mem_free(text);
    return E_NONE;
}

ErrorCode cmd_xmin(CommandArg *) { return plot_set_limit(true, true); }
ErrorCode cmd_xmax(CommandArg *) { return plot_set_limit(true, false); }
ErrorCode cmd_ymin(CommandArg *) { return plot_set_limit(false, true); }
ErrorCode cmd_ymax(CommandArg *) { return plot_set_limit(false, false); }

ErrorCode cmd_scan(CommandArg *) {
    PlotParams p;
    plot_read_ppar(&p);
    if (p.err != E_NONE) return p.err;
    // The y range is copied out first because the setters below update p as well. The calls run
    // from left to right and stop at the first failure, so the range is in the marks before NaN
    // replaces it in the limits.
    const CalcReal nan = REAL_NAN, ymin = p.y.min, ymax = p.y.max;
    // The old y range waits in the marks' y parts: the solver's guesses
    // while scanning.
    if (!plot_set_ppar_int(&p, PPAR_MODE, PLOT_MODE_SCAN) || !plot_set_ppar_int(&p, PPAR_COLUMN, 0) ||
        !plot_set_ppar_real(&p, PPAR_MARK1_X, nan) || !plot_set_ppar_real(&p, PPAR_MARK1_Y, ymin) ||
        !plot_set_ppar_real(&p, PPAR_MARK2_X, nan) || !plot_set_ppar_real(&p, PPAR_MARK2_Y, ymax) ||
        !plot_set_ppar_real(&p, PPAR_Y_MIN, nan) || !plot_set_ppar_real(&p, PPAR_Y_MAX, nan))
        return E_INSUFFICIENT_MEMORY;
    // This opens the function's frame, in which the evaluation that follows runs, so it has to
    // succeed before column 0 is started.
    ErrorCode err = plot_begin_evaluation(&p);
    if (err != E_NONE) return err;
    return plot_evaluate_column(&p);
}

// ---- menus and exit callbacks --------------------------------------------------------------------------
ErrorCode cmd_plot_m(CommandArg *) {
    menu_set(MENU_LEVEL_APP, MENUID_PLOT);
    if (!program_mode()) plot_show_function(-1);
    return E_NONE;
}

ErrorCode plot_open_param_menu(PlotParams *p) {
    menu_set(MENU_LEVEL_APP, MENUID_PLOT_PARAM);
    if (!program_mode()) {
        // The check may clear names in "PPAR" itself, so it comes before the axes are shown; the
        // display then matches what is stored.
        plot_validate_axes(p);
        plot_show_axes(0, p);
    }
    return E_NONE;
}

ErrorCode cmd_param(CommandArg *) {
    PlotParams p;
    plot_read_ppar(&p);
    if (p.err != E_NONE) return p.err;
    return plot_open_param_menu(&p);
}

ErrorCode cmd_view_p(CommandArg *) {
    PlotParams p;
    plot_read_ppar(&p);
    // "PPAR" is read before the menu changes, so a failure leaves the user in the menu they came
    // from. The view then does its own read.
    if (p.err != E_NONE) return p.err;
    menu_set(MENU_LEVEL_APP, MENUID_PLOT_VIEW);
    if (!program_mode()) plot_show_params();
    return E_NONE;
}

ErrorCode cmd_const(CommandArg *) { return plot_open_varmenu(7, MENU_EXIT_PLOT); }

ErrorCode plot_open_varmenu(int kind, int exit_kind) {
    PlotParams p;
    plot_read_ppar(&p);
    if (p.err != E_NONE) return p.err;
    if (p.function == nullptr) return E_NONEXISTENT;
    // A y variable is solved for at each x, so it can be chosen only after x has a variable.
    // plot_validate_axes keeps the same rule by dropping y when x has no name.
    if (kind == 5 && p.x.length == 0) return E_RESTRICTED_OPERATION;
    ErrorCode err;
    if (p.function->kind == VK_STRING) {
        const StringValue *s = val_string(p.function);
        err = menu_open_program_varmenu(val_get_string_chars(s), s->length, kind);
    } else {
        err = menu_open_equation_varmenu(p.function, kind);
    }
    // The exit kind is recorded only once the menu is open; after a failure the previous one stays
    // in force.
    if (err == E_NONE) menu_set_exit_kind(exit_kind);
    return err;
}

ErrorCode plot_exit_to_param(int new_id, bool exit_all) {
    // A plain exit (-1 without exit_all) goes through cmd_param, so the axes are checked and shown
    // again outside program mode. Any other exit just hands new_id to menu_set.
    if (new_id == -1 && !exit_all) return cmd_param(nullptr);
    menu_set(MENU_LEVEL_APP, new_id);
    return E_NONE;
}

ErrorCode plot_exit_to_plot_menu(int new_id, bool exit_all) {
    // Unlike the exit to the parameter menu, this one sets the plot menu directly and does not
    // show the function again.
    menu_set(MENU_LEVEL_APP, new_id == -1 && !exit_all ? MENUID_PLOT : new_id);
    return E_NONE;
}


// ---- the menus' displays ------------------------------------------------------------------------------------
int plot_function_text(const PlotParams *p, char *buffer, int size) {
    int pos = 0;
    if (p->function != nullptr) disp_append_quoted_value(buffer, size, &pos, p->function);
    return pos;
}

void plot_append_axis_label(char *buffer, int size, int *pos, const PlotParams *p, int axis) {
    const PlotAxis &a = axis == 0 ? p->x : p->y;
    disp_append_bytes(buffer, size, pos, axis == 0 ? "X:" : "Y:", 2);
    // An axis without a variable uses the stack, hence "<STK>" in place of a name.
    if (a.length == 0) disp_append_bytes(buffer, size, pos, "<STK>", 5);
    else disp_append_bytes(buffer, size, pos, a.name, a.length);
}

void plot_show_axes(int row, PlotParams *p) {
    // The longest line is 19 characters: two prefixes of 2, two names of 7 and the space between
    // them.
    char text[22];
    int pos = 0;
    plot_append_axis_label(text, 22, &pos, p, 0);
    disp_append_char(text, 22, &pos, ' ');
    plot_append_axis_label(text, 22, &pos, p, 1);
    disp_show_message(row, text, pos, true);
}

// Drops names that cannot work with the current function: y when x has no name or the same name,
// then each name the function does not use. With x and y both "T", y is cleared. The setter
// updates the record as well, so the later length tests see the cleared name.
void plot_validate_axes(PlotParams *p) {
    if (p->x.length == 0 ||
        (p->x.length == p->y.length && std::memcmp(p->x.name, p->y.name, p->x.length) == 0)) {
        if (p->y.length != 0) plot_set_ppar_name(p, PPAR_Y_NAME, "", 0);
    }
    if (p->x.length == 0) return;
    if (!plot_function_uses(p, p->x.name, p->x.length)) plot_set_ppar_name(p, PPAR_X_NAME, "", 0);
    if (p->y.length == 0) return;
    if (!plot_function_uses(p, p->y.name, p->y.length)) plot_set_ppar_name(p, PPAR_Y_NAME, "", 0);
}

static void print_function_variables() {
    PlotParams p;
    plot_read_ppar(&p);
    if (p.err != E_NONE || p.function == nullptr) return;
    ErrorCode err;
    CommandArg arg;
    if (p.function->kind == VK_STRING) {
        const StringValue *s = val_string(p.function);
        // The length is tested before the label is copied into the argument, so the copy is never
        // longer than PLOT_NAME_MAX.
        if (s->length == 0) err = E_NONEXISTENT;
        else if (s->length > PLOT_NAME_MAX) err = E_NAME_TOO_LONG;
        else {
            arg.kind = AK_NAME;
            arg.length = static_cast<uint16_t>(s->length);
            std::memcpy(arg.payload.text, val_get_string_chars(s), static_cast<size_t>(s->length));
            err = cmd_pgmvar(&arg);
        }
    } else {
        // EQNVAR reads its equation from LASTx: the copy stands there only
        // for the call, and LASTx comes back on every path.
        Value *copy = val_duplicate(p.function);
        if (copy == nullptr) {
            err = E_INSUFFICIENT_MEMORY;
        } else {
            Value *saved = stack_lastx_value();
            stack_put_lastx(copy);
            arg.kind = AK_STACK;
            // The letter 'L' makes the stack argument refer to LASTx, where the copy was just put.
            arg.payload.letter = 'L';
            err = cmd_eqnvar(&arg);
            stack_set_lastx(saved);
        }
    }
    if (err != E_NONE) {
        disp_show_error(err);
        disp_flush();
    } else {
        disp_show_message(0, "Variables Printed", 17, true);
    }
}

ErrorCode plot_show_function(int kind) {
    if (kind == 2) {
        PlotParams p;
        plot_read_ppar(&p);
        if (p.err == E_NONE) plot_show_axes(0, &p);
        return E_NONE;
    }
    if (kind == 3) {
        print_function_variables();
        return E_NONE;
    }
    if (kind == 4) {
        plot_show_params();
        return E_NONE;
    }
    PlotParams p;
    plot_read_ppar(&p);
    if (p.err != E_NONE) return E_NONE;
    if (p.function == nullptr) {
        disp_show_message(0, "No Plot Function Set", 20, true);
        return E_NONE;
    }
    char *text = static_cast<char *>(mem_alloc(static_cast<size_t>(disp_screen().cols)));
    if (text == nullptr) return E_NONE;
    int n = plot_function_text(&p, text, disp_screen().cols);
    disp_show_message(0, text, n, true);
    mem_free(text);
    if (kind == -1) {
        plot_validate_axes(&p);
        plot_show_axes(1, &p);
        // Only kind -1 gets here, and it leaves the stack alone: the function stands in row 0 and
        // the checked axes in row 1.
        disp_redisplay(0);
        return E_NONE;
    }
    // Kinds 0 and 1 both end here. The stack gets its own duplicate, since the original still
    // belongs to "PPAR".
    Value *copy = val_duplicate(p.function);
    if (copy != nullptr && stack_push(copy) == E_NONE) disp_redisplay(0);
    return E_NONE;
}

// "XMIN=" and the limit in the display format, with the axis unit.
static int limit_text(const PlotParams *p, int k, char *text, int size) {
    // k runs XMIN, XMAX, YMIN, YMAX: below 2 is the x axis, and an even k is a minimum. For k = 3
    // the text starts with "YMAX=" and takes a.max.
    const PlotAxis &a = k < 2 ? p->x : p->y;
    int pos = 0;
    disp_append_char(text, size, &pos, k < 2 ? 'X' : 'Y');
    disp_append_bytes(text, size, &pos, k % 2 == 0 ? "MIN=" : "MAX=", 4);
    // The number is written straight into the buffer at pos, so the remaining room must be
    // positive; the append helpers receive the full size instead.
    if (pos < size) pos += real_format_display(k % 2 == 0 ? a.min : a.max, text + pos, size - pos, 0);
    plot_append_unit(text, size, &pos, a.unit);
    return pos;
}

void plot_show_params() {
    PlotParams p;
    plot_read_ppar(&p);
    if (p.err != E_NONE) return;
    const int size = disp_screen().cols;
    char *text = static_cast<char *>(mem_alloc(static_cast<size_t>(size)));
    if (text == nullptr) {
        disp_show_message(0, "<Low Mem>", 9, true);
        return;
    }
    if (disp_screen().rows >= 4) {
        // limit_text fills the buffer while the arguments are being evaluated, so the text is
        // ready when the message call starts. One buffer therefore serves all four rows.
        for (int k = 0; k < 4; k++) disp_show_message(k, text, limit_text(&p, k, text, size), true);
        mem_free(text);
        return;
    }
    // Two rows: "X:" min, the ellipsis, max; both numbers in ENG 2 when the
    // pair does not fit, as the parts of a complex number are fitted.
    const DispFormat current = disp_current_format();
    char *a = static_cast<char *>(mem_alloc(static_cast<size_t>(size)));
    char *b = static_cast<char *>(mem_alloc(static_cast<size_t>(size)));
    if (a == nullptr || b == nullptr) {
        mem_free(a);
        mem_free(b);
        mem_free(text);
        disp_show_message(0, "<Low Mem>", 9, true);
        return;
    }
    for (int axis = 0; axis < 2; axis++) {
        const PlotAxis &ax = axis == 0 ? p.x : p.y;
        int pos = 0;
        disp_append_bytes(text, size, &pos, axis == 0 ? "X:" : "Y:", 2);
        int width = size - pos;
        // Each axis starts again from the user's format, so a wide x pair does not force y into
        // ENG.
        DispFormat f = current;
        int la = real_format(ax.min, a, size, 0, f.digits, f.mode, f.grouping, 12, nullptr);
        int lb = real_format(ax.max, b, size, 0, f.digits, f.mode, f.grouping, 12, nullptr);
        // The 2 covers the ellipsis and one spare cell. On 22 columns width is 20: numbers of 9
        // and 9 characters need exactly 20 and stay, while 10 and 9 need 21 and are formatted
        // again in ENG 2.
        if (la + lb + 2 > width) {
            f.mode = FMT_ENG;
            f.digits = 2;
            la = real_format(ax.min, a, size, 0, f.digits, f.mode, f.grouping, 12, nullptr);
            lb = real_format(ax.max, b, size, 0, f.digits, f.mode, f.grouping, 12, nullptr);
        }
        disp_append_bytes(text, size, &pos, a, la);
        disp_append_char(text, size, &pos, CHAR_ELLIPSIS);
        disp_append_bytes(text, size, &pos, b, lb);
        plot_append_unit(text, size, &pos, ax.unit);
        disp_show_message(axis, text, pos, true);
    }
    mem_free(a);
    mem_free(b);
    mem_free(text);
}

ErrorCode plot_show_limit(int k) {
    if (k == 4) {
        plot_show_params();
        return E_NONE;
    }
    PlotParams p;
    plot_read_ppar(&p);
    if (p.err != E_NONE) return E_NONE;
    char *text = static_cast<char *>(mem_alloc(static_cast<size_t>(disp_screen().cols)));
    if (text == nullptr) return E_NONE;
    disp_show_message(0, text, limit_text(&p, k, text, disp_screen().cols), true);
    mem_free(text);
    const PlotAxis &a = k < 2 ? p.x : p.y;
    // The pushed value carries the axis unit, unlike the bare number in "PPAR": a YMAX of 5 with
    // the template 0_m is pushed as 5_m.
    Value *v = plot_axis_value(a, k % 2 == 0 ? a.min : a.max);
    if (v != nullptr) stack_push(v);
    disp_redisplay(0);
    return E_NONE;
}
