// Typed values: the eleven kinds of datum the calculator keeps (stack levels,
// LASTx, variables, list items, pending arguments...).
//
// Every value has exactly one owner; a second place gets a val_duplicate.
// Matrix and list bodies and equation records are the only shared parts, each
// under a reference count, and a body is copied (val_unshare) only when a
// shared one is about to change.  All memory goes through numbers/mem.h.
//
// Map of this header:
//   kinds and records
//   typed access
//   shared bodies and matrix cells
//   constructors
//   release, duplication, copy-on-write, pools
//   matrix cells, strings, equation records
#pragma once

#include <cstdint>

#include "numbers/debug_assert.h"
#include "numbers/errors.h"
#include "numbers/real.h"

class Evaluator;
struct EqnLineMap;

// ---- kinds and records ------------------------------------------------------
enum ValueKind : int32_t {
    VK_REAL = 1,
    VK_COMPLEX = 2,
    VK_REAL_MATRIX = 3,
    VK_COMPLEX_MATRIX = 4,
    VK_STRING = 5,
    VK_LIST = 6,
    VK_EQUATION = 7,
    VK_UNIT = 8,
    VK_DIR_REF = 9,
    VK_PROGRAM_REF = 10,
    VK_VAR_REF = 11,
};

struct Value {
    int32_t kind;  // a ValueKind
};

struct RealMatrixBody;
struct ComplexMatrixBody;
struct ListBody;
struct EqnRecord;

// Strings of up to this many bytes live in the record itself.
constexpr int VAL_STRING_INLINE = 8;

struct RealValue : Value {
    CalcReal x;
};
struct ComplexValue : Value {
    CalcReal re;
    CalcReal im;
};
struct RealMatrixValue : Value {
    int32_t rows;
    int32_t columns;
    RealMatrixBody *body;  // shared
};
struct ComplexMatrixValue : Value {
    int32_t rows;
    int32_t columns;
    ComplexMatrixBody *body;  // shared
};
struct StringValue : Value {
    int32_t length;  // bytes
    union {
        char text[VAL_STRING_INLINE];  // length 8 or less
        char *heap;                    // length 9 or more: owned block of exactly length bytes
    };
};
struct ListValue : Value {
    int32_t count;
    ListBody *body;  // shared
};
struct EquationValue : Value {
    EqnRecord *eqn;  // shared under its reference count
};
struct UnitValue : Value {
    CalcReal x;
    char *text;      // owned unit text: '/', '*' and code 30 for the power sign
    int32_t length;  // at least 1
};
struct DirRefValue : Value {
    int32_t dir;
};
struct ProgramRefValue : Value {
    int32_t dir;
    int32_t program;
};
struct VarRefValue : Value {
    int32_t dir;
    uint8_t length;  // 1 to 7
    char name[7];
};

// ---- typed access --------------------------------------------------------------
// For each kind, two views of a value's record:
//   fn, for a value whose kind the caller has already tested.  None stays
//     none, as with a plain cast; a value of any other kind is a fault in the
//     caller, stopped by the check in the sanitizer build and free in the others.
//   checked, none when the value is none or of another kind.
#define VAL_ACCESS(fn, checked, Type, k)                                           \
    inline Type *fn(Value *v) {                                                    \
        VORNAK_DEBUG_ASSERT(v == nullptr || v->kind == (k));                       \
        return static_cast<Type *>(v);                                             \
    }                                                                              \
    inline const Type *fn(const Value *v) {                                        \
        VORNAK_DEBUG_ASSERT(v == nullptr || v->kind == (k));                       \
        return static_cast<const Type *>(v);                                       \
    }                                                                              \
    inline Type *checked(Value *v) { return v && v->kind == (k) ? static_cast<Type *>(v) : nullptr; }
VAL_ACCESS(val_real, val_as_real, RealValue, VK_REAL)
VAL_ACCESS(val_complex, val_as_complex, ComplexValue, VK_COMPLEX)
VAL_ACCESS(val_real_matrix, val_as_real_matrix, RealMatrixValue, VK_REAL_MATRIX)
VAL_ACCESS(val_complex_matrix, val_as_complex_matrix, ComplexMatrixValue, VK_COMPLEX_MATRIX)
VAL_ACCESS(val_string, val_as_string, StringValue, VK_STRING)
VAL_ACCESS(val_list, val_as_list, ListValue, VK_LIST)
VAL_ACCESS(val_equation, val_as_equation, EquationValue, VK_EQUATION)
VAL_ACCESS(val_unit, val_as_unit, UnitValue, VK_UNIT)
VAL_ACCESS(val_dir_ref, val_as_dir_ref, DirRefValue, VK_DIR_REF)
VAL_ACCESS(val_program_ref, val_as_program_ref, ProgramRefValue, VK_PROGRAM_REF)
VAL_ACCESS(val_var_ref, val_as_var_ref, VarRefValue, VK_VAR_REF)
#undef VAL_ACCESS

// ---- shared bodies and matrix cells --------------------------------------------
enum CellKind : uint8_t {
    CK_NUMBER = 0,      // the cell holds a CalcReal
    CK_SHORT_TEXT = 1,  // byte 0 the length, then the characters
    CK_LONG_TEXT = 2,   // the cell points to a block: int32 length, then the text
};

// Longest text a cell holds in itself: 15 characters (7 in the binary build).
constexpr int VAL_CELL_SHORT_MAX = static_cast<int>(sizeof(CalcReal)) - 1;

union MatrixCell {
    CalcReal number;
    uint8_t bytes[sizeof(CalcReal)];  // CK_SHORT_TEXT
    char *long_text;                  // CK_LONG_TEXT
};

struct RealMatrixBody {
    int32_t refcount;
    MatrixCell *cells;  // rows x columns, row-major
    uint8_t *kinds;     // a CellKind per cell
};
struct ComplexMatrixBody {
    int32_t refcount;
    CalcReal *cells;  // 2 x rows x columns: element i has re at 2i, im at 2i + 1
};
struct ListBody {
    int32_t refcount;
    Value **items;  // count pointers; an item is none only while being filled
};
// The shared body of equation values.  The equation layer makes, compiles and
// frees it (its tree and line map are that layer's); values only count, copy
// and compare it.
struct EqnRecord {
    int32_t refcount;      // EquationValues plus embedded-equation steps naming the slot
    int32_t text_length;
    char *text;            // owned, calculator character set, no terminator
    Evaluator *tree;       // owned
    EqnLineMap *line_map;  // owned, may be none
    bool compat_mode;      // parsed in compatibility mode
    bool mode_given;       // the text itself chose the mode
    int32_t slot;          // index of its hidden program in directory 1
    // Made by isolating a variable of another equation: its text (when kept)
    // is the source's, its program is not, so it is never handed out for a text.
    bool isolated;
};

// The number of a real or of a unit value; false (out untouched) for none
// and for any other kind.
bool val_number_of(const Value *v, CalcReal *out);

// ---- constructors: none when memory runs out, with nothing left allocated ----
RealValue *val_new_real(const CalcReal &x);
ComplexValue *val_new_complex(const CalcReal &re, const CalcReal &im);
// With no text the bytes are left for the caller to fill.
StringValue *val_new_string(const char *text, int length);
// Also none for rows or columns below 1, or more cells than a body may hold.
RealMatrixValue *val_new_real_matrix(int rows, int columns);
ComplexMatrixValue *val_new_complex_matrix(int rows, int columns);
ListValue *val_new_list(int count);   // count empty items for the caller to fill
// A list grows (PUTLI, APPEND, EXTEND) only while its item pointers and a
// real for each stay within the 2 GiB that also bounds a matrix body, so a
// position far past the end fails at once instead of making billions of zeros.
constexpr int64_t VAL_LIST_MAX_ITEMS =
    2147483647 / static_cast<int64_t>(sizeof(Value *) + sizeof(RealValue));
// One more reference to an existing record (val_new_equation, which interns
// a text, is the equation layer's).
EquationValue *val_new_equation_shared(EqnRecord *record);
// A length of 0 gives a RealValue of x instead.
Value *val_new_unit(const CalcReal &x, const char *text, int length);
Value *val_new_dir_ref(int dir);
Value *val_new_program_ref(int dir, int program);
Value *val_new_var_ref(int dir, const char *name, int length);  // none unless length is 1 to 7

// ---- release, duplication, copy-on-write, pools -----------------------------------
void val_free(Value *v);                 // accepts none; leaves unknown kinds alone
Value *val_duplicate(const Value *v);    // bodies shared; none on failure or unknown kind
// Gives a shared matrix or list body of its own; 1, or 0 when memory ran out
// (the value is then unchanged).
int val_unshare(Value *v);
void val_drain_pools();

// Free records kept for reuse, per pooled kind (real, complex, string).
constexpr int VAL_POOL_SIZE = 10;
struct ValPool {
    Value *records[VAL_POOL_SIZE];
    int count;
};
extern ValPool val_pools[3];

// ---- real-matrix cells (unshare before writing) --------------------------------------
void val_matrix_get_text(RealMatrixValue *m, int cell, char **text, int *length);
void val_matrix_get_text_c(const RealMatrixValue *m, int cell, const char **text, int *length);
int val_matrix_set_text(RealMatrixValue *m, int cell, const char *text, int length);
void val_matrix_set_number(RealMatrixValue *m, int cell, const CalcReal &x);
void val_free_matrix_strings(uint8_t *kinds, MatrixCell *cells, int n);
bool val_matrix_has_strings(const RealMatrixValue *m);
// A new value of cell `cell` of a real matrix (a real, or a string for a
// text cell) or of a complex matrix (a complex number); none for memory.
Value *val_matrix_element(const Value *matrix, int cell);
// 0, 7 for other dimensions, 1 for text cells of a real source, 4 for a pair
// of kinds that cannot be copied.
ErrorCode val_matrix_copy_into(Value *destination, const Value *source);

// ---- strings ----------------------------------------------------------------------------
char *val_get_string_chars(StringValue *s);
const char *val_get_string_chars(const StringValue *s);
void val_string_drop_first_char(StringValue *s);

// ---- equation records ----------------------------------------------------------------------
// Releasing and freeing a record is the equation layer's work (it owns the
// program slots of directory 1 and the trees); the engine's registration step
// installs it here.  Only that layer makes records, and a host that makes them
// runs the step first: a call before it is the host's fault, stopped by the
// check in the sanitizer build and doing nothing in the others.
struct ValEquationOps {
    void (*release_slot)(int slot);        // see val_release_equation_slot
    void (*destroy_record)(EqnRecord *r);  // see val_eqndata_destroy
};
void val_register_equation_ops(const ValEquationOps &ops);
const ValEquationOps &val_equation_ops();   // what is installed (none before the step)
// Drops one reference to the record of that slot of directory 1 (none there:
// nothing); the last frees the slot's program and the record.
void val_release_equation_slot(int slot);
// Frees the record, its text, tree and line map, whatever its count.
void val_eqndata_destroy(EqnRecord *record);
