/*
 * Keeps and draws three menus whose keys are filled at run time: the variable menu, the custom
 * rows and the programmable menu. Opening a variable menu checks its source, sets the application
 * menu level and then stores a label name or a copy of an equation; each drawing reads the
 * variable names afresh from that source. Custom and programmable keys hold copies of their
 * labels, and a programmable key also holds the argument that menu_run_prog_key jumps to or calls.
 * Command handlers at the end feed these menus.
 */
#include "display/menu_user.h"
#include "core/command_handlers.h"
#include "core/command_numbers.h"

#include "core/run_loop.h"

#include <cstring>

#include "commands/program_control.h"
#include "core/eng.h"
#include "core/keys.h"
#include "core/program.h"
#include "core/rtn.h"
#include "display/print_trace.h"
#include "display/disp_bitmap.h"
#include "display/disp_error.h"
#include "display/menu_keys.h"
#include "display/menus.h"
#include "memory/alpha.h"
#include "memory/flags.h"
#include "numbers/value.h"
#include "equations/eqn_vars.h"
#include "display/menus_own.h"

// ---- variable menu ---------------------------------------------------------------

static bool varmenu_has_stk_key() { return varmenu_state_own().role >= 4 && varmenu_state_own().role <= 6; }

namespace menu_detail {
VarMenuState varmenu;
UserMenuState user;
}  // namespace menu_detail

void menu_set_varmenu_program(const char *name, int length) {
    // The name is stored without a terminator and cut to the buffer's size; label_length alone
    // tells where it ends.
    if (length > VARMENU_NAME_MAX) length = VARMENU_NAME_MAX;
    if (length < 0) length = 0;
    std::memcpy(varmenu_state_own().label, name, static_cast<size_t>(length));
    varmenu_state_own().label_length = length;
    val_free(varmenu_state_own().equation);
    // Drawing prefers an equation to a label whenever the pointer is set, so a pointer left here
    // would hide the new program menu and be freed a second time later.
    varmenu_state_own().equation = nullptr;
}

bool menu_set_varmenu_equation(const Value *equation) {
    // Copied before the old equation is freed: when memory runs out the previous source survives,
    // and the caller may even pass the stored equation itself.
    Value *copy = val_duplicate(equation);
    if (copy == nullptr) return false;
    val_free(varmenu_state_own().equation);
    varmenu_state_own().equation = copy;
    varmenu_state_own().label_length = 0;
    return true;
}

void menu_set_varmenu_role(int role) { varmenu_state_own().role = role; }
void menu_set_varmenu_row(int row) { varmenu_state_own().row = row; }

void menu_forget_varmenu_rows() {
    // Forgets the layout but keeps the label or equation; menu_clear_varmenu does the reverse. The
    // old label bytes may stay, since a length of 0 blanks a key.
    VarMenuState &v = varmenu_state_own();
    v.rows = v.row = v.role = 0;
    for (int &n : v.key_lengths) n = 0;
}

void menu_clear_varmenu() {
    varmenu_state_own().label_length = 0;
    val_free(varmenu_state_own().equation);
    varmenu_state_own().equation = nullptr;
}

// Walks the MVAR steps right after a label: calls back with each name until
// the callback says stop; gives how many were seen.  The program position is
// borrowed for decoding and put back.
template <typename Visit>
static int walk_label_mvars(const char *name, int length, Visit visit) {
    ProgramPosition label;
    // -1 tells a missing label from a label that has no MVAR steps, which gives 0.
    if (!prog_find_global_label(name, length, &label)) return -1;
    // Decoding works on the current program, so the position moves to the label's program for the
    // walk. Nothing between here and the restore may return, or the user's place in the program
    // would be lost.
    ProgramPosition saved = prog_state().pos;
    prog_set_position(label);
    // Starts at the step after the label itself.
    int at = label.offset + prog_step_length(label.dir, label.program, label.offset);
    int n = 0;
    ProgramEntry *p = prog_current();
    while (p != nullptr && at < p->code_length) {
        int command;
        CommandArg arg;
        prog_fetch_step(&at, &command, &arg, false, nullptr);
        // Only an unbroken run of MVAR steps counts; one that follows any other step is not part
        // of the menu.
        if (command != CMD_MVAR) break;
        if (!visit(n, arg)) {
            // The step on which the callback stops is counted too: stopping at index 1 gives 2.
            n++;
            break;
        }
        n++;
    }
    prog_set_position(saved);
    return n;
}

int menu_count_label_mvars(const char *name, int length) {
    int n = walk_label_mvars(name, length, [](int, const CommandArg &) { return true; });
    // A missing label counts as no variables, which makes menu_draw_varmenu close the menu.
    return n < 0 ? 0 : n;
}

bool menu_label_mvar_name(const char *name, int length, int index, char *out, int *out_length) {
    bool found = false;
    walk_label_mvars(name, length, [&](int n, const CommandArg &arg) {
        if (n != index) return true;
        // An MVAR without a plain name still counts as found, with an empty label, so the keys
        // after it keep their places.
        int len = arg.kind == AK_NAME ? arg.length : 0;
        if (len > VARMENU_NAME_MAX) len = VARMENU_NAME_MAX;
        // The caller's buffer must hold VARMENU_NAME_MAX bytes, and no terminator is written.
        // Neither output is touched when the index is past the last MVAR.
        std::memcpy(out, arg.payload.text, static_cast<size_t>(len));
        *out_length = len;
        found = true;
        return false;
    });
    return found;
}

ErrorCode menu_open_program_varmenu(const char *name, int length, int kind) {
    ProgramPosition label;
    int index;
    // Both checks come before the level changes, so a bad label leaves the present menu on
    // display.
    if (!prog_find_global_label(name, length, &label, &index)) return E_LABEL_NOT_FOUND;
    if (!prog_label_has_mvar(label.dir, index)) return E_NO_MENU_VARIABLES;
    ErrorCode err = menu_set_level(MENU_LEVEL_APP, MENUID_VARMENU, false);
    if (err != E_NONE) return err;
    // Stored only once the level is set; a failure above leaves the earlier label or equation in
    // place.
    menu_set_varmenu_program(name, length);
    varmenu_state_own().row = 0;
    varmenu_state_own().role = kind;
    return E_NONE;
}

ErrorCode menu_open_equation_varmenu(const Value *equation, int kind) {
    const EquationValue *eqn = val_as_equation(const_cast<Value *>(equation));
    if (eqn == nullptr) return E_INVALID_TYPE;
    if (!eqn_has_variables(eqn)) return E_NO_MENU_VARIABLES;
    ErrorCode err = menu_set_level(MENU_LEVEL_APP, MENUID_VARMENU, false);
    if (err != E_NONE) return err;
    if (!menu_set_varmenu_equation(equation)) {
        // The level already shows the variable menu by now. It is taken down again, as it would
        // otherwise be drawn from the old source.
        menu_set_app_menu(MENUID_NONE, false);
        return E_INSUFFICIENT_MEMORY;
    }
    varmenu_state_own().row = 0;
    varmenu_state_own().role = kind;
    return E_NONE;
}

// The variable menu of an equation: an "EVAL" or "STK" key first when the
// kind asks for it; names that are not parameters hollow.
static void draw_equation_varmenu(const EquationValue *eqn) {
    int mode = 0;
    // Role 1 gets the extra key only for an equation without an equals sign. Roles 4 to 6 get the
    // STK key in either case.
    if (varmenu_state_own().role == 1 && !eqn_has_equals(eqn)) mode = 1;
    else if (varmenu_has_stk_key()) mode = 2;
    // The row is passed by address and may change here, so the slot numbers below must be worked
    // out after this call.
    varmenu_state_own().rows = eqn_fill_variable_menu_row(eqn, mode, &varmenu_state_own().row, varmenu_state_own().key_labels,
                                              varmenu_state_own().key_lengths);
    eng_update_annunciators({.updown = varmenu_state_own().rows > 1 ? 1 : 0});
    int parameters, variables;
    eqn_count_variables(eqn, &parameters, &variables);
    int first = mode != 0 ? 1 : 0;
    for (int k = 0; k < 6; k++) {
        int slot = varmenu_state_own().row * 6 + k;
        int name = slot - first;
        // With an extra key, 2 parameters and 3 variables, slot 0 is hollow, slots 1 and 2 are
        // solid, and slot 3 (name 2) is hollow because 2 is not below the parameter count.
        bool hollow = (first && slot == 0) || (name >= parameters && name < variables);
        menu_draw_key(k, false, false, varmenu_state_own().key_labels[k], varmenu_state_own().key_lengths[k], hollow);
    }
}

void menu_draw_varmenu() {
    if (menu_state_own().levels[MENU_LEVEL_APP] != MENUID_VARMENU) return;
    // A stored equation takes precedence over a label.
    if (varmenu_state_own().equation != nullptr) {
        draw_equation_varmenu(val_as_equation(varmenu_state_own().equation));
        return;
    }
    int n = varmenu_state_own().label_length > 0 ? menu_count_label_mvars(varmenu_state_own().label, varmenu_state_own().label_length)
                                     : 0;
    // The steps are counted at every drawing, so when the label or its MVAR steps have gone from
    // the program the menu closes itself instead of showing blank keys.
    if (n == 0) {
        menu_set_app_menu(MENUID_NONE, false);
        menu_clear_varmenu();
        return;
    }
    int stk = varmenu_has_stk_key() ? 1 : 0;
    // Rounds up to whole rows of six: 5 names and STK give 11 / 6 = 1 row, 6 names and STK give 12
    // / 6 = 2.
    varmenu_state_own().rows = (n + stk + 5) / 6;
    // The row may be left over from a longer list, or lie below 0 after a move up, so it is
    // brought back into range here.
    if (varmenu_state_own().row >= varmenu_state_own().rows) varmenu_state_own().row = varmenu_state_own().rows - 1;
    if (varmenu_state_own().row < 0) varmenu_state_own().row = 0;
    eng_update_annunciators({.updown = varmenu_state_own().rows > 1 ? 1 : 0});
    for (int k = 0; k < 6; k++) {
        int slot = varmenu_state_own().row * 6 + k;
        if (stk && slot == 0) {
            std::memcpy(varmenu_state_own().key_labels[k], "STK", 3);
            varmenu_state_own().key_lengths[k] = 3;
            menu_draw_key(k, false, false, "STK", 3, true);
            continue;
        }
        int len = 0;
        // STK shifts the names by one: on row 1, key 0 is slot 6 and shows name 5. Slots past the
        // last name find nothing and become blank keys.
        if (!menu_label_mvar_name(varmenu_state_own().label, varmenu_state_own().label_length, slot - stk,
                                  varmenu_state_own().key_labels[k], &len))
            len = 0;
        varmenu_state_own().key_lengths[k] = len;
        menu_draw_key(k, false, false, varmenu_state_own().key_labels[k], len, false);
    }
}

bool menu_varmenu_has_more_rows() { return varmenu_state_own().rows > 1; }

// ---- custom menu -----------------------------------------------------------------

void menu_assign_custom_key(int key, const char *text, int length) {
    // Keys count from 1 across rows of six, so key 8 is row 1, column 1. Numbers out of range are
    // ignored, and a length of 0 blanks the key.
    if (key < 1 || key > CUSTOM_KEYS) return;
    if (length > 7) length = 7;
    if (length < 0) length = 0;
    int r = (key - 1) / 6, k = (key - 1) % 6;
    std::memcpy(user_menu_own().custom_labels[r][k], text, static_cast<size_t>(length));
    user_menu_own().custom_lens[r][k] = length;
}

void menu_get_custom_label(int key, char *buffer, int *length) {
    if (key < 1 || key > CUSTOM_KEYS) {
        *length = 0;
        return;
    }
    int r = (key - 1) / 6, k = (key - 1) % 6;
    *length = user_menu_own().custom_lens[r][k];
    // Copies at most 7 bytes, the limit set on assignment, and adds no terminator.
    std::memcpy(buffer, user_menu_own().custom_labels[r][k], static_cast<size_t>(*length));
}

void menu_clear_custom() {
    std::memset(user_menu_own().custom_labels, 0, sizeof user_menu_own().custom_labels);
    std::memset(user_menu_own().custom_lens, 0, sizeof user_menu_own().custom_lens);
}

void menu_draw_custom_row(int id, bool assigning) {
    int r = id - MENUID_CUSTOM1;
    if (r < 0 || r > 2) return;
    // While the local label flag is set the keys show letters and XEQ instead of the assignments.
    // During an assignment the real labels are shown, so the user sees what is being replaced.
    if (!flag_is_set(FLAG_LOCAL_LABELS) || assigning) {
        for (int k = 0; k < 6; k++)
            menu_draw_key(k, false, true, user_menu_own().custom_labels[r][k], user_menu_own().custom_lens[r][k], false);
        return;
    }
    char first = r == 0 ? 'A' : 'F';
    for (int k = 0; k < 5; k++) {
        char letter = static_cast<char>(first + k);
        menu_draw_key(k, false, false, &letter, 1, false);
    }
    menu_draw_key(5, false, false, "XEQ", 3, false);
}

// ---- programmable menu -----------------------------------------------------------

void menu_set_prog_key(int key, bool gto, const CommandArg &target) {
    if (key < 1 || key > 9) return;
    // The argument is copied, so the key does not depend on the command that set it.
    user_menu_own().prog_args[key - 1] = target;
    user_menu_own().prog_is_gto[key - 1] = gto;
    // Keys 7 to 9 can have a target but have no place on the display for a label. The first six
    // take theirs from the ALPHA register as it is now; later changes to ALPHA do not show.
    if (key > 6) return;
    int len = alpha_register().length < 7 ? alpha_register().length : 7;
    std::memcpy(user_menu_own().prog_labels[key - 1], alpha_register().text, static_cast<size_t>(len));
    user_menu_own().prog_label_lens[key - 1] = len;
}

void menu_clear_prog_menu() {
    for (int i = 0; i < 9; i++) {
        user_menu_own().prog_args[i] = CommandArg{};
        user_menu_own().prog_is_gto[i] = false;
    }
    std::memset(user_menu_own().prog_labels, 0, sizeof user_menu_own().prog_labels);
    std::memset(user_menu_own().prog_label_lens, 0, sizeof user_menu_own().prog_label_lens);
}

bool menu_prog_has_more_keys() {
    // Indexes 6 and 7 are keys 7 and 8; a target on either one is enough.
    return user_menu_own().prog_args[6].kind != AK_NONE || user_menu_own().prog_args[7].kind != AK_NONE;
}

void menu_draw_prog_menu() {
    for (int k = 0; k < 6; k++) menu_draw_key(k, false, false, user_menu_own().prog_labels[k], user_menu_own().prog_label_lens[k], false);
}

static void menu_prog_key_failed(ErrorCode err) {
    // An error ends the run, because the program cannot go on from a jump that did not happen.
    eng_set_running(false);
    disp_show_error(err);
    disp_flush();
}

void menu_run_prog_key(int key) {
    if (key < 1 || key > 9) return;
    // Key 9 closes the menu whether or not it has a target, and does so before any jump.
    if (key == 9) menu_set(MENU_LEVEL_MAIN, MENUID_NONE);
    CommandArg *target = &user_menu_own().prog_args[key - 1];
    if (target->kind == AK_NONE) {
        // Without a target, keys 1 to 6 act as a null command, key 9 cancels what is pending, and
        // keys 7 and 8 do nothing.
        if (key <= 6) keys_set_pending(CMD_NULL);
        else if (key == 9) keys_cancel_pending(PENDING_CANCELLED);
        return;
    }
    bool gto = user_menu_own().prog_is_gto[key - 1];
    if (print_tracing()) print_trace_command(gto ? CMD_GTO : CMD_XEQ, target);
    // Taken before the jump, because cmd_gto moves the position and XEQ needs the old one as its
    // return address.
    ProgramPosition from = prog_state().pos;
    eng_set_running(true);
    // A label reference keeps its directory in the cache field: only the
    // other kinds are searched again.
    if (target->kind != AK_LABEL_REF) target->target = ARG_TARGET_UNRESOLVED;
    // GTO and XEQ share this jump; XEQ only adds a return address afterwards. A label that is not
    // found therefore leaves nothing on the return stack.
    ErrorCode err = cmd_gto(target);
    if (err != E_NONE) {
        menu_prog_key_failed(err);
        return;
    }
    if (gto) return;
    // A negative offset is stored as 0, so the return goes to the start of the program.
    err = rtn_push(from.dir, from.program, from.offset < 0 ? 0 : from.offset);
    if (err != E_NONE) {
        // Undoes the jump: without a return address the called routine could not come back.
        prog_set_position(from);
        menu_prog_key_failed(err);
        return;
    }
    rtn_save_lift_flag();
}

// ---- commands ---------------------------------------------------------------------

ErrorCode cmd_mvar(CommandArg *) { return E_NONE; }

ErrorCode cmd_varmenu(CommandArg *arg) {
    if (arg->kind == AK_IND_NUMBER || arg->kind == AK_IND_STACK || arg->kind == AK_IND_NAME) {
        // Replaces the indirect argument with what it refers to, so the kind is tested again
        // below.
        ErrorCode err = val_resolve_indirect_arg(arg);
        if (err != E_NONE) return err;
    }
    if (arg->kind != AK_NAME) return E_INVALID_TYPE;
    return menu_open_program_varmenu(arg->payload.text, arg->length, 0);
}

ErrorCode cmd_eqnmenu(CommandArg *arg) {
    EquationValue *eqn;
    ErrorCode err = val_arg_to_equation(arg, &eqn);
    if (err != E_NONE) return err;
    return menu_open_equation_varmenu(eqn, 0);
}

ErrorCode cmd_getkey(CommandArg *) {
    run_start_getkey();
    keys_set_getkey1_mode(false);   // EXIT answering GETKEY stops the program
    return E_NONE;
}

ErrorCode cmd_custom(CommandArg *) {
    int id = menu_state_own().levels[MENU_LEVEL_MAIN];
    // Relies on the three custom ids being consecutive. If a custom row is already up it stays, so
    // repeating the command does not go back to the first row.
    if (id < MENUID_CUSTOM1 || id > MENUID_CUSTOM3) menu_show_main(MENUID_CUSTOM1, nullptr, 0);
    return E_NONE;
}

static ErrorCode assign_custom_key(int n, const CommandArg *arg) {
    // An argument that is not a name clears the key.
    int length = arg->kind == AK_NAME ? arg->length : 0;
    menu_assign_custom_key(n, arg->payload.text, length);
    // With the flag still set, the menu would show the local letters and hide the new assignment.
    flag_clear(FLAG_LOCAL_LABELS);
    return E_NONE;
}

// Each use defines one command handler with the key number fixed in its name and body, since
// handlers receive only the argument.
#define VORNAK_ASSIGN(n) \
    ErrorCode cmd_assign_##n(CommandArg *arg) { return assign_custom_key(n, arg); }
// Defines the GTO and XEQ handlers of one key. They differ only in the stored flag, so whichever
// ran last decides what the key does.
#define VORNAK_KEY(n)                                                                        \
    ErrorCode cmd_key_##n##_gto(CommandArg *arg) { menu_set_prog_key(n, true, *arg); return E_NONE; } \
    ErrorCode cmd_key_##n##_xeq(CommandArg *arg) { menu_set_prog_key(n, false, *arg); return E_NONE; }
VORNAK_ASSIGN(1) VORNAK_ASSIGN(2) VORNAK_ASSIGN(3) VORNAK_ASSIGN(4) VORNAK_ASSIGN(5)
VORNAK_ASSIGN(6) VORNAK_ASSIGN(7) VORNAK_ASSIGN(8) VORNAK_ASSIGN(9) VORNAK_ASSIGN(10)
VORNAK_ASSIGN(11) VORNAK_ASSIGN(12) VORNAK_ASSIGN(13) VORNAK_ASSIGN(14) VORNAK_ASSIGN(15)
VORNAK_ASSIGN(16) VORNAK_ASSIGN(17) VORNAK_ASSIGN(18)
VORNAK_KEY(1) VORNAK_KEY(2) VORNAK_KEY(3) VORNAK_KEY(4) VORNAK_KEY(5) VORNAK_KEY(6)
VORNAK_KEY(7) VORNAK_KEY(8) VORNAK_KEY(9)
#undef VORNAK_ASSIGN
#undef VORNAK_KEY
