// The command table: every operation of the calculator is one of its 570
// entries, and a command's number is its index.  Program steps, the state
// file, menus, skin macros (key code 2048 + n) and raw program files all
// store command numbers, so the order never changes.
//
// Every fact of a command lives in one row of tools/commands.tsv, from which
// tools/gen_command_table.py writes the command numbers (command_numbers.h),
// the entries' constant data (command_table_data.inc), the aliases and the
// handler bindings (command_handlers.h/.cpp).  Handlers are bound separately:
// command_bind_all_handlers installs each group's {command, handler} pairs;
// until then a command answers 35 "Not Yet Implemented".  The 17 commands
// the key paths handle themselves have no handler at all.
//
// Map of this header:
//   entry record, flags, raw class, argument types
//   the table and its aliases
//   lookup by name
//   handler binding
#pragma once

#include "core/command_numbers.h"
#include <cstdint>

#include "core/command_arg.h"
#include "numbers/errors.h"
#include "vornak_chars.h"

using CommandHandler = ErrorCode (*)(CommandArg *arg);

struct CommandEntry {
    CommandHandler handler;  // null for the commands the key paths handle
    const char *name;        // calculator character set, name_length bytes, no NUL needed
    uint8_t flags;           // CMD_* bits, RawClass in bits 5-6
    uint8_t string_opcode;   // raw opcode of the form whose operand is a name; 0 = none
    uint8_t opcode[2];       // raw opcode: {0, b} one byte, {0xA0-0xA7, b}, {0xF2, b}; {0, 0} = none
    uint8_t name_length;     // 0 = no name
    uint8_t arg_type;        // ArgType
    int8_t arg_count;        // stack items consumed; -1 = two, or one complex (matrix)
    uint8_t kind_mask;       // bit k-1 set = ValueKind k accepted; 255 = not checked
};

constexpr int CMD_COUNT = 570;

// flags
constexpr uint8_t CMD_PROGRAM_ONLY = 0x01;     // from the keyboard outside program mode: 11
constexpr uint8_t CMD_IMMEDIATE = 0x02;        // runs at once in program mode, never stored
constexpr uint8_t CMD_HIDDEN = 0x04;           // never found by name
constexpr uint8_t CMD_NOT_PROGRAMMABLE = 0x08; // in program mode: 11
constexpr uint8_t CMD_NO_HOLD_NAME = 0x10;     // a held key neither shows the name nor cancels
constexpr uint8_t CMD_RAW_CLASS_MASK = 0x60;
constexpr int CMD_RAW_CLASS_SHIFT = 5;

// How a program step of the command is written to a raw program file.
enum RawClass : int {
    RAW_GENERIC = 0,      // from opcode and string_opcode
    RAW_SPECIAL = 1,      // the command has an encoding of its own
    RAW_NOT_WRITTEN = 2,  // nothing is written
};

// Class 3 is never used; read it like RAW_NOT_WRITTEN.
inline RawClass command_raw_class(const CommandEntry &e) {
    int c = (e.flags & CMD_RAW_CLASS_MASK) >> CMD_RAW_CLASS_SHIFT;
    return c >= RAW_NOT_WRITTEN ? RAW_NOT_WRITTEN : static_cast<RawClass>(c);
}

// What the keyboard asks for as the command's argument.
enum ArgType : uint8_t {
    ARG_NONE = 0,
    ARG_REG_OR_VAR = 1,   // register, ST L/T/Z/Y/X, variable, or IND of these
    ARG_LOOP_VAR = 2,     // as 1, offered from the real variables
    ARG_VAR_NAME = 3,     // a variable name only
    ARG_SMALL_COUNT = 4,  // one digit (or IND)
    ARG_DIGITS = 5,       // digit count 0-11
    ARG_FLAG = 6,         // two digits
    ARG_NUMBER = 7,       // up to four digits (SIMQ: two)
    ARG_FUNC = 8,         // the two-digit FUNC argument
    ARG_LABEL = 9,        // global label, local label or line
    ARG_ASSIGN_KEY = 10,  // the custom-menu key of ASSIGN
    ARG_KEY_PICK = 11,    // the menu key number of KEYG/KEYX
    ARG_PROGRAM = 12,     // a program (global label)
    ARG_REAL_VAR = 13,    // a real variable name
    ARG_MATRIX_VAR = 14,  // a matrix variable name
    ARG_MATRIX_ITEM = 15, // the variable of an element access by matrix index
    ARG_LIST_ITEM = 16,   // the variable of an element access by list index
    ARG_EQUATION = 17,    // variable, stack register or indirect
    ARG_DIRECTORY = 18,   // a directory name
    ARG_LONG_TEXT = 19,   // text of any length (XSTR)
    ARG_SPECIAL = 20,     // typed by its own key code, or made only by the program
};

// The pending command of the shifted EXIT key: on key up the front end is
// asked to quit.

// ---- the table and its aliases ----------------------------------------------
// Read-only: command_table[n] for n in 0..CMD_COUNT-1.  The handler fields
// change only through the binding functions below.
extern const CommandEntry (&command_table)[CMD_COUNT];

inline bool command_is_valid(int n) { return n >= 0 && n < CMD_COUNT; }

struct CommandAlias {
    char name[8];    // calculator character set
    int32_t length;
    int32_t command; // -1 ends the list
};
extern const CommandAlias command_aliases[];

// ---- lookup by name ----------------------------------------------------------
// The command number of a name in the calculator character set, -1 when none.
// Aliases match exactly; table names match after folding both sides (a
// marked byte above 138 loses bit 7, the caret 30 counts as the up arrow 94).
// Hidden commands are never found.
int key_find_command_by_name(const char *text, int length);

// The byte a name byte compares as.
inline unsigned char command_fold_name_byte(unsigned char c) {
    if (c > 138)
        c &= 0x7F;
    return c == CHAR_POWER ? CHAR_UP_ARROW : c;
}

// ---- handler binding -----------------------------------------------------------
// What a command answers until its module binds it: 35 "Not Yet Implemented".
ErrorCode cmd_not_yet_implemented(CommandArg *arg);

struct CommandBinding {
    int command;
    CommandHandler handler;
};

// Installs handlers.  Refuses (returns false, binds nothing of that pair) a
// number outside the table, a null handler, a command that has no handler by
// design, and a command already bound to a different handler: two modules
// claiming one command is a mistake to catch, not to resolve by order.
bool command_bind_handlers(const CommandBinding *bindings, int count);

// Binds every area's handlers; called once at start-up.  Written with the
// groups' lists from the handler column of tools/commands.tsv
// (command_handlers.cpp).
void command_bind_all_handlers();

// Every handler back to the default (tests bind their own doubles).
void command_reset_handlers();

// True while the command answers with the default handler.
bool command_has_default_handler(int n);
