// The equation list: the catalogue of the equations in "EQNS", its keys and
// drawing.  The prompts are in eqn_list_prompts.cpp, the print and mode menus
// in eqn_list_menus.cpp; what the three share is in eqn_list_internal.h.
//
// Map of this file:
//   shared with the prompts and menus  beeps, entries, prompts, timers
//   list helpers                       inserting into the list, texts as entries
//   drawing helpers                    the list's keys, rows and the result line
//   the list keys                      moves, CALC, EDIT, DELET, NEW, moving entries
//   opening, closing, queries          the entry points from here on
//   drawing                            the whole screen, messages, the cursor blink
//   keys and timers                    the key handler, key repeat, timeouts
//   evaluation and errors              returning from CALC, error positions
//   list editing                       saving an edit, deleting entries and variables
//   clipboard                          copying and pasting entries

#include "equations/eqn_list.h"

#include <cstring>

#include "core/command_arg.h"
#include "core/command_handlers.h"
#include "core/command_numbers.h"
#include "core/command_table.h"
#include "core/continuation.h"
#include "core/eng.h"
#include "core/key_charset.h"
#include "core/keys.h"
#include "core/program.h"
#include "core/program_edit.h"
#include "display/catalog.h"
#include "display/disp_bitmap.h"
#include "display/disp_error.h"
#include "display/disp_header.h"
#include "display/menu_keys.h"
#include "display/plot.h"
#include "display/redisplay.h"
#include "display/value_text.h"
#include "equations/eqn_data.h"
#include "equations/eqn_editor.h"
#include "equations/eqn_list_internal.h"
#include "equations/eqn_state.h"
#include "equations/eqn_vars.h"
#include "include/vornak_engine.h"
#include "numbers/number_text.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "equations/eqn_own.h"

using namespace eqn_list_detail;

namespace eqn_detail { int32_t list_context = 0; }

void eqn_forget_list_context() { eqn_detail::list_context = 0; }

namespace {

EqnCatalogState &E = eqn_detail::catalog;
constexpr char EQNS[] = "EQNS";
constexpr int EQNS_LEN = 4;

bool two_rows() { return disp_screen().rows == 2; }

}  // namespace

// ---- shared with the prompts and menus (eqn_list_internal.h) ------------------------------
void eqn_list_detail::beep() { disp_beep_error(); }

// Checks the index against E.count, so the two positions outside the list, -1 and E.count, give a
// null pointer instead of a read past the items.
Value *eqn_list_detail::entry(int i) {
    return E.list != nullptr && i >= 0 && i < E.count ? E.list->body->items[i] : nullptr;
}

// The selection may stand one step above the first entry or one step below the last; neither holds
// an entry. An empty list counts as an end position too, since 0 >= 0.
bool eqn_list_detail::at_end_position() { return E.selected < 0 || E.selected >= E.count; }

// Keys are numbered 1 to 6 here, as in KEY_MENU1 to KEY_MENU6, while menu_draw_key is given 0 to
// 5.
void eqn_list_detail::draw_key(int k, const char *label) {
    menu_draw_key(k - 1, false, false, label, static_cast<int>(std::strlen(label)), false);
}

void eqn_list_detail::turn_off() {
    CommandArg none{};
    cmd_off(&none);
}

void eqn_list_detail::set_prompt(int p) {
    E.prompt = p;
    eqn_redraw();
}

// There is a single timer action, so a new one replaces whatever was waiting, the cursor blink
// included.
void eqn_list_detail::set_timer(int action, int ms) {
    E.timer_action = action;
    host_request_timeout3(ms);
}

// Runs a handler with the argument ST L while LASTx holds the selected
// equation, then gives LASTx back; false (after the beep) when the selection
// is no equation.
bool eqn_list_detail::run_on_selected_equation(CommandHandler handler, ErrorCode *result) {
    // *result is written only when the handler runs, so callers must look at the return value
    // before they read it.
    EquationValue *eq = val_as_equation(entry(E.selected));
    if (eq == nullptr || handler == nullptr) {
        beep();
        return false;
    }
    // LASTx is only borrowed: the old value is fetched before the equation goes in, and it is put
    // back whether or not the handler reported an error.
    Value *saved = stack_lastx_value();
    stack_put_lastx(eq);
    CommandArg arg{};
    arg.kind = AK_STACK;
    arg.payload.letter = 'L';
    *result = handler(&arg);
    stack_put_lastx(saved);
    return true;
}

namespace {

// ---- list helpers -------------------------------------------------------------------------------
// The list gets its own body before the catalogue changes it, so copies of
// "EQNS" elsewhere keep their contents.
bool unshare_list() {
    // No list yet means nothing to separate; insert_entry creates one. On failure the message is
    // already on the screen, so callers just give up and free what they own.
    if (E.list == nullptr) return true;
    if (!val_unshare(E.list)) {
        eqn_show_message(E_INSUFFICIENT_MEMORY);
        return false;
    }
    return true;
}

// Items [0, count) of the list, grown by one at index (the item stored there).
bool list_insert(int index, Value *v) {
    // Builds a complete longer list beside the old one and touches E.list only after the last copy
    // has succeeded, so a failure leaves the catalogue as it was and v with the caller. The index
    // runs from 0 to E.count. With three entries and index 1 the new items are copy 0, v, copy 1,
    // copy 2. As the old entries are replaced by copies, pointers taken from entry() earlier must
    // not be used after a success.
    ListValue *n = val_new_list(E.count + 1);
    if (n == nullptr) return false;
    for (int i = 0, j = 0; i <= E.count; i++) {
        if (i == index) n->body->items[i] = v;
        else n->body->items[i] = val_duplicate(E.list->body->items[j++]);
        if (n->body->items[i] == nullptr) {
            if (i == index) n->body->items[i] = nullptr;
            // Only the copies made so far are freed; v is skipped because the caller still owns
            // it. Clearing the first item and the count keeps val_free(n) from releasing the same
            // entries again.
            for (int k = 0; k < i; k++)
                if (k != index) val_free(n->body->items[k]);
            n->body->items[0] = nullptr;
            n->count = 0;
            val_free(n);
            return false;
        }
    }
    // Swap the grown body into the list in place: the variable keeps its value.
    ListBody *old = E.list->body;
    E.list->body = n->body;
    n->body = old;
    // n now carries the old body, so it needs the old count for val_free to release exactly those
    // entries.
    n->count = E.count;
    E.list->count = E.count + 1;
    val_free(n);
    E.count++;
    return true;
}

// Inserts a new value at index; into a missing or empty list it becomes a
// new one-entry list stored as "EQNS".  Takes v either way.
bool insert_entry(int index, Value *v) {
    // With no entries the index is ignored, and a fresh list is stored instead of growing the old
    // one.
    if (E.list == nullptr || E.count == 0) {
        ListValue *l = val_new_list(1);
        if (l == nullptr) {
            val_free(v);
            eqn_show_message(E_INSUFFICIENT_MEMORY);
            return false;
        }
        l->body->items[0] = v;
        ErrorCode r = var_store_visible_or_home(EQNS, EQNS_LEN, l);
        if (r != E_NONE) {
            // v already sits in the new list, so freeing the list is what disposes of v here.
            val_free(l);
            eqn_show_message(r);
            return false;
        }
        // Looked up again so that E.list points at what the variable holds now, not at a list that
        // the store replaced.
        E.list = val_as_list(var_find(EQNS, EQNS_LEN, nullptr));
        E.count = E.list != nullptr ? E.list->count : 0;
        E.selected = 0;
        return E.list != nullptr;
    }
    if (!unshare_list()) {
        val_free(v);
        return false;
    }
    if (!list_insert(index, v)) {
        val_free(v);
        eqn_show_message(E_INSUFFICIENT_MEMORY);
        return false;
    }
    return true;
}

// New entries go below the selected one: with selection 1 of three entries the answer is 2. Above
// the top it is 0, and at the bottom position it is E.count, which appends.
int insert_index() {
    if (E.selected < 0) return 0;
    if (E.selected >= E.count) return E.count;
    return E.selected + 1;
}

// A text as an equation under flag 54, or as a string when it does not
// parse; none when memory ran out.
Value *value_of_text(const char *text, int length) {
    // pos tells the two failures apart: -1 means that memory ran out, other values are the place
    // of a syntax error. Text with a syntax error is kept as a string entry, which calc_selected
    // tries to parse again.
    int pos = 0;
    EquationValue *eq = val_new_equation(text, length, flag_is_set(FLAG_EQN_COMPAT), &pos);
    if (eq != nullptr) return eq;
    if (pos == -1) return nullptr;
    return val_new_string(text, length);
}

EqnNames variables_of(Value *v) {
    // Strings and other entries that are not equations give an empty set of names, so callers need
    // no check of their own.
    EquationValue *eq = val_as_equation(v);
    return eq != nullptr ? eqn_get_variables(eq) : EqnNames();
}

void reopen_list_view() {
    eqn_end_edit();
    eng_update_annunciators({.updown = 0});
    eqn_redraw();
}

// ---- drawing helpers ----------------------------------------------------------------------------
void draw_list_keys() {
    static const char down[] = {static_cast<char>(CHAR_DOWN_ARROW), 0};
    draw_key(1, "CALC");
    draw_key(2, "EDIT");
    draw_key(3, "DELET");
    draw_key(4, "NEW");
    draw_key(5, "^");
    draw_key(6, down);
}

// One prompt: the question for the top row and the labels of the six menu keys, where an empty
// label leaves its key blank.
struct PromptDef {
    const char *text;
    const char *labels[6];
};
// Indexed by E.prompt - 1, so the order must follow the prompt constants. Ten entries are filled
// in and the last one holds null pointers; the numeric prompt has its own branch in eqn_redraw and
// does not use the table.
const PromptDef prompts[11] = {
    {"Save this equation?", {"YES", "", "NO", "", "EDIT", ""}},
    {"Delete the equation?", {"", "YES", "", "", "", "NO"}},
    {"Delete eqn and vars?", {"BOTH", "EQN", "", "VARS", "", "NO"}},
    {"Recall equation from:", {"X", "PRGM", "ALPHA", "", "CNCL", ""}},
    {"Store equation to:", {"X", "PRGM", "ALPHA", "", "CNCL", ""}},
    {"Insert or overwrite?", {"INSR", "", "OVER", "", "CNCL", ""}},
    {"Insert or overwrite?", {"INSR", "", "OVER", "", "CNCL", ""}},
    {"Insert or overwrite?", {"INSR", "", "OVER", "", "CNCL", ""}},
    {"Plain eqn or EVAL?", {"PLAIN", "", "EVAL", "", "CNCL", ""}},
    {"Plain eqn or EVAL?", {"PLAIN", "", "EVAL", "", "CNCL", ""}},
};

// Text that does not fit gives up its last column to the ellipsis. On 22 columns, a text of 30
// characters from column 1 has room for 21: 20 characters are drawn, then the ellipsis in column
// 21.
void draw_text_row(int row, int column, const char *text, int length) {
    int room = disp_screen().cols - column;
    if (length > room) {
        disp_draw_text(column, row, text, room - 1);
        disp_draw_char(disp_screen().cols - 1, row, CHAR_ELLIPSIS);
    } else {
        disp_draw_text(column, row, text, length);
    }
}


void draw_list() {
    E.header_shown = disp_draw_header() ? 1 : 0;
    // Rows left for entries after the header, if one was drawn, and the row of key labels.
    const int n = disp_screen().rows - E.header_shown - 1;
    // Only a single list row can show the positions beyond the ends. With more rows the selection
    // is pulled back onto an entry below.
    if (n == 1 && E.selected < 0) {
        disp_draw_text(0, 0, "<Top of List>", 13);
    } else if (n == 1 && E.selected >= E.count) {
        disp_draw_text(0, 0, "<Bottom of List>", 16);
    } else if (E.count == 0) {
        disp_draw_text(1, disp_screen().rows - 2, "<Empty List>", 12);
    } else {
        // These lines also repair the state for the key handlers, which move E.selected and
        // E.display_row without checking them against the screen height.
        if (E.selected < 0) E.selected = 0;
        if (E.selected > E.count - 1) E.selected = E.count - 1;
        if (E.display_row > n - 1) E.display_row = n - 1;
        if (E.display_row < 0) E.display_row = 0;
        // Avoids blank rows under the last entry. With n = 3, ten entries, selection 9 and
        // display_row 0, only one row would be filled, so display_row becomes 3 + 9 - 10 = 2 and
        // entries 7, 8 and 9 appear.
        if (E.display_row + E.count - E.selected < n) E.display_row = n + E.selected - E.count;
        // Must come after the previous step, which can overshoot in a short list: two entries on
        // three rows with selection 0 give display_row 1, and this brings it back to 0 so that the
        // list starts on the first row.
        if (E.display_row > E.selected) E.display_row = E.selected;
        for (int j = 0; j < n; j++) {
            int i = E.selected - E.display_row + j;
            if (i < 0 || i >= E.count) continue;
            const char *text;
            int length;
            eqn_entry_text(entry(i), &text, &length);
            if (n > 1) {
                if (i == E.selected) disp_draw_char(0, j + E.header_shown, CHAR_LINE_MARK);
                draw_text_row(j + E.header_shown, 1, text, length);
            } else {
                draw_text_row(j + E.header_shown, 0, text, length);
            }
        }
    }
    // The print and mode menus replace only the key labels; the list above them stays visible.
    if (E.menu == EQN_MENU_PRINT1) eqn_draw_print_menu1();
    else if (E.menu == EQN_MENU_PRINT2) eqn_draw_print_menu2();
    else if (E.menu >= EQN_MENU_MODES && E.menu <= 32) eqn_draw_menu_keys(true);
    else draw_list_keys();
}

void draw_result() {
    // The result may cover all rows but the bottom one, where the key labels are.
    const int size = (disp_screen().rows - 1) * disp_screen().cols;
    char *buf = static_cast<char *>(mem_alloc(size));
    if (buf == nullptr) {
        disp_clear_row(0);
        disp_draw_text(0, 0, "RES=<Low Mem>", 13);
        return;
    }
    std::memcpy(buf, "RES=", 4);
    // The formatter gets four bytes less than the buffer, for the prefix already written. The text
    // is handled by length throughout, without a terminating NUL.
    int length = 4 + disp_format_value(E.result, buf + 4, size - 4, 12);
    // Cuts the text into full rows: 30 characters on 22 columns give a row of 22 and one of 8.
    // Rows beyond the text keep what eqn_redraw drew there.
    for (int row = 0, at = 0; at < length; row++, at += disp_screen().cols) {
        disp_clear_row(row);
        int k = length - at < disp_screen().cols ? length - at : disp_screen().cols;
        disp_draw_text(0, row, buf + at, k);
    }
    mem_free(buf);
}

// ---- the list keys ----------------------------------------------------------------------------
EqnKeyAnswer calc_selected();
void go_to_last_error();
void leave_catalogue();
void move_entry(int direction);

// Handles a key while the plain list is showing. *repeat is set only by a move that happened,
// together with E.repeat_key, which eqn_repeat_key feeds back in here while the key is held.
EqnKeyAnswer list_key(int key, bool shifted, int *repeat) {
    if (key == KEY_UP) {
        if (shifted) {
            E.selected = -1;
            E.display_row = 0;
        } else if (E.selected >= 0) {
            E.selected--;
            // Selection and display row change together, so the entries stay where they are and
            // the mark moves. At the top edge display_row stays 0 and the list scrolls instead.
            if (E.display_row > 0) E.display_row--;
            E.repeat_key = KEY_UP;
            *repeat = two_rows() ? REPEAT_SLOW_MOVE : REPEAT_MOVE;
        }
        eqn_redraw();
        return EQN_KEY_HANDLED;
    }
    if (key == KEY_DOWN) {
        if (shifted) {
            // display_row is left alone; draw_list works out the right row for the last entries.
            E.selected = E.count;
        } else if (E.selected < E.count) {
            E.selected++;
            E.display_row++;
            E.repeat_key = KEY_DOWN;
            *repeat = two_rows() ? REPEAT_SLOW_MOVE : REPEAT_MOVE;
        }
        eqn_redraw();
        return EQN_KEY_HANDLED;
    }
    if (key == KEY_EXIT) {
        if (shifted) turn_off();
        else leave_catalogue();
        return EQN_KEY_HANDLED;
    }
    if (key == KEY_RUN_STOP) {
        go_to_last_error();
        return EQN_KEY_HANDLED;
    }
    if (key == KEY_COMMAND_BASE + CMD_PLOT_M && !shifted) {
        ErrorCode r;
        // On false the beep has already sounded and r is not set, so nothing more may be done with
        // it.
        if (!run_on_selected_equation(cmd_eqnplot, &r)) return EQN_KEY_HANDLED;
        if (r != E_NONE) {
            eqn_show_message(r);
            return EQN_KEY_HANDLED;
        }
        menu_set(MENU_LEVEL_APP, MENUID_PLOT);
        // The catalogue is closed before the plot is drawn, so that eqn_redraw, which does nothing
        // while inactive, cannot paint over it.
        eqn_stop();
        plot_show_function(-1);
        return EQN_KEY_HANDLED;
    }
    if (shifted) {
        switch (key) {
        case KEY_SIGN: eqn_choose_menu(EQN_MENU_MODES); eqn_redraw(); return EQN_KEY_HANDLED;
        case KEY_EXPONENT: eqn_choose_menu(EQN_MENU_DISP); eqn_redraw(); return EQN_KEY_HANDLED;
        case KEY_SUB: eqn_choose_menu(EQN_MENU_PRINT1); eqn_redraw(); return EQN_KEY_HANDLED;
        case KEY_7:
        case KEY_8:
            // Switching between solver and integrator makes sense only when one of them would
            // receive the equation. If the list was opened to push equations, both keys just beep.
            if (E.selection_command != CMD_EQNSLV_MENU && E.selection_command != CMD_EQNINT_MENU) {
                beep();
                return EQN_KEY_HANDLED;
            }
            disp_clear_row(0);
            if (key == KEY_7) {
                E.selection_command = CMD_EQNSLV_MENU;
                disp_draw_text(0, 0, "SOLVER Menu Selected", 20);
            } else {
                E.selection_command = CMD_EQNINT_MENU;
                disp_draw_char(0, 0, CHAR_INTEGRAL);
                disp_draw_text(1, 0, "f(x) Menu Selected", 18);
            }
            disp_flush();
            // The notice is drawn straight onto the screen without E.message, so the next key acts
            // normally; the timer brings the list back after two seconds.
            set_timer(EQN_TIMER_REDRAW, 2000);
            return EQN_KEY_HANDLED;
        default: beep(); return EQN_KEY_HANDLED;
        }
    }
    const bool end = at_end_position();
    switch (key) {
    case KEY_MENU1:
    case KEY_ENTER:
        if (end) {
            beep();
            return EQN_KEY_HANDLED;
        }
        return calc_selected();
    case KEY_MENU2:
        if (end) beep();
        else eqn_edit_at_position(0);
        return EQN_KEY_HANDLED;
    case KEY_MENU3: {
        if (end) {
            beep();
            return EQN_KEY_HANDLED;
        }
        EqnNames names = variables_of(entry(E.selected));
        // The prompt that offers the variables appears only if the equation has at least one and
        // all of them exist. A single missing variable leads to the plain delete question.
        bool all = !names.empty();
        for (const std::string &n : names)
            if (var_find(n.data(), static_cast<int>(n.size()), nullptr) == nullptr) all = false;
        set_prompt(all ? EQN_PROMPT_DELETE_VARS : EQN_PROMPT_DELETE);
        return EQN_KEY_HANDLED;
    }
    case KEY_MENU4:
        // The old buffer is freed before the fields are reset to an empty text. E.selected stays
        // as it is, because eqn_save_edit uses it to place the new entry.
        mem_free(E.buffer);
        E.buffer = nullptr;
        E.length = E.capacity = 0;
        E.is_new = true;
        // A cursor other than -1 is what turns the list into the editor, for drawing and for keys
        // alike.
        E.cursor = 0;
        E.scroll = 0;
        eqn_update_skin_mode();
        E.menu = 0;
        eqn_restart_cursor_blink();
        eqn_redraw();
        return EQN_KEY_HANDLED;
    case KEY_MENU5:
    case KEY_MENU6:
        if (end) beep();
        else move_entry(key == KEY_MENU5 ? -1 : 1);
        return EQN_KEY_HANDLED;
    case KEY_STO:
        if (end) beep();
        else set_prompt(EQN_PROMPT_STORE);
        return EQN_KEY_HANDLED;
    // Unlike STO, recalling needs no selected entry, so it is open at the end positions and in an
    // empty list too.
    case KEY_RCL: set_prompt(EQN_PROMPT_RECALL); return EQN_KEY_HANDLED;
    default: beep(); return EQN_KEY_HANDLED;
    }
}

// Exchanges pointers only, so both entries live on. The list must have its own body by now, or
// copies of it elsewhere would change order too.
void swap_entries(int a, int b) {
    Value **items = E.list->body->items;
    Value *t = items[a];
    items[a] = items[b];
    items[b] = t;
}

void move_entry(int direction) {
    const int other = E.selected + direction;
    if (!two_rows()) {
        if (other < 0 || other >= E.count) {
            beep();
            return;
        }
        if (!unshare_list()) return;
        swap_entries(E.selected, other);
        // The selection follows the entry that was moved, and display_row moves with it; draw_list
        // corrects the row if it leaves the screen.
        E.selected = other;
        E.display_row += direction;
        if (E.display_row < 0) E.display_row = 0;
        eqn_redraw();
        return;
    }
    // On one list row the row shows, for half a second, the entry passed.
    const int from = E.selected;
    // Drawn before the swap, so the row shows the neighbour. Moving entry 2 up displays entry 1,
    // then swaps them; the redraw half a second later shows the moved entry, now at 1. Past an
    // end, the top or bottom marker is shown and the selection goes back.
    E.selected = other;
    eqn_redraw();
    if (other < 0 || other >= E.count) {
        E.selected = from;
    } else {
        if (!unshare_list()) {
            E.selected = from;
            return;
        }
        swap_entries(from, other);
    }
    set_timer(EQN_TIMER_REDRAW, 500);
}

// Creates each variable the equation reads and nothing names yet, as a real 0.
void create_missing_variables(EquationValue *eq) {
    EqnNames names, locals;
    if (eq->eqn->tree == nullptr) return;
    try {
        // Local names are gathered apart from the others and get no variable. If gathering throws,
        // nothing is created and the calculation goes on without this step.
        eq->eqn->tree->gather_names(&names, &locals);
    } catch (...) {
        return;
    }
    for (const std::string &n : names) {
        const int len = static_cast<int>(n.size());
        if (var_find(n.data(), len, nullptr) != nullptr) continue;
        Value *zero = val_new_real(real_from_int(0));
        if (zero == nullptr) continue;
        // The new value is freed here only when storing failed; after a success it belongs to the
        // variable. A failure is passed over silently, leaving that variable missing.
        if (var_store(n.data(), len, zero, false, false) != E_NONE) val_free(zero);
    }
}

// Does not evaluate anything itself: it leaves a command pending with the equation as its
// argument, and EQN_KEY_PENDING tells the caller so.
EqnKeyAnswer calc_selected() {
    Value *v = entry(E.selected);
    if (v == nullptr || (v->kind != VK_STRING && v->kind != VK_EQUATION)) {
        eqn_show_message(E_INVALID_TYPE);
        return EQN_KEY_HANDLED;
    }
    EquationValue *eq = val_as_equation(v);
    const bool compat = flag_is_set(FLAG_EQN_COMPAT);
    // Parsed again when the entry is a string, or when it was parsed in the mode that flag 54 no
    // longer selects. An equation whose own prefix chose the mode is left alone.
    if (eq == nullptr || (!eq->eqn->mode_given && eq->eqn->compat_mode != compat)) {
        const char *text;
        int length;
        eqn_entry_text(v, &text, &length);
        int pos = 0;
        EquationValue *fresh = val_new_equation(text, length, compat, &pos);
        if (fresh == nullptr) {
            if (pos == -1) {
                eqn_show_message(E_INSUFFICIENT_MEMORY);
                return EQN_KEY_HANDLED;
            }
            beep();
            eqn_show_message(E_INVALID_EQUATION);
            // The message is cleared after it was drawn, so its text stays visible but the next
            // key is not used up by dismissing it. One second later the timer opens the editor at
            // the error position.
            E.message = 0;
            E.timer_argument = pos;
            set_timer(EQN_TIMER_EDIT_AT, 1000);
            return EQN_KEY_HANDLED;
        }
        if (!unshare_list()) {
            val_free(fresh);
            return EQN_KEY_HANDLED;
        }
        // The old entry can go only now, because text pointed into it while the new equation was
        // being built.
        val_free(E.list->body->items[E.selected]);
        E.list->body->items[E.selected] = fresh;
        eq = fresh;
    }
    // Done before the command is left pending, so that the equation finds its variables, with 0 in
    // those that were missing.
    create_missing_variables(eq);
    CommandArg arg = CommandArg{};
    arg.kind = AK_EQUATION;
    arg.payload.num = eq->eqn->slot;
    // An equation with variables goes to the command chosen when the list was opened; one without
    // has nothing to solve for and is evaluated directly.
    if (eqn_has_variables(eq)) {
        keys_set_pending(E.selection_command, arg);
        if (E.selection_command == CMD_EQNSLV_MENU) eqn_list_context_own() = E.context;
    } else {
        keys_set_pending(CMD_EQN_EVAL, arg);
    }
    disp_redisplay(0);
    return EQN_KEY_PENDING;
}

void leave_catalogue() {
    // Must be cleared before the redisplay, since an active catalogue would still answer
    // eqn_redraw.
    E.active = false;
    if (E.context == 0) {
        menu_set(MENU_LEVEL_MAIN, MENUID_NONE);
    } else if ((!flag_is_set(FLAG_PROGRAM_MODE) && prog_any_mvar_program()) || E.context == 9) {
        menu_set(MENU_LEVEL_APP, MENUID_CATALOG);
        catalog_set_section(E.context);
    } else if (E.context == 15) {
        menu_set(MENU_LEVEL_APP, MENUID_SOLVE);
    } else if (E.context == 16) {
        menu_set(MENU_LEVEL_APP, MENUID_INTEG);
    } else {
        menu_set(MENU_LEVEL_APP, MENUID_NONE);
    }
    disp_redisplay(0);
}

void go_to_last_error() {
    // error_equation holds the slot of the equation that failed, not its index in the list, and -1
    // when there is none. The slot still matches after entries have been moved.
    if (E.error_equation < 0) {
        beep();
        return;
    }
    const int slot = E.error_equation;
    for (int i = 0; i < E.count; i++) {
        EquationValue *eq = val_as_equation(entry(i));
        if (eq != nullptr && eq->eqn->slot == slot) {
            eqn_select_list_entry(i);
            eqn_edit_at_position(E.error_position);
            return;
        }
    }
    // The failing equation is not in the list, so it is looked up by slot in the equations
    // directory. If it still has its text, an entry sharing that record is appended and opened for
    // editing.
    Directory *d = dir_equations_dir();
    EqnRecord *rec = slot < d->program_count ? d->programs[slot].equation : nullptr;
    EquationValue *eq = rec != nullptr && rec->text != nullptr ? val_new_equation_shared(rec) : nullptr;
    if (eq == nullptr) {
        E.error_equation = -1;
        beep();
        return;
    }
    const int at = E.count;
    if (!insert_entry(at, eq)) {
        // insert_entry has consumed eq and put up its own message; the message is dropped here so
        // that it does not swallow the next key.
        E.error_equation = -1;
        E.message = 0;
        beep();
        return;
    }
    eqn_select_list_entry(at);
    eqn_edit_at_position(E.error_position);
}


}  // namespace

// ---- opening, closing, queries --------------------------------------------------------------------
ErrorCode eqn_open_list(int context) {
    // Opens the catalogue for a context, which fixes both the command that CALC starts and the
    // menu that EXIT returns to. With -1 the earlier context and command stay in force. On an
    // error return the catalogue is inactive again.
    E.active = true;
    eng_set_shift(false);
    if (context != -1) {
        E.context = context;
        if (context == 0 || context == 9 || context == 15) E.selection_command = CMD_EQNSLV_MENU;
        else if (context == 16) E.selection_command = CMD_EQNINT_MENU;
        else E.selection_command = CMD_EQN_PUSH;
    } else if (E.context == 0) {
        menu_set(MENU_LEVEL_APP, MENUID_NONE);
    }
    Value *v = var_find(EQNS, EQNS_LEN, nullptr);
    // A matrix stored under the name is turned into a list of strings, cell by cell, and written
    // back. Numbers become their text; as strings, the entries are parsed only when they are
    // calculated.
    if (v != nullptr && v->kind == VK_REAL_MATRIX) {
        RealMatrixValue *m = val_real_matrix(v);
        const int n = m->rows * m->columns;
        ListValue *l = val_new_list(n);
        bool ok = l != nullptr;
        for (int i = 0; ok && i < n; i++) {
            Value *s;
            if (m->body->kinds[i] == CK_NUMBER) {
                char buf[64];
                int len = real_format_full(buf, m->body->cells[i].number, nullptr, false);
                s = val_new_string(buf, len);
            } else {
                const char *text;
                int len;
                val_matrix_get_text_c(m, i, &text, &len);
                s = val_new_string(text, len);
            }
            if (s == nullptr) {
                // Makes the half-filled list fit to be freed: if cell 2 of 5 fails, items 2 to 4
                // become null and the count 2, so val_free sees only finished strings.
                for (int k = i; k < n; k++) l->body->items[k] = nullptr;
                l->count = i;
                ok = false;
                break;
            }
            l->body->items[i] = s;
        }
        if (ok && var_store_visible_or_home(EQNS, EQNS_LEN, l) != E_NONE) ok = false;
        if (!ok) {
            // A list that could not be stored still belongs to this function. Each failure on this
            // path is reported as a lack of memory.
            if (l != nullptr) val_free(l);
            E.active = false;
            return E_INSUFFICIENT_MEMORY;
        }
        v = var_find(EQNS, EQNS_LEN, nullptr);
    }
    if (v != nullptr && v->kind != VK_LIST) {
        E.active = false;
        return E_INVALID_TYPE;
    }
    // A missing variable is no error: the list is then null with a count of 0, and insert_entry
    // creates it with the first entry.
    E.list = val_as_list(v);
    E.count = E.list != nullptr ? E.list->count : 0;
    // The selection survives closing and reopening, but the list may have become shorter
    // meanwhile. It may equal E.count, which is the bottom position.
    if (E.selected > E.count) E.selected = E.count;
    E.cursor = -1;
    host_set_skin_mode(0);
    E.menu = EQN_MENU_NONE;
    eng_update_annunciators({.updown = 0});
    eqn_redraw();
    return E_NONE;
}

// EQN: the list from the top.
ErrorCode cmd_eqn(CommandArg *) { return eqn_open_list(0); }

// Only the active flag is cleared; selection, context and last error remain for the next opening.
// eqn_reset is the call that drops the state as well.
void eqn_stop() {
    E.active = false;
    host_set_skin_mode(0);
}

void eqn_reset() {
    eqn_stop();
    eqn_state_reset();
}

bool eqn_is_active() { return E.active; }
void eqn_drop_timer() { E.timer_action = EQN_TIMER_NONE; }
bool eqn_is_editing() { return E.active && E.cursor != -1; }
bool eqn_is_editing_idle() { return eqn_is_editing() && E.prompt == 0; }

// ---- drawing ------------------------------------------------------------------------------------
bool eqn_redraw() {
    // Draws one view, the first that applies: message, prompt, then list or editor. eqn_keydown
    // tests in the same order, so that keys go to what is visible; keep the two in step. A result
    // is laid over whichever view was drawn.
    if (!E.active) return false;
    disp_clear();
    if (E.message != 0) {
        const char *text;
        int length;
        disp_error_text(static_cast<ErrorCode>(E.message), &text, &length);
        disp_draw_text(0, 0, text, length > disp_screen().cols ? disp_screen().cols : length);
        // An invalid equation keeps the list's key labels, because calc_selected moves on to the
        // editor by itself; other messages wait for a key and show OK.
        if (E.message == E_INVALID_EQUATION) draw_list_keys();
        else draw_key(2, "OK");
    } else if (E.prompt == EQN_PROMPT_NUMBER) {
        draw_numeric_entry();
        eqn_draw_menu_keys(true);
    } else if (E.prompt != 0) {
        const PromptDef &p = prompts[E.prompt - 1];
        disp_draw_text(0, 0, p.text, static_cast<int>(std::strlen(p.text)));
        for (int k = 0; k < 6; k++) draw_key(k + 1, p.labels[k]);
    } else if (E.cursor == -1) {
        draw_list();
    } else {
        eqn_draw_editor();
    }
    if (E.result != nullptr) draw_result();
    disp_flush();
    return true;
}

void eqn_show_message(int code) {
    E.message = code;
    eqn_redraw();
}

void eqn_restart_cursor_blink() {
    E.timer_action = EQN_TIMER_BLINK;
    E.cursor_shown = true;
    host_request_timeout3(500);
}

void eqn_select_list_entry(int index) {
    // Moves the display row by as much as the selection: from entry 2 on row 1 to entry 4 gives
    // row 3, and the list does not scroll. draw_list limits the row if it falls below the screen.
    E.display_row += index - E.selected;
    if (E.display_row < 0) E.display_row = 0;
    E.selected = index;
}

// ---- keys and timers -----------------------------------------------------------------------------
EqnKeyAnswer eqn_keydown(int key, int *repeat) {
    *repeat = REPEAT_NONE;
    if (!E.active) return EQN_KEY_NOT_ACTIVE;
    // Read before the shift is cleared below; the handlers get this copy, not the live flag.
    bool shifted = key_flags().shift;
    // While a job is running, each call lets it take one more step, and KEY_TICK exists to drive
    // it without a keypress. EXIT calls it with true and ends it. E_INTERRUPTIBLE means that work
    // remains, so other real keys only beep.
    if (continuation_job() != nullptr) {
        if (key == KEY_SHIFT) {
            eng_set_shift(!key_flags().shift);
        } else if (key != KEY_TICK) {
            eng_set_shift(false);
            if (key == KEY_EXIT) {
                continuation_job()(true);
                continuation_end();
                return EQN_KEY_HANDLED;
            }
        }
        ErrorCode r = continuation_job()(false);
        if (r == E_INTERRUPTIBLE) {
            if (key != KEY_TICK && key != KEY_SHIFT) beep();
            return EQN_KEY_PRINTING;
        }
        continuation_end();
        // The job is done: a real key goes on as typed.
        if (key == KEY_TICK || key == KEY_SHIFT) return EQN_KEY_HANDLED;
    } else {
        if (key == KEY_TICK) return EQN_KEY_HANDLED;
        if (key == KEY_SHIFT) {
            eng_set_shift(!key_flags().shift);
            return EQN_KEY_HANDLED;
        }
        eng_set_shift(false);
    }
    if (E.result != nullptr) {
        // A key removes the displayed result and then still does its own work; only an unshifted
        // backspace does nothing beyond removing it.
        val_free(E.result);
        E.result = nullptr;
        if (key == KEY_BACKSPACE && !shifted) {
            eqn_redraw();
            return EQN_KEY_HANDLED;
        }
    }
    if (E.message != 0) {
        if (shifted && key == KEY_EXIT) {
            turn_off();
            return EQN_KEY_HANDLED;
        }
        // Here the key is used up by dismissing the message. The blink has to be restarted because
        // its timer is not renewed while a message is showing.
        E.message = 0;
        if (E.cursor != -1) eqn_restart_cursor_blink();
        eqn_redraw();
        return EQN_KEY_HANDLED;
    }
    if (E.prompt == EQN_PROMPT_NUMBER) return eqn_key_numeric_entry(key, shifted);
    if (E.prompt != 0) return key_prompt(key, shifted);
    if (E.menu == EQN_MENU_PRINT1) return eqn_key_print_menu(key, shifted);
    if (E.menu == EQN_MENU_PRINT2) return eqn_key_print_menu_page2(key, shifted);
    if (E.menu >= EQN_MENU_MODES && E.menu <= 32) return eqn_key_mode_menus(key, shifted, repeat);
    if (E.cursor == -1) return list_key(key, shifted, repeat);
    return eqn_key_editing(key, shifted, repeat);
}

int eqn_repeat_key() {
    if (!E.active) return -1;
    if (E.repeat_key < 0) return REPEAT_NONE;
    int kind = REPEAT_NONE;
    if (E.cursor == -1) {
        const int key = E.repeat_key;
        // With several list rows the top and bottom positions are never
        // shown, so the first and last entries are the ends.
        const bool one_row = disp_screen().rows - E.header_shown - 1 == 1;
        // With five entries and one list row, repeating runs from -1 to 5; with several rows it
        // stops at 0 and 4. Moving further would be undone by draw_list while the repeat went on.
        const int first = one_row ? 0 : 1, last = one_row ? E.count : E.count - 1;
        if ((key == KEY_UP && E.selected < first) || (key == KEY_DOWN && E.selected >= last) ||
            (key != KEY_UP && key != KEY_DOWN)) {
            E.repeat_key = -1;
            return 0;
        }
        // Runs the move as if the key had been pressed again, unshifted, and passes on the repeat
        // speed that it asks for.
        list_key(key, false, &kind);
        return kind;
    }
    eqn_key_editing(E.repeat_key, false, &kind);
    return kind;
}

bool eqn_handle_timeout() {
    if (!E.active) return false;
    const int action = E.timer_action;
    // Cleared before the action runs, because the action may set the next timer, as opening the
    // editor does for the blink.
    E.timer_action = EQN_TIMER_NONE;
    switch (action) {
    case EQN_TIMER_REDRAW: eqn_redraw(); break;
    case EQN_TIMER_BLINK:
        // If something covers the editor the blink is not renewed and dies out; whoever returns to
        // the editor must call eqn_restart_cursor_blink.
        if (E.cursor != -1 && E.message == 0 && E.prompt == 0 && E.menu != EQN_MENU_PRINT1 &&
            E.menu != EQN_MENU_PRINT2) {
            E.cursor_shown = !E.cursor_shown;
            eqn_draw_cursor(E.cursor_shown);
            disp_flush();
            E.timer_action = EQN_TIMER_BLINK;
            host_request_timeout3(500);
        }
        break;
    case EQN_TIMER_EDIT_AT: eqn_edit_at_position(E.timer_argument); break;
    default: break;
    }
    return true;
}

// ---- evaluation and errors -------------------------------------------------------------------
ErrorCode eqn_return_from_evaluation() {
    CommandArg none{};
    cmd_rtn(&none);
    eng_set_running(false);
    // The result is set before the list is opened, since the redraw at the end of opening is what
    // shows it. It is a copy, so the value in X stays with the stack.
    val_free(E.result);
    if (stack_top_index() >= 0) E.result = val_duplicate(stack_x());
    else E.result = val_new_string("<Stack Empty>", 13);
    return eqn_open_list(E.context);
}

void eqn_set_error_position(int program, int text_pos) {
    E.error_equation = program;
    E.error_position = text_pos;
}

void eqn_forget_error_of(int program) {
    // Called when an entry is replaced or deleted, so that go_to_last_error does not jump to a
    // slot whose equation is gone.
    if (E.error_equation == program) E.error_equation = -1;
}

// ---- list editing ----------------------------------------------------------------------------
bool eqn_save_edit() {
    // On a false return the edit stays open with its buffer intact, because reopen_list_view is
    // reached only after the entry is in the list.
    Value *v = value_of_text(E.buffer, E.length);
    if (v == nullptr) {
        eqn_show_message(E_INSUFFICIENT_MEMORY);
        return false;
    }
    if (E.is_new) {
        const int at = insert_index();
        // insert_entry disposes of v when it fails, so there is no val_free here, unlike in the
        // branch for an existing entry.
        if (!insert_entry(at, v)) return false;
        E.selected = at;
    } else {
        if (!unshare_list()) {
            val_free(v);
            return false;
        }
        // Taken only after unsharing, which may give the list another body and would leave an
        // earlier pointer aimed at the shared one.
        Value **slot = &E.list->body->items[E.selected];
        if (EquationValue *old = val_as_equation(*slot)) eqn_forget_error_of(old->eqn->slot);
        val_free(*slot);
        *slot = v;
    }
    reopen_list_view();
    return true;
}

bool eqn_delete_selected() {
    if (at_end_position() || !unshare_list()) return false;
    Value **items = E.list->body->items;
    if (EquationValue *eq = val_as_equation(items[E.selected])) eqn_forget_error_of(eq->eqn->slot);
    val_free(items[E.selected]);
    // Closes the gap; E.count and the list's own count must then drop together, because drawing
    // uses the first and the value the second.
    for (int i = E.selected; i < E.count - 1; i++) items[i] = items[i + 1];
    E.count--;
    E.list->count = E.count;
    // Deleting the last of three entries leaves selection 2 with a count of 2, so it steps back to
    // 1. On two rows it stays, and the bottom marker is shown.
    if (!two_rows() && E.selected == E.count && E.selected > 0) {
        E.selected--;
        if (E.display_row > 0) E.display_row--;
    }
    return true;
}

// Takes the names from the selected entry, so it has to run before eqn_delete_selected removes
// that entry.
void eqn_delete_variables() {
    for (const std::string &n : variables_of(entry(E.selected)))
        var_purge(n.data(), static_cast<int>(n.size()), false, true, false);
}

// Hands out pointers into the value itself, not copies. They hold only until the entry is freed or
// replaced, and the length must be used with them.
void eqn_entry_text(const Value *v, const char **text, int *length) {
    if (v != nullptr && v->kind == VK_STRING) {
        const StringValue *s = val_string(v);
        *text = val_get_string_chars(s);
        *length = s->length;
    } else if (v != nullptr && v->kind == VK_EQUATION) {
        const EqnRecord *r = val_equation(v)->eqn;
        *text = r->text;
        *length = r->text_length;
    } else {
        *text = "<Invalid>";
        *length = 9;
    }
}

// ---- clipboard -----------------------------------------------------------------------------------
char *eqn_copy_text() {
    // Room: five UTF-8 bytes a character, plus CR LF per entry and the NUL.
    size_t need = 1;
    auto count_text = [&](const char *, int n) { need += static_cast<size_t>(n) * 5 + 2; };
    const char *t;
    int n;
    if (E.cursor != -1) {
        count_text(E.buffer, E.length);
    } else {
        for (int i = 0; i < E.count; i++) {
            eqn_entry_text(entry(i), &t, &n);
            count_text(t, n);
        }
    }
    char *out = static_cast<char *>(mem_alloc(need));
    if (out == nullptr) {
        eqn_show_message(E_INSUFFICIENT_MEMORY);
        return nullptr;
    }
    size_t at = 0;
    auto put = [&](const char *text, int length) {
        // Converts at most ten characters at a time and advances by the number of bytes that each
        // call reports.
        for (int i = 0; i < length; i += 10) {
            int k = length - i < 10 ? length - i : 10;
            at += host_chars_to_utf8(out + at, text + i, k);
        }
    };
    if (E.cursor != -1) {
        put(E.buffer, E.length);
    } else {
        for (int i = 0; i < E.count; i++) {
            eqn_entry_text(entry(i), &t, &n);
            put(t, n);
            out[at++] = '\r';
            out[at++] = '\n';
        }
    }
    out[at] = 0;
    // The caller receives the buffer and has to free it; null means that the message about memory
    // is already showing.
    return out;
}

void eqn_paste_text(const char *utf8) {
    if (utf8 == nullptr) return;
    // In the editor only the first line of the pasted text is inserted, up to a CR or LF. In the
    // list each line becomes an entry.
    if (E.cursor != -1) {
        int n = 0;
        while (utf8[n] != 0 && utf8[n] != '\r' && utf8[n] != '\n') n++;
        char *buf = static_cast<char *>(mem_alloc(n > 0 ? n : 1));
        if (buf == nullptr) {
            eqn_show_message(E_INSUFFICIENT_MEMORY);
            return;
        }
        int len = key_utf8_to_charset(buf, n, utf8, n);
        eqn_insert_text(buf, len, false);
        mem_free(buf);
        return;
    }
    if (E.count == 0 && !var_reserve(1)) {
        eqn_show_message(E_INSUFFICIENT_MEMORY);
        return;
    }
    const char *p = utf8;
    while (*p != 0) {
        const char *end = p;
        while (*end != 0 && *end != '\r' && *end != '\n') end++;
        const int n = static_cast<int>(end - p);
        // Empty lines are skipped. This also takes care of CR LF, where the LF after the CR looks
        // like one more line of length 0.
        if (n > 0) {
            char *buf = static_cast<char *>(mem_alloc(n));
            Value *v = nullptr;
            if (buf != nullptr) {
                int len = key_utf8_to_charset(buf, n, p, n);
                v = value_of_text(buf, len);
                mem_free(buf);
            }
            // Covers both a missing buffer and a failed value. Entries pasted before this point
            // stay in the list.
            if (v == nullptr) {
                eqn_show_message(E_INSUFFICIENT_MEMORY);
                return;
            }
            const int at = insert_index();
            if (!insert_entry(at, v)) return;
            // Selecting each new entry keeps the lines in order: from selection 1 they go to 2, 3
            // and 4 instead of each landing above the one before.
            E.selected = at;
        }
        // Steps over the line end but not over the NUL, which has to stay in place to end the
        // loop.
        p = *end != 0 ? end + 1 : end;
    }
    eqn_redraw();
}
