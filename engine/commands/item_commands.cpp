// Item access and other commands.
//
// Map of this file:
//   the operand of the item commands
//   GETMI, PUTMI
//   GETLI, PUTLI
//   FMA, RCOMPLX, PCOMPLX, IDENT
//   VARMNU1, EQNMNU1, PGMMENU
//   PGMVAR, EQNVAR
#include "commands/item_commands.h"
#include "core/command_handlers.h"

#include <cstdio>
#include <cstring>

#include "core/command_arg.h"
#include "core/eng.h"
#include "core/exec.h"
#include "core/keys.h"
#include "core/program.h"
#include "display/catalog.h"
#include "display/menu_user.h"
#include "display/menus.h"
#include "display/print_lines.h"
#include "equations/eqn_vars.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "vornak_engine.h"

// ---- the operand of the item commands ---------------------------------------------------
ErrorCode mat_item_operand(CommandArg *arg, bool matrix, Value **value, int32_t *rows, int32_t *columns) {
    // Finds the matrix or list that an item command works on. An indirect argument is resolved in
    // place first, so the tests below see its final kind. The value handed back is the stack's or
    // the variable's own, not a copy: callers must not free it, and must unshare it before
    // writing.
    if (arg_is_indirect(arg->kind)) {
        ErrorCode e = val_resolve_indirect_arg(arg);
        if (e != E_NONE) return e;
    }
    Value *v = nullptr;
    if (arg->kind == AK_STACK) {
        ErrorCode e = stack_letter_value(arg->payload.letter, &v);
        if (e != E_NONE) return e;
    } else if (arg->kind == AK_NAME) {
        v = var_find(arg->payload.text, arg->length, nullptr);
        if (v == nullptr) return E_NONEXISTENT;
    } else {
        return E_INTERNAL_ERROR;
    }
    // The outputs are set only once the kind is accepted. A list reports its item count as rows,
    // with 1 column.
    if (matrix) {
        if (v->kind == VK_REAL_MATRIX) {
            *rows = val_real_matrix(v)->rows;
            *columns = val_real_matrix(v)->columns;
        } else if (v->kind == VK_COMPLEX_MATRIX) {
            *rows = val_complex_matrix(v)->rows;
            *columns = val_complex_matrix(v)->columns;
        } else {
            return E_INVALID_TYPE;
        }
    } else {
        if (v->kind != VK_LIST) return E_INVALID_TYPE;
        *rows = val_list(v)->count;
        *columns = 1;
    }
    *value = v;
    return E_NONE;
}

// A real on the stack as a 0-based index below limit; false otherwise.
static bool index_below(const Value *v, int32_t limit, int32_t *index) {
    // The order matters: *index is compared only after the conversion has succeeded.
    return val_real_to_index(val_real(v)->x, index) && *index < limit;
}

// A position operand must be a real: a string gives 1, other kinds 4.
static ErrorCode check_real(const Value *v) {
    if (v->kind == VK_REAL) return E_NONE;
    return v->kind == VK_STRING ? E_ALPHA_DATA_IS_INVALID : E_INVALID_TYPE;
}

// ---- GETMI, PUTMI ------------------------------------------------------------------------
ErrorCode cmd_getmi(CommandArg *arg) {
    Value *v;
    int32_t rows, columns, r, c;
    ErrorCode e = mat_item_operand(arg, true, &v, &rows, &columns);
    if (e != E_NONE) return e;
    // Y holds the row and X the column, both counted from 0.
    if (!index_below(stack_y(), rows, &r) || !index_below(stack_x(), columns, &c))
        return E_DIMENSION_ERROR;
    // Cells are stored row by row: in a matrix of 2 rows and 3 columns, row 1 and column 2 give
    // cell 5.
    Value *element = val_matrix_element(v, r * columns + c);
    if (element == nullptr) return E_INSUFFICIENT_MEMORY;
    return stack_push(element);
}

// Writes X into one cell. The caller has already checked the kinds and the cell number and has
// unshared the matrix: a value that is not a real is taken as a string in a real matrix and as a
// complex number in a complex one. False means that text could not be stored.
bool mat_store_cell(Value *matrix, int cell, const Value *x) {
    if (matrix->kind == VK_REAL_MATRIX) {
        RealMatrixValue *m = val_real_matrix(matrix);
        if (x->kind == VK_REAL) {
            val_matrix_set_number(m, cell, val_real(x)->x);
            return true;
        }
        const StringValue *s = val_string(x);
        return val_matrix_set_text(m, cell, val_get_string_chars(s), s->length) != 0;
    }
    // A complex cell takes two consecutive reals, so cell 5 starts at index 10. The wider type
    // keeps the doubling from overflowing.
    CalcReal *pair = val_complex_matrix(matrix)->body->cells + 2 * static_cast<int64_t>(cell);
    if (x->kind == VK_REAL) {
        pair[0] = val_real(x)->x;
        pair[1] = real_from_int(0);
    } else {
        pair[0] = val_complex(x)->re;
        pair[1] = val_complex(x)->im;
    }
    return true;
}

ErrorCode cmd_putmi(CommandArg *arg) {
    Value *x = stack_x();
    // Z is the row, Y the column and X the new element. The kinds of the positions are checked
    // before the operand is looked up, so a string there is reported even when the matrix does not
    // exist.
    ErrorCode e = check_real(stack_item(stack_top_index() - 2));
    if (e == E_NONE) e = check_real(stack_y());
    if (e != E_NONE) return e;
    Value *v;
    int32_t rows, columns, r, c;
    e = mat_item_operand(arg, true, &v, &rows, &columns);
    if (e != E_NONE) return e;
    if (!index_below(stack_item(stack_top_index() - 2), rows, &r) || !index_below(stack_y(), columns, &c))
        return E_DIMENSION_ERROR;
    const int cell = r * columns + c;
    // These tests must come before the store, which picks its conversion by kind without checking
    // again.
    if (v->kind == VK_REAL_MATRIX) {
        if (x->kind != VK_REAL && x->kind != VK_STRING) return E_INVALID_TYPE;
    } else {
        if (x->kind == VK_STRING) return E_ALPHA_DATA_IS_INVALID;
        if (x->kind != VK_REAL && x->kind != VK_COMPLEX) return E_INVALID_TYPE;
    }
    // other holders of a shared body keep the old element
    if (!val_unshare(v)) return E_INSUFFICIENT_MEMORY;
    // The store looks up the cells itself, after the unsharing, so it writes to this matrix's own
    // body.
    if (!mat_store_cell(v, cell, x)) return E_INSUFFICIENT_MEMORY;
    return E_NONE;
}

// ---- GETLI, PUTLI ---------------------------------------------------------------------------
ErrorCode cmd_getli(CommandArg *arg) {
    Value *v;
    int32_t count, unused, i;
    ErrorCode e = mat_item_operand(arg, false, &v, &count, &unused);
    if (e != E_NONE) return e;
    if (!index_below(stack_x(), count, &i)) return E_DIMENSION_ERROR;
    // The list keeps its item; the stack gets a copy of its own.
    Value *item = val_duplicate(val_list(v)->body->items[i]);
    if (item == nullptr) return E_INSUFFICIENT_MEMORY;
    return stack_push(item);
}

// Grows the list to n items, zeros before the last, which gets `last`.
// On failure the list keeps its old items and `last` stays the caller's.
ErrorCode list_grow_to(ListValue *l, int32_t n, Value *last) {
    // one allocation for all the new slots, so a failure is clean
    void *p = mem_realloc(l->body->items, sizeof(Value *) * static_cast<size_t>(n));
    if (p == nullptr) return E_INSUFFICIENT_MEMORY;
    // The new address is recorded at once, because the old block may be gone even if a later step
    // fails.
    l->body->items = static_cast<Value **>(p);
    const int32_t old = l->count;
    const CalcReal zero = real_from_int(0);
    // With 2 items and n = 5, slots 2 and 3 get zeros and slot 4 gets the given value. The count
    // stays old until every slot is filled, so a failure halfway never exposes an unset slot.
    for (int32_t i = old; i < n - 1; i++) {
        l->body->items[i] = val_new_real(zero);
        if (l->body->items[i] == nullptr) {
            for (int32_t j = old; j < i; j++) val_free(l->body->items[j]);
            // the larger block stays: still sound, and shrinking may fail too
            return E_INSUFFICIENT_MEMORY;
        }
    }
    l->body->items[n - 1] = last;
    l->count = n;
    return E_NONE;
}

ErrorCode cmd_putli(CommandArg *arg) {
    Value *y = stack_y();
    ErrorCode e = check_real(y);
    if (e != E_NONE) return e;
    Value *v;
    int32_t count, unused, i;
    e = mat_item_operand(arg, false, &v, &count, &unused);
    if (e != E_NONE) return e;
    // Y is the position and X the new item. There is no upper test against the count, because a
    // position at or past the end makes the list grow.
    if (!val_real_to_index(val_real(y)->x, &i)) return E_DIMENSION_ERROR;
    ListValue *l = val_list(v);
    // Widened before adding 1, so the largest index cannot overflow.
    if (i >= count && static_cast<int64_t>(i) + 1 > VAL_LIST_MAX_ITEMS) return E_INSUFFICIENT_MEMORY;
    // Copied before the list is unshared: when the operand is X itself, the copy may share its
    // body, and unsharing afterwards separates the two. Both steps can fail, and both come before
    // any item changes.
    Value *copy = val_duplicate(stack_x());
    if (copy == nullptr || !val_unshare(l)) {
        val_free(copy);
        return E_INSUFFICIENT_MEMORY;
    }
    if (i < count) {
        // Freed only now that the body belongs to this list alone; other holders still have their
        // own item.
        val_free(l->body->items[i]);
        l->body->items[i] = copy;
        return E_NONE;
    }
    // A position equal to the count appends one item. On success the list owns the copy; on
    // failure it is still ours to free.
    e = list_grow_to(l, i + 1, copy);
    if (e != E_NONE) val_free(copy);
    return e;
}

// ---- FMA, RCOMPLX, PCOMPLX, IDENT ---------------------------------------------------------------
ErrorCode cmd_fma(CommandArg *) {
    const CalcReal &x = val_real(stack_x())->x;
    const CalcReal &y = val_real(stack_y())->x;
    const CalcReal &z = val_real(stack_item(stack_top_index() - 2))->x;
    // Z times Y plus X, rounded once at the end: Z = 2, Y = 3 and X = 4 give 10.
    CalcReal r = real_fma(z, y, x);
    // The sign of the infinity chooses which huge value replaces it when range errors are ignored.
    if (int inf = real_isinf(r)) {
        if (!flag_is_set(FLAG_RANGE_IGNORE)) return E_OUT_OF_RANGE;
        r = inf > 0 ? REAL_POS_HUGE : REAL_NEG_HUGE;
    }
    RealValue *v = val_new_real(r);
    if (v == nullptr) return E_INSUFFICIENT_MEMORY;
    return stack_ternary_result(v);
}

// COMPLEX, checked as COMPLEX is, with flag 73 forced for the call.
static ErrorCode complex_in_form(CommandArg *arg, bool polar) {
    const uint8_t saved = flag_byte(FLAG_POLAR);
    flag_put(FLAG_POLAR, polar ? 1 : 0);
    ErrorCode e = exec_invoke(CMD_COMPLEX, arg);
    // Restored before the error is returned, so the user's display form survives a refused COMPLEX
    // too.
    flag_put(FLAG_POLAR, saved);
    return e;
}

ErrorCode cmd_rcomplx(CommandArg *arg) { return complex_in_form(arg, false); }
ErrorCode cmd_pcomplx(CommandArg *arg) { return complex_in_form(arg, true); }

int64_t ident_from_version(const char *text) {
    char version[16] = {};
    int n = 0;
    while (text != nullptr && text[n] != 0 && text[n] != ' ' && n < 15) {
        version[n] = text[n];
        n++;
    }
    // Zeros to start with, since sscanf leaves the fields it cannot read unchanged.
    int major = 0, minor = 0, patch = 0;
    std::sscanf(version, "%d.%d.%d", &major, &minor, &patch);
    // Only a lower-case letter at the very end counts, a as 1 up to z as 26.
    int letter = n > 0 && version[n - 1] >= 'a' && version[n - 1] <= 'z' ? version[n - 1] - 'a' + 1 : 0;
    return static_cast<int64_t>(major) * 1000000 + static_cast<int64_t>(minor) * 10000 +
           static_cast<int64_t>(patch) * 100 + letter;
}

ErrorCode cmd_ident(CommandArg *) {
    RealValue *v = val_new_real(real_from_int64(-ident_from_version(host_version_string())));
    if (v == nullptr) return E_INSUFFICIENT_MEMORY;
    return stack_push(v);
}

// ---- VARMNU1, EQNMNU1, PGMMENU -------------------------------------------------------------------
// After the menu opened: the next variable key copies its name into ALPHA
// and resumes the program; with kind 3 EXIT does so with an empty name.
static ErrorCode arm_choice(ErrorCode opened) {
    // A menu that failed to open must not leave the next key armed.
    if (opened != E_NONE) return opened;
    keys_set_var_menu_last_key(true);
    menu_set_varmenu_role(exec_program_running() ? 3 : 0);
    return E_NONE;
}

// The menu opens first, as the argument of the call, and is armed afterwards.
ErrorCode cmd_varmnu1(CommandArg *arg) { return arm_choice(cmd_varmenu(arg)); }
ErrorCode cmd_eqnmnu1(CommandArg *arg) { return arm_choice(cmd_eqnmenu(arg)); }

ErrorCode cmd_pgmmenu(CommandArg *) {
    ErrorCode e = menu_set_level(MENU_LEVEL_APP, MENUID_CATALOG, false);
    // The catalog section is chosen only after the level change succeeded, so a failure leaves it
    // as it was.
    if (e != E_NONE) return e;
    catalog_set_section(CATSECT_PGM_MENU);
    menu_step_row(0);
    return E_NONE;
}

// ---- PGMVAR, EQNVAR --------------------------------------------------------------------------------
// False when nothing is printed: *result 0 while a program runs and flag 21
// is clear, 31 with the printer off.
static bool print_gate(ErrorCode *result) {
    // This test comes first, so a running program with flag 21 clear carries on without an error
    // even when the printer is off.
    if (!flag_is_set(FLAG_PRINT_RUNNING) && exec_program_running()) {
        *result = E_NONE;
        return false;
    }
    if (!flag_is_set(FLAG_PRINTER)) {
        *result = E_PRINTING_IS_DISABLED;
        return false;
    }
    return true;
}

static void print_names_begin() {
    // The annunciator stays on until print_names_end, so there must be no return between the two
    // calls.
    print_annunciator(true);
    print_line(nullptr, 0, true);
}
static void print_names_end() { print_annunciator(false); }

ErrorCode cmd_pgmvar(CommandArg *arg) {
    ErrorCode gate;
    // With printing skipped, the argument is not examined and a missing label goes unreported.
    if (!print_gate(&gate)) return gate;
    if (arg_is_indirect(arg->kind)) {
        ErrorCode e = val_resolve_indirect_arg(arg);
        if (e != E_NONE) return e;
    }
    if (arg->kind != AK_NAME) return E_INVALID_TYPE;
    ProgramPosition label;
    // The position is not used; the search only tells a missing label from one without variables.
    if (!prog_find_global_label(arg->payload.text, arg->length, &label)) return E_LABEL_NOT_FOUND;
    int n = menu_count_label_mvars(arg->payload.text, arg->length);
    if (n == 0) return E_NO_MENU_VARIABLES;
    print_names_begin();
    for (int i = 0; i < n; i++) {
        char name[VARMENU_NAME_MAX];
        int length = 0;
        // Names are passed with their length, and one that cannot be read is left out.
        if (menu_label_mvar_name(arg->payload.text, arg->length, i, name, &length)) print_variable(name, length);
    }
    print_names_end();
    return E_NONE;
}

ErrorCode cmd_eqnvar(CommandArg *arg) {
    ErrorCode gate;
    if (!print_gate(&gate)) return gate;
    EquationValue *eqn;
    ErrorCode e = val_arg_to_equation(arg, &eqn);
    if (e != E_NONE) return e;
    int parameters = 0, variables = 0;
    eqn_count_variables(eqn, &parameters, &variables);
    // Only the variables decide whether there is something to print; the parameter count is not
    // used.
    if (variables == 0) return E_NO_MENU_VARIABLES;
    print_names_begin();
    int row = 0;
    for (int printed = 0; printed < variables; row++) {
        char labels[6][EQN_MENU_NAME_MAX];
        int lengths[6];
        // A copy, because the call receives its address and could change it; row must advance by
        // exactly one.
        int wanted = row;
        int rows = eqn_fill_variable_menu_row(eqn, 0, &wanted, labels, lengths);
        for (int k = 0; k < 6 && printed < variables; k++) {
            // Rows have six places, and empty ones are neither printed nor counted. Eight
            // variables in full rows take six places of row 0 and two of row 1.
            if (lengths[k] == 0) continue;
            print_variable(labels[k], lengths[k]);
            printed++;
        }
        // Ends at the last row even if fewer names turned up than were counted; otherwise the loop
        // could run on without end.
        if (row + 1 >= rows) break;
    }
    print_names_end();
    return E_NONE;
}
