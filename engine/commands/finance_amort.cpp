// The amortization schedule of the TVM loan: AMORT freezes the inputs in the
// state matrix "AMORT", the AMORT menu steps through it, the TABLE menu
// prints it as a print job.
//
// Map of this file:
//   the state matrix and its labels
//   payments
//   the displays
//   AMORT and the menu's exit callback
//   #P, NEXT, INT, PRIN, BAL, FIRST, LAST, INCR
//   GO and its print job
//   reset
#include "commands/finance.h"
#include "core/command_handlers.h"

#include "commands/num_functions.h"
#include "commands/num_map.h"
#include "core/command_numbers.h"
#include "core/continuation.h"
#include "core/exec.h"
#include "display/disp_append.h"
#include "display/disp_bitmap.h"
#include "display/menus.h"
#include "display/print_lines.h"
#include "memory/flags.h"
#include "numbers/number_text.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"

namespace finance_detail {
AmortState amort;
}
using finance_detail::amort;

bool fin_amort_label_order_valid(int32_t order) {
    static const int32_t orders[] = {0, 123, 132, 213, 231, 312, 321};
    for (int32_t o : orders)
        if (order == o) return true;
    return false;
}

namespace {

// ---- the state matrix and its labels -------------------------------------------------------------
enum AmortCell {
    AC_RATE, AC_BEGIN, AC_PMT, AC_NUM_P, AC_FIRST_PAID, AC_LAST_PAID, AC_INTEREST, AC_PRINCIPAL,
    AC_BALANCE, AC_FIRST, AC_LAST, AC_INCR, AC_I_YR, AC_P_YR, AC_PV, AC_CELLS
};

constexpr int AMORT_MAX_NUM_P = 1200;

struct AmortLabel {
    const char *text;
    int length;   // on the display; the printed table takes one more, the "="
    int cell;
};
const AmortLabel AmortLabels[10] = {
    {"Interest=", 8, AC_INTEREST}, {"Principal=", 9, AC_PRINCIPAL}, {"Balance=", 7, AC_BALANCE},
    {"First", 5, AC_FIRST},        {"Last", 4, AC_LAST},            {"Increment", 9, AC_INCR},
    {"I%YR=", 5, AC_I_YR},         {"PV=", 3, AC_PV},               {"PMT=", 4, AC_PMT},
    {"P/YR=", 5, AC_P_YR},
};

CalcReal &cell(RealMatrixValue *m, int k) { return m->body->cells[k].number; }

// A value of cell k that is a whole number from 1 to max.
bool whole_in_range(const CalcReal &x, int32_t max) {
    return real_is_integral(x) && real_ge(x, real_from_int(1)) && real_le(x, real_from_int(max));
}

ErrorCode fin_amort_get_state(RealMatrixValue **out, bool for_writing) {
    Value *v = var_find("AMORT", 5, nullptr);
    if (v == nullptr) return E_NONEXISTENT;
    RealMatrixValue *m = val_as_real_matrix(v);
    if (m == nullptr) return E_INVALID_TYPE;
    if (for_writing && !val_unshare(m)) return E_INSUFFICIENT_MEMORY;
    if (static_cast<int64_t>(m->rows) * m->columns < AC_CELLS) return E_INVALID_DATA;
    for (int k = 0; k < AC_CELLS; k++)
        if (m->body->kinds[k] != CK_NUMBER) return E_ALPHA_DATA_IS_INVALID;
    if (!whole_in_range(cell(m, AC_NUM_P), AMORT_MAX_NUM_P)) return E_INVALID_DATA;
    *out = m;
    return E_NONE;
}

int32_t cell_int(RealMatrixValue *m, int k) { return real_to_int(real_trunc(cell(m, k))); }

// ---- payments ------------------------------------------------------------------------------------
// A sum that overflows follows the overflow rule.
ErrorCode checked(CalcReal x, CalcReal *out) {
    if (ErrorCode e = num_range(&x)) return e;
    *out = x;
    return E_NONE;
}

// Amortizes count payments.  A new group starts its totals and its first
// payment afresh; a continued one (a long group done in parts) adds to them.
// After an error the cells hold the state after the last whole payment.
ErrorCode amort_payments(RealMatrixValue *m, int32_t count, bool continue_group) {
    // In beginning mode the very first payment carries no interest.
    bool no_interest = real_iszero(cell(m, AC_LAST_PAID)) && real_int_eq(1, cell(m, AC_BEGIN));
    CalcReal total_interest = continue_group ? cell(m, AC_INTEREST) : real_from_int(0);
    CalcReal total_principal = continue_group ? cell(m, AC_PRINCIPAL) : real_from_int(0);
    const CalcReal first =
        continue_group ? cell(m, AC_FIRST_PAID) : cell(m, AC_LAST_PAID) + real_from_int(1);
    CalcReal last = cell(m, AC_LAST_PAID);
    for (int32_t k = 0; k < count; k++) {
        CalcReal interest = real_from_int(0);
        if (no_interest) {
            no_interest = false;
        } else if (ErrorCode e = num_round_to_display(cell(m, AC_BALANCE) * cell(m, AC_RATE), &interest)) {
            return e;
        }
        CalcReal principal, balance;
        if (ErrorCode e = checked(cell(m, AC_PMT) + interest, &principal)) return e;
        if (ErrorCode e = checked(cell(m, AC_BALANCE) + principal, &balance)) return e;
        if (ErrorCode e = checked(total_interest - interest, &total_interest)) return e;
        if (ErrorCode e = checked(total_principal + principal, &total_principal)) return e;
        last = last + real_from_int(1);
        cell(m, AC_BALANCE) = balance;
        cell(m, AC_INTEREST) = total_interest;
        cell(m, AC_PRINCIPAL) = total_principal;
        cell(m, AC_FIRST_PAID) = first;
        cell(m, AC_LAST_PAID) = last;
    }
    return E_NONE;
}

ErrorCode fin_amort_step(RealMatrixValue *m) {
    return amort_payments(m, cell_int(m, AC_NUM_P), false);
}

// ---- the displays ------------------------------------------------------------------------------
constexpr int ROW_SIZE = 1000;   // more than the widest display

// Label, "=" and the value in the display format; a label that leaves no
// room for the value is cut, to three characters at the least.
int labelled_row(int entry, RealMatrixValue *m, char *row) {
    char value[50];
    const int value_length = real_format_display(cell(m, AmortLabels[entry].cell), value, sizeof value, 0);
    const int columns = disp_screen().cols < ROW_SIZE ? disp_screen().cols : ROW_SIZE;
    int label_length = AmortLabels[entry].length;
    if (label_length + 1 + value_length > columns) {
        label_length = columns - value_length - 1;
        if (label_length < 3) label_length = 3;
    }
    int n = 0;
    disp_append_bytes(row, columns, &n, AmortLabels[entry].text, label_length);
    disp_append_char(row, columns, &n, '=');
    disp_append_bytes(row, columns, &n, value, value_length);
    return n;
}

void append_int(char *buf, int size, int *n, int32_t i) {
    char digits[12];
    disp_append_bytes(buf, size, n, digits, val_format_int(i, digits, sizeof digits));
}

// "PMTS:" and the payments of the last group, as the table heads a group.
int payments_text(RealMatrixValue *m, char *buf, int size) {
    int n = 0;
    disp_append_bytes(buf, size, &n, "PMTS:", 5);
    append_int(buf, size, &n, cell_int(m, AC_FIRST_PAID));
    disp_append_char(buf, size, &n, '-');
    append_int(buf, size, &n, cell_int(m, AC_LAST_PAID));
    return n;
}

}  // namespace

ErrorCode fin_amort_show_param(int k) {
    RealMatrixValue *m;
    if (ErrorCode e = fin_amort_get_state(&m, false)) return e;
    char row[ROW_SIZE];
    disp_show_message(0, row, labelled_row(3 + k, m, row), true);
    return E_NONE;
}

ErrorCode fin_amort_show_status(int k) {
    RealMatrixValue *m;
    if (ErrorCode e = fin_amort_get_state(&m, false)) return e;
    int rows = disp_screen().rows - 1;   // the last row holds the menu
    int next_row = 0;
    if (rows >= 2 || k == 0) {
        char line[22];
        int n = 0;
        disp_append_bytes(line, sizeof line, &n, "#P=", 3);
        append_int(line, sizeof line, &n, cell_int(m, AC_NUM_P));
        disp_append_bytes(line, sizeof line, &n, " PMTS: ", 7);
        append_int(line, sizeof line, &n, cell_int(m, AC_FIRST_PAID));
        disp_append_char(line, sizeof line, &n, '-');
        append_int(line, sizeof line, &n, cell_int(m, AC_LAST_PAID));
        disp_show_message(next_row++, line, n, true);
        if (--rows == 0) return E_NONE;
    }
    // Digits 1 Interest, 2 Principal, 3 Balance, shown from the lowest up,
    // so that the result pushed last ends on the lowest row.
    int order;
    if (k == 0) {
        order = rows == 1 ? 3 : rows == 2 ? 31 : 321;
    } else {
        int old = fin_amort_label_order_valid(amort.label_order) && amort.label_order != 0
                      ? amort.label_order : 321;
        int rest = 0;
        for (int scale = 100; scale >= 1; scale /= 10) {
            const int digit = old / scale % 10;
            if (digit != k) rest = rest * 10 + digit;
        }
        order = k * 100 + rest;
        amort.label_order = order;
        if (rows == 1) order /= 100;
        else if (rows == 2) order /= 10;
    }
    for (; order > 0; order /= 10) {
        char row[ROW_SIZE];
        disp_show_message(next_row++, row, labelled_row(order % 10 - 1, m, row), true);
    }
    return E_NONE;
}

// ---- AMORT and the menu's exit callback ------------------------------------------------------
namespace {

ErrorCode fin_amort_setup() {
    // I%YR, P/YR, PV, PMT are rounded in this order, then BEGIN is judged.
    static const char *const names[5] = {"I%YR", "P/YR", "PV", "PMT", "BEGIN"};
    static const int lengths[5] = {4, 4, 2, 3, 5};
    Value *v[5];
    for (int k = 0; k < 5; k++) {
        v[k] = var_find(names[k], lengths[k], nullptr);
        if (v[k] == nullptr) return E_NONEXISTENT;
    }
    for (Value *x : v)
        if (x->kind != VK_REAL) return E_INVALID_TYPE;
    CalcReal rounded[4];
    for (int k = 0; k < 4; k++)
        if (ErrorCode e = num_round_to_display(val_as_real(v[k])->x, &rounded[k])) return e;
    const CalcReal &i_yr = rounded[0], &p_yr = rounded[1], &pv = rounded[2], &pmt = rounded[3];
    if (real_iszero(p_yr)) return E_INVALID_DATA;
    CalcReal rate = i_yr / p_yr;
    if (ErrorCode e = num_range(&rate)) return e;
    rate = rate / real_from_int(100);
    const CalcReal begin = val_as_real(v[4])->x;
    if (!real_iszero(begin) && !real_int_eq(1, begin)) return E_INVALID_DATA;

    RealMatrixValue *m = val_new_real_matrix(AC_CELLS, 1);
    if (m == nullptr) return E_INSUFFICIENT_MEMORY;
    const CalcReal zero = real_from_int(0), one = real_from_int(1);
    const CalcReal cells[AC_CELLS] = {rate, begin, pmt, one, zero, zero, zero, zero,
                                      pv,   one,   one, one, i_yr, p_yr, pv};
    for (int k = 0; k < AC_CELLS; k++) val_matrix_set_number(m, k, cells[k]);
    if (ErrorCode e = var_store("AMORT", 5, m, false, true)) {
        val_free(m);
        return e;
    }
    return E_NONE;
}

void purge_state() { var_purge("AMORT", 5, false, true, true); }

}  // namespace

ErrorCode cmd_amort(CommandArg *) {
    ErrorCode e = fin_amort_setup();
    if (e == E_NONE) e = menu_set_level(MENU_LEVEL_APP, MENUID_TVM_AMORT, false);
    if (e != E_NONE) {
        purge_state();
        return e;
    }
    menu_set_exit_kind(MENU_EXIT_AMORT);
    fin_amort_show_status(0);
    return E_NONE;
}

// The state lives while the AMORT and TABLE menus do.
ErrorCode fin_amort_menu_exit(int next_id, bool exit_all) {
    menu_store_app_menu(next_id);
    if (!exit_all && (next_id == MENUID_TVM_AMORT || next_id == MENUID_TVM_TABLE))
        menu_set_exit_kind(MENU_EXIT_AMORT);
    else
        purge_state();
    return E_NONE;
}

void amort_register() { menu_set_exit_handler(MENU_EXIT_AMORT, fin_amort_menu_exit); }

namespace {

// ---- #P, NEXT, INT, PRIN, BAL, FIRST, LAST, INCR ---------------------------------------------
const CalcReal &x_real() { return val_as_real(stack_x())->x; }

ErrorCode push_real(const CalcReal &x) {
    Value *v = val_new_real(x);
    if (v == nullptr) return E_INSUFFICIENT_MEMORY;
    return stack_push(v);
}

}  // namespace

ErrorCode cmd_next(CommandArg *) {
    RealMatrixValue *m;
    if (ErrorCode e = fin_amort_get_state(&m, true)) return e;
    if (ErrorCode e = fin_amort_step(m)) return e;
    if (ErrorCode e = push_real(cell(m, AC_BALANCE))) return e;
    fin_amort_show_status(0);
    return E_NONE;
}

ErrorCode cmd_num_p(CommandArg *arg) {
    RealMatrixValue *m;
    if (ErrorCode e = fin_amort_get_state(&m, true)) return e;
    if (!whole_in_range(x_real(), AMORT_MAX_NUM_P)) return E_INVALID_DATA;
    cell(m, AC_NUM_P) = x_real();
    return cmd_next(arg);
}

static ErrorCode fin_amort_push_result(int k) {
    RealMatrixValue *m;
    if (ErrorCode e = fin_amort_get_state(&m, false)) return e;
    if (ErrorCode e = push_real(cell(m, AmortLabels[k - 1].cell))) return e;
    fin_amort_show_status(k);
    return E_NONE;
}

ErrorCode cmd_int_amort(CommandArg *) { return fin_amort_push_result(1); }
ErrorCode cmd_prin(CommandArg *) { return fin_amort_push_result(2); }
ErrorCode cmd_bal(CommandArg *) { return fin_amort_push_result(3); }

static ErrorCode fin_amort_set_param(int k) {
    RealMatrixValue *m;
    if (ErrorCode e = fin_amort_get_state(&m, true)) return e;
    if (!whole_in_range(x_real(), FIN_AMORT_TABLE_MAX)) return E_INVALID_DATA;
    cell(m, AC_FIRST + k) = x_real();
    fin_amort_show_param(k);
    return E_NONE;
}

ErrorCode cmd_first(CommandArg *) { return fin_amort_set_param(0); }
ErrorCode cmd_last_amort(CommandArg *) { return fin_amort_set_param(1); }
ErrorCode cmd_incr(CommandArg *) { return fin_amort_set_param(2); }

namespace {

// ---- GO and its print job ------------------------------------------------------------------
void end_print_job() {
    val_free(amort.print_job);
    amort.print_job = nullptr;
    print_annunciator(false);
}

void print_cell(int entry, RealMatrixValue *m) {
    char value[50];
    const int n = real_format_display(cell(m, AmortLabels[entry].cell), value, sizeof value, 0);
    const AmortLabel &l = AmortLabels[entry];
    // The header's labels carry their "=" in the display length already.
    print_label_value(l.text, entry < 3 ? l.length + 1 : l.length, value, n);
}

// At most one #P's worth of payments per time slice, however long the run
// to FIRST or a group is: a slice stays short and EXIT is heard.
ErrorCode advance_slice(RealMatrixValue *m) {
    const int32_t done = cell_int(m, AC_LAST_PAID);
    int32_t n = amort.job_advance_to - done;
    if (n > AMORT_MAX_NUM_P) n = AMORT_MAX_NUM_P;
    return amort_payments(m, n, false);
}

}  // namespace

ErrorCode fin_amort_print_step(bool interrupted) {
    RealMatrixValue *m = amort.print_job;
    if (interrupted || m == nullptr) {
        end_print_job();
        return E_STOP;
    }
    ErrorCode e = E_NONE;
    if (cell_int(m, AC_LAST_PAID) < amort.job_advance_to) {
        e = advance_slice(m);
        if (e == E_NONE) return E_INTERRUPTIBLE;
    } else {
        const bool fresh = amort.job_group_left == 0;
        if (fresh) {
            const int32_t done = cell_int(m, AC_LAST_PAID);
            if (done >= amort.job_last) {
                end_print_job();
                return E_NONE;
            }
            amort.job_group_left =
                amort.job_last - done < amort.job_incr ? amort.job_last - done : amort.job_incr;
        }
        const int32_t n = amort.job_group_left < AMORT_MAX_NUM_P ? amort.job_group_left : AMORT_MAX_NUM_P;
        e = amort_payments(m, n, !fresh);
        if (e == E_NONE) {
            amort.job_group_left -= n;
            if (amort.job_group_left > 0) return E_INTERRUPTIBLE;
            char line[50];
            print_line(nullptr, 0, true);
            print_line(line, payments_text(m, line, sizeof line), true);
            for (int entry = 0; entry < 3; entry++) print_cell(entry, m);
            return E_INTERRUPTIBLE;
        }
    }
    end_print_job();
    return e;
}

ErrorCode cmd_go(CommandArg *) {
    RealMatrixValue *state;
    if (ErrorCode e = fin_amort_get_state(&state, false)) return e;
    if (exec_program_running() && !flag_is_set(FLAG_PRINT_RUNNING)) return E_NONE;
    if (!flag_is_set(FLAG_PRINTER)) return E_PRINTING_IS_DISABLED;
    // A hand-made state must not make the table endless or its integers
    // meaningless.
    for (int k = AC_FIRST; k <= AC_INCR; k++)
        if (!whole_in_range(cell(state, k), FIN_AMORT_TABLE_MAX)) return E_INVALID_DATA;
    print_annunciator(true);
    print_line(nullptr, 0, true);
    for (int entry = 6; entry <= 9; entry++) print_cell(entry, state);
    if (real_int_eq(1, cell(state, AC_BEGIN))) print_line("Begin Mode", 10, true);
    else print_line("End Mode", 8, true);

    RealMatrixValue *copy = val_real_matrix(val_duplicate(state));
    if (copy == nullptr || !val_unshare(copy)) {
        val_free(copy);
        print_annunciator(false);
        return E_INSUFFICIENT_MEMORY;
    }
    cell(copy, AC_BALANCE) = cell(copy, AC_PV);
    for (int k : {AC_INTEREST, AC_PRINCIPAL, AC_FIRST_PAID, AC_LAST_PAID}) cell(copy, k) = real_from_int(0);
    const int32_t first = cell_int(state, AC_FIRST);
    amort.job_last = cell_int(state, AC_LAST);
    amort.job_incr = cell_int(state, AC_INCR);
    amort.job_advance_to = first - 1;
    amort.job_group_left = 0;
    ErrorCode e = E_NONE;
    if (amort.job_last < first) {
        e = E_NONE;   // only the header
    } else {
        // The common case reaches the payment before FIRST at once.
        if (first >= 2) e = advance_slice(copy);
        if (e == E_NONE) {
            val_free(amort.print_job);
            amort.print_job = copy;
            continuation_begin(fin_amort_print_step);
            continuation_set_rs_abort(true);
            return E_INTERRUPTIBLE;
        }
    }
    val_free(copy);
    print_annunciator(false);
    return e;
}

// ---- reset ----------------------------------------------------------------------
void fin_amort_reset() {
    if (continuation_job() == fin_amort_print_step) continuation_end();
    val_free(amort.print_job);
    amort = AmortState{};
}
