// Code generation of the built-in function nodes: functions that compile to
// a command of another name, to a fixed sequence with tests and local labels,
// to a checked command, to a chain over any number of arguments, or to a
// recall without arguments.
//
// Two run-time rules make the sequences work: a test line lets the next line
// run when it holds and skips it when not (SKIP always skips), so "test;
// GTOL A" jumps to A when the test holds; and "X<>Y; DROP" removes Y, keeping
// X.  Labels are taken after the operands' lines are appended.
#include <initializer_list>

#include "core/command_numbers.h"
#include "equations/eqn_codegen.h"
#include "equations/eqn_nodes.h"

namespace {

// left; right; the command.
void emit_pair(const BinaryEvaluator *n, CodeGenContext *ctx, int command) {
    n->left->emit_code(ctx);
    n->right->emit_code(ctx);
    gen_emit_command(ctx, n->text_position(), command);
}

// "X<>Y; DROP": keeps X, drops Y.
void emit_keep_x(CodeGenContext *ctx, int32_t pos) {
    gen_emit_command(ctx, pos, CMD_X_SWAP_Y);
    gen_emit_command(ctx, pos, CMD_DROP);
}

void emit_number(CodeGenContext *ctx, int32_t pos, int32_t n) {
    gen_emit_number_literal(ctx, pos, real_from_int(n));
}

// The first argument's value is the running result; each further one is
// compared with it, and the exchange happens only when the new value wins
// strictly, so a tie keeps the earlier value.
void emit_extreme(const EqnNodes &args, CodeGenContext *ctx, int32_t pos, int test, const CalcReal &none) {
    if (args.empty()) {
        gen_emit_number_literal(ctx, pos, none);
        return;
    }
    args[0]->emit_code(ctx);
    for (size_t k = 1; k < args.size(); k++) {
        args[k]->emit_code(ctx);
        gen_emit_command(ctx, pos, test);
        emit_keep_x(ctx, pos);
    }
}

// ANGLE, RADIUS, XCOORD and YCOORD.  Two arguments (a, b) are the point
// with a in X and b in Y: X<>Y, then the pair lines convert it.  One
// argument: a complex value runs the split lines (PCOMPLX or RCOMPLX and
// what follows), anything else the plain lines, as the point (value, 0).
constexpr int PUSH_ZERO = -1;   // in a line list: the number 0

void emit_lines(CodeGenContext *ctx, int32_t pos, std::initializer_list<int> lines) {
    for (int c : lines) {
        if (c == PUSH_ZERO)
            emit_number(ctx, pos, 0);
        else
            gen_emit_command(ctx, pos, c);
    }
}

void emit_point(const BinaryEvaluator *n, CodeGenContext *ctx, std::initializer_list<int> pair,
                std::initializer_list<int> plain, std::initializer_list<int> split) {
    const int32_t pos = n->text_position();
    n->left->emit_code(ctx);
    if (n->right) {
        n->right->emit_code(ctx);
        gen_emit_command(ctx, pos, CMD_X_SWAP_Y);
        emit_lines(ctx, pos, pair);
        return;
    }
    const int32_t a = gen_next_label(ctx), b = gen_next_label(ctx);
    gen_emit_command(ctx, pos, CMD_CPX_Q);
    gen_emit_number_arg(ctx, pos, CMD_GTOL, a);
    emit_lines(ctx, pos, plain);
    gen_emit_number_arg(ctx, pos, CMD_GTOL, b);
    gen_emit_number_arg(ctx, pos, CMD_LBL, a);
    emit_lines(ctx, pos, split);
    gen_emit_number_arg(ctx, pos, CMD_LBL, b);
}

}  // namespace

// ---- a command of another name, or a fixed pair ---------------------------------------------
void Comb::emit_code(CodeGenContext *ctx) const { emit_pair(this, ctx, CMD_COMB); }
void Perm::emit_code(CodeGenContext *ctx) const { emit_pair(this, ctx, CMD_PERM); }
void Mod::emit_code(CodeGenContext *ctx) const { emit_pair(this, ctx, CMD_MOD); }
void Newmat::emit_code(CodeGenContext *ctx) const { emit_pair(this, ctx, CMD_NEWMAT); }
void Dot::emit_code(CodeGenContext *ctx) const { emit_pair(this, ctx, CMD_DOT); }
void Cross::emit_code(CodeGenContext *ctx) const { emit_pair(this, ctx, CMD_CROSS); }
void Band::emit_code(CodeGenContext *ctx) const { emit_pair(this, ctx, CMD_AND); }
void Bor::emit_code(CodeGenContext *ctx) const { emit_pair(this, ctx, CMD_OR); }

// The quotient's integer part, toward zero.
void Idiv::emit_code(CodeGenContext *ctx) const {
    emit_pair(this, ctx, CMD_DIV);
    gen_emit_command(ctx, text_position(), CMD_IP);
}

void BinaryFunction::emit_code(CodeGenContext *ctx) const {
    emit_pair(this, ctx, gen_command_by_name(command, text_position()));
}

// Only two reals may be combined: anything else stops in the shared check
// with "Invalid Type" before the command sees it.
void Rcomplx::emit_code(CodeGenContext *ctx) const {
    left->emit_code(ctx);
    right->emit_code(ctx);
    gen_emit_real_check(ctx, text_position());
    gen_emit_command(ctx, text_position(), CMD_RCOMPLX);
}

void Pcomplx::emit_code(CodeGenContext *ctx) const {
    left->emit_code(ctx);
    right->emit_code(ctx);
    gen_emit_real_check(ctx, text_position());
    gen_emit_command(ctx, text_position(), CMD_PCOMPLX);
}

// ---- fixed sequences ------------------------------------------------------------------------
// DIM? leaves the rows in Y and the columns in X; SIZES of a list is its length.
void Size::emit_code(CodeGenContext *ctx) const {
    const int32_t pos = text_position();
    child->emit_code(ctx);
    switch (selector) {
    case 'R':
        gen_emit_command(ctx, pos, CMD_DIM_Q);
        gen_emit_command(ctx, pos, CMD_DROP);
        return;
    case 'C':
        gen_emit_command(ctx, pos, CMD_DIM_Q);
        emit_keep_x(ctx, pos);
        return;
    default: {
        const int32_t a = gen_next_label(ctx), b = gen_next_label(ctx);
        gen_emit_command(ctx, pos, CMD_LIST_Q);
        gen_emit_number_arg(ctx, pos, CMD_GTOL, a);
        gen_emit_command(ctx, pos, CMD_DIM_Q);
        gen_emit_command(ctx, pos, CMD_MUL);
        gen_emit_number_arg(ctx, pos, CMD_GTOL, b);
        gen_emit_number_arg(ctx, pos, CMD_LBL, a);
        gen_emit_command(ctx, pos, CMD_LENGTH);
        gen_emit_number_arg(ctx, pos, CMD_LBL, b);
    }
    }
}

// The row count less one.
void SizeC::emit_code(CodeGenContext *ctx) const {
    const int32_t pos = text_position();
    child->emit_code(ctx);
    gen_emit_command(ctx, pos, CMD_DIM_Q);
    gen_emit_command(ctx, pos, CMD_DROP);
    emit_number(ctx, pos, 1);
    gen_emit_command(ctx, pos, CMD_MINUS);
}

// A unit is dropped first; a real zero stays as it is; anything else goes
// through SIGN.
void Sgn::emit_code(CodeGenContext *ctx) const {
    const int32_t pos = text_position();
    child->emit_code(ctx);
    gen_emit_command(ctx, pos, CMD_UNIT_Q);
    gen_emit_command(ctx, pos, CMD_UVAL);
    gen_emit_command(ctx, pos, CMD_REAL_Q);
    gen_emit_command(ctx, pos, CMD_X_NE_0_Q);
    gen_emit_command(ctx, pos, CMD_SIGN);
}

// The tested value is replaced by 1 or 0.
void TypeTest::emit_code(CodeGenContext *ctx) const {
    const int32_t pos = text_position();
    const int test = gen_command_by_name(command, pos);
    child->emit_code(ctx);
    const int32_t a = gen_next_label(ctx), b = gen_next_label(ctx);
    gen_emit_command(ctx, pos, test);
    gen_emit_number_arg(ctx, pos, CMD_GTOL, a);
    gen_emit_command(ctx, pos, CMD_DROP);
    emit_number(ctx, pos, 0);
    gen_emit_number_arg(ctx, pos, CMD_GTOL, b);
    gen_emit_number_arg(ctx, pos, CMD_LBL, a);
    gen_emit_command(ctx, pos, CMD_DROP);
    emit_number(ctx, pos, 1);
    gen_emit_number_arg(ctx, pos, CMD_LBL, b);
}

// HEAD ST X pushes the first character or item and runs the next line, or,
// with an empty operand, skips it: the empty value is then the result.
void HeadOrTail::emit_code(CodeGenContext *ctx) const {
    const int32_t pos = text_position();
    child->emit_code(ctx);
    gen_emit_stack_arg(ctx, pos, CMD_HEAD, 'X');
    if (!head) {
        gen_emit_command(ctx, pos, CMD_DROP);
        return;
    }
    const int32_t a = gen_next_label(ctx);
    gen_emit_command(ctx, pos, CMD_SKIP);
    gen_emit_number_arg(ctx, pos, CMD_GTOL, a);
    emit_keep_x(ctx, pos);
    gen_emit_number_arg(ctx, pos, CMD_LBL, a);
}

// Rounds by a display format chosen from the digits (n >= 0: FIX n; n < 0:
// SCI -1-n), with the flags saved before and flags 36-41 put back after.
void Rnd::emit_code(CodeGenContext *ctx) const {
    const int32_t pos = text_position();
    gen_emit_command(ctx, pos, CMD_RCLFLAG);
    left->emit_code(ctx);
    right->emit_code(ctx);
    const int32_t a = gen_next_label(ctx), b = gen_next_label(ctx);
    gen_emit_command(ctx, pos, CMD_X_LT_0_Q);
    gen_emit_number_arg(ctx, pos, CMD_GTOL, a);
    gen_emit_stack_arg(ctx, pos, CMD_FIX, 'X', true);
    gen_emit_number_arg(ctx, pos, CMD_GTOL, b);
    gen_emit_number_arg(ctx, pos, CMD_LBL, a);
    emit_number(ctx, pos, -1);
    gen_emit_command(ctx, pos, CMD_X_SWAP_Y);
    gen_emit_command(ctx, pos, CMD_MINUS);
    gen_emit_stack_arg(ctx, pos, CMD_SCI, 'X', true);
    gen_emit_number_arg(ctx, pos, CMD_LBL, b);
    gen_emit_command(ctx, pos, CMD_DROP);
    gen_emit_command(ctx, pos, truncate ? CMD_TRUNC : CMD_RND);
    gen_emit_command(ctx, pos, CMD_X_SWAP_Y);
    // the flag range 36 to 41 (the binary build's nearest double reads the same)
    gen_emit_number_literal(ctx, pos, real_from_double(36.41));
    gen_emit_command(ctx, pos, CMD_STOFLAG);
    gen_emit_number_arg(ctx, pos, CMD_DROPN, 2);
}

void Angle::emit_code(CodeGenContext *ctx) const {
    emit_point(this, ctx, {CMD_TO_POL, CMD_DROP}, {PUSH_ZERO, CMD_X_SWAP_Y, CMD_TO_POL, CMD_DROP},
               {CMD_PCOMPLX, CMD_X_SWAP_Y, CMD_DROP});
}

void Radius::emit_code(CodeGenContext *ctx) const {
    emit_point(this, ctx, {CMD_TO_POL, CMD_X_SWAP_Y, CMD_DROP},
               {PUSH_ZERO, CMD_X_SWAP_Y, CMD_TO_POL, CMD_X_SWAP_Y, CMD_DROP}, {CMD_PCOMPLX, CMD_DROP});
}

void Xcoord::emit_code(CodeGenContext *ctx) const {
    emit_point(this, ctx, {CMD_TO_REC, CMD_X_SWAP_Y, CMD_DROP}, {}, {CMD_RCOMPLX, CMD_DROP});
}

void Ycoord::emit_code(CodeGenContext *ctx) const {
    emit_point(this, ctx, {CMD_TO_REC, CMD_DROP}, {CMD_DROP, PUSH_ZERO}, {CMD_RCOMPLX, CMD_X_SWAP_Y, CMD_DROP});
}

// ---- any number of arguments ------------------------------------------------------------------
void Max::emit_code(CodeGenContext *ctx) const {
    emit_extreme(items, ctx, text_position(), CMD_X_GT_Y_Q, REAL_NEG_HUGE);
}

void Min::emit_code(CodeGenContext *ctx) const {
    emit_extreme(items, ctx, text_position(), CMD_X_LT_Y_Q, REAL_POS_HUGE);
}

void Append::emit_code(CodeGenContext *ctx) const {
    items[0]->emit_code(ctx);
    for (size_t k = 1; k < items.size(); k++) {
        items[k]->emit_code(ctx);
        gen_emit_command(ctx, text_position(), CMD_APPEND);
    }
}

// With three arguments the second must be a real, checked before the third
// is evaluated.
void PosOrSubstr::emit_code(CodeGenContext *ctx) const {
    const int32_t pos = text_position();
    items[0]->emit_code(ctx);
    items[1]->emit_code(ctx);
    if (items.size() > 2) {
        gen_emit_command(ctx, pos, CMD_REAL_Q);
        gen_emit_command(ctx, pos, CMD_SKIP);
        gen_emit_number_arg(ctx, pos, CMD_RAISE, 5);
        items[2]->emit_code(ctx);
    }
    gen_emit_command(ctx, pos, is_pos ? CMD_POS : CMD_SUBSTR);
}

// ---- recalls ------------------------------------------------------------------------------
// FSTACK replaces the level number with the stack level of the equation's caller.
void Register::emit_code(CodeGenContext *ctx) const {
    if (index)
        index->emit_code(ctx);
    else
        emit_number(ctx, text_position(), level);
    gen_emit_command(ctx, text_position(), CMD_FSTACK);
}

void RecallFunction::emit_code(CodeGenContext *ctx) const {
    gen_emit_command(ctx, text_position(), gen_command_by_name(command, text_position()));
}

// MEAN and SDEV leave the x statistic in X and the y statistic in Y.
void RecallOneOfTwoFunction::emit_code(CodeGenContext *ctx) const {
    const int32_t pos = text_position();
    gen_emit_command(ctx, pos, gen_command_by_name(command, pos));
    if (x_form) gen_emit_command(ctx, pos, CMD_X_SWAP_Y);
    gen_emit_command(ctx, pos, CMD_DROP);
}
