/*
 * Sends traced commands, key names, the stack and ALPHA to the printer. A command is turned into
 * step text and handed to print_trace_line, which joins it with a typed number still waiting in
 * the entry buffer and then clears the waiting flag. Commands and lines print without testing the
 * flags, while names and the stack are tested here.
 */
#include "display/print_trace.h"

#include <cstring>

#include "core/command_arg.h"
#include "core/command_numbers.h"
#include "core/entry.h"
#include "core/keys.h"
#include "display/print_commands.h"
#include "display/print_lines.h"
#include "display/program_text.h"
#include "display/value_text.h"
#include "memory/alpha.h"
#include "memory/flags.h"
#include "vornak_chars.h"

constexpr int STEP_TEXT_SIZE = 100;
constexpr int TYPED_DIGITS_MAX = 12;

bool print_tracing() {
    return (flag_is_set(FLAG_PRINT_TRACE) || flag_is_set(FLAG_PRINT_STACK)) && flag_is_set(FLAG_PRINTER);
}

void print_trace_command(int command, const CommandArg *arg) {
    if (command == CMD_NULL && !key_flags().trace_number_pending) return;
    char text[STEP_TEXT_SIZE];
    int n = 0;
    if (command != CMD_NULL) {
        CommandArg none;
        n = disp_format_step(text, STEP_TEXT_SIZE, command, arg != nullptr ? arg : &none);
    }
    print_trace_line(text, n);
}

// FIX mode prints a typed number with the digits the display would show:
// the radix mark and zeros up to the FIX digits, at most 12 digits in all.
static int complete_fix_text(char *text, int n, int capacity) {
    if (!flag_is_set(FLAG_FIX_OR_ALL) || flag_is_set(FLAG_ENG_OR_ALL)) return n;
    // Zeros added after an exponent would change its value, so such a number stays as typed.
    for (int i = 0; i < n; i++)
        if (text[i] == CHAR_EXPONENT) return n;
    const char mark = flag_is_set(FLAG_DECIMAL_POINT) ? '.' : ',';
    int at = -1, before = 0;
    for (int i = 0; i < n; i++) {
        if (text[i] == mark) at = i;
        else if (at < 0 && text[i] >= '0' && text[i] <= '9') before++;
    }
    if (at < 0) {
        if (n >= capacity) return n;
        at = n;
        text[n++] = mark;
    }
    const int fix = disp_current_format().digits;
    int after = 0;
    for (int i = at + 1; i < n; i++)
        if (text[i] >= '0' && text[i] <= '9') after++;
    // "12" in FIX 4 becomes "12.0000"; ten digits before the mark get two zeros, as the total
    // stops at 12. Digits typed beyond FIX are kept.
    while (after < fix && before + after < TYPED_DIGITS_MAX && n < capacity) {
        text[n++] = '0';
        after++;
    }
    return n;
}

void print_trace_line(const char *name, int length) {
    print_annunciator(true);
    if (key_flags().trace_number_pending) {
        // The 16 spare bytes hold what complete_fix_text can add: one mark and up to 12 zeros.
        char number[ENTRY_BUFFER_SIZE + 16];
        int n = number_entry().length < ENTRY_BUFFER_SIZE ? number_entry().length : ENTRY_BUFFER_SIZE;
        std::memcpy(number, number_entry().buffer, static_cast<size_t>(n));
        n = complete_fix_text(number, n, static_cast<int>(sizeof number));
        print_value_with_tag(number, n, name, length);
    } else {
        print_text_wrapped(name, length, false);
    }
    // Cleared on both paths, so a typed number is printed with one command and not again with the
    // next.
    keys_set_trace_number_pending(false);
    print_annunciator(false);
}

void print_trace_name(const char *name, int length) {
    if (!print_tracing()) return;
    if (flag_is_set(FLAG_PROGRAM_MODE) && !(length == 4 && std::memcmp(name, "PRGM", 4) == 0)) return;
    print_trace_line(name, length);
}

void print_trace_stack() {
    if (flag_is_set(FLAG_PRINT_TRACE) && flag_is_set(FLAG_PRINT_STACK) && flag_is_set(FLAG_PRINTER))
        cmd_prstk(nullptr);
}

void print_alpha() { print_text_lines(alpha_register().text, alpha_register().length); }
