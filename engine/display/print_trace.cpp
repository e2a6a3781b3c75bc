#include "display/print_trace.h"

#include <cstdio>
#include <cstring>

#include "core/command_arg.h"
#include "core/command_table.h"
#include "core/entry.h"
#include "core/keys.h"
#include "display/print_commands.h"
#include "numbers/alpha.h"
#include "numbers/flags.h"

constexpr int PRINT_WIDTH = 24;
constexpr int PRINT_WIDTH_NARROW = 12;   // flag 12: double-width printing
constexpr int STEP_TEXT_SIZE = 100;
constexpr char CHAR_EXP = 24;

static int print_width() { return flag_is_set(FLAG_DOUBLE_WIDE) ? PRINT_WIDTH_NARROW : PRINT_WIDTH; }

bool print_tracing() {
    return (flag_is_set(FLAG_PRINT_TRACE) || flag_is_set(FLAG_PRINT_STACK)) && flag_is_set(FLAG_PRINTER);
}

// Appends at most the room left; returns the new length.
static int append(char *out, int n, const char *text, int length) {
    int room = STEP_TEXT_SIZE - n;
    if (length > room) length = room;
    std::memcpy(out + n, text, static_cast<size_t>(length));
    return n + length;
}

static int append_arg(char *out, int n, const CommandArg &arg) {
    char buf[32];
    int k = 0;
    bool ind = arg.kind == AK_IND_NUMBER || arg.kind == AK_IND_STACK || arg.kind == AK_IND_NAME;
    if (ind) n = append(out, n, " IND", 4);
    switch (arg.kind) {
    case AK_NUMBER:
    case AK_IND_NUMBER:
        k = std::snprintf(buf, sizeof buf, " %02d", static_cast<int>(arg.payload.num));
        return append(out, n, buf, k);
    case AK_STACK:
    case AK_IND_STACK:
        k = std::snprintf(buf, sizeof buf, " ST %c", arg.payload.letter);
        return append(out, n, buf, k);
    case AK_LOCAL_LABEL:
        k = std::snprintf(buf, sizeof buf, " %c", arg.payload.letter);
        return append(out, n, buf, k);
    case AK_NAME:
    case AK_IND_NAME:
        n = append(out, n, " \"", 2);
        n = append(out, n, arg.payload.text, arg.length < AK_NAME_CAPACITY ? arg.length : AK_NAME_CAPACITY);
        return append(out, n, "\"", 1);
    default: return n;
    }
}

void print_trace_command(int command, const CommandArg *arg) {
    if (command == CMD_NULL && !trace_number_pending) return;
    char text[STEP_TEXT_SIZE];
    int n = 0;
    if (command != CMD_NULL && command_is_valid(command)) {
        n = append(text, n, command_table[command].name, command_table[command].name_length);
        if (arg != nullptr) n = append_arg(text, n, *arg);
    }
    print_trace_line(text, n);
}

// Lines of the printer width; right-aligned when it all fits in one.
static void print_text_wrapped(const char *text, int length, bool left_aligned) {
    int w = print_width();
    if (length <= w) return print_line(text, length, left_aligned);
    for (int i = 0; i < length; i += w) print_line(text + i, length - i < w ? length - i : w, true);
}

// FIX mode prints a typed number with the digits the display would show.
static int complete_fix_text(char *text, int n, int capacity) {
    if (!flag_is_set(FLAG_FORMAT_FIX) || flag_is_set(FLAG_FORMAT_ENG)) return n;
    for (int i = 0; i < n; i++)
        if (text[i] == CHAR_EXP) return n;
    char mark = flag_is_set(FLAG_DECIMAL_POINT) ? '.' : ',';
    int at = -1, before = 0;
    for (int i = 0; i < n; i++) {
        if (text[i] == mark) at = i;
        else if (at < 0 && text[i] >= '0' && text[i] <= '9') before++;
    }
    if (at < 0 && n < capacity) {
        at = n;
        text[n++] = mark;
    }
    int fix = flag_bytes[FLAG_DIGITS_BIT3] << 3 | flag_bytes[FLAG_DIGITS_BIT3 + 1] << 2 | flag_bytes[FLAG_DIGITS_BIT3 + 2] << 1 | flag_bytes[FLAG_DIGITS_BIT3 + 3];
    int after = n - at - 1;
    while (after < fix && before + after < 12 && n < capacity) {
        text[n++] = '0';
        after++;
    }
    return n;
}

// The value, and the tag right-justified on the same line when both fit.
static void print_value_with_tag(const char *value, int value_length, const char *tag, int tag_length) {
    int w = print_width();
    if (tag_length == 0) return print_text_wrapped(value, value_length, true);
    if (value_length + tag_length + 1 <= w) {
        char line[PRINT_WIDTH];
        int gap = w - value_length - tag_length;
        std::memcpy(line, value, static_cast<size_t>(value_length));
        std::memset(line + value_length, ' ', static_cast<size_t>(gap));
        std::memcpy(line + value_length + gap, tag, static_cast<size_t>(tag_length));
        return print_line(line, w, true);
    }
    print_text_wrapped(value, value_length, true);
    if (tag_length > 0) print_text_wrapped(tag, tag_length, false);
}

void print_trace_line(const char *name, int length) {
    if (trace_number_pending) {
        char number[ENTRY_BUFFER_SIZE + 16];
        int n = entry_length;
        std::memcpy(number, entry_buffer, static_cast<size_t>(n));
        n = complete_fix_text(number, n, static_cast<int>(sizeof number));
        print_value_with_tag(number, n, name, length);
    } else {
        print_text_wrapped(name, length, false);
    }
    trace_number_pending = false;
}

void print_trace_name(const char *name, int length) {
    if (!print_tracing()) return;
    if (flag_is_set(FLAG_PROGRAM_MODE) && !(length == 4 && std::memcmp(name, "PRGM", 4) == 0)) return;
    print_trace_line(name, length);
}

void print_alpha() { print_text_wrapped(alpha_buffer, alpha_length, true); }
