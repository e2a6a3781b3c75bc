// Key events from the front end: key down (a typed character or a skin
// macro made into a key code), key up running the pending command, the two
// key-hold timeouts, the timed-message timeout and auto-repeat.
//
// Map of this file:
//   state
//   key down and macros
//   key up
//   the timeouts and repeat
#include "core/keys.h"
#include "core/key_state_own.h"
#include "vornak_keys.h"

#include <cstring>

#include "core/command_table.h"
#include "core/entry.h"
#include "core/eng.h"
#include "core/exec.h"
#include "core/key_charset.h"
#include "core/key_screens.h"
#include "core/program.h"
#include "core/rtn.h"
#include "core/run_loop.h"
#include "display/catalog.h"
#include "display/disp_bitmap.h"
#include "display/disp_error.h"
#include "display/menu_levels.h"
#include "display/print_commands.h"
#include "display/print_listing.h"
#include "display/print_trace.h"
#include "display/redisplay.h"
#include "equations/eqn_data.h"
#include "equations/eqn_list.h"
#include "equations/eqn_state.h"
#include "memory/alpha.h"
#include "memory/flags.h"
#include "memory/reg_access.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "vornak_engine.h"

// ---- state --------------------------------------------------------------------------------
namespace keys_detail {
// The pending command links key down, the timeouts and key up: a key-down handler stores the
// command and its argument, the hold timeouts may show or cancel it, and eng_keyup runs it. Some
// PENDING_ states stand in its command field in place of a command number, so test for them before
// using it as one.
PendingCommand pending;
RepeatRecord repeat;
}

// Replaces the command alone; the argument stays. The state passed in matters at key up:
// PENDING_CANCELLED makes eng_keyup redraw, PENDING_NONE does not.
void keys_cancel_pending(int how) { key_pending_own().command = how; }

void keys_set_pending(int command) { key_pending_own().command = command; }

void keys_set_pending(int command, const CommandArg &arg) {
    key_pending_own().arg = arg;
    key_pending_own().command = command;
}

// The argument is reset first, so nothing of an earlier one survives beside the directory and item
// number. The catalogue mark is written on every call, so an old true cannot stick to a later
// label.
void keys_set_pending_label(int command, int dir, int item, bool from_catalog) {
    PendingCommand &p = key_pending_own();
    p.command = command;
    p.arg = CommandArg{};
    p.arg.kind = AK_LABEL_REF;
    p.arg.target = dir;
    p.arg.payload.num = item;
    p.xeq_from_catalog = from_catalog;
}

// Runs fn with the command hidden, then puts it back. A command that fn itself sets is overwritten
// by the saved one, while changes it makes to the argument remain.
void keys_without_pending(void (*fn)()) {
    const int saved = key_pending_own().command;
    key_pending_own().command = PENDING_NONE;
    fn();
    key_pending_own().command = saved;
}

constexpr int CATALOG_MENU = 52;

// Arms one repeat. eng_repeat clears the kind after reading it, so a key that should go on
// repeating has to arm itself again each time it is handled.
void key_arm_repeat(RepeatKind kind, bool shift, int key) {
    key_repeat_own().kind = kind;
    key_repeat_own().shift = shift;
    key_repeat_own().key = key;
}

// The answer key up gives when it has nothing further to run itself: true while a program runs or
// keys still wait in the queue.
static bool queue_or_running() { return exec_program_running() || !key_queue_empty(); }

// ---- key down and macros ------------------------------------------------------------------
static int utf8_encode(uint32_t p, char *out) {
    // Writes no terminating zero; the caller uses the returned byte count instead.
    if (p < 0x80) { out[0] = static_cast<char>(p); return 1; }
    // Example: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
    if (p < 0x800) {
        out[0] = static_cast<char>(0xC0 | (p >> 6));
        out[1] = static_cast<char>(0x80 | (p & 0x3F));
        return 2;
    }
    // Example: 0x20AC gives 0xE2, 0x82, 0xAC, from its top 4, middle 6 and low 6 bits.
    if (p < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (p >> 12));
        out[1] = static_cast<char>(0x80 | ((p >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (p & 0x3F));
        return 3;
    }
    // Relies on p being at most 0x10FFFF, which eng_keydown tests first; a larger value would
    // spoil the lead byte.
    out[0] = static_cast<char>(0xF0 | (p >> 18));
    out[1] = static_cast<char>(0x80 | ((p >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((p >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (p & 0x3F));
    return 4;
}

// Gives KEY_TICK in place of the refused key, so the caller still goes through key_process_keydown
// and its two outputs are handled in one place.
static int refuse_key() {
    eng_set_shift(false);
    disp_beep_error();
    return KEY_TICK;
}

// Brings a front-end code into the engine's own form before key_process_keydown sees it. Codes
// below KEY_CHAR_BASE, the line feed code and valid command codes pass unchanged; the rest become
// KEY_CHAR_BASE plus a calculator character, or are refused. The command test has to come first,
// since command codes also lie above KEY_CHAR_BASE.
bool eng_keydown(int key, bool *enqueued, int *repeat) {
    // 2048 + n is command n, as a skin macro sends it; the other codes from
    // 1024 up are typed characters.  (The code points these command codes
    // overlap have no calculator character.)
    if (key >= KEY_COMMAND_BASE && command_is_valid(key - KEY_COMMAND_BASE)) {
        // passed on as it is
    } else if (key >= KEY_CHAR_BASE && key != KEY_CHAR_LF) {
        uint32_t p = static_cast<uint32_t>(key - KEY_CHAR_BASE);
        char utf8[4];
        // A plain char may be signed, so it is cast to unsigned before the base is added;
        // otherwise characters from 128 up would give codes below KEY_CHAR_BASE.
        char c;
        // The range test comes before the encoding, which has room for four bytes and no check of
        // its own.
        if (p > 0x10FFFF) key = refuse_key();
        else if (key_utf8_to_charset(&c, 1, utf8, utf8_encode(p, utf8)) != 1) key = refuse_key();
        else key = KEY_CHAR_BASE + static_cast<unsigned char>(c);
    }
    return key_process_keydown(key, enqueued, repeat);
}

// The text is either a character, of which the first converted one counts, or a command name
// looked up as a whole. Empty or unconvertible text and unknown names end in refuse_key.
bool eng_keydown_macro(const char *text, bool is_character, bool *enqueued, int *repeat) {
    char chars[63];
    int n = key_utf8_to_charset(chars, 63, text, -1);
    int key;
    if (is_character) {
        key = n > 0 ? KEY_CHAR_BASE + static_cast<unsigned char>(chars[0]) : refuse_key();
    } else {
        int command = key_find_command_by_name(chars, n);
        key = command >= 0 ? KEY_COMMAND_BASE + command : refuse_key();
    }
    return key_process_keydown(key, enqueued, repeat);
}

// ---- key up ----------------------------------------------------------------------------------
static bool is_display_size_command(int c) { return (c >= 514 && c <= 517) || c == 519; }

// Fetches and runs the step at the program position by hand (SST, SST->).
// Returns true when SST-> met a call: the program then runs until it returns.
static bool single_step(int command, ErrorCode *result) {
    // The old offset is kept as it was, -1 included, for the case where the step is not run here;
    // the fetch works on a copy raised to 0.
    int old = prog_state().pos.offset;
    int offset = old < 0 ? 0 : old;
    int step;
    CommandArg arg;
    // Noted before the fetch moves offset on to the following step.
    exec_set_step_offset(offset);
    prog_fetch_step(&offset, &step, &arg, true, nullptr);
    if (command == CMD_SST_OVER) {
        static const int calls[] = {99, 447, 442, 470, 280, 253};
        for (int c : calls) {
            if (step != c) continue;
            // The call is not run by hand. The position goes back to it, so the running program
            // executes the call itself, and the stop level set here ends the run after the return.
            prog_set_offset(old);
            rtn_set_stop_level_over();
            return true;
        }
    }
    if (print_tracing()) {
        if (step == CMD_LBL) print_line(nullptr, 0, true);
        print_program_line(prog_state().pos.dir, prog_state().pos.program, run_state().exec_step_offset);
    }
    // The position moves past the step before the step runs, so a step that jumps has the last
    // word on where the program stands.
    prog_set_offset(offset);
    exec_pend_lift_disable(false);
    // Stays set on return; eng_keyup clears it on both of its result paths.
    exec_set_single_step(true);
    eng_set_running(true);
    *result = exec_invoke(step, &arg);
    eng_set_running(false);
    run_end_pause();
    return false;
}

// Starts the program instead of invoking a command; the true result is what eng_keyup hands back.
// An offset of -1, which single_step may have put back, becomes 0, so the run begins at the first
// step.
static bool start_running_pending(int command) {
    if (print_tracing()) print_trace_command(command, &key_pending_own().arg);
    if (command == CMD_SST_UP) rtn_set_stop_level_caller();
    key_pending_own().command = PENDING_NONE;
    if (prog_state().pos.offset == -1) prog_set_offset(0);
    eng_set_running(true);
    return true;
}

// R/S or a step key while INPUT waits stores X into INPUT's variable; false
// (the error shown) when the store failed.
static bool input_store_x() {
    ErrorCode e;
    // An index of -1 means an empty stack, so there is no X to store.
    if (stack_top_index() >= 0) {
        e = var_store_by_arg(&input_prompt_own().arg, STO_OP_NONE);
    } else {
        // an empty dynamic stack stores a real 0, and stays empty
        RealValue *zero = val_new_real(real_from_int(0));
        // Once the push succeeds the stack owns the zero, and stack_discard_x removes it after the
        // store. It is freed here only if the push or the allocation failed.
        e = zero == nullptr ? E_INSUFFICIENT_MEMORY : stack_push_quiet(zero);
        if (e == E_NONE) {
            e = var_store_by_arg(&input_prompt_own().arg, STO_OP_NONE);
            stack_discard_x();
        } else {
            val_free(zero);
        }
    }
    // INPUT ends whether or not the store worked.
    input_prompt_own().active = 0;
    if (e == E_NONE) return true;
    disp_show_error(e);
    return false;
}

// The text of an argument (a name or a long text) as ALPHA.
static void alpha_from_arg(const CommandArg &arg) {
    // Cleared before the kind is looked at, so an argument of any other kind leaves ALPHA empty.
    alpha_clear();
    if (arg.kind == AK_NAME) alpha_append_text(arg.payload.text, arg.length, false);
    else if (arg.kind == AK_LONG_TEXT) alpha_append_text(arg.payload.long_text, arg.length, false);
}

// Command 371 takes its argument to ALPHA and to X: an equation chosen in
// the equation list gives its text (at most 44 characters) and itself.
static ErrorCode push_editor_argument() {
    if (key_pending_own().arg.kind == AK_EQUATION) {
        const int slot = key_pending_own().arg.payload.num;
        Directory *d = dir_equations_dir();
        // The slot is checked against the directory's count before it is used as an index, and an
        // entry that holds no equation counts as nonexistent too.
        EqnRecord *rec = slot >= 0 && slot < d->program_count ? d->programs[slot].equation : nullptr;
        if (rec == nullptr) return E_NONEXISTENT;
        // Made before ALPHA is cleared, so running out of memory here leaves ALPHA as it was.
        EquationValue *eq = val_new_equation_shared(rec);
        if (eq == nullptr) return E_INSUFFICIENT_MEMORY;
        alpha_clear();
        alpha_append_text(rec->text, rec->text_length < ALPHA_SIZE ? rec->text_length : ALPHA_SIZE, false);
        return stack_push(eq);
    }
    alpha_from_arg(key_pending_own().arg);
    // Built from ALPHA after the copy and not from the argument, so X and ALPHA hold the same text
    // even if the copy was cut.
    StringValue *s = val_new_string(alpha_register().text, alpha_register().length);
    if (s == nullptr) return E_INSUFFICIENT_MEMORY;
    return stack_push(s);
}

// Settles the pending command. States that run nothing are dealt with first, then a waiting INPUT,
// then commands that start the program; what remains is a single step or a direct call, whose
// result is handled at the end. True means that work goes on: a program, an interruptible command
// or queued keys.
bool eng_keyup() {
    if (run_state().pse_active) return false;
    // Releasing the key leaves the message on the screen; eng_timeout3 removes it later.
    if (key_pending_own().command == PENDING_MSG_HELD || key_pending_own().command == PENDING_MSG_TIMED) {
        key_pending_own().command = PENDING_MSG_TIMED;
        return queue_or_running();
    }
    if (key_pending_own().command == CMD_OFF_KEY) {
        flag_access_44(0);
        host_request_quit();
        key_pending_own().command = PENDING_NONE;
        return false;
    }
    // With nothing pending there is no redraw, so whatever a key-down handler drew stays visible.
    if (key_pending_own().command == PENDING_NONE) return exec_program_running() || continuation_job() != nullptr || !key_queue_empty();
    if (key_pending_own().catalog_close_on_keyup) {
        // At most one level is closed, level 2 before level 3.
        if (menu_state().levels[2] == CATALOG_MENU) menu_set(2, -1);
        else if (menu_state().levels[3] == CATALOG_MENU) menu_set(3, -1);
        key_pending_own().catalog_close_on_keyup = false;
    }
    // The key was held too long or its command was cancelled, so the normal display comes back and
    // nothing runs.
    if (key_pending_own().command == PENDING_CANCELLED || key_pending_own().command == CMD_NULL) {
        key_pending_own().command = PENDING_NONE;
        disp_redisplay();
        return queue_or_running();
    }
    int command = key_pending_own().command;
    // Worked out afresh for each command that gets this far, so any other command resets it.
    key_flags_own().var_menu_last_key = command == CMD_EQN_TO_ALPHA || command == CMD_VARMENU_STO || command == CMD_SOLVER_STO
                        || command == CMD_SOLVER_SOLVE;
    if (input_prompt_own().active) {
        if (command == CMD_RUN || command == CMD_SST || command == CMD_SST_UP || command == CMD_SST_OVER) {
            // A failed store drops the command as well, so the program does not go on without its
            // input.
            if (!input_store_x()) {
                key_pending_own().command = PENDING_NONE;
                disp_redisplay();
                return queue_or_running();
            }
        } else if (command == CMD_GTO || command == CMD_GTO_DOT || command == CMD_GTO_DOT_DOT || command == CMD_RTN) {
            // These commands leave the waiting program, so INPUT ends without storing X.
            input_prompt_own().active = 0;
        }
    }
    if (command == CMD_EQN_TO_ALPHA || command == CMD_EQN_PUSH) {
        // The equation entry is stopped before its argument goes to ALPHA or the stack and the
        // program resumes.
        eqn_stop();
        ErrorCode e = E_NONE;
        if (command == CMD_EQN_TO_ALPHA) alpha_from_arg(key_pending_own().arg);
        else e = push_editor_argument();
        if (e != E_NONE) {
            disp_show_error(e);
            key_pending_own().command = PENDING_NONE;
            disp_redisplay();
            return queue_or_running();
        }
        return start_running_pending(command);
    }
    if (command == CMD_RUN || command == CMD_SST_UP) return start_running_pending(command);

    ErrorCode result = E_NONE;
    if (command == CMD_SST || command == CMD_SST_OVER) {
        // True means SST-> met a call, so the program is started; otherwise the step has run and
        // its result is treated below like that of a direct command.
        if (single_step(command, &result)) return start_running_pending(command);
    } else {
        if (print_tracing()) print_trace_command(command, &key_pending_own().arg);
        // Cleared before the command runs, so a request made by the command itself is the one that
        // remains.
        exec_pend_lift_disable(false);
        result = exec_invoke(command, &key_pending_own().arg);
        run_end_pause();
        // A display-size command keeps its message about the new size for
        // 2 s; a failing one shows its error instead.
        if (is_display_size_command(command) && result == E_NONE) {
            // The timed state keeps the message until eng_timeout3 clears it.
            key_pending_own().command = PENDING_MSG_TIMED;
            host_request_timeout3(2000);
            disp_redisplay();
            return false;
        }
    }
    // The command has more to do. True keeps the work going, and the pending command is cleared so
    // the next key up does not start it again.
    if (result == E_INTERRUPTIBLE) {
        exec_set_single_step(false);
        eng_update_annunciators({.run = 1});
        key_pending_own().command = PENDING_NONE;
        return true;
    }
    // The single-step mark is cleared after the result is handled, so the handler still sees it.
    exec_handle_result(result);
    exec_set_single_step(false);
    key_pending_own().command = PENDING_NONE;
    // A step that waits for a key or pauses keeps the display as it stands, and by the next test a
    // program in that state does not count as running.
    if (!run_state().getkey_waiting && !run_state().pse_active) disp_redisplay();
    if (exec_program_running() && !run_state().getkey_waiting && !run_state().pse_active) return true;
    return !key_queue_empty();
}

// ---- the timeouts and repeat ---------------------------------------------------------------
static bool is_run_or_step(int c) { return c == CMD_RUN || c == CMD_SST || c == CMD_SST_UP || c == CMD_SST_OVER; }

// Negative values are states, not commands. The validity test guards the table index; a number
// that fails it counts as having a name to show.
static bool shows_no_hold_name(int c) {
    if (c < 0) return true;
    return command_is_valid(c) && (command_table[c].flags & CMD_NO_HOLD_NAME) != 0;
}

// Redraws in the hold view with flag 52 clear for the redraw.
static void redraw_hold_name() {
    // Saved as a byte and put back as 0 or 1.
    uint8_t prgm = flag_byte(FLAG_PROGRAM_MODE);
    flag_clear(FLAG_PROGRAM_MODE);
    key_redraw_pending_name();
    flag_put(FLAG_PROGRAM_MODE, prgm != 0);
}

// The first hold stage is a preview: it shows the step that R/S or a step key would run, or the
// name of another command. The command stays pending, so releasing the key now still runs it.
void eng_timeout1() {
    int c = key_pending_own().command;
    if (c == PENDING_MSG_HELD || c == PENDING_MSG_TIMED) return;
    if (is_run_or_step(c)) {
        int offset = prog_state().pos.offset;
        // An offset of -1 is drawn as 0. Offset, row, flag and command are all put back after the
        // redraw, so key up starts from the same state as without the preview.
        if (prog_state().pos.offset == -1) prog_set_offset(0);
        uint8_t prgm = flag_byte(FLAG_PROGRAM_MODE);
        disp_set_prgm_row(disp_screen().prgm_row + 1);
        flag_put(FLAG_PROGRAM_MODE, 2);
        // Hidden for the redraw so that the program step is drawn and not the pending command.
        key_pending_own().command = PENDING_NONE;
        disp_redisplay();
        key_pending_own().command = c;
        flag_put(FLAG_PROGRAM_MODE, prgm);
        disp_set_prgm_row(disp_screen().prgm_row - 1);
        prog_set_offset(offset);
        return;
    }
    if (shows_no_hold_name(c)) return;
    redraw_hold_name();
}

// The second hold stage cancels the command. Commands without a hold name are left pending and
// still run at key up.
void eng_timeout2() {
    int c = key_pending_own().command;
    if (c == PENDING_MSG_HELD || c == PENDING_MSG_TIMED) return;
    // Dropped before the name test, so the catalogue stays open after a long hold whichever
    // command is pending.
    key_pending_own().catalog_close_on_keyup = false;
    if (shows_no_hold_name(c)) return;
    // CMD_NULL is set for the redraw so that its name replaces the held command's; the state
    // stored afterwards makes key up redraw and run nothing.
    key_pending_own().command = CMD_NULL;
    redraw_hold_name();
    key_pending_own().command = PENDING_CANCELLED;
}

bool eng_timeout3(int fired) {
    const KeyScreen *screen = key_screen_active();
    // A key screen with a timeout of its own takes the event whole, so the pause and message
    // states below are not touched.
    if (screen != nullptr && screen->timeout != nullptr) return screen->timeout(fired);
    if (run_state().pse_active) {
        // A timeout that did not fire leaves the pause in place.
        if (!fired) return true;
        run_end_pause();
        // The complement turns a column such as 3 into -4, which marks it by its sign and still
        // lets the column be recovered.
        if (disp_screen().run_col >= 0) disp_set_run_col(~disp_screen().run_col);
        return true;
    }
    if (key_pending_own().command == PENDING_MSG_HELD) {
        // The key is still down, so nothing is redrawn yet; key up does that when it finds the
        // cancelled state.
        key_pending_own().command = PENDING_CANCELLED;
    } else if (key_pending_own().command == PENDING_MSG_TIMED) {
        disp_clear_messages();
        key_pending_own().command = PENDING_NONE;
        // When the timeout is called without having fired, the messages are cleared but the redraw
        // is left out.
        if (fired) disp_redisplay();
    }
    return false;
}

// The front end calls this only while the last kind it got was not
// REPEAT_NONE.
RepeatKind eng_repeat() {
    if (const KeyScreen *screen = key_screen_active()) return screen->repeat();
    int ignored;
    // Replays the armed key. The kind is read after the dispatch and then cleared, so repeating
    // ends as soon as the key's handler no longer arms it.
    key_dispatch_keydown(key_repeat_own().key, key_repeat_own().shift, &ignored);
    RepeatKind kind = key_repeat_own().kind;
    key_repeat_own().kind = REPEAT_NONE;
    return kind;
}

void key_store_typed_number() {
    // One more than the entry buffer, to leave room for the terminating zero.
    char text[ENTRY_BUFFER_SIZE + 1];
    for (int i = 0; i < number_entry_own().length; i++) text[i] = number_entry_own().buffer[i];
    text[number_entry_own().length] = 0;
    CommandArg arg;
    arg.kind = AK_LITERAL;
    // The step gets both the value and the characters as typed.
    arg.number = number_entry_own().value;
    if (prog_store_step(prog_state().pos.offset, CMD_NUMBER, &arg, text)) disp_set_prgm_row(disp_screen().prgm_row + 1);
}
