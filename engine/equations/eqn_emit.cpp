// Code generation of the operator, literal, reference, structure and control
// nodes: what program lines each node appends.
#include <algorithm>

#include "core/command_numbers.h"
#include "equations/eqn_codegen.h"
#include "equations/eqn_nodes.h"

// ---- the base: nodes without code generation ----------------------------------------
void Evaluator::emit_code(CodeGenContext *) const { throw EqnNotCompilable{text_position()}; }
// A node type that does not override this cannot be compiled as a store target: the call throws
// with the node's own text position.
void Evaluator::emit_store(CodeGenContext *) const { throw EqnNotCompilable{text_position()}; }

// ---- two-operand operators ----------------------------------------------------------------
void BinaryEvaluator::emit_operator(CodeGenContext *ctx, int command) const {
    // Emitting left first puts it in Y and right in X, the order the two-operand commands expect:
    // 7 - 2 becomes 7, 2, minus. When swapped is set the exchange reverses the roles, so left 2
    // and right 7 under minus give 7 - 2 = 5.
    left->emit_code(ctx);
    right->emit_code(ctx);
    if (swapped) gen_emit_command(ctx, text_position(), CMD_X_SWAP_Y);
    gen_emit_command(ctx, text_position(), command);
}

// Each use defines one class's emit_code, differing only in the command. Equation maps to minus,
// so an equation's value is left minus right, which is zero when both sides are equal.
#define EQN_EMIT_OPERATOR(NAME, COMMAND) \
    void NAME::emit_code(CodeGenContext *ctx) const { emit_operator(ctx, COMMAND); }
EQN_EMIT_OPERATOR(Sum, CMD_PLUS)
EQN_EMIT_OPERATOR(Difference, CMD_MINUS)
EQN_EMIT_OPERATOR(Product, CMD_MUL)
EQN_EMIT_OPERATOR(Quotient, CMD_DIV)
EQN_EMIT_OPERATOR(Power, CMD_Y_POW_X)
EQN_EMIT_OPERATOR(Equation, CMD_MINUS)
EQN_EMIT_OPERATOR(Badd, CMD_BASE_PLUS)
EQN_EMIT_OPERATOR(Bsub, CMD_BASE_MINUS)
EQN_EMIT_OPERATOR(Bmul, CMD_BASE_MUL)
EQN_EMIT_OPERATOR(Bdiv, CMD_BASE_DIV)
EQN_EMIT_OPERATOR(Bxor, CMD_XOR)
EQN_EMIT_OPERATOR(Date, CMD_DATE_PLUS)
EQN_EMIT_OPERATOR(Hmsadd, CMD_HMS_PLUS)
EQN_EMIT_OPERATOR(Hmssub, CMD_HMS_MINUS)
EQN_EMIT_OPERATOR(And, CMD_LAND)
EQN_EMIT_OPERATOR(Or, CMD_LOR)
EQN_EMIT_OPERATOR(Xor, CMD_LXOR)
EQN_EMIT_OPERATOR(CompareEQ, CMD_EQ)
EQN_EMIT_OPERATOR(CompareNE, CMD_NE)
EQN_EMIT_OPERATOR(CompareLT, CMD_LT)
EQN_EMIT_OPERATOR(CompareLE, CMD_LE)
EQN_EMIT_OPERATOR(CompareGT, CMD_GT)
EQN_EMIT_OPERATOR(CompareGE, CMD_GE)
#undef EQN_EMIT_OPERATOR

void Ddays::emit_code(CodeGenContext *ctx) const {
    for (const Evaluator *e : items) e->emit_code(ctx);
    gen_emit_command(ctx, text_position(), CMD_DDAYSC);
}

// ---- one-operand nodes ------------------------------------------------------------------
void Negative::emit_code(CodeGenContext *ctx) const {
    child->emit_code(ctx);
    gen_emit_command(ctx, text_position(), CMD_PLUSMINUS);
}

void Not::emit_code(CodeGenContext *ctx) const {
    child->emit_code(ctx);
    gen_emit_command(ctx, text_position(), CMD_LNOT);
}

void UnaryFunction::emit_code(CodeGenContext *ctx) const {
    const int c = gen_command_by_name(command, text_position());
    child->emit_code(ctx);
    gen_emit_command(ctx, text_position(), c);
}

void InvertibleUnaryFunction::emit_code(CodeGenContext *ctx) const {
    const int c = gen_command_by_name(command, text_position());
    child->emit_code(ctx);
    gen_emit_command(ctx, text_position(), c);
}

// The largest integer not above the argument, units kept: IP, then one less
// for a negative argument that was not an integer (LASTx holds it).
void Int::emit_code(CodeGenContext *ctx) const {
    // Each test runs the line after it only when true, so each GTOL is conditional on the test
    // before it. 3 equals its integer part and leaves at once; 2.5 gives 2 and leaves because
    // LASTx is positive; -2.5 gives -2, passes both tests and has 1 subtracted, ending at -3.
    const int32_t pos = text_position();
    const int32_t e = gen_next_label(ctx), h = gen_next_label(ctx);
    child->emit_code(ctx);
    gen_emit_command(ctx, pos, CMD_IP);
    gen_emit_stack_arg(ctx, pos, CMD_X_EQ_Q, 'L');
    gen_emit_number_arg(ctx, pos, CMD_GTOL, e);
    gen_emit_stack_arg(ctx, pos, CMD_0_LT_Q, 'L');
    gen_emit_number_arg(ctx, pos, CMD_GTOL, e);
    gen_emit_command(ctx, pos, CMD_UNIT_Q);
    gen_emit_number_arg(ctx, pos, CMD_GTOL, h);
    gen_emit_number_literal(ctx, pos, real_from_int(1));
    gen_emit_command(ctx, pos, CMD_MINUS);
    gen_emit_number_arg(ctx, pos, CMD_GTOL, e);
    gen_emit_number_arg(ctx, pos, CMD_LBL, h);
    // A plain 1 cannot be subtracted from a quantity with a unit, so the 1 first takes the unit of
    // the value recalled from Y: -2 m becomes -2 m - 1 m = -3 m.
    gen_emit_number_literal(ctx, pos, real_from_int(1));
    gen_emit_stack_arg(ctx, pos, CMD_RCL, 'Y');
    gen_emit_command(ctx, pos, CMD_TO_UNIT);
    gen_emit_command(ctx, pos, CMD_MINUS);
    gen_emit_number_arg(ctx, pos, CMD_LBL, e);
}

void Unit::emit_code(CodeGenContext *ctx) const {
    const int32_t pos = text_position();
    // Divides the quantity by one of the wanted unit and reduces to base units, so a matching
    // dimension leaves a plain number: 3 m stripped to cm is 3 m / 1 cm = 300. If a unit is still
    // left, UNIT? is true and the RAISE line runs.
    if (strip) {
        left->emit_code(ctx);
        gen_emit_number_literal(ctx, pos, real_from_int(1));
        right->emit_code(ctx);
        gen_emit_command(ctx, pos, CMD_TO_UNIT);
        gen_emit_command(ctx, pos, CMD_DIV);
        gen_emit_command(ctx, pos, CMD_UBASE);
        gen_emit_command(ctx, pos, CMD_UNIT_Q);
        gen_emit_number_arg(ctx, pos, CMD_RAISE, 5);
        return;
    }
    // Only a constant number with a text unit can be written as a literal; other operands are
    // computed at run time and joined by the conversion command below.
    if (left->is_constant() && right->is_text()) {
        // one unit-literal program line: N+U, the number, the unit's XSTR
        gen_emit_command(ctx, left->text_position(), CMD_N_PLUS_U);
        left->emit_code(ctx);
        right->emit_code(ctx);
        return;
    }
    left->emit_code(ctx);
    right->emit_code(ctx);
    gen_emit_command(ctx, pos, CMD_TO_UNIT);
}

void NameTag::emit_code(CodeGenContext *ctx) const { child->emit_code(ctx); }

// ---- leaves -------------------------------------------------------------------------------
void Literal::emit_code(CodeGenContext *ctx) const { gen_emit_number_literal(ctx, text_position(), value); }

void String::emit_code(CodeGenContext *ctx) const { gen_emit_string_arg(ctx, text_position(), CMD_XSTR, text); }

void Variable::emit_code(CodeGenContext *ctx) const { gen_emit_string_arg(ctx, text_position(), CMD_RCL, name); }

void Item::emit_code(CodeGenContext *ctx) const {
    gen_emit_string_arg(ctx, text_position(), CMD_XSTR, name);
    first->emit_code(ctx);
    if (second) second->emit_code(ctx);
    // A store target stops short of the fetch, leaving the name and the indexes on the stack for
    // the PUTITEM that emit_store appends.
    if (!store_target) gen_emit_command(ctx, text_position(), CMD_GETITEM);
}

void Item::emit_store(CodeGenContext *ctx) const { gen_emit_command(ctx, text_position(), CMD_PUTITEM); }

// Appends no lines, so a parent node must not count on this call to push a value.
void Subexpression::emit_code(CodeGenContext *) const {}

// ---- structure and control ----------------------------------------------------------------
void If::emit_code(CodeGenContext *ctx) const {
    const int32_t pos = text_position();
    // The else part comes first because a true condition jumps over it to t, while the false path
    // ends with a jump over the then part to e. Exactly one of the two values is thus computed and
    // left on the stack.
    const int32_t t = gen_next_label(ctx), e = gen_next_label(ctx);
    cond->emit_code(ctx);
    gen_emit_command(ctx, pos, CMD_IF_Q);
    gen_emit_number_arg(ctx, pos, CMD_GTOL, t);
    else_value->emit_code(ctx);
    gen_emit_number_arg(ctx, pos, CMD_GTOL, e);
    gen_emit_number_arg(ctx, pos, CMD_LBL, t);
    then_value->emit_code(ctx);
    gen_emit_number_arg(ctx, pos, CMD_LBL, e);
}

void For::emit_code(CodeGenContext *ctx) const {
    const int32_t pos = text_position();
    // Both labels are stored in the node before the body is emitted, because Break and Continue
    // inside it read them through their loop pointer.
    break_label = gen_next_label(ctx);
    continue_label = gen_next_label(ctx);
    const int32_t e = gen_next_label(ctx), t = gen_next_label(ctx);
    // The value of init stays on the stack as the loop's first result, and the jump to t tests the
    // condition before the first pass. A loop that never runs its body therefore yields init's
    // value.
    init->emit_code(ctx);
    gen_emit_number_arg(ctx, pos, CMD_GTOL, t);
    gen_emit_number_arg(ctx, pos, CMD_LBL, e);
    for (const Evaluator *b : body) {
        b->emit_code(ctx);
        // Replaces the previous result with this statement's value, so the stack does not grow
        // with each pass: old 4 and new 9 become 9, 4 after the swap, and the drop leaves 9.
        gen_emit_command(ctx, pos, CMD_X_SWAP_Y);
        gen_emit_command(ctx, pos, CMD_DROP);
    }
    gen_emit_number_arg(ctx, pos, CMD_LBL, continue_label);
    step->emit_code(ctx);
    // The step is run for its effect only; its value is dropped so that the last body value stays
    // the result.
    gen_emit_command(ctx, pos, CMD_DROP);
    gen_emit_number_arg(ctx, pos, CMD_LBL, t);
    cond->emit_code(ctx);
    gen_emit_command(ctx, pos, CMD_IF_Q);
    gen_emit_number_arg(ctx, pos, CMD_GTOL, e);
    gen_emit_number_arg(ctx, pos, CMD_LBL, break_label);
}

void Break::emit_code(CodeGenContext *ctx) const {
    // Valid only while the enclosing For is being emitted or afterwards, since that sets the
    // label. As a body statement it jumps before pushing a value, so the previous result remains
    // the loop's.
    gen_emit_number_arg(ctx, text_position(), CMD_GTOL, loop->break_label);
}

void Continue::emit_code(CodeGenContext *ctx) const {
    // The label stands before the step, so the step and the condition still run after a continue.
    gen_emit_number_arg(ctx, text_position(), CMD_GTOL, loop->continue_label);
}

void List::emit_code(CodeGenContext *ctx) const {
    const int32_t pos = text_position();
    if (items.empty()) {
        gen_emit_command(ctx, pos, CMD_NEWLIST);
        return;
    }
    for (const Evaluator *e : items) e->emit_code(ctx);
    // The count goes on top of the elements to tell the list command how many to take: three
    // elements 5, 6, 7 are followed by 3.
    gen_emit_number_literal(ctx, pos, real_from_int(static_cast<int32_t>(items.size())));
    gen_emit_command(ctx, pos, CMD_TO_LIST);
}

// A matrix literal is built in a local subroutine, in a local variable of
// its frame: NEWMAT, then the elements stored row by row through INDEX.
void Array::emit_code(CodeGenContext *ctx) const {
    static const char tmp[] = "_TMPMAT";
    const int32_t pos = text_position();
    const int32_t a = gen_next_label(ctx);
    const int32_t r = static_cast<int32_t>(rows.size());
    int32_t c = 0;
    // The widest row sets the column count; cells that a shorter row does not fill keep the zero
    // that NEWMAT gave them.
    for (const EqnNodes &row : rows) c = std::max(c, static_cast<int32_t>(row.size()));
    // Only this call goes into the current line list. Everything from the push to the matching pop
    // goes into the subroutine's own list, so the two must stay paired.
    gen_emit_number_arg(ctx, pos, CMD_XEQL, a);
    gen_push_line_list(ctx);
    gen_emit_number_arg(ctx, pos, CMD_LBL, a);
    gen_emit_number_literal(ctx, pos, real_from_int(r));
    gen_emit_number_literal(ctx, pos, real_from_int(c));
    gen_emit_command(ctx, pos, CMD_NEWMAT);
    gen_emit_string_arg(ctx, pos, CMD_LSTO, tmp);
    gen_emit_command(ctx, pos, CMD_DROP);
    gen_emit_string_arg(ctx, pos, CMD_INDEX, tmp);
    for (int32_t k = 0; k < r; k++) {
        const EqnNodes &row = rows[static_cast<size_t>(k)];
        const int32_t u = static_cast<int32_t>(row.size());
        for (int32_t i = 0; i < u; i++) {
            const Evaluator *el = row[static_cast<size_t>(i)];
            el->emit_code(ctx);
            gen_emit_command(ctx, el->text_position(), CMD_STOEL);
            // STOEL leaves the element on the stack, so it is dropped. J+ is held back after the
            // last element because the move to the next row depends on the row's width.
            gen_emit_command(ctx, pos, CMD_DROP);
            if (i < u - 1) gen_emit_command(ctx, pos, CMD_J_PLUS);
        }
        if (k < r - 1) {
            // From the last stored column u, p steps of J+ reach the next row's first cell, as J+
            // wraps at the row's end. With c = 3, a row of 3 needs one step and a row of 2 needs
            // two; a row of 1 would need three, so the position is set directly.
            const int32_t p = c - u + 1;
            if (p <= 2) {
                for (int32_t j = 0; j < p; j++) gen_emit_command(ctx, pos, CMD_J_PLUS);
            } else {
                // Matrix rows count from 1 and k from 0, so the row after k is k + 2: after the
                // first row, k = 0, this is row 2. DROPN then removes both index numbers.
                gen_emit_number_literal(ctx, pos, real_from_int(k + 2));
                gen_emit_number_literal(ctx, pos, real_from_int(1));
                gen_emit_command(ctx, pos, CMD_STOIJ);
                gen_emit_number_arg(ctx, pos, CMD_DROPN, 2);
            }
        }
    }
    // Recalled before the subroutine ends, since the local variable disappears with its frame
    // while the stack value survives. A vector is transposed here, turning 1 by 3 into 3 by 1.
    gen_emit_string_arg(ctx, pos, CMD_RCL, tmp);
    if (vector) gen_emit_command(ctx, pos, CMD_TRANS);
    gen_pop_line_list(ctx);
}

void Tvm::emit_code(CodeGenContext *ctx) const {
    const int c = gen_command_by_name(command, text_position());
    // The arguments are pushed in item order, so that order must match what the named command
    // expects on the stack.
    for (const Evaluator *e : items) e->emit_code(ctx);
    gen_emit_command(ctx, text_position(), c);
}

void Abort::emit_code(CodeGenContext *ctx) const { gen_emit_number_arg(ctx, text_position(), CMD_RAISE, 5); }
