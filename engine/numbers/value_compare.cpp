/*
 * Answers whether two values are equal or stand in an ordered relation. Numbers and unit values go
 * through the ordered comparison, which picks between comparing bare numbers and comparing with
 * units; equality asks it for 'E' and turns the code into a bool. Other kinds are matched by kind
 * first and then by content, with lists calling back into the general equality for each pair of
 * items.
 */
#include "numbers/value_compare.h"

#include "numbers/counted_text.h"
#include "numbers/unit_arith.h"
#include "numbers/value.h"

namespace {

bool is_number_kind(const Value *v) { return v->kind == VK_REAL || v->kind == VK_UNIT; }

bool real_matrices_equal(const RealMatrixValue *a, const RealMatrixValue *b) {
    // A shared body settles the answer before the dimensions are looked at, so values that share
    // one must also agree in rows and columns.
    if (a->body == b->body) return true;
    if (a->rows != b->rows || a->columns != b->columns) return false;
    const int n = a->rows * a->columns;
    for (int i = 0; i < n; i++) {
        // The kinds must match before a cell is read, since they tell whether it holds a number or
        // text; a number cell never equals a text cell.
        const uint8_t kind = a->body->kinds[i];
        if (kind != b->body->kinds[i]) return false;
        if (kind == CK_NUMBER) {
            if (!real_eq(a->body->cells[i].number, b->body->cells[i].number)) return false;
            continue;
        }
        const char *ta, *tb;
        int la, lb;
        val_matrix_get_text_c(a, i, &ta, &la);
        val_matrix_get_text_c(b, i, &tb, &lb);
        if (!alpha_text_equal(ta, la, tb, lb)) return false;
    }
    return true;
}

bool complex_matrices_equal(const ComplexMatrixValue *a, const ComplexMatrixValue *b) {
    if (a->body == b->body) return true;
    if (a->rows != b->rows || a->columns != b->columns) return false;
    // Each complex element takes two reals in cells, so a 2 by 3 matrix compares 12 of them.
    const int n = 2 * a->rows * a->columns;
    for (int i = 0; i < n; i++)
        if (!real_eq(a->body->cells[i], b->body->cells[i])) return false;
    return true;
}

bool lists_equal(const ListValue *a, const ListValue *b) {
    if (a->body == b->body) return true;
    if (a->count != b->count) return false;
    // Items follow the rules of val_equal, so nested lists are descended into and a real may match
    // a unit value.
    for (int i = 0; i < a->count; i++)
        if (!val_equal(a->body->items[i], b->body->items[i])) return false;
    return true;
}

bool equations_equal(const EquationValue *a, const EquationValue *b) {
    const EqnRecord *ea = a->eqn, *eb = b->eqn;
    if (ea == eb) return true;
    // The same text under a different compat_mode is a different equation.
    return ea->compat_mode == eb->compat_mode &&
           alpha_text_equal(ea->text, ea->text_length, eb->text, eb->text_length);
}

}  // namespace

ErrorCode val_compare_op(const Value *a, const Value *b, char op) {
    CalcReal x, y;
    // The null tests come first because val_number_of is handed the pointers; x and y are used
    // only after both calls succeed.
    if (a == nullptr || b == nullptr || !val_number_of(a, &x) || !val_number_of(b, &y)) return E_INVALID_TYPE;
    // both plain numbers, or a real 0 against a unit value whatever its unit
    if ((a->kind == VK_REAL && b->kind == VK_REAL) || (a->kind == VK_REAL && real_iszero(x)) ||
        (b->kind == VK_REAL && real_iszero(y)))
        return unit_compare_numbers(x, y, op);
    return unit_compare(a, b, op);
}

bool val_equal(const Value *a, const Value *b) {
    if (a == nullptr || b == nullptr) return false;
    // This must precede the kind test: a real 0 and a unit value whose number is 0 differ in kind
    // yet are equal.
    if (is_number_kind(a) && is_number_kind(b)) return val_compare_op(a, b, 'E') == E_YES;
    // From here both values share a kind, so the switch on a's kind also fits the accessors
    // applied to b.
    if (a->kind != b->kind) return false;
    switch (a->kind) {
    case VK_COMPLEX: {
        const ComplexValue *ca = val_complex(a);
        const ComplexValue *cb = val_complex(b);
        return real_eq(ca->re, cb->re) && real_eq(ca->im, cb->im);
    }
    case VK_REAL_MATRIX:
        return real_matrices_equal(val_real_matrix(a),
                                   val_real_matrix(b));
    case VK_COMPLEX_MATRIX:
        return complex_matrices_equal(val_complex_matrix(a),
                                      val_complex_matrix(b));
    case VK_STRING: {
        const StringValue *sa = val_string(a);
        const StringValue *sb = val_string(b);
        return alpha_text_equal(val_get_string_chars(sa), sa->length, val_get_string_chars(sb), sb->length);
    }
    case VK_LIST:
        return lists_equal(val_list(a), val_list(b));
    case VK_EQUATION:
        return equations_equal(val_equation(a), val_equation(b));
    case VK_DIR_REF:
        // References match by the identity of what they point to, not by its contents.
        return val_dir_ref(a)->dir == val_dir_ref(b)->dir;
    case VK_PROGRAM_REF: {
        const ProgramRefValue *pa = val_program_ref(a);
        const ProgramRefValue *pb = val_program_ref(b);
        return pa->dir == pb->dir && pa->program == pb->program;
    }
    case VK_VAR_REF: {
        const VarRefValue *va = val_var_ref(a);
        const VarRefValue *vb = val_var_ref(b);
        return va->dir == vb->dir && alpha_text_equal(va->name, va->length, vb->name, vb->length);
    }
    // A kind without a case is unequal even to itself.
    default:
        return false;
    }
}
