// The TVM worksheet commands.
//
// Map of this file:
//   the variables and the status line
//   TVM
//   the five solve commands
//   P/YR, BEGIN, END, CLEAR, RESET
#include "commands/tvm_menu.h"
#include "core/command_handlers.h"

#include "commands/finance.h"
#include "commands/program_control.h"
#include "core/command_arg.h"
#include "core/command_numbers.h"
#include "core/exec.h"
#include "core/keys.h"
#include "display/disp_bitmap.h"
#include "display/disp_header.h"
#include "display/disp_toggles.h"
#include "display/menus.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"

const TvmVarName TvmVarNames[7] = {{"N", 1},   {"I%YR", 4}, {"PV", 2},    {"PMT", 3},
                                   {"FV", 2},  {"P/YR", 4}, {"BEGIN", 5}};

namespace {
// Indices into TvmVarNames, so both must keep the same order. N to FV must also stay adjacent,
// because CLEAR loops from TV_N to TV_FV.
enum { TV_N, TV_I, TV_PV, TV_PMT, TV_FV, TV_PYR, TV_BEGIN };

// A new real under a TVM name in the current directory.
ErrorCode store_real(int which, const CalcReal &x) {
    Value *v = val_new_real(x);
    if (!v) return E_INSUFFICIENT_MEMORY;
    ErrorCode e = var_store(TvmVarNames[which].name, TvmVarNames[which].length, v, false, true);
    // A successful store takes over the value; after a failed one it still belongs to this
    // function and must be freed.
    if (e != E_NONE) val_free(v);
    return e;
}
}  // namespace

// ---- the variables and the status line ------------------------------------------------------
ErrorCode fin_tvm_fetch_inputs(const int which[6], CalcReal out[6]) {
    Value *v[6];
    // All six names are looked up before any type is checked, so a missing last variable is
    // reported ahead of a wrong type in the first.
    for (int k = 0; k < 6; k++) {
        v[k] = var_find(TvmVarNames[which[k]].name, TvmVarNames[which[k]].length, nullptr);
        if (!v[k]) return E_NONEXISTENT;
    }
    for (int k = 0; k < 6; k++) {
        if (v[k]->kind != VK_REAL) return E_INVALID_TYPE;
        out[k] = val_as_real(v[k])->x;
    }
    return E_NONE;
}

void fin_tvm_show_status() {
    if (disp_modes().header_on && disp_screen().rows >= 4) return;  // the header row carries it
    char buf[50];
    int n = disp_format_tvm_status(buf, sizeof buf);
    disp_show_message(0, buf, n, true);
}

ErrorCode fin_tvm_store_show(const char *name, int length, const CalcReal &answer) {
    Value *v = val_new_real(answer);
    if (!v) return E_INSUFFICIENT_MEMORY;
    if (ErrorCode e = var_store(name, length, v, false, true)) {
        val_free(v);
        return e;
    }
    // X gets a value of its own, since the first one now belongs to the variable. If this step
    // fails, the variable keeps the new answer.
    Value *x = val_new_real(answer);
    if (!x) return E_INSUFFICIENT_MEMORY;
    if (ErrorCode e = stack_push_quiet(x)) return e;
    if (exec_program_running()) {
        stack_trace_print();
        return E_NONE;
    }
    CommandArg arg{};
    arg.kind = AK_NAME;
    arg.length = static_cast<uint16_t>(length);
    // The name is copied by count with no terminator, so length must fit in payload.text.
    for (int k = 0; k < length; k++) arg.payload.text[k] = name[k];
    view_show_value(&arg, flag_is_set(FLAG_PRINT_TRACE) && flag_is_set(FLAG_PRINTER));
    return E_NONE;
}

// ---- TVM ---------------------------------------------------------------------------------------
ErrorCode cmd_tvm(CommandArg *) {
    // While a program is being entered only the menu opens; no variables are created.
    if (flag_is_set(FLAG_PROGRAM_MODE)) {
        menu_show_main(MENUID_TVM_PRGM1, nullptr, 0);
        return E_NONE;
    }
    bool created[7] = {};
    for (int k = 0; k < 7; k++) {
        // An existing variable keeps its value, so reopening the worksheet loses nothing.
        if (var_find(TvmVarNames[k].name, TvmVarNames[k].length, nullptr)) continue;
        if (store_real(k, real_from_int(k == TV_PYR ? 12 : 0)) != E_NONE) {
            // Undoes a partial setup by purging only what this call created. If FV fails after N
            // was found and PV was made, PV goes and N stays.
            for (int j = 0; j < k; j++)
                if (created[j]) var_purge(TvmVarNames[j].name, TvmVarNames[j].length, false, true, true);
            return E_INSUFFICIENT_MEMORY;
        }
        created[k] = true;
    }
    fin_tvm_show_status();
    menu_set(MENU_LEVEL_APP, MENUID_TVM_APP1);
    return E_NONE;
}

// ---- the five solve commands --------------------------------------------------------------------
namespace {

// The inputs of each solver in its order, then the variable it answers.
struct TvmSolve {
    FinSolver solve;
    // Indices in the order of the solver's parameters, with P/YR and BEGIN last in each row.
    int inputs[6];
    int answer;
};
// The row number is what the solve commands pass to tvm_solve, so reordering the rows would make a
// key solve the wrong variable.
const TvmSolve tvm_solves[5] = {
    {fin_solve_n, {TV_I, TV_PV, TV_PMT, TV_FV, TV_PYR, TV_BEGIN}, TV_N},
    {fin_solve_i, {TV_N, TV_PV, TV_PMT, TV_FV, TV_PYR, TV_BEGIN}, TV_I},
    {fin_solve_pv, {TV_N, TV_I, TV_PMT, TV_FV, TV_PYR, TV_BEGIN}, TV_PV},
    {fin_solve_pmt, {TV_N, TV_I, TV_PV, TV_FV, TV_PYR, TV_BEGIN}, TV_PMT},
    {fin_solve_fv, {TV_N, TV_I, TV_PV, TV_PMT, TV_PYR, TV_BEGIN}, TV_FV},
};

ErrorCode tvm_solve(int k) {
    // Set even when the solve fails: the next press solves again.
    keys_set_var_menu_last_key(true);
    const TvmSolve &s = tvm_solves[k];
    CalcReal in[6];
    // Fetching and solving both come before the store, so an error in either leaves the variables
    // and the stack as they were.
    if (ErrorCode e = fin_tvm_fetch_inputs(s.inputs, in)) return e;
    CalcReal answer;
    if (ErrorCode e = s.solve(in[0], in[1], in[2], in[3], in[4], in[5], &answer)) return e;
    return fin_tvm_store_show(TvmVarNames[s.answer].name, TvmVarNames[s.answer].length, answer);
}

}  // namespace

ErrorCode cmd_n(CommandArg *) { return tvm_solve(0); }
ErrorCode cmd_i_pct_yr(CommandArg *) { return tvm_solve(1); }
ErrorCode cmd_pv(CommandArg *) { return tvm_solve(2); }
ErrorCode cmd_pmt(CommandArg *) { return tvm_solve(3); }
ErrorCode cmd_fv(CommandArg *) { return tvm_solve(4); }

// ---- P/YR, BEGIN, END, CLEAR, RESET --------------------------------------------------------------
ErrorCode cmd_p_over_yr(CommandArg *) {
    const CalcReal x = val_as_real(stack_x())->x;
    // Accepts whole numbers from 1 to 999: 12 passes, while 0, 2.5 and 1000 are refused before
    // anything is stored.
    if (!real_is_integral(x) || !real_gt(x, real_from_int(0)) || !real_lt(x, real_from_int(1000)))
        return E_INVALID_DATA;
    if (ErrorCode e = store_real(TV_PYR, x)) return e;
    fin_tvm_show_status();
    return E_NONE;
}

ErrorCode cmd_begin(CommandArg *) { return fin_set_begin(1); }
ErrorCode cmd_end_tvm(CommandArg *) { return fin_set_begin(0); }

ErrorCode cmd_clear_tvm(CommandArg *) {
    // Zeroes N, I%YR, PV, PMT and FV only. P/YR and BEGIN stay, so the status line needs no
    // redraw. A failure part way leaves the earlier ones already zeroed.
    for (int k = TV_N; k <= TV_FV; k++)
        if (ErrorCode e = store_real(k, real_from_int(0))) return e;
    return E_NONE;
}

ErrorCode cmd_reset_tvm(CommandArg *) {
    // The counterpart of CLEAR: restores 12 payments a year and END mode, and leaves the five
    // solved variables alone.
    if (ErrorCode e = store_real(TV_PYR, real_from_int(12))) return e;
    if (ErrorCode e = store_real(TV_BEGIN, real_from_int(0))) return e;
    fin_tvm_show_status();
    return E_NONE;
}

ErrorCode fin_set_begin(int mode) {
    // BEGIN is stored as 1 and END as 0. The status is drawn only after the store succeeds, so it
    // shows the new mode.
    if (ErrorCode e = store_real(TV_BEGIN, real_from_int(mode))) return e;
    fin_tvm_show_status();
    return E_NONE;
}
