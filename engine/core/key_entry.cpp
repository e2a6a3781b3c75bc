// Number and command-line entry: which keys belong to an entry, starting,
// editing and completing it.  While a number is typed its value stands in X
// (in program mode in number_entry().value).  Every append checks the buffer's room,
// so no path (leading zeros, regrouping, unit text) can run past it.
//
// Map of this file:
//   entry keys
//   text helpers and the value
//   starting an entry
//   keys during an entry and completing it
//   editing
#include "core/keys.h"
#include "core/key_state_own.h"
#include "vornak_keys.h"

#include <cstring>
#include <string>

#include "core/entry.h"
#include "core/program.h"
#include "core/run_loop.h"
#include "display/disp_bitmap.h"
#include "display/disp_error.h"
#include "display/menu_levels.h"
#include "display/print_trace.h"
#include "display/redisplay.h"
#include "numbers/base.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "numbers/real_parse.h"
#include "memory/stack.h"
#include "numbers/unit_expr.h"
#include "numbers/value.h"
#include "vornak_chars.h"

// Turns key presses into a number, optionally followed by '_' and a unit, held as text in
// number_entry_own().buffer with an explicit length. key_entry_start makes room in X or moves to a
// new program line, and key_entry_keydown then edits the text and recomputes the value after
// changes to the number. The dispatcher must ask key_entry_continues before each further key and
// call key_entry_complete when the answer is no. A nonzero mode means an entry is open, and
// unit_pos is the index of '_' or -1 while there is no unit.
constexpr char UNIT_MARK = '_';


static bool program_mode() { return flag_is_set(FLAG_PROGRAM_MODE); }
// Accepts every menu id from 0 up to MENUID_ALPHA_LAST, so its lower bound differs from the
// function of the same name in key_dispatch.cpp, which starts at MENUID_ALPHA1.
static bool alpha_menu_frontmost() {
    int id = menu_top_id();
    return id >= 0 && id <= MENUID_ALPHA_LAST;
}
// The two marks swap roles with the flag, so text typed under one setting reads differently under
// the other.
static char radix_mark() { return flag_is_set(FLAG_DECIMAL_POINT) ? '.' : ','; }
static char group_mark() { return flag_is_set(FLAG_DECIMAL_POINT) ? ',' : '.'; }

// Closes the entry without completing it: no step is stored and no unit is attached, and the text
// stays in the buffer.
void keys_end_number_entry() { number_entry_own().mode = 0; }

// ---- entry keys -------------------------------------------------------------------------------
bool key_base_digit_ok(bool shift, int key, bool *disabled) {
    *disabled = false;
    // The result says whether the key belongs to number entry at all, and *disabled whether the
    // current base rejects it. In base 8, KEY_9 gives true with *disabled set, so the key does
    // nothing but does not end the entry either. With the hex menu in front, the menu keys stand
    // for digits.
    if (menu_top_id() == MENUID_BASE_HEX && key_is_menu(key)) return true;
    if (shift) return false;
    int base = base_get_mode();
    switch (key) {
    case KEY_0: case KEY_1: return true;
    case KEY_EXPONENT: case KEY_RADIX: *disabled = base != 10; return true;
    case KEY_7: case KEY_4: case KEY_5: case KEY_6: case KEY_2: case KEY_3: *disabled = base == 2; return true;
    case KEY_8: case KEY_9: *disabled = base == 2 || base == 8; return true;
    default: return false;
    }
}

static int digit_value(int key) {
    int d = key_keypad_digit(key);
    if (d >= 0) return d;
    return key_is_menu(key) ? 10 + key_menu_index(key) : -1;   // the hex digits A-F
}

// ---- text helpers and the value -------------------------------------------------------------------
static bool entry_append(char c) {
    // The buffer has no terminator, so it may be filled to its last byte. When it is full, the
    // text stays unchanged and the caller must handle false.
    if (number_entry_own().length >= ENTRY_BUFFER_SIZE) return false;
    number_entry_own().buffer[number_entry_own().length++] = c;
    return true;
}

static bool entry_insert(int at, char c) {
    if (number_entry_own().length >= ENTRY_BUFFER_SIZE) return false;
    // The tail moves up by one, so memmove is needed for the overlap. An index equal to length is
    // allowed and appends.
    std::memmove(number_entry_own().buffer + at + 1, number_entry_own().buffer + at, static_cast<size_t>(number_entry_own().length - at));
    number_entry_own().buffer[at] = c;
    number_entry_own().length++;
    return true;
}

static void entry_remove(int at) {
    // The index must lie inside the text; nothing checks it here.
    std::memmove(number_entry_own().buffer + at, number_entry_own().buffer + at + 1, static_cast<size_t>(number_entry_own().length - at - 1));
    number_entry_own().length--;
}

static int entry_find(char c) {
    for (int i = 0; i < number_entry_own().length; i++)
        if (number_entry_own().buffer[i] == c) return i;
    return -1;
}

static bool entry_has_nonzero_digit() {
    // Tells a mantissa of zeros, such as 0.00, from a real one; exponent() relies on it before it
    // adds the mark.
    for (int i = 0; i < number_entry_own().length; i++)
        if (number_entry_own().buffer[i] >= '1' && number_entry_own().buffer[i] <= '9') return true;
    return false;
}

static int entry_digit_count() {
    int n = 0;
    for (int i = 0; i < number_entry_own().length; i++) {
        char c = number_entry_own().buffer[i];
        // Separators, signs and radix marks are left out, so "-1,234.5" counts as 5 digits.
        // Leading zeros do count.
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) n++;
    }
    return n;
}

static bool grouped_here() {
    return !program_mode() && base_get_mode() == 10 && number_entry_own().unit_pos < 0;
}

bool key_group_digits(char *text, int *length, int capacity) {
    // Works in two passes: the old separators are stripped into a copy, then the text is rebuilt
    // with new ones in the integer part. Stripping first lets it run after every edit without
    // separators piling up.
    char sep = group_mark(), mark = radix_mark();
    char plain[ENTRY_BUFFER_SIZE + 1];
    int n = 0;
    for (int i = 0; i < *length && n < ENTRY_BUFFER_SIZE; i++)
        if (text[i] != sep) plain[n++] = text[i];
    int digits = 0;
    while (digits < n && plain[digits] != mark && plain[digits] != CHAR_EXPONENT) digits++;
    int start = n > 0 && plain[0] == '-' ? 1 : 0;
    int d = digits - start;
    // A separator is needed after every third digit from the right, except in front of the first
    // digit. For -1234567.8, digits is 8, d is 7 and extra is 2, which gives -1,234,567.8. With
    // grouping off, extra is 0 and the text is only stripped.
    int extra = flag_is_set(FLAG_GROUPING) && d > 3 ? (d - 1) / 3 : 0;
    // The check comes before the first write, so on failure text and length are exactly as passed
    // in; digit() depends on that.
    if (n + extra > capacity) return false;
    int out = 0;
    for (int i = 0; i < n; i++) {
        text[out++] = plain[i];
        int left = digits - 1 - i;   // integer digits still to come
        if (extra > 0 && i >= start && i < digits - 1 && left % 3 == 0) text[out++] = sep;
    }
    *length = out;
    return true;
}

// The text is handed over as typed, separators included.
static int parse_entry(CalcReal *x) { return real_parse(number_entry_own().buffer, number_entry_own().length, x); }

// The typed value into X (number_entry().value in program mode), then a redraw.
static void recompute_value() {
    CalcReal x = real_from_int(0);
    int base = base_get_mode();
    if (base == 10) {
        CalcReal parsed;
        // Text that does not parse, or parses to NaN, leaves x at 0 instead of raising an error in
        // the middle of typing.
        if (parse_entry(&parsed) == REAL_PARSE_OK && !real_isnan(parsed)) x = parsed;
    } else {
        uint64_t v = 0;
        for (int i = 0; i < number_entry_own().length; i++) {
            char c = number_entry_own().buffer[i];
            int digit = c >= 'A' ? c - 'A' + 10 : c - '0';
            // Plain positional evaluation: "1F" in base 16 gives 1 * 16 + 15 = 31. It counts on
            // the buffer holding digits alone, as it does in these bases.
            v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        }
        int w = base_get_word_size();
        // A set top bit makes a signed word negative, so the bits above the word are filled with
        // ones: with 8 bits, FF becomes -1. A 64-bit word needs its own branch, because shifting
        // by 64 is undefined.
        if (flag_is_set(FLAG_SIGNED) && w < 64 && (v >> (w - 1) & 1)) x = real_from_int64(static_cast<int64_t>(v | (~uint64_t{0} << w)));
        else if (flag_is_set(FLAG_SIGNED) && w == 64) x = real_from_int64(static_cast<int64_t>(v));
        else x = real_from_uint64(v);
    }
    if (program_mode()) {
        // In program mode the stack must not change while a line is typed, so the value waits here
        // until the step is stored.
        number_entry_own().value = x;
    } else if (stack_top_index() >= 0) {
        // If no new value can be allocated, X keeps the previous one while the text shows the
        // latest digits.
        if (RealValue *v = val_new_real(x)) {
            stack_replace_x(v);
        }
    }
    disp_redisplay();
}

// ---- starting an entry ------------------------------------------------------------------------------
// Program mode: the insertion point moves behind the current line.
static void move_behind_current_line() {
    if (prog_state().pos.offset < 0) {
        prog_set_offset(0);
    } else {
        int offset = prog_state().pos.offset, command;
        CommandArg arg;
        // The fetch moves offset past the current step. At END the moved offset is discarded, so
        // the number goes in front of END.
        prog_fetch_step(&offset, &command, &arg, false, nullptr);
        if (command != CMD_END) prog_set_offset(offset);
    }
    disp_set_prgm_row(disp_screen().prgm_row + 1);
    disp_redisplay();
}

static bool make_room_in_x() {
    if (flag_is_set(FLAG_LIFT_DISABLED)) {
        // The disabled lift serves one entry: it is used up here, so the next number lifts the
        // stack again.
        flag_clear(FLAG_LIFT_DISABLED);
        if (stack_top_index() >= 0) return true;   // X is overwritten
        // An empty dynamic stack has no X to overwrite: a level is pushed.
    } else if (flag_is_set(FLAG_DYNAMIC_STACK) && !stack_ensure_room(1)) {
        disp_show_error(E_INSUFFICIENT_MEMORY);
        return false;
    }
    RealValue *zero = val_new_real(real_from_int(0));
    // X must exist before typing starts, since recompute_value replaces it and does nothing on an
    // empty stack.
    if (zero == nullptr || stack_push_quiet(zero) != E_NONE) {
        disp_show_error(E_INSUFFICIENT_MEMORY);
        return false;
    }
    return true;
}

bool key_entry_start(bool shift, int key) {
    // A finished number still waiting for its trace is printed first, before the new entry takes
    // over the buffer and X.
    if (key_flags_own().trace_number_pending) print_trace_command(CMD_NULL, nullptr);
    if (program_mode()) {
        ErrorCode err = E_NONE;
        DirSlot slot{prog_state().pos.dir, prog_state().pos.program};
        // Program lines can be typed only into a program of the current directory that is not
        // locked. The refusal comes before any entry state changes.
        if (dir_current() == nullptr || prog_state().pos.dir != dir_current()->id) err = E_RESTRICTED_OPERATION;
        else if (dir_program_is_locked(slot)) err = E_PROGRAM_LOCKED;
        if (err != E_NONE) {
            disp_show_error(err);
            disp_redisplay();
            return false;
        }
    } else if (!make_room_in_x()) {
        disp_redisplay();
        return false;
    }
    number_entry_own().length = 0;
    number_entry_own().unit_pos = -1;
    // This has to be read before FLAG_DATA_INPUT is set below, or it would always be false. It
    // picks mode 2, which later decides the command used when the entry is deleted again.
    bool dynamic_fresh = !program_mode() && flag_is_set(FLAG_DYNAMIC_STACK) && !flag_is_set(FLAG_DATA_INPUT);
    number_entry_own().mode = dynamic_fresh ? 2 : 1;
    if (program_mode()) {
        move_behind_current_line();
    } else {
        flag_set(FLAG_DATA_INPUT);
        key_flags_own().var_menu_last_key = false;
        disp_redisplay();
    }
    // The key that opens the entry takes the same path as later ones, so the first character is
    // checked by the same rules.
    key_entry_keydown(shift, key);
    return true;
}

// ---- keys during an entry and completing it -----------------------------------------------------------
bool key_entry_continues(bool shift, int key) {
    bool disabled;
    int base = base_get_mode();
    if (base == 16 && key == KEY_MENU1 && menu_top_id() == MENUID_BASE) return true;   // opens A..F
    // The disabled result is ignored on purpose: a digit the base rejects still belongs to the
    // entry and must not complete it.
    if (key_base_digit_ok(shift, key, &disabled)) return true;
    if (!shift && key == KEY_SIGN && base == 10 && !key_base_arith_active()) return true;
    if (!shift && key == KEY_BACKSPACE) return true;
    if (shift && key == KEY_RADIX && base == 10) return true;
    // While such a menu is in front, nearly every key can be part of the unit text, so only ENTER
    // ends the entry.
    return alpha_menu_frontmost() && key != KEY_ENTER;
}

// The typed text up to '_' and the normalised unit; false when the unit
// text does not parse.
static bool normalised_unit(std::string *unit) {
    int from = number_entry_own().unit_pos + 1;
    return unit_normalize_text(number_entry_own().buffer + from, number_entry_own().length - from, unit);
}

static void reopen_with_beep() {
    // key_entry_complete has already set mode to 0; setting it back keeps the typed text open for
    // correction.
    number_entry_own().mode = 1;
    disp_beep_error();
}

static bool complete_in_program_mode() {
    // The extra 64 bytes leave room for a normalised unit that is longer than what was typed, and
    // for the terminator.
    char text[ENTRY_BUFFER_SIZE + 64];
    int n = number_entry_own().length;
    std::memcpy(text, number_entry_own().buffer, static_cast<size_t>(n));
    bool with_unit = number_entry_own().unit_pos >= 0;
    if (with_unit) {
        std::string unit;
        if (!normalised_unit(&unit)) {
            reopen_with_beep();
            return true;
        }
        // An empty unit drops the '_' as well. For "12_m", unit_pos is 2, so n becomes 3 and the
        // unit is copied in behind the mark.
        n = unit.empty() ? number_entry_own().unit_pos : number_entry_own().unit_pos + 1;
        // One byte is held back for the terminator, and a unit longer than the remaining room is
        // cut.
        size_t room = sizeof text - 1 - static_cast<size_t>(n);
        size_t k = unit.size() < room ? unit.size() : room;
        std::memcpy(text + n, unit.data(), k);
        n += static_cast<int>(k);
    }
    text[n] = 0;
    CommandArg arg;
    arg.kind = AK_LITERAL;
    arg.number = number_entry_own().value;
    // The step takes both the value and the typed text. If storing fails, the row does not
    // advance.
    if (prog_store_step(prog_state().pos.offset, CMD_NUMBER, &arg, text)) disp_set_prgm_row(disp_screen().prgm_row + 1);
    if (with_unit) {
        menu_set(0, -1);
        disp_redisplay();
        return true;
    }
    return false;
}

static void complete_with_unit() {
    // A '_' with nothing behind it is ignored, and X keeps the plain number.
    if (number_entry_own().unit_pos >= 0 && number_entry_own().length > number_entry_own().unit_pos + 1) {
        std::string unit;
        if (!normalised_unit(&unit)) {
            // The entry is open again, so the number is no longer ready to be traced.
            key_flags_own().trace_number_pending = false;
            reopen_with_beep();
            return;
        }
        if (stack_top_index() >= 0 && stack_x()->kind == VK_REAL && !unit.empty()) {
            // x refers into the value now in X, so the unit value has to be built before X is
            // replaced.
            const CalcReal &x = val_real(stack_x())->x;
            Value *u = val_new_unit(x, unit.data(), static_cast<int>(unit.size()));
            if (u == nullptr) {
                disp_beep_error();
            } else {
                stack_replace_x(u);
            }
        }
    }
    menu_set(0, -1);
    disp_redisplay();
}

bool key_entry_complete(bool shift, int key) {
    // The mode is cleared first, so that a unit that fails to parse can set it again through
    // reopen_with_beep.
    number_entry_own().mode = 0;
    if (program_mode()) {
        if (complete_in_program_mode()) return true;
    } else {
        if (print_tracing()) key_flags_own().trace_number_pending = true;
        if (alpha_menu_frontmost()) {
            complete_with_unit();
            return true;
        }
    }
    // On the dynamic stack, ENTER after typing just ends the entry. Returning true keeps the key
    // from going on to its own command.
    if (flag_is_set(FLAG_DYNAMIC_STACK) && !shift && key == KEY_ENTER) {
        disp_redisplay();
        return true;
    }
    return false;
}

// ---- editing ----------------------------------------------------------------------------------------
// The entry ends because its last character went: the key-up command clears
// or drops what it left in X.
static void end_by_removing_last(int was) {
    number_entry_own().mode = 0;
    if (program_mode()) {
        // Back to the line before the insertion point: derived from the
        // program, so that it holds after a restart in mid-entry too.
        prog_set_offset(prog_line_to_offset(prog_offset_to_line(prog_state().pos.offset) - 1));
        disp_set_prgm_row(disp_screen().prgm_row - 1);
        disp_redisplay();
        return;
    }
    if (!flag_is_set(FLAG_DYNAMIC_STACK)) key_pending_own().command = CMD_CLX;
    else key_pending_own().command = was == 1 ? CMD_DROP : CMD_DROP_CLEAR_22;
}

static void arm_char_repeat(bool shift, int key) {
    if (entry_prefs().auto_repeat_enabled) key_arm_repeat(REPEAT_TYPE, shift, key);
}

static void backspace(bool shift, int key) {
    // Removing the last character ends the entry, with shift as well; the beep for shift applies
    // only to longer text.
    if (number_entry_own().length <= 1) return end_by_removing_last(number_entry_own().mode);
    if (shift) {
        disp_beep_error();
        return;
    }
    char removed = number_entry_own().buffer[--number_entry_own().length];
    // Taking a digit away shifts the groups: "1,234" is first cut to "1,23" and then regrouped as
    // "123".
    if (grouped_here()) key_group_digits(number_entry_own().buffer, &number_entry_own().length, ENTRY_BUFFER_SIZE);
    arm_char_repeat(shift, key);
    // The '_' itself was removed, as when "12_" shrinks to length 2, equal to unit_pos. The text
    // is a plain number again, so the unit menu closes and the value is recomputed.
    if (removed == UNIT_MARK && number_entry_own().length == number_entry_own().unit_pos) {
        number_entry_own().unit_pos = -1;
        menu_set(0, -1);
        recompute_value();
    } else if (number_entry_own().unit_pos >= 0) {
        disp_redisplay();
    } else {
        recompute_value();
    }
}

static void append_unit_char(char c) {
    if (!entry_append(c)) return;
    // The repeat is armed with the character, not the menu key pressed, because the menu may have
    // changed by the time it repeats. The unsigned cast keeps characters above 127 from turning
    // negative.
    if (entry_prefs().auto_repeat_enabled) key_arm_repeat(REPEAT_TYPE, false, KEY_CHAR_BASE + static_cast<unsigned char>(c));
    disp_redisplay();
}

// The unit part is typed through the ALPHA menus.
static void unit_keydown(bool shift, int key) {
    if (key >= KEY_CHAR_BASE && key < KEY_COMMAND_BASE) return append_unit_char(static_cast<char>(key - KEY_CHAR_BASE));
    if (key == KEY_BACKSPACE) return backspace(shift, key);
    const MenuDef *menu = menu_def(menu_state().levels[MENU_LEVEL_ARG]);
    if (key_is_menu(key) && menu != nullptr) {
        const MenuItem &item = menu->items[key_menu_index(key)];
        // An item whose id names another menu opens it; other items type the first character of
        // their title.
        if (item.id >= 2 && item.id < MENU_COUNT && item.title_length > 0) {
            menu_set(MENU_LEVEL_ARG, item.id);
            disp_redisplay();
            return;
        }
        if (item.title_length == 0) return disp_beep_error();
        char c = item.title[0];
        if (shift && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        append_unit_char(c);
        // After a letter the parent menu comes back, ready for the next choice.
        if (menu->parent >= 0) menu_set(MENU_LEVEL_ARG, menu->parent);
        disp_redisplay();
        return;
    }
    if (key == KEY_UP || key == KEY_DOWN) {
        if (shift || menu == nullptr) return disp_beep_error();
        menu_set(MENU_LEVEL_ARG, key == KEY_UP ? menu->prev : menu->next);
        disp_redisplay();
        return;
    }
    if (key == KEY_EXIT) {
        if (menu != nullptr && menu->parent >= 0) {
            menu_set(MENU_LEVEL_ARG, menu->parent);
        } else {
            // EXIT at the top menu gives up the unit: cutting at unit_pos removes the '_' too, so
            // "12_km" becomes "12" and the number entry goes on.
            number_entry_own().length = number_entry_own().unit_pos;
            number_entry_own().unit_pos = -1;
            menu_set(MENU_LEVEL_ARG, -1);
            recompute_value();
            return;
        }
        disp_redisplay();
        return;
    }
    if (shift) {
        if (key == KEY_RCL) return append_unit_char('%');
        if (key == KEY_ROLL_DOWN) return append_unit_char(CHAR_PI);
        return disp_beep_error();
    }
    // The radix key types '.' here whatever the radix setting is. A key not listed beeps and
    // leaves the text alone.
    static const struct { int key; char c; } typed[] = {
        {KEY_EXPONENT, CHAR_EXPONENT}, {KEY_7, '7'}, {KEY_8, '8'}, {KEY_9, '9'}, {KEY_DIV, CHAR_DIVIDE},
        {KEY_4, '4'}, {KEY_5, '5'}, {KEY_6, '6'}, {KEY_MUL, CHAR_MULTIPLY}, {KEY_1, '1'}, {KEY_2, '2'},
        {KEY_3, '3'}, {KEY_SUB, '-'}, {KEY_0, '0'}, {KEY_RADIX, '.'}, {KEY_ADD, '+'}};
    for (const auto &t : typed)
        if (t.key == key) return append_unit_char(t.c);
    disp_beep_error();
}

static void sign_change() {
    int mark = entry_find(CHAR_EXPONENT);
    if (mark < 0) {
        // Changing the sign of a lone '-' leaves nothing, so the entry ends as if the last
        // character had been deleted, with X first set back to 0.
        if (number_entry_own().length == 1 && number_entry_own().buffer[0] == '-') {
            if (!program_mode() && stack_top_index() >= 0) {
                if (RealValue *zero = val_new_real(real_from_int(0))) {
                    stack_replace_x(zero);
                }
            }
            return end_by_removing_last(number_entry_own().mode);
        }
        if (number_entry_own().length > 0 && number_entry_own().buffer[0] == '-') entry_remove(0);
        else if (!entry_insert(0, '-')) return;
        return recompute_value();
    }
    // Once there is an exponent mark, the key changes the sign of the exponent, which stands
    // directly behind it.
    bool had_minus = mark + 1 < number_entry_own().length && number_entry_own().buffer[mark + 1] == '-';
    if (had_minus) entry_remove(mark + 1);
    else if (!entry_insert(mark + 1, '-')) return;
    CalcReal x;
    if (parse_entry(&x) != REAL_PARSE_OK) {
        // If the changed text does not parse, the edit is reversed exactly, so the entry keeps its
        // last good text.
        if (had_minus) entry_insert(mark + 1, '-');
        else entry_remove(mark + 1);
        return;
    }
    recompute_value();
}

static void exponent() {
    if (entry_find(CHAR_EXPONENT) >= 0) return;
    // An exponent needs a nonzero mantissa, so empty or all-zero text is replaced by 1. Sign and
    // radix mark are kept: "-0.0" becomes "-1." before the exponent mark is added.
    if (!entry_has_nonzero_digit()) {
        bool minus = number_entry_own().length > 0 && number_entry_own().buffer[0] == '-';
        bool radix = entry_find(radix_mark()) >= 0;
        number_entry_own().length = 0;
        if (minus) entry_append('-');
        entry_append('1');
        if (radix) entry_append(radix_mark());
    }
    entry_append(CHAR_EXPONENT);
    recompute_value();
}

static void unit_mark() {
    // A unit needs at least one digit in front of it, and there can be only one mark.
    if (entry_find(UNIT_MARK) >= 0 || entry_digit_count() == 0) return;
    // Room is checked before unit_pos is set, so that it cannot point at a '_' that was not added.
    if (number_entry_own().length >= ENTRY_BUFFER_SIZE) return;
    number_entry_own().unit_pos = number_entry_own().length;
    entry_append(UNIT_MARK);
    menu_set(MENU_LEVEL_ARG, MENUID_ALPHA1);
    disp_redisplay();
}

static void radix() {
    if (number_entry_own().length == 0 || (number_entry_own().length == 1 && number_entry_own().buffer[0] == '-')) {
        // Both characters go in or neither does, so a nearly full buffer cannot end up with a
        // stray zero.
        if (number_entry_own().length + 2 > ENTRY_BUFFER_SIZE) return;
        entry_append('0');
        entry_append(radix_mark());
        return recompute_value();
    }
    // A second radix mark, or one inside the exponent, is ignored.
    if (entry_find(radix_mark()) >= 0 || entry_find(CHAR_EXPONENT) >= 0) return;
    if (entry_append(radix_mark())) recompute_value();
}

// In bases 2, 8 and 16 the digits must fit the word size.
static bool fits_word_size(int base) {
    // d is the number of bits per digit and n the digits a word needs, rounded up. With 16 bits in
    // base 8, d is 3 and n is 6.
    int d = base == 2 ? 1 : base == 8 ? 3 : 4;
    int w = base_get_word_size();
    int n = (w + d - 1) / d;
    int count = entry_digit_count();
    if (count > n) return false;
    if (count < n) return true;
    char c = number_entry_own().buffer[0];
    int first = c >= 'A' ? c - 'A' + 10 : c - '0';
    // At full length the first digit gets only the bits left over. In base 8 with 16 bits, 6 * 3 -
    // 16 = 2 bits are too many, so one bit remains: 177777 fits and 200000 does not.
    return first < (1 << (d - (n * d - w)));
}

static void digit(bool shift, int key) {
    int base = base_get_mode();
    int value = digit_value(key);
    if (value < 0 || value >= base) return;
    arm_char_repeat(shift, key);
    if (!entry_append(static_cast<char>(value < 10 ? '0' + value : 'A' + value - 10))) return;
    if (base == 10) {
        CalcReal x;
        // The digit is appended first and tried afterwards; if the text no longer parses, it is
        // taken off again.
        if (parse_entry(&x) != REAL_PARSE_OK) {
            number_entry_own().length--;
            return;
        }
        if (!program_mode() && !key_group_digits(number_entry_own().buffer, &number_entry_own().length, ENTRY_BUFFER_SIZE)) {
            // The failed regrouping left the text untouched, so the new digit is still its last
            // character and shortening by one removes exactly that.
            number_entry_own().length--;   // the separators would not fit: the digit is refused
            key_group_digits(number_entry_own().buffer, &number_entry_own().length, ENTRY_BUFFER_SIZE);
            return;
        }
    } else if (!fits_word_size(base)) {
        number_entry_own().length--;
        return;
    }
    recompute_value();
}

void key_entry_keydown(bool shift, int key) {
    // The key -1 is an internal request, sent by the MENUID_BASE branch below, to open the hex
    // digits; it types nothing.
    if (key == -1) {
        menu_set(MENU_LEVEL_APP, MENUID_BASE_HEX);
        disp_redisplay();
        return;
    }
    // Once the '_' is typed, the ALPHA menu takes the keys, so this test must come before
    // backspace, sign and the digits get their number meaning.
    if (number_entry_own().unit_pos >= 0 && alpha_menu_frontmost()) return unit_keydown(shift, key);
    if (base_get_mode() == 16 && key == KEY_MENU1 && menu_top_id() == MENUID_BASE) {
        key_entry_keydown(false, -1);
        return;
    }
    int base = base_get_mode();
    // In bases 2, 8 and 16 these two keys are swallowed. key_entry_continues lets them through, so
    // they neither type anything nor end the entry.
    if ((key == KEY_EXPONENT || key == KEY_RADIX) && base != 10) return;
    if (key == KEY_BACKSPACE) return backspace(shift, key);
    if (key == KEY_SIGN && !shift) return sign_change();
    if (key == KEY_RADIX && shift) return unit_mark();
    if (key == KEY_EXPONENT) return exponent();
    if (key == KEY_RADIX) return radix();
    if (menu_top_id() == MENUID_BASE_HEX && key_is_menu(key)) return digit(shift, key);
    bool disabled;
    // A disabled digit stops here without a beep, and the entry stays open.
    if (key_base_digit_ok(shift, key, &disabled) && !disabled) digit(shift, key);
}
