// Command keys: a command named by a key, a menu key or the catalogue is
// checked against the mode, handled at key-down when it must be (stepping,
// the Clear All question, A...F), recorded as a step in program mode, sent
// to argument entry when it takes an argument, or made pending for key up.
//
// Map of this file:
//   small helpers
//   key_invoke_command
//   key_start_arg_entry
//   single steps
//   XEQ by a typed name
//   text lines in program mode
#include "core/keys.h"
#include "core/key_state_own.h"
#include "core/key_commands.h"

#include "core/command_table.h"
#include "core/eng.h"
#include "core/exec.h"
#include "core/program.h"
#include "core/program_edit.h"
#include "display/catalog.h"
#include "display/disp_bitmap.h"
#include "display/disp_error.h"
#include "display/disp_toggles.h"
#include "display/menu_levels.h"
#include "display/print_trace.h"
#include "display/redisplay.h"
#include "matrix/mat_index.h"
#include "numbers/base.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "memory/variables.h"
#include "vornak_engine.h"

namespace keys_detail {
PrgmTextLine prgm_text;
}

// ---- small helpers ------------------------------------------------------------------------------

void key_set_alpha_entry(bool on) { key_flags_own().alpha_entry_active = on; }

static bool program_mode() { return flag_is_set(FLAG_PROGRAM_MODE); }

static void show_error_and_redraw(ErrorCode code) {
    disp_show_error(code);
    disp_redisplay();
}

// A missing current directory counts as one without variables, so the callers need no null check
// of their own.
static bool directory_has_no_variables() {
    return dir_current() == nullptr || dir_current()->variable_count == 0;
}

// These commands are refused with E_NO_VARIABLES outside program mode when the current directory
// holds no variables. Both key_invoke_command and key_xeq_by_name ask here, so the two paths stay
// in step.
static bool is_clear_variables(int command) {
    return command == CMD_CLV || command == CMD_PRV || command == CMD_LCLV;
}

// Saves the position and row, then moves to where a new line will go: past
// the current line, except that line 0 becomes the first step and a new line
// goes in front of END.
static void move_to_new_line() {
    // Both values must be taken before anything moves: key_prgm_text_end goes back to them when no
    // text was typed.
    key_pending_own().saved_offset = prog_state().pos.offset;
    key_pending_own().saved_row = disp_screen().prgm_row;
    const ProgramEntry *p = prog_current();
    if (prog_state().pos.offset < 0) {
        prog_set_offset(0);
    } else if (p != nullptr && prog_state().pos.offset < p->code_length - 2) {
        // Adding the current step's encoded length gives the start of the next step. END fills the
        // last two bytes, so with a code_length of 10 an offset of 8 stays put and the new line
        // lands in front of END.
        prog_set_offset(prog_state().pos.offset + (prog_step_length(prog_state().pos.dir, prog_state().pos.program, prog_state().pos.offset)));
    }
    disp_set_prgm_row(disp_screen().prgm_row + 1);
}

// ---- key_invoke_command -----------------------------------------------------------------------
static void record_without_argument(int command) {
    CommandArg arg;
    int offset = prog_state().pos.offset;
    // The insert gets the offset by address, and the cursor is then set from it. If the insert
    // fails, cursor and row stay as they were and the caller still redraws.
    if (!prog_insert_step_after(&offset, command, &arg, nullptr)) return;
    // After END is recorded the cursor goes to offset 0 instead of the offset the insert left; the
    // row moves down by one as for any other step.
    prog_set_offset(command == CMD_END ? 0 : offset);
    disp_set_prgm_row(disp_screen().prgm_row + 1);
}

// The order of the tests matters: mode restrictions first, then the commands that act at key-down,
// then the argument or pending route, and recording as a step last. A command handled early
// therefore does not reach the recording code. An invalid command number is ignored without an
// error.
void key_invoke_command(int command) {
    if (!command_is_valid(command)) return;
    const CommandEntry &e = command_table[command];
    bool prgm = program_mode();
    if ((prgm && (e.flags & CMD_NOT_PROGRAMMABLE)) || (!prgm && (e.flags & CMD_PROGRAM_ONLY)))
        return show_error_and_redraw(E_RESTRICTED_OPERATION);
    if (command == CMD_GOTO_ROW && stack_top_index() >= 0) {
        // The editor's element takes X before the cursor moves away from it.
        CommandArg none;
        ErrorCode err = exec_invoke(CMD_STOEL, &none);
        // E_NONEXISTENT does not stop the command; any other error ends it here, before a prompt
        // opens or a step is recorded.
        if (err != E_NONE && err != E_NONEXISTENT) return show_error_and_redraw(err);
    }
    if (command == CMD_A_THRU_F) {
        print_trace_name("A...F", 5);
        // the hex menu goes up next, so only the trace follows a change
        if (base_put_mode(16)) stack_trace_print();
        menu_set(MENU_LEVEL_APP, MENUID_BASE_HEX);
        disp_redisplay();
        return;
    }
    if (command == CMD_CLALL_ASK) {
        // Nothing is cleared yet: the flag sends the next key-down to answer_clear_all, which
        // decides what becomes pending.
        key_flags_own().confirm_clear_all = true;
        menu_set(MENU_LEVEL_ALPHA, -1);
        disp_redisplay();
        return;
    }
    // Program mode skips this test, because a recorded step runs later, when variables may exist.
    if (!prgm && is_clear_variables(command) && directory_has_no_variables())
        return show_error_and_redraw(E_NO_VARIABLES);
    if (prgm && (command == CMD_SST || command == CMD_SST_UP || command == CMD_SST_OVER)) {
        key_sst();
        disp_redisplay();
        key_arm_repeat(REPEAT_MOVE, true, 23);
        return;
    }
    if (command == CMD_BST) {
        key_bst();
        if (prgm) {
            disp_redisplay();
        } else {
            // The flag is raised for one redraw so that the display is drawn as in program mode,
            // then lowered at once. Left set, it would make the following keys record steps
            // instead of executing. PENDING_CANCELLED replaces any command for key up.
            flag_set(FLAG_PROGRAM_MODE);
            disp_redisplay();
            flag_clear(FLAG_PROGRAM_MODE);
            key_pending_own().command = PENDING_CANCELLED;
        }
        key_arm_repeat(REPEAT_MOVE, true, 18);
        return;
    }
    // Commands marked CMD_IMMEDIATE take this route in program mode too: they are carried out, not
    // recorded.
    if (!prgm || (e.flags & CMD_IMMEDIATE)) {
        if (e.arg_type != ARG_NONE) {
            if (prgm) {
                // The position is saved without moving the cursor, since an immediate command adds
                // no line of its own.
                key_pending_own().saved_offset = prog_state().pos.offset;
                key_pending_own().saved_row = disp_screen().prgm_row;
            }
            key_start_arg_entry(command);
        } else {
            key_pending_own().command = command;
            key_pending_own().arg = CommandArg{};
        }
        return;
    }
    // RUN is stored as STOP. From here on e still describes the command that came in, so the table
    // has to be read again with the new number.
    if (command == CMD_RUN) command = CMD_STOP;
    if (command_table[command].arg_type != ARG_NONE) {
        // The cursor moves before the prompt opens, so that the argument is entered at the place
        // where the step will go; the old position is saved on the way.
        move_to_new_line();
        key_start_arg_entry(command);
        return;
    }
    // When the toggle succeeds, EVAL has changed the line at the cursor and no new step is
    // recorded. When it returns false, EVAL is recorded like any other command.
    if (command == CMD_EVAL && prog_toggle_equation_eval(prog_state().pos.offset)) {
        disp_redisplay();
        return;
    }
    record_without_argument(command);
    disp_redisplay();
}

// ---- key_start_arg_entry -------------------------------------------------------------------------
// The application menu offers its variables when nothing stands in front.
static bool offer_app_variables() {
    // A menu at the ALPHA or MAIN level stands in front of the application menu, so its variables
    // are not offered and the caller opens a catalogue section instead.
    if (menu_state().levels[MENU_LEVEL_ALPHA] >= 0 || menu_state().levels[MENU_LEVEL_MAIN] >= 0) return false;
    int app = menu_state().levels[MENU_LEVEL_APP];
    if (app == MENUID_VARMENU || app == MENUID_INTEG_PARAMS) {
        menu_set(MENU_LEVEL_ARG, app);
        return true;
    }
    // This is a range test on menu numbers: every id from MENUID_TVM_APP1 to MENUID_TVM_TABLE
    // leads to the same parameter menu, so the order of those ids matters.
    if (app >= MENUID_TVM_APP1 && app <= MENUID_TVM_TABLE) {
        menu_set(MENU_LEVEL_ARG, MENUID_TVM_PARAMS);
        menu_set_more_rows(false);
        eng_update_annunciators({.updown = 0});
        return true;
    }
    return false;
}

static void end_with_error(ErrorCode code) {
    // The entry was already marked active when the lack of variables was found. Without this reset
    // the next key would go to key_arg_entry_keydown for a prompt that was refused.
    arg_entry_own().active = false;
    catalog_set_arg_command(-1);
    show_error_and_redraw(code);
}

// Validity and the program-only rule are checked again here because key_xeq_by_name calls this
// directly, without passing through key_invoke_command.
void key_start_arg_entry(int command) {
    if (!command_is_valid(command)) return;
    bool prgm = program_mode();
    const CommandEntry &e = command_table[command];
    if (!prgm && ((command == CMD_INDEX && (mat_index().index_target_mode == 2 || mat_index().index_target_mode == 3)) ||
                  (e.flags & CMD_PROGRAM_ONLY)))
        return show_error_and_redraw(E_RESTRICTED_OPERATION);
    int type = e.arg_type;
    arg_entry_own().command = command;
    arg_entry_own().ind = false;
    // The second test is a range over the argument types, so a type inserted between ARG_PROGRAM
    // and ARG_LONG_TEXT would start in name mode as well.
    arg_entry_own().name_mode = type == ARG_VAR_NAME || (type >= ARG_PROGRAM && type <= ARG_LONG_TEXT);
    arg_entry_own().length = 0;
    arg_entry_own().number = 0;
    // A small count takes one digit, ARG_NUMBER takes four, and everything else two. CMD_SIMQ is
    // the exception: its ARG_NUMBER argument is held to two.
    arg_entry_own().max_digits = type == ARG_SMALL_COUNT ? 1 : type == ARG_NUMBER && command != CMD_SIMQ ? 4 : 2;
    arg_entry_own().type = type;
    arg_entry_own().active = true;
    catalog_set_arg_command(command);
    catalog_set_arg_indirect(false);
    if (command == CMD_ASSIGN) {
        catalog_open(CATSECT_TOP);
        flag_clear(FLAG_LOCAL_LABELS);
        disp_redisplay();
        return;
    }
    switch (type) {
    case ARG_REG_OR_VAR:
        if (!offer_app_variables()) catalog_open(CATSECT_VARS);
        break;
    case ARG_LOOP_VAR:
        if (!offer_app_variables()) catalog_open(CATSECT_REAL_ARG);
        break;
    case ARG_VAR_NAME: catalog_open(CATSECT_VARS); break;
    case ARG_LABEL:
    case ARG_PROGRAM: catalog_open(CATSECT_PGM_ARG); break;
    case ARG_ASSIGN_KEY: menu_set(MENU_LEVEL_ARG, MENUID_CUSTOM1); break;
    case ARG_KEY_PICK: menu_set(MENU_LEVEL_ARG, MENUID_BLANK); break;
    case ARG_REAL_VAR:
        // With no real variable to list, direct execution ends with an error, while program mode
        // offers the ALPHA menu so that a name can be typed for a variable that may exist later.
        if (var_any_in_category(CATSECT_REAL_ARG)) catalog_open(CATSECT_REAL_ARG);
        else if (!prgm) return end_with_error(E_NO_REAL_VARIABLES);
        else menu_set(MENU_LEVEL_ARG, MENUID_ALPHA1);
        break;
    case ARG_MATRIX_VAR:
        // Program mode opens the catalogue even when it is empty. Outside it, DIM alone goes on
        // without a matrix, and its prompt then opens no menu.
        if (prgm || var_any_in_category(CATSECT_MAT_LIST_PATH)) catalog_open(CATSECT_MAT_LIST_PATH);
        else if (command != CMD_DIM) return end_with_error(E_NO_MATRIX_VARIABLES);
        break;
    case ARG_MATRIX_ITEM:
        if (prgm || var_any_in_category(CATSECT_MAT_ARG)) catalog_open(CATSECT_MAT_ARG);
        break;
    case ARG_LIST_ITEM:
        if (prgm || var_any_in_category(CATSECT_LIST_ARG)) catalog_open(CATSECT_LIST_ARG);
        break;
    case ARG_EQUATION:
        if (prgm || var_any_in_category(CATSECT_EQN_ARG)) catalog_open(CATSECT_EQN_ARG);
        else menu_set(MENU_LEVEL_ARG, MENUID_ALPHA1);
        break;
    case ARG_DIRECTORY:
        // CRDIR gets the ALPHA menu even when subdirectories exist, because it needs a new name
        // and not one from the list.
        if (command != CMD_CRDIR && dir_current() != nullptr && dir_current()->subdir_count > 0)
            catalog_open(CATSECT_SUBDIRS);
        else menu_set(MENU_LEVEL_ARG, MENUID_ALPHA1);
        break;
    default:
        if (command == CMD_LBL || command == CMD_XSTR) menu_set(MENU_LEVEL_ARG, MENUID_ALPHA1);
        break;
    }
    disp_redisplay();
}

// ---- single steps ------------------------------------------------------------------------------
void key_sst() {
    const ProgramEntry *p = prog_current();
    if (p == nullptr) return;
    if (prog_state().pos.offset < p->code_length - 2) {
        int offset = prog_state().pos.offset < 0 ? 0 : prog_state().pos.offset, command;
        CommandArg arg;
        if (prog_state().pos.offset >= 0) prog_fetch_step(&offset, &command, &arg, false, nullptr);
        prog_set_offset(offset);
        disp_set_prgm_row(disp_screen().prgm_row + 1);
    } else {
        prog_set_offset(-1);
        disp_set_prgm_row(0);
    }
}

void key_bst() {
    const ProgramEntry *p = prog_current();
    if (p == nullptr) return;
    int line = prog_offset_to_line(prog_state().pos.offset);
    if (line > 0) {
        prog_set_offset(prog_line_to_offset(line - 1));
        disp_set_prgm_row(disp_screen().prgm_row - 1);
        return;
    }
    prog_set_offset(p->code_length - 2);
    int row = disp_screen().rows;
    // The cursor lands on the lowest row left for program lines. With 8 rows, a header and a menu,
    // row falls from 8 to 6 and the zero-based row is 5. With 3 rows or fewer the header takes
    // none.
    if (disp_modes().header_on && disp_screen().rows > 3) row--;
    if (menu_top_id() >= 0) row--;
    disp_set_prgm_row(row - 1);
}

// The hold view: the redisplay's hold mode shows the pending command.
void key_redraw_pending_name() { disp_redisplay(2); }

// ---- XEQ by a typed name ----------------------------------------------------------------------
void key_xeq_by_name() {
    ProgramPosition found;
    // A global label wins over a built-in command of the same name; the pending XEQ is then
    // finished as it stands.
    if (prog_find_global_label(key_pending_own().arg.payload.text, key_pending_own().arg.length, &found)) {
        exec_finish_pending(true);
        return;
    }
    // The lookup must come before the pending argument is reset below, since the typed name lives
    // in that argument.
    int command = key_find_command_by_name(key_pending_own().arg.payload.text, key_pending_own().arg.length);
    if (command < 0) {
        exec_finish_pending(true);   // XEQ itself reports the missing label
        return;
    }
    if (command == CMD_CLALL_ASK) {
        key_flags_own().confirm_clear_all = true;
        menu_set(MENU_LEVEL_ALPHA, -1);
        arg_entry_own().active = false;
    } else {
        arg_entry_own().active = false;
        key_pending_own().command = command;
        key_pending_own().arg = CommandArg{};
        disp_redisplay(1);
        if (command_table[command].arg_type == ARG_NONE) {
            exec_finish_pending(false);
            return;
        }
        // The command's name stays visible a moment before its own prompt.
        host_sleep_ms(250);
        key_pending_own().command = PENDING_NONE;
        menu_set(MENU_LEVEL_ARG, -1);
        // This path does not pass through key_invoke_command, so the check for missing variables
        // is repeated before the prompt opens.
        if (!program_mode() && is_clear_variables(command) && directory_has_no_variables())
            disp_show_error(E_NO_VARIABLES);
        else
            key_start_arg_entry(command);
    }
    // Reached after the Clear All question or once a prompt or error is up: XEQ must not stay
    // pending, or it would still be carried out for the typed name.
    key_pending_own().command = PENDING_NONE;
    disp_redisplay();
}

// ---- text lines in program mode --------------------------------------------------------------
bool key_prgm_text_begin() {
    DirSlot slot;
    dir_slot_set(&slot, prog_state().pos.dir, prog_state().pos.program);
    // Refusal comes before anything moves, so a locked program or one outside the current
    // directory leaves cursor, row and entry flags unchanged.
    if (!dir_slot_in_current(slot) || dir_program_is_locked(slot)) return false;
    move_to_new_line();
    disp_redisplay();
    prgm_text_line_own().length = 0;
    key_flags_own().alpha_entry_active = true;
    return true;
}

void key_prgm_text_end() {
    if (prgm_text_line_own().length > 0) {
        CommandArg arg;
        arg.kind = AK_NAME;
        // Text longer than the argument can hold is cut to AK_NAME_CAPACITY characters.
        int n = prgm_text_line_own().length < AK_NAME_CAPACITY ? prgm_text_line_own().length : AK_NAME_CAPACITY;
        for (int i = 0; i < n; i++) arg.payload.text[i] = prgm_text_line_own().text[i];
        arg.length = static_cast<uint16_t>(n);
        // The step is stored at the cursor itself, because key_prgm_text_begin has already moved
        // to the new line. The row advances only if storing succeeded.
        if (prog_store_step(prog_state().pos.offset, CMD_STRING, &arg, nullptr)) disp_set_prgm_row(disp_screen().prgm_row + 1);
    } else {
        prog_set_offset(key_pending_own().saved_offset);
        disp_set_prgm_row(key_pending_own().saved_row);
    }
    key_flags_own().alpha_entry_active = false;
}
