// The unit table: the fixed vocabulary of unit names, each row a factor and
// its expression in base units, and the lookup of one unit name (a row, a
// variable acting as a unit, or a prefixed form of either).
//
// Names and definitions are in the calculator character set: byte 19 is the
// degree sign, 17 micro, 20 the angstrom ring, 130 omega and 30 the power
// sign of unit texts.
#pragma once

#include <cstdint>

#include "numbers/real.h"
#include "vornak_chars.h"

// Bytes of the calculator character set that unit texts give a meaning.

// One row.  The factor (size in the base units of the definition) is
// num / den * 10^pow10; num = 0 stands for pi / den * 10^pow10 and den = 0
// for num / pi * 10^pow10, so no factor is ever a rounded decimal.
struct UnitDef {
    const char *name;        // NUL-terminated; nullptr ends the table
    const char *definition;  // unit text in base units; nullptr for a base unit
    uint64_t num;
    uint64_t den;
    int32_t pow10;
};

constexpr int UNIT_TABLE_ROWS = 149;
// UNIT_TABLE_ROWS rows, then the row with a null name.
extern const UnitDef unit_table[UNIT_TABLE_ROWS + 1];

// The row's factor without its power of ten: num / den, pi / den or num / pi.
CalcReal unit_row_ratio(const UnitDef &row);

// What a unit name found as a variable holds.  Only reals and unit values
// act as units; every other kind counts as absent.
enum UnitVarKind : int {
    UNIT_VAR_NONE = 0,
    UNIT_VAR_REAL = 1,
    UNIT_VAR_UNIT = 2,
};

struct UnitVarRef {
    UnitVarKind kind;   // UNIT_VAR_NONE: no usable variable
    CalcReal number;    // the real, or the unit value's number
    const char *text;   // the unit value's text (UNIT_VAR_UNIT only), not owned
    int32_t text_length;
    const char *name;   // the variable's name as looked up (prefix removed), not owned
    int name_length;
};

// Looks a name up as a variable (locals, the current directory and its
// parents, then PATH).  Returns true and fills kind, number and text when it
// exists and holds a real or a unit value; the texts must stay valid until
// the variables change.  It is the variables module's var_unit_finder,
// installed by var_register; tests may put a finder of their own in its
// place.  Null: no name is a variable.
using UnitVarFinder = bool (*)(const char *name, int length, UnitVarRef *out);
extern UnitVarFinder unit_var_finder;

// Resolves one name token: the first table row of that exact name, else a
// real or unit variable of that name, else the same with one SI prefix
// removed (da counts as one; a leading d followed by a is tried as deci-
// first, then as deca-).  Returns the row, or nullptr with *var describing
// the variable found (kind UNIT_VAR_NONE when the name is unknown).
// *prefix_power is the prefix's power of ten, 0 without a prefix.
const UnitDef *unit_lookup_name(const char *name, int length, int *prefix_power, UnitVarRef *var);
