// The equation list's print and mode menus, the number entry for SIZE,
// WSIZE and the display modes, and the print job.
#include <cstdio>
#include <cstring>

#include "core/command_arg.h"
#include "core/command_numbers.h"
#include "core/command_table.h"
#include "core/continuation.h"
#include "core/eng.h"
#include "core/exec.h"
#include "core/keys.h"
#include "display/disp_bitmap.h"
#include "display/menu_keys.h"
#include "display/menus.h"
#include "display/print_lines.h"
#include "display/redisplay.h"
#include "equations/eqn_editor.h"
#include "equations/eqn_list.h"
#include "equations/eqn_list_internal.h"
#include "numbers/base.h"
#include "memory/flags.h"
#include "numbers/value.h"
#include "memory/variables.h"

using namespace eqn_list_detail;

// ---- print and mode menus -----------------------------------------------------------------
namespace {

// Handles keys for the mode and print menus and draws the number prompt and print rows, all
// working on this one shared catalogue record. A mode key either opens the number prompt, shows a
// timed readout or runs a command; the prompt collects digits in the record until they are
// applied. Print keys record what to print and start a continuation, which then prints one entry
// per call.
EqnCatalogState &E = eqn_detail::catalog;

// Gives the setting in force now, shown beside the digits being typed. For SIZE this is the
// element count of REGS, so a 5 by 5 matrix gives 25; if REGS is missing or is not a matrix the
// answer is 0.
int numeric_current() {
    switch (E.entry_command) {
    case CMD_SIZE: {
        Value *r = var_find("REGS", 4, nullptr);
        if (r != nullptr && r->kind == VK_REAL_MATRIX)
            return val_real_matrix(r)->rows * val_real_matrix(r)->columns;
        if (r != nullptr && r->kind == VK_COMPLEX_MATRIX)
            return val_complex_matrix(r)->rows * val_complex_matrix(r)->columns;
        return 0;
    }
    case CMD_WSIZE: return base_state().word_size;
    default: return flag_display_digits();
    }
}

}  // namespace

// Draws the prompt in one of two forms, chosen by the digit count: the finished value once all
// places are filled, otherwise the typed digits, underscores and the current setting.
void eqn_list_detail::draw_numeric_entry() {
    char line[64];
    const char *name = command_table[E.entry_command].name;
    int n = command_table[E.entry_command].name_length;
    std::memcpy(line, name, n);
    line[n++] = ' ';
    // The limit fixes the width: four places for SIZE, two for the others. eqn_key_numeric_entry
    // derives it the same way, and the two must agree.
    const int places = E.entry_max >= 1000 ? 4 : 2;
    if (E.entry_digits >= places) {
        n += std::snprintf(line + n, sizeof line - n, E.entry_value < 100 ? "%02d" : E.entry_value < 1000 ? "%03d" : "%d",
                           E.entry_value);
    } else {
        // Digits are rebuilt from the count, not just the value, so leading zeros stay visible.
        // Typing 0 then 5 for SIZE leaves value 5 and count 2, which draws as "05__".
        int v = E.entry_value;
        char digits[8];
        for (int i = E.entry_digits - 1; i >= 0; i--) {
            digits[i] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        for (int i = 0; i < E.entry_digits; i++) line[n++] = digits[i];
        for (int i = E.entry_digits; i < places; i++) line[n++] = '_';
        n += std::snprintf(line + n, sizeof line - n, " (Curr: %02d)", numeric_current());
    }
    disp_draw_text(0, 0, line, n > disp_screen().cols ? disp_screen().cols : n);
}

namespace {

void open_numeric_entry(int command) {
    E.prompt = EQN_PROMPT_NUMBER;
    E.entry_command = command;
    E.entry_value = 0;
    E.entry_digits = 0;
    // The largest value each command takes from the keypad.
    E.entry_min = command == CMD_WSIZE ? 1 : 0;
    // Besides capping the value, this limit decides how many places the prompt has.
    E.entry_max = command == CMD_SIZE ? 9999 : command == CMD_WSIZE ? 64 : 11;
    eqn_redraw();
}

// Writes straight to the top row without storing the text anywhere; the redraw timer wipes it
// after two seconds. The cut at 22 characters also keeps the read inside the caller's 32-byte
// buffer.
void show_readout(const char *text, int n) {
    disp_clear_row(0);
    disp_draw_text(0, 0, text, n > 22 ? 22 : n);
    disp_flush();
    set_timer(EQN_TIMER_REDRAW, 2000);
}

// Carries out the completed entry. Callers set the digit count to the full width first, so the
// redraw here shows the finished number before the command acts.
void apply_numeric_entry() {
    const int v = E.entry_value;
    eqn_redraw();
    switch (E.entry_command) {
    case CMD_SIZE: {
        CommandArg arg{};
        arg.kind = AK_NUMBER;
        arg.payload.num = v;
        ErrorCode r = exec_invoke(CMD_SIZE, &arg);
        if (r != E_NONE) {
            // The prompt stays open after a failure, emptied so that another size can be typed.
            E.entry_value = E.entry_digits = 0;
            eqn_show_message(r);
            return;
        }
        break;
    }
    case CMD_WSIZE: base_set_word_size(v); break;
    default:
        // FIX sets the first flag, ENG the second, and SCI leaves both clear. The digit count is
        // stored separately.
        flag_put(FLAG_FIX_OR_ALL, E.entry_command == CMD_FIX);
        flag_put(FLAG_ENG_OR_ALL, E.entry_command == CMD_ENG);
        flag_set_display_digits(v);
        break;
    }
    E.prompt = 0;
    // The prompt is already closed, but the finished line stays on the display until this short
    // delay ends.
    set_timer(EQN_TIMER_REDRAW, 250);
}

int digit_of_key(int key) {
    static const int keys[10] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};
    for (int d = 0; d < 10; d++)
        if (keys[d] == key) return d;
    return -1;
}

const MenuDef &mode_menu(int id) { return menu_table[id]; }

// Tells the caller whether the command just run left a job behind that still has to be called.
EqnKeyAnswer print_busy_or_done() { return continuation_job() != nullptr ? EQN_KEY_PRINTING : EQN_KEY_HANDLED; }

// ---- the print job --------------------------------------------------------------------------
ErrorCode print_continuation(bool interrupted) { return eqn_print_step(interrupted); }

}  // namespace

EqnKeyAnswer eqn_key_numeric_entry(int key, bool shifted) {
    if (shifted) {
        if (key == KEY_EXIT) turn_off();
        else beep();
        return EQN_KEY_HANDLED;
    }
    const int places = E.entry_max >= 1000 ? 4 : 2;
    const int d = digit_of_key(key);
    if (d >= 0) {
        int v = E.entry_value * 10 + d;
        // With a limit of 11, typing 1 then 2 gives 12 and is stored as 11. Only the last place
        // can overflow, so the clamped value is applied at once.
        if (v > E.entry_max) v = E.entry_max;
        // A word size of zero is refused at the last place, and the state is left as it was: after
        // 0, a second 0 beeps and another digit may follow. A leading zero is fine, so 0 then 8
        // gives 8.
        if (E.entry_command == CMD_WSIZE && E.entry_digits + 1 >= places && v == 0) {
            beep();
            return EQN_KEY_HANDLED;
        }
        E.entry_value = v;
        E.entry_digits++;
        if (E.entry_digits >= places) apply_numeric_entry();
        else eqn_redraw();
        return EQN_KEY_HANDLED;
    }
    switch (key) {
    case KEY_BACKSPACE:
        // Removes one typed place, leading zeros included; with nothing typed it closes the
        // prompt.
        if (E.entry_digits > 0) {
            E.entry_value /= 10;
            E.entry_digits--;
        } else {
            E.prompt = 0;
        }
        eqn_redraw();
        return EQN_KEY_HANDLED;
    case KEY_ENTER:
        // With nothing typed the value is 0, which is below the minimum only for WSIZE.
        if (E.entry_value < E.entry_min) {
            beep();
            return EQN_KEY_HANDLED;
        }
        // A short entry counts as complete, so it is drawn without underscores or the current
        // setting.
        E.entry_digits = places;
        apply_numeric_entry();
        return EQN_KEY_HANDLED;
    case KEY_EXIT:
        E.prompt = 0;
        eqn_redraw();
        return EQN_KEY_HANDLED;
    default: beep(); return EQN_KEY_HANDLED;
    }
}

EqnKeyAnswer eqn_key_mode_menus(int key, bool shifted, int *repeat) {
    if (key == KEY_EXIT) {
        if (shifted) {
            turn_off();
        } else {
            E.menu = EQN_MENU_NONE;
            eqn_redraw();
        }
        return EQN_KEY_HANDLED;
    }
    // Shifted, these two keys jump between the MODES and DISP rows, and beep if that group is
    // already showing. They must be tested before the general refusal of shifted keys below.
    if (key == KEY_SIGN || key == KEY_EXPONENT) {
        if (!shifted) return EQN_KEY_HANDLED;
        if (key == KEY_SIGN && E.menu >= EQN_MENU_DISP) eqn_choose_menu(EQN_MENU_MODES);
        else if (key == KEY_EXPONENT && E.menu < EQN_MENU_DISP) eqn_choose_menu(EQN_MENU_DISP);
        else beep();
        eqn_redraw();
        return EQN_KEY_HANDLED;
    }
    if (shifted) {
        beep();
        return EQN_KEY_HANDLED;
    }
    if (key == KEY_UP || key == KEY_DOWN) {
        const MenuDef &m = mode_menu(E.menu);
        E.menu = key == KEY_UP ? m.prev : m.next;
        *repeat = REPEAT_MOVE;
        eqn_redraw();
        return EQN_KEY_HANDLED;
    }
    if (key < KEY_MENU1 || key > KEY_MENU6) {
        beep();
        return EQN_KEY_HANDLED;
    }
    const MenuItem &item = mode_menu(E.menu).items[key_menu_index(key)];
    // A menu position holding no command becomes CMD_NULL, which beeps.
    const int command = menu_item_is_command(item) ? menu_item_command(item) : CMD_NULL;
    char text[32];
    int n;
    switch (command) {
    case CMD_FIX:
    case CMD_SCI:
    case CMD_ENG:
    case CMD_SIZE:
    case CMD_WSIZE: open_numeric_entry(command); return EQN_KEY_HANDLED;
    case CMD_NULL:
    case CMD_SETDS: beep(); return EQN_KEY_HANDLED;
    case CMD_WSIZE_Q: n = std::snprintf(text, sizeof text, "WSIZE = %02d", base_state().word_size); break;
    case CMD_WIDTH: n = std::snprintf(text, sizeof text, "WIDTH = %d", disp_screen().width); break;
    case CMD_HEIGHT: n = std::snprintf(text, sizeof text, "HEIGHT = %d", disp_screen().height); break;
    case CMD_GETDS: n = std::snprintf(text, sizeof text, "Rows = %d, Cols = %d", disp_screen().rows, disp_screen().cols); break;
    default: {
        CommandArg arg{};
        exec_invoke(command, &arg);
        eqn_redraw();
        return EQN_KEY_HANDLED;
    }
    }
    // Only the four query commands get here; every other case has returned, so the text and its
    // length are set.
    show_readout(text, n);
    return EQN_KEY_HANDLED;
}

// Also serves EXIT for the second page. Keys that start or run something end by reporting whether
// a job is still going.
EqnKeyAnswer eqn_key_print_menu(int key, bool shifted) {
    if (key == KEY_EXIT) {
        if (shifted) {
            turn_off();
            return EQN_KEY_HANDLED;
        }
        eqn_restore_menu();
        // A cursor other than -1 means an equation is being edited, so its blinking has to resume.
        if (E.cursor != -1) eqn_restart_cursor_blink();
        eqn_redraw();
        return EQN_KEY_HANDLED;
    }
    if (shifted) {
        beep();
        return EQN_KEY_HANDLED;
    }
    if (key == KEY_UP || key == KEY_DOWN) {
        E.menu = EQN_MENU_PRINT2;
        eqn_redraw();
        return EQN_KEY_HANDLED;
    }
    // The sixth key is left out of this check, so ADV runs even with the printer flag clear.
    if (key >= KEY_MENU1 && key <= KEY_MENU5 && !flag_is_set(FLAG_PRINTER)) {
        eqn_show_message(E_PRINTING_IS_DISABLED);
        return EQN_KEY_HANDLED;
    }
    CommandArg none{};
    switch (key) {
    case KEY_MENU1:
        if (at_end_position()) {
            beep();
            return EQN_KEY_HANDLED;
        }
        eqn_start_print(false);
        break;
    case KEY_MENU2:
        if (E.count == 0) {
            beep();
            return EQN_KEY_HANDLED;
        }
        eqn_start_print(true);
        break;
    case KEY_MENU3: {
        ErrorCode ignored;
        if (!run_on_selected_equation(command_table[CMD_EQNVAR].handler, &ignored)) return EQN_KEY_HANDLED;
        break;
    }
    case KEY_MENU4: exec_invoke(CMD_PRUSR, &none); break;
    case KEY_MENU5: exec_invoke(CMD_PRSTK, &none); break;
    case KEY_MENU6: exec_invoke(CMD_ADV, &none); break;
    default: beep(); return EQN_KEY_HANDLED;
    }
    return print_busy_or_done();
}

EqnKeyAnswer eqn_key_print_menu_page2(int key, bool shifted) {
    if (key == KEY_EXIT) return eqn_key_print_menu(key, shifted);
    if (shifted) {
        beep();
        return EQN_KEY_HANDLED;
    }
    switch (key) {
    case KEY_MENU1: flag_set(FLAG_PRINTER); break;
    case KEY_MENU2: flag_clear(FLAG_PRINTER); break;
    case KEY_MENU3:
    case KEY_MENU4:
    case KEY_MENU5:
    case KEY_MENU6: {
        // The key offset doubles as two flag bits, trace high and stack low: MAN 0, NORM 1, TRACE
        // 2, STRACE 3. The fifth key gives 2, so trace is set and stack cleared. This relies on
        // consecutive key codes.
        const int m = key - KEY_MENU3;
        flag_put(FLAG_PRINT_TRACE, (m >> 1) & 1);
        flag_put(FLAG_PRINT_STACK, m & 1);
        break;
    }
    case KEY_UP:
    case KEY_DOWN: E.menu = EQN_MENU_PRINT1; break;
    default: beep(); return EQN_KEY_HANDLED;
    }
    eqn_redraw();
    return EQN_KEY_HANDLED;
}

void eqn_draw_print_menu1() {
    // The order must match the key cases in eqn_key_print_menu.
    static const char *labels[6] = {"EQ", "LISTEQ", "VARS", "LISTVARS", "PRSTK", "ADV"};
    for (int k = 0; k < 6; k++) draw_key(k + 1, labels[k]);
}

void eqn_draw_print_menu2() {
    static const char *labels[6] = {"PRON", "PROFF", "MAN", "NORM", "TRACE", "STRACE"};
    const bool on = flag_is_set(FLAG_PRINTER);
    const int mode = 2 * flag_is_set(FLAG_PRINT_TRACE) + flag_is_set(FLAG_PRINT_STACK);
    for (int k = 0; k < 6; k++) {
        // The first two labels show the printer flag; the other four compare their position, less
        // two, with the mode number built from the same two bits the keys set.
        bool marked = k == 0 ? on : k == 1 ? !on : mode == k - 2;
        // Fits the longest label, six characters, plus the mark; no terminator is needed because
        // the length is passed.
        char text[8];
        int n = static_cast<int>(std::strlen(labels[k]));
        std::memcpy(text, labels[k], n);
        if (marked) text[n++] = static_cast<char>(CHAR_SELECT_MARK);
        menu_draw_key(k, false, false, text, n, false);
    }
}

// Prints nothing itself: it records the starting entry and registers the job, so the selection may
// be read only here.
ErrorCode eqn_start_print(bool all) {
    E.print_all = all;
    E.print_index = all ? 0 : E.selected;
    continuation_begin(print_continuation);
    eng_update_annunciators({.print = 1});
    return E_NONE;
}

// Prints one entry per call, and E_INTERRUPTIBLE asks for another. With three entries, the calls
// for index 0 and 1 return it and the call for index 2 ends the job.
ErrorCode eqn_print_step(bool interrupted) {
    // The print annunciator goes off however the job ends.
    if (interrupted) {
        eng_update_annunciators({.print = 0});
        return E_STOP;
    }
    if (E.print_all) print_line(nullptr, 0, true);
    const char *text;
    int length;
    // A single print while the editor is open takes the text being edited, not the stored entry. A
    // whole-list print reads the stored entries.
    if (!E.print_all && E.cursor != -1) {
        text = E.buffer;
        length = E.length;
    } else {
        eqn_entry_text(entry(E.print_index), &text, &length);
    }
    print_text_wrapped(text, length, true);
    if (E.print_all && E.print_index + 1 < E.count) {
        E.print_index++;
        return E_INTERRUPTIBLE;
    }
    eng_update_annunciators({.print = 0});
    return E_NONE;
}
