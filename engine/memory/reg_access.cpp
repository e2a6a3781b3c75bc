// Register and variable access.
//
// Map of this file:
//   shared lookups (stack slots, "REGS")
//   recall
//   store: registers, stack registers, variables
//   storage arithmetic on whole values
#include "memory/reg_access.h"

#include <cstring>

#include "numbers/arith.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"

namespace reg_access_detail {
// Recalls and stores values through a command argument, after turning an indirect one into the
// direct one it designates. Recall hands the caller a copy; a store reads X from the stack and
// goes to a cell of "REGS", a stack slot or a variable. Arithmetic on a register works on the cell
// in place. Arithmetic on a stack slot or a variable first records its destination in this object,
// then computes, and arith_store_result reads the destination back to put the result there. The
// record must therefore stay unchanged from the start of the operation to that call.
StoArithTarget sto_target = {};
}
using reg_access_detail::sto_target;
SigmaBlock reg_access_detail::sigma;

void sigma_block_set_start(int32_t first) { reg_access_detail::sigma.start = first; }
void sigma_block_reset() { reg_access_detail::sigma = {}; }

// ---- shared lookups ------------------------------------------------------------------
static ErrorCode resolve(CommandArg *arg) {
    // Rewrites the caller's record, so the switches that follow see just direct kinds. No text
    // buffer is passed, so a designated text longer than 7 bytes fails with 42 instead of being
    // cut.
    return arg_is_indirect(arg->kind) ? val_resolve_indirect_arg(arg) : E_NONE;
}

// Levels below X a stack letter names; -1 for L (LASTx), -2 for no letter.
static int letter_level(char letter) {
    switch (letter) {
    case 'L': return -1;
    case 'X': return 0;
    case 'Y': return 1;
    case 'Z': return 2;
    case 'T': return 3;
    default: return -2;
    }
}

// The slot a stack letter names (LASTx or a level), none when the stack is
// not that deep or the letter is unknown.
static Value **stack_slot(char letter) {
    return stack_slot_of_level(letter_level(letter));
}

// The visible "REGS" and its cell count; 9 when it is missing.
static ErrorCode find_regs(Value **regs, int64_t *cells) {
    Value *v = var_find_regs();
    if (!v) return E_SIZE_ERROR;
    *regs = v;
    // The product is taken in 64 bits: 50000 by 50000 is 2500000000 cells, beyond a 32-bit
    // integer. A "REGS" that is no matrix gives -1 with E_NONE, so callers must test for it
    // themselves.
    if (RealMatrixValue *m = val_as_real_matrix(v))
        *cells = int64_t{m->rows} * m->columns;
    else if (ComplexMatrixValue *c = val_as_complex_matrix(v))
        *cells = int64_t{c->rows} * c->columns;
    else
        *cells = -1;
    return E_NONE;
}

static bool is_name(const CommandArg *arg, const char *name, int length) {
    // The length is compared first, so "REGS1" does not match "REGS" and memcmp reads just bytes
    // that belong to the name.
    return arg->length == length && std::memcmp(arg->payload.text, name, length) == 0;
}

// ---- recall ----------------------------------------------------------------------------
static ErrorCode recall_register(int32_t n, Value **out) {
    Value *regs;
    int64_t cells;
    ErrorCode e = find_regs(&regs, &cells);
    if (e != E_NONE) return e;
    if (cells < 0) return E_INTERNAL_ERROR;
    // Registers count from 0 through the matrix cells, so a 25 by 1 "REGS" has registers 0 to 24
    // and 25 gives a size error.
    if (n < 0 || n >= cells) return E_SIZE_ERROR;
    Value *copy = val_matrix_element(regs, n);
    if (!copy) return E_INSUFFICIENT_MEMORY;
    *out = copy;
    return E_NONE;
}

// On success the caller owns *out; on an error it is left as it was. A register returns directly
// because its value has to be built from a cell, while the other kinds set source, a borrowed
// pointer that is duplicated at the end.
ErrorCode val_recall_by_arg(CommandArg *arg, Value **out, bool writable_only) {
    ErrorCode e = resolve(arg);
    if (e != E_NONE) return e;
    const Value *source;
    switch (arg->kind) {
    case AK_NUMBER:
        return recall_register(arg->payload.num, out);
    case AK_STACK: {
        Value **slot = stack_slot(arg->payload.letter);
        // No slot has two causes: an unknown letter is an internal error, while a known letter
        // such as T on a stack of two levels is a depth error.
        if (!slot) return letter_level(arg->payload.letter) == -2 ? E_INTERNAL_ERROR
                                                                  : E_STACK_DEPTH_ERROR;
        source = *slot;
        break;
    }
    case AK_NAME: {
        // The record holds 15 text bytes, so a greater length would make the lookup read past
        // them.
        if (arg->length > AK_NAME_CAPACITY) return E_NONEXISTENT;
        bool in_scope = false;
        source = var_find(arg->payload.text, arg->length, &in_scope);
        if (!source) return E_NONEXISTENT;
        // Reading may find a variable that is out of scope for writing. A caller that means to
        // write back asks for writable_only and gets the error now, before it does its work.
        if (writable_only && !in_scope) return E_VARIABLE_NOT_WRITABLE;
        break;
    }
    default:
        return E_INTERNAL_ERROR;
    }
    Value *copy = val_duplicate(source);
    if (!copy) return E_INSUFFICIENT_MEMORY;
    *out = copy;
    return E_NONE;
}

// The visible "REGS" when it is a real matrix with a cell n; none otherwise.
static RealMatrixValue *real_regs_with_cell(int32_t n) {
    RealMatrixValue *m = val_as_real_matrix(var_find_regs());
    return m != nullptr && n >= 0 && int64_t{n} < int64_t{m->rows} * m->columns ? m : nullptr;
}

bool val_register_number(int32_t n, CalcReal *out) {
    const RealMatrixValue *m = real_regs_with_cell(n);
    // A cell holding text gives false and leaves *out alone, so a caller cannot mistake it for
    // zero.
    if (m == nullptr || m->body->kinds[n] != CK_NUMBER) return false;
    *out = m->body->cells[n].number;
    return true;
}

bool var_store_register_number(int32_t n, const CalcReal &x) {
    RealMatrixValue *m = real_regs_with_cell(n);
    // A body with more than one owner may not be written in place, since the other matrices would
    // change with it. This shortcut does not make a private copy; false means nothing was stored.
    if (m == nullptr || m->body->refcount > 1) return false;
    val_matrix_set_number(m, n, x);
    return true;
}

// ---- store: registers --------------------------------------------------------------------
// cell op x on a real cell.  The element functions give 3 for a zero divisor
// and 2 (or the clamp under flag 24) for an infinite result.
static ErrorCode real_cell_op(char op, const CalcReal &x, CalcReal *cell) {
    // The result goes to a local first, so a failed operation leaves the register at its old
    // value. X is passed first and the cell second: with 10 in the cell and 4 in X, subtraction
    // leaves 6 and division 2.5.
    CalcReal out;
    ErrorCode e;
    switch (op) {
    case STO_OP_ADD: e = arith_add_r_r(x, *cell, &out); break;
    case STO_OP_SUB: e = arith_sub_r_r(x, *cell, &out); break;
    case STO_OP_MUL: e = arith_mul_r_r(x, *cell, &out); break;
    case STO_OP_DIV: e = arith_div_r_r(x, *cell, &out); break;
    default: return E_INTERNAL_ERROR;
    }
    if (e == E_NONE) *cell = out;
    return e;
}

// (re, im) op X on a complex cell.  A real x changes only the real part
// under + and -; a complex divisor goes through Smith's division, so a tiny
// divisor that is not zero still divides.
static ErrorCode complex_cell_op(char op, const Value *x, CalcReal *re, CalcReal *im) {
    CalcReal out_re, out_im;
    ErrorCode e;
    if (const RealValue *r = val_as_real(const_cast<Value *>(x))) {
        switch (op) {
        case STO_OP_ADD: e = arith_add_c_r(r->x, *re, *im, &out_re, &out_im); break;
        case STO_OP_SUB: e = arith_sub_c_r(r->x, *re, *im, &out_re, &out_im); break;
        case STO_OP_MUL: e = arith_mul_c_r(r->x, *re, *im, &out_re, &out_im); break;
        case STO_OP_DIV: e = arith_div_c_r(r->x, *re, *im, &out_re, &out_im); break;
        default: return E_INTERNAL_ERROR;
        }
    } else {
        // Whatever is not real is taken as complex without a test; store_register lets no other
        // kind through.
        const ComplexValue *c = val_complex(x);
        switch (op) {
        case STO_OP_ADD: e = arith_add_c_c(c->re, c->im, *re, *im, &out_re, &out_im); break;
        case STO_OP_SUB: e = arith_sub_c_c(c->re, c->im, *re, *im, &out_re, &out_im); break;
        case STO_OP_MUL: e = arith_mul_c_c(c->re, c->im, *re, *im, &out_re, &out_im); break;
        case STO_OP_DIV: e = arith_div_c_c(c->re, c->im, *re, *im, &out_re, &out_im); break;
        default: return E_INTERNAL_ERROR;
        }
    }
    // Both parts are replaced together or not at all, so an error cannot leave half a complex
    // number.
    if (e == E_NONE) {
        *re = out_re;
        *im = out_im;
    }
    return e;
}

static ErrorCode store_register(int32_t n, char op, const Value *x) {
    Value *regs;
    int64_t cells;
    ErrorCode e = find_regs(&regs, &cells);
    if (e != E_NONE) return e;
    // A "REGS" that is no matrix has -1 cells and skips the range test, to end in the internal
    // error at the bottom.
    if (cells >= 0 && (n < 0 || n >= cells)) return E_SIZE_ERROR;
    if (RealMatrixValue *m = val_as_real_matrix(regs)) {
        const StringValue *s = val_as_string(const_cast<Value *>(x));
        const RealValue *r = val_as_real(const_cast<Value *>(x));
        if (!s && !r) return E_INVALID_TYPE;
        // A plain store may overwrite text, but arithmetic needs a number already in the cell.
        if (op != STO_OP_NONE && m->body->kinds[n] != CK_NUMBER) return E_ALPHA_DATA_IS_INVALID;
        // Matrices can share one body, so it is made private before the write. The type tests
        // stand above this so that a refused store does not cost a copy.
        if (!val_unshare(m)) return E_INSUFFICIENT_MEMORY;
        if (s) {   // only a plain store gets here with a string
            if (!val_matrix_set_text(m, n, val_get_string_chars(s), s->length))
                return E_INSUFFICIENT_MEMORY;
            return E_NONE;
        }
        if (op == STO_OP_NONE) {
            val_matrix_set_number(m, n, r->x);
            return E_NONE;
        }
        return real_cell_op(op, r->x, &m->body->cells[n].number);
    }
    if (ComplexMatrixValue *c = val_as_complex_matrix(regs)) {
        if (x->kind == VK_STRING) return E_ALPHA_DATA_IS_INVALID;
        if (x->kind != VK_REAL && x->kind != VK_COMPLEX) return E_INVALID_TYPE;
        if (!val_unshare(c)) return E_INSUFFICIENT_MEMORY;
        // Parts are stored in pairs: register 3 has its real part in cell 6 and its imaginary part
        // in cell 7. The pointers are taken after val_unshare, which may have given the matrix
        // another body.
        CalcReal *re = &c->body->cells[2 * n], *im = re + 1;
        if (op != STO_OP_NONE) return complex_cell_op(op, x, re, im);
        // A plain store of a real replaces the whole register, so the imaginary part becomes 0.
        if (x->kind == VK_REAL) {
            *re = val_real(x)->x;
            *im = real_from_int(0);
        } else {
            *re = val_complex(x)->re;
            *im = val_complex(x)->im;
        }
        return E_NONE;
    }
    return E_INTERNAL_ERROR;
}

// ---- store: stack registers ------------------------------------------------------------------
static bool stack_print_wanted(char letter) {
    // All three flags must be set, and LASTx is left out because it is not a level of the stack.
    return letter != 'L' && flag_is_set(FLAG_PRINT_TRACE) && flag_is_set(FLAG_PRINT_STACK) &&
           flag_is_set(FLAG_PRINTER);
}

// Extends a dynamic stack at the bottom with real zeros until it has level
// below X; false (stack unchanged) when memory runs out.
static bool pad_stack_to(int level) {
    // With just X on the stack the top index is 0, so storing to T (level 3) needs 3 zeros. That
    // is also the most the array holds, which relies on callers having an X.
    int missing = level - stack_top_index();
    if (missing <= 0) return true;
    Value *zeros[3] = {};
    bool made = true;
    for (int i = 0; i < missing && made; i++) {
        zeros[i] = val_new_real(real_from_int(0));
        made = zeros[i] != nullptr;
    }
    // The zeros and the room for them are both secured before the stack is touched, so the
    // insertion is reached with nothing left to allocate here.
    if (!made || !stack_ensure_room(missing)) {
        for (Value *z : zeros) val_free(z);
        return false;
    }
    stack_insert_below(zeros, missing);
    return true;
}

static ErrorCode store_stack(char letter, char op) {
    int level = letter_level(letter);
    if (level == -2) return E_INTERNAL_ERROR;
    bool print = stack_print_wanted(letter);
    if (op != STO_OP_NONE) {
        // The slot serves just to find the operand; arith_store_result looks it up again when the
        // result is ready.
        Value **slot = stack_slot(letter);
        if (!slot) return E_STACK_DEPTH_ERROR;
        return arith_store_with_op(op, *slot, print);
    }
    // Storing X into itself changes nothing, and this return also skips the trace print.
    if (level == 0) return E_NONE;
    // The copy is made before padding, so running out of memory here leaves the stack at its old
    // depth.
    Value *copy = val_duplicate(stack_x());
    if (!copy) return E_INSUFFICIENT_MEMORY;
    if (level > 0 && !pad_stack_to(level)) {
        val_free(copy);
        return E_INSUFFICIENT_MEMORY;
    }
    // Looked up after the padding, which may have moved the levels or added the very one wanted.
    // The old value is freed once its replacement is in hand.
    Value **slot = stack_slot(letter);
    val_free(*slot);
    *slot = copy;
    if (print) stack_print_whole();
    return E_NONE;
}

// ---- store: variables ------------------------------------------------------------------------
// The matrix editor's EDITN has this very variable open.
static bool editn_target(const DirSlot &h, const CommandArg *arg) {
    return var_index_hooks().hold(h.dir, arg->payload.text, arg->length) == VAR_HOLD_EDITED;
}

static ErrorCode store_variable(const CommandArg *arg, char op, const Value *x) {
    const char *name = arg->payload.text;
    int length = arg->length;
    if (op != STO_OP_NONE) {
        if (length > AK_NAME_CAPACITY) return E_NONEXISTENT;
        DirSlot h = var_resolve(name, length, false, false);
        if (dir_slot_is_none(h)) return E_NONEXISTENT;
        if (!var_handle_in_scope(h)) return E_VARIABLE_NOT_WRITABLE;
        // A product can change the matrix's dimensions under the open editor, so multiplying by a
        // matrix is refused there; a scalar factor keeps the shape and is let through.
        if (op == STO_OP_MUL && editn_target(h, arg) &&
            (x->kind == VK_REAL_MATRIX || x->kind == VK_COMPLEX_MATRIX))
            return E_RESTRICTED_OPERATION;
        return arith_store_with_op(op, var_value_of_handle(h), false);
    }
    // Numbered registers are cells of this variable, so a plain store may put nothing but a matrix
    // in it.
    if (is_name(arg, "REGS", 4) && x->kind != VK_REAL_MATRIX && x->kind != VK_COMPLEX_MATRIX)
        return E_RESTRICTED_OPERATION;
    Value *copy = val_duplicate(x);
    if (!copy) return E_INSUFFICIENT_MEMORY;
    ErrorCode e = var_store(name, length, copy, false, false);
    // var_store takes over the copy when it succeeds; after a failure it still belongs to this
    // function.
    if (e != E_NONE) val_free(copy);
    return e;
}

ErrorCode var_store_by_arg(CommandArg *arg, char op) {
    ErrorCode e = resolve(arg);
    if (e != E_NONE) return e;
    // the handlers' argument check guarantees X; INPUT resumes only with one too
    if (stack_top_index() < 0) return E_TOO_FEW_ARGUMENTS;
    const Value *x = stack_x();
    // Tested before the destination is looked at, which is why store_register can count on a
    // string meaning a plain store.
    if (op != STO_OP_NONE && x->kind == VK_STRING) return E_ALPHA_DATA_IS_INVALID;
    switch (arg->kind) {
    case AK_NUMBER:
        if (x->kind == VK_UNIT) return E_INVALID_TYPE;
        return store_register(arg->payload.num, op, x);
    case AK_STACK:
        if (op != STO_OP_NONE) {
            // Starting from a fresh record drops the print and restore settings of an earlier
            // operation. The argument is copied in whole, so the later store does not depend on
            // the caller's record.
            sto_target = StoArithTarget{};
            sto_target.arg = *arg;
        }
        return store_stack(arg->payload.letter, op);
    case AK_NAME:
        if (op != STO_OP_NONE) {
            sto_target = StoArithTarget{};
            sto_target.arg = *arg;
        }
        return store_variable(arg, op, x);
    default:
        return E_INVALID_TYPE;
    }
}

// ---- storage arithmetic on whole values ----------------------------------------------------
void sto_arith_target_clear() { sto_target = StoArithTarget{}; }

ErrorCode arith_check_operand(const Value *v) {
    switch (v->kind) {
    case VK_REAL:
    case VK_COMPLEX:
    case VK_REAL_MATRIX:
    case VK_COMPLEX_MATRIX:
    case VK_UNIT: return E_NONE;
    case VK_STRING: return E_ALPHA_DATA_IS_INVALID;
    default: return E_INVALID_TYPE;
    }
}

// The destination must already be in sto_target; target is only the operand, read and not owned. X
// is not checked here beyond what the arithmetic does itself.
ErrorCode arith_store_with_op(char op, const Value *target, bool print) {
    ErrorCode e = arith_check_operand(target);
    if (e != E_NONE) return e;
    // room for the store made now, so that it cannot fail for want of a slot
    if (!var_reserve(1)) return E_INSUFFICIENT_MEMORY;
    sto_target.print = print;
    // For example, a 2 by 3 and a 3 by 2 matrix can give a 2 by 2 product, where an index position
    // in column 3 no longer exists.
    sto_target.restore = op != STO_OP_MUL;   // a product may change the shape
    const Value *x = stack_x();
    Value *result = nullptr;
    switch (op) {
    case STO_OP_ADD:
        e = arith_add(x, target, &result);
        return arith_store_result(e, e == E_NONE ? result : nullptr);
    case STO_OP_SUB:
        e = arith_subtract(x, target, &result);
        return arith_store_result(e, e == E_NONE ? result : nullptr);
    // Multiplication and division get arith_store_result as their completion call, while addition
    // and subtraction return a result that is passed to it at once. All four thus store and clean
    // up in one place.
    case STO_OP_MUL: return arith_multiply(x, target, arith_store_result);
    case STO_OP_DIV: return arith_divide(x, target, arith_store_result);
    default: return E_INTERNAL_ERROR;
    }
}

// Owns result from the moment of the call: it ends up in the stack or a variable, or is freed on
// the error paths.
ErrorCode arith_store_result(ErrorCode code, Value *result) {
    if (code != E_NONE) {
        val_free(result);
        return code;
    }
    const CommandArg &arg = sto_target.arg;
    if (arg.kind == AK_STACK) {
        Value **slot = stack_slot(arg.payload.letter);
        if (!slot) {   // the stack cannot shrink while the job runs; guard all the same
            val_free(result);
            return E_STACK_DEPTH_ERROR;
        }
        val_free(*slot);
        *slot = result;
    } else {
        int32_t row, column;
        // Read before var_store replaces the variable, because the position belongs to the indexed
        // matrix and the store can disturb it. It is put back after a successful store unless the
        // operation was a product.
        var_index_hooks().position(&row, &column);
        ErrorCode e = var_store(arg.payload.text, arg.length, result, false, false);
        if (e != E_NONE) {
            val_free(result);
            return e;
        }
        if (sto_target.restore) {
            var_index_hooks().set_position(row, column);
        }
    }
    if (sto_target.print) stack_print_whole();
    return E_NONE;
}
