/*
 * Carries out the commands that choose a function for the root solver or the integrator and the
 * ones that start either, and steers the menus around them. A chosen function is either a program
 * label, kept as a bare name, or an equation; storing a label drops the equation. The menu forms
 * check that the function has variables, store it, open its variable menu and then set an exit
 * kind, which picks the exit function run on leaving. solve_register ties those exits and both
 * step functions to the menu and return-stack code, so it has to run before they can be reached.
 */
#include "matrix/solve_commands.h"
#include "core/command_handlers.h"

#include <cstring>

#include "core/command_arg.h"
#include "core/command_numbers.h"
#include "core/exec.h"
#include "core/program.h"
#include "core/state.h"
#include "core/rtn.h"
#include "display/catalog.h"
#include "display/disp_bitmap.h"
#include "display/menu_user.h"
#include "display/menus.h"
#include "equations/eqn_list.h"
#include "equations/eqn_data.h"
#include "equations/eqn_vars.h"
#include "core/keys.h"
#include "matrix/integrator.h"
#include "matrix/solve_state.h"
#include "matrix/solver.h"
#include "memory/alpha.h"
#include "memory/directory.h"
#include "memory/stack.h"
#include "memory/variables.h"
#include "numbers/value.h"

namespace {

// The name is stored without a terminator, so program_len alone marks its end. The length is
// forced into 0 to 7 first: 9 keeps the first seven bytes, and -1 becomes 0 rather than a huge
// size_t in memcpy.
void set_program(Value **equation, char *program, int32_t *program_len, const char *name,
                 int length) {
    if (length < 0) length = 0;
    if (length > 7) length = 7;
    std::memcpy(program, name, static_cast<size_t>(length));
    *program_len = length;
    // The equation is the record's own value, so it is released here and the pointer cleared,
    // which leaves the program name as the one choice.
    val_free(*equation);
    *equation = nullptr;
}

// The label name the argument gives, resolved from its indirect forms, that
// names a global label: 4 for anything but a name, 15 when no such label.
ErrorCode program_label_arg(CommandArg *arg) {
    if (arg_is_indirect(arg->kind)) {
        ErrorCode err = val_resolve_indirect_arg(arg);
        if (err != E_NONE) return err;
    }
    if (arg->kind == AK_LABEL_REF) {
        // a label picked from the catalogue: by its name from here on
        Directory *d = dir_by_id(arg->target);
        LabelEntry *l = d != nullptr ? prog_label_at(d, arg->payload.num) : nullptr;
        if (l == nullptr) return E_LABEL_NOT_FOUND;
        if (l->length <= 0 || l->length > 7) return E_INVALID_TYPE;
        char name[7];
        int length = l->length;
        std::memcpy(name, l->name, static_cast<size_t>(length));
        *arg = CommandArg{};
        // From here the argument looks as if the name had been typed, so on success callers can
        // rely on payload.text and length whichever form came in.
        arg->kind = AK_NAME;
        arg->length = length;
        std::memcpy(arg->payload.text, name, static_cast<size_t>(length));
    }
    if (arg->kind != AK_NAME) return E_INVALID_TYPE;
    // The position is looked up just to prove that the label exists and is then dropped; the
    // solver and the integrator keep the name.
    ProgramPosition found;
    if (!prog_find_global_label(arg->payload.text, arg->length, &found)) return E_LABEL_NOT_FOUND;
    return E_NONE;
}

}  // namespace

void solve_set_program(const char *name, int length) {
    set_program(&solve_detail::solver.chosen_equation, solve_detail::solver.chosen_program,
                &solve_detail::solver.chosen_program_len, name, length);
}

void integ_set_program(const char *name, int length) {
    set_program(&solve_detail::integ.chosen_equation, solve_detail::integ.chosen_program,
                &solve_detail::integ.chosen_program_len, name, length);
}

ErrorCode cmd_pgmslv(CommandArg *arg) {
    // An error returns before anything is stored, so the earlier choice stays in force.
    ErrorCode err = program_label_arg(arg);
    if (err != E_NONE) return err;
    solve_set_program(arg->payload.text, arg->length);
    return E_NONE;
}

ErrorCode cmd_pgmint(CommandArg *arg) {
    ErrorCode err = program_label_arg(arg);
    if (err != E_NONE) return err;
    integ_set_program(arg->payload.text, arg->length);
    return E_NONE;
}

ErrorCode cmd_eqnslv(CommandArg *arg) {
    EquationValue *eqn = nullptr;
    ErrorCode err = val_arg_to_equation(arg, &eqn);
    return err != E_NONE ? err : solve_set_equation(eqn);
}

ErrorCode cmd_eqnint(CommandArg *arg) {
    EquationValue *eqn = nullptr;
    ErrorCode err = val_arg_to_equation(arg, &eqn);
    return err != E_NONE ? err : integ_set_equation(eqn);
}

static void set_alpha(const char *name, int length) {
    alpha_set_text(name, length);
}

ErrorCode cmd_solve(CommandArg *arg) {
    if (arg_is_indirect(arg->kind)) {
        ErrorCode err = val_resolve_indirect_arg(arg);
        if (err != E_NONE) return err;
    }
    if (arg->kind != AK_NAME) return E_INVALID_TYPE;
    // X is the second guess, so an empty stack (top index below 0) ends here before stack_x is
    // used.
    if (stack_top_index() < 0) return E_TOO_FEW_ARGUMENTS;
    bool in_scope = false;
    const Value *current = var_find(arg->payload.text, arg->length, &in_scope);
    // From the keyboard, pending returns are discarded; in a running program they stay, since they
    // lead back to its callers.
    if (!exec_program_running()) dir_clear_return_stack();
    set_alpha(arg->payload.text, arg->length);
    return solve_start(0, arg->payload.text, arg->length, current, stack_x(), nullptr);
}

ErrorCode cmd_solve_menu(CommandArg *arg) {
    if (arg->kind != AK_NAME) return E_INVALID_TYPE;
    bool in_scope = false;
    const Value *current = var_find(arg->payload.text, arg->length, &in_scope);
    const Value *remembered = nullptr;
    // The remembered guess is taken when the variable holds a real or a unit value; otherwise
    // solve_start gets null as the second guess. X plays no part, so the stack needs no check. The
    // pointer still belongs to the solver's memo slot.
    if (current != nullptr && (current->kind == VK_REAL || current->kind == VK_UNIT))
        remembered = solve_remembered_value(arg->payload.text, arg->length);
    dir_clear_return_stack();
    set_alpha(arg->payload.text, arg->length);
    return solve_start(0, arg->payload.text, arg->length, current, remembered, nullptr);
}

ErrorCode cmd_integ(CommandArg *arg) {
    if (arg_is_indirect(arg->kind)) {
        ErrorCode err = val_resolve_indirect_arg(arg);
        if (err != E_NONE) return err;
    }
    if (arg->kind != AK_NAME) return E_INVALID_TYPE;
    if (!exec_program_running()) dir_clear_return_stack();
    set_alpha(arg->payload.text, arg->length);
    return integ_start(0, arg->payload.text, arg->length, nullptr);
}

// ---- the catalogue's forms and the menus' exits -------------------------------------------------
namespace {

// A program chosen in the solver's (kind 1) or integrator's (kind 2)
// catalogue: it must declare its variables with MVAR; then its variable menu.
ErrorCode choose_program_with_menu(CommandArg *arg, int kind) {
    if (arg->kind != AK_NAME) return E_INVALID_TYPE;
    ProgramPosition found;
    int label;
    if (!prog_find_global_label(arg->payload.text, arg->length, &found, &label)) return E_LABEL_NOT_FOUND;
    if (!prog_label_has_mvar(found.dir, label)) return E_NO_MENU_VARIABLES;
    if (kind == 1) solve_set_program(arg->payload.text, arg->length);
    else integ_set_program(arg->payload.text, arg->length);
    // The program is already stored by now, so a menu that fails to open leaves it chosen, with
    // the exit kind unchanged.
    ErrorCode err = menu_open_program_varmenu(arg->payload.text, arg->length, kind);
    if (err != E_NONE) return err;
    menu_set_exit_kind(kind == 1 ? MENU_EXIT_SOLVER : MENU_EXIT_INTEG);
    return E_NONE;
}

const char set_vars_message[] = "Set Vars; Select \003var";

// Back to the program catalogue the program was chosen from, or to the
// equation list for an equation.
ErrorCode exit_var_menu(int next, bool forced, int section) {
    if (next != -1 || forced) {
        menu_store_app_menu(next);
        return E_NONE;
    }
    if (varmenu_state().equation != nullptr) {
        if (section == CATSECT_PGM_SOLVE && eqn_list_context() == 0) menu_store_app_menu(MENUID_NONE);
        return eqn_open_list(-1);
    }
    menu_store_app_menu(MENUID_CATALOG);
    // Section and row are set once the catalogue is stored as the application menu, so it shows
    // the first row of the section the program came from.
    catalog_set_level_section(MENU_LEVEL_APP, section);
    menu_set_level_row(MENU_LEVEL_APP, 0);
    return E_NONE;
}

// An equation chosen in the equation list for the solver (kind 1) or the
// integrator (kind 2): it must name a variable; then its variable menu, the
// first variable key choosing rather than storing.
ErrorCode choose_equation_with_menu(CommandArg *arg, int kind) {
    if (arg->kind != AK_EQUATION) return E_INVALID_TYPE;
    const int slot = arg->payload.num;
    Directory *d = dir_equations_dir();
    if (slot < 0 || slot >= d->program_count || d->programs[slot].equation == nullptr) return E_INVALID_TYPE;
    eqn_stop();
    // This value is owned here and shares the listed equation. Each later step runs only if the
    // one before succeeded, so the single val_free covers success and failure alike.
    EquationValue *eqn = val_new_equation_shared(d->programs[slot].equation);
    if (eqn == nullptr) return E_INSUFFICIENT_MEMORY;
    ErrorCode err = eqn_has_variables(eqn) ? E_NONE : E_NO_MENU_VARIABLES;
    if (err == E_NONE) err = kind == 1 ? solve_set_equation(eqn) : integ_set_equation(eqn);
    if (err == E_NONE) err = menu_open_equation_varmenu(eqn, kind);
    val_free(eqn);
    if (err != E_NONE) return err;
    keys_set_var_menu_last_key(true);
    menu_set_exit_kind(kind == 1 ? MENU_EXIT_SOLVER : MENU_EXIT_INTEG);
    return E_NONE;
}

}  // namespace

ErrorCode cmd_pgmslv_menu(CommandArg *arg) { return choose_program_with_menu(arg, 1); }

ErrorCode cmd_eqnslv_menu(CommandArg *arg) { return choose_equation_with_menu(arg, 1); }

ErrorCode cmd_eqnint_menu(CommandArg *arg) {
    ErrorCode err = choose_equation_with_menu(arg, 2);
    if (err != E_NONE) return err;
    disp_show_message(0, set_vars_message, static_cast<int>(sizeof set_vars_message - 1), false);
    return E_NONE;
}

ErrorCode cmd_pgmint_menu(CommandArg *arg) {
    ErrorCode err = choose_program_with_menu(arg, 2);
    if (err != E_NONE) return err;
    disp_show_message(0, set_vars_message, static_cast<int>(sizeof set_vars_message - 1), false);
    // choose_equation_with_menu sets this flag itself for both kinds; choose_program_with_menu
    // does not, so the integrator's program form does it here, and the solver's leaves the flag
    // alone.
    keys_set_var_menu_last_key(true);
    return E_NONE;
}

ErrorCode solve_exit_var_menu(int next, bool forced) { return exit_var_menu(next, forced, CATSECT_PGM_SOLVE); }

ErrorCode integ_exit_var_menu(int next, bool forced) { return exit_var_menu(next, forced, CATSECT_PGM_INTEG); }

ErrorCode integ_exit_limits_menu(int next, bool forced) {
    if (next != -1 || forced) {
        menu_store_app_menu(next);
        return E_NONE;
    }
    char name[7];
    int length;
    Value *equation;
    // equation comes back owned by this function, which frees it below; null means the function is
    // a program, given by name and length.
    integ_get_function(name, &length, &equation);
    menu_clear_varmenu();
    if (equation != nullptr) {
        // The result is held so that equation is freed before either return. On failure the old
        // variable menu has already been cleared, but the application menu is not yet replaced.
        bool kept = menu_set_varmenu_equation(equation);
        val_free(equation);
        if (!kept) return E_INSUFFICIENT_MEMORY;
    } else {
        menu_set_varmenu_program(name, length);
    }
    menu_set_varmenu_row(0);
    menu_set_varmenu_role(2);
    menu_store_app_menu(MENUID_VARMENU);
    menu_set_exit_kind(MENU_EXIT_INTEG);
    return E_NONE;
}

// The integrator is never re-entered after a failed evaluation (only the
// solver and the plot recover from one): a return hands it the stop flag.
static ErrorCode integ_resume(bool, bool stop) { return integ_step(stop); }

void solve_register() {
    state_on_memory_clear(solve_clear_state);
    menu_set_exit_handler(MENU_EXIT_SOLVER, solve_exit_var_menu);
    menu_set_exit_handler(MENU_EXIT_INTEG, integ_exit_var_menu);
    menu_set_exit_handler(MENU_EXIT_INTEG_LIMITS, integ_exit_limits_menu);
    // solve_step takes the handler's two flags directly; the integrator goes through integ_resume,
    // which discards the first.
    rtn_set_marker_handler(RTN_MARKER_SOLVER, RtnMarkerHandler{solve_step, nullptr});
    rtn_set_marker_handler(RTN_MARKER_INTEG, RtnMarkerHandler{integ_resume, nullptr});
    rtn_set_program_freed_handler(solve_fix_program_refs);
}
