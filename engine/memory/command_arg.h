// CommandArg: the argument of one command, as argument entry builds it, as a
// program step decodes to it, and as INPUT keeps it while it waits.  Handlers
// get a pointer and may rewrite it: resolving IND replaces the record by the
// direct argument, and GTO/XEQ cache their branch target in it.
#pragma once

#include <cstdint>

#include "numbers/errors.h"
#include "numbers/real.h"

enum ArgKind : uint8_t {
    AK_NONE = 0,
    AK_NUMBER = 1,        // integer >= 0: register, flag, digits, count, line, numeric label
    AK_NEG_NUMBER = 2,    // only inside encoded program steps; decodes to AK_NUMBER, negated
    AK_STACK = 3,         // stack letter 'L', 'T', 'Z', 'Y' or 'X'
    AK_NAME = 4,          // length and up to 15 bytes of text
    AK_IND_NUMBER = 5,    // the content of that element of "REGS"
    AK_IND_STACK = 6,     // the content of that stack register
    AK_IND_NAME = 7,      // the content of that variable
    // 8 is not used: kinds are stored in program steps and the state file.
    AK_LOCAL_LABEL = 9,   // a local label letter
    AK_LITERAL = 10,      // a number in `number` (number-literal steps)
    AK_LABEL_REF = 11,    // a global label picked from a catalogue: dir id in target, label index in payload
    AK_LONG_TEXT = 12,    // length (up to 65535) and a pointer to the text (XSTR)
    AK_EQUATION = 13,     // program index of an equation in directory 1
};

// Text bytes an AK_NAME or AK_IND_NAME argument can hold.
constexpr int AK_NAME_CAPACITY = 15;

// target when no branch target has been looked up yet, and when the label
// was looked up and not found.
constexpr int32_t ARG_TARGET_UNRESOLVED = -1;
constexpr int32_t ARG_TARGET_NOT_FOUND = -2;

struct CommandArg {
    uint8_t kind = AK_NONE;   // ArgKind
    uint16_t length = 0;      // text bytes of AK_NAME, AK_IND_NAME, AK_LONG_TEXT
    int32_t target = ARG_TARGET_UNRESOLVED; // cached branch offset; AK_LABEL_REF: dir id
    union {
        unsigned char bytes[16];  // first, so that {} clears all 16 bytes
        int32_t num;            // AK_NUMBER, AK_IND_NUMBER, AK_EQUATION, AK_LABEL_REF's label
        char letter;            // AK_STACK, AK_IND_STACK, AK_LOCAL_LABEL
        char text[AK_NAME_CAPACITY]; // AK_NAME, AK_IND_NAME (calculator character set)
        const char *long_text;  // AK_LONG_TEXT: points into program code or the entry buffer
    } payload = {};
    CalcReal number = {};     // AK_LITERAL
};

static_assert(sizeof(CommandArg{}.payload) == 16, "the payload is 16 bytes");

// ---- resolution ------------------------------------------------------------------
// The three IND forms.
inline bool arg_is_indirect(uint8_t kind) {
    return kind == AK_IND_NUMBER || kind == AK_IND_STACK || kind == AK_IND_NAME;
}

struct EquationValue;

// Replaces an indirect argument (AK_IND_NUMBER, AK_IND_STACK, AK_IND_NAME) by
// the direct one it designates: a number becomes AK_NUMBER (its magnitude,
// truncated, 2147483647 from 2^31 up), a text AK_NAME.  Without text the
// record takes the text (at most 7 bytes, else 42).  With text (*length its
// capacity) the text goes there instead, cut to the capacity, *length the
// bytes copied, and the record becomes AK_NAME with its payload untouched:
// that way RAISE and RTNERR take messages longer than a name.
// Errors: 4, 6, 9, 10, 11, 36, 42.
ErrorCode val_resolve_indirect_arg(CommandArg *arg, char *text = nullptr, int *length = nullptr);

// The value a stack letter designates, where it lives: L is LASTx, X Y Z T
// the levels 0-3; 10 for a level deeper than the stack, 36 for another letter.
struct Value;
ErrorCode stack_letter_value(char letter, Value **out);

// The integer an argument designates, indirection resolved first; a name
// gives 1, other kinds 4.
ErrorCode val_arg_to_int(CommandArg *arg, int32_t *out);

// The equation an argument designates (the value itself, not a copy): a
// variable name or a stack register, indirection resolved first.  6 for a
// missing variable, 10 for a level deeper than the stack, 4 for anything
// that is not an equation.
ErrorCode val_arg_to_equation(CommandArg *arg, EquationValue **out);

// A real as a zero-based index: 1 and -1 give 0, 0 and magnitudes of 2^31 and
// more (and NaN) give false; fractions are cut toward zero.
bool val_real_to_index(const CalcReal &x, int32_t *index);
