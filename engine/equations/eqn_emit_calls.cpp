// Code generation of the nodes that reach beyond one value: variables recalled,
// stored and bound (G, L, LL, S), cash-flow elements (FLOW, #T), sequences
// (SEQ, VIEW), summation and integration, and calls of programs and of other
// equations.  Several of them compile their work into a local subroutine, so
// that the local variables they make vanish when it returns.
#include "core/command_numbers.h"
#include "equations/eqn_codegen.h"
#include "equations/eqn_nodes.h"

namespace {

// XEQL A here, then LBL A opening the subroutine's own line list; the caller
// appends the body and closes it with gen_pop_line_list.
void open_local_subroutine(CodeGenContext *ctx, int32_t pos) {
    const int32_t a = gen_next_label(ctx);
    gen_emit_number_arg(ctx, pos, CMD_XEQL, a);
    gen_push_line_list(ctx);
    gen_emit_number_arg(ctx, pos, CMD_LBL, a);
}

void emit_arguments(CodeGenContext *ctx, int32_t pos, const EqnNodes &args) {
    for (const Evaluator *e : args) e->emit_code(ctx);
    gen_emit_number_literal(ctx, pos, real_from_int(static_cast<int32_t>(args.size())));
}

}  // namespace

void Gee::emit_code(CodeGenContext *ctx) const {
    gen_emit_string_arg(ctx, text_position(), compat ? CMD_GRCL : CMD_RCL, name);
}

void Ess::emit_code(CodeGenContext *ctx) const {
    gen_emit_string_arg(ctx, text_position(), CMD_XSTR, name);
    gen_emit_command(ctx, text_position(), CMD_SVAR);
}

void Ell::emit_code(CodeGenContext *ctx) const {
    if (target) {
        target->emit_code(ctx);
        value->emit_code(ctx);
        target->emit_store(ctx);
        return;
    }
    value->emit_code(ctx);
    gen_emit_string_arg(ctx, text_position(), compat ? CMD_GSTO : CMD_STO, name);
}

void LocalEll::emit_code(CodeGenContext *ctx) const {
    const int32_t pos = text_position();
    open_local_subroutine(ctx, pos);
    value->emit_code(ctx);
    gen_emit_string_arg(ctx, pos, CMD_LSTO, name);
    for (const Evaluator *b : body) {
        gen_emit_command(ctx, pos, CMD_DROP);
        b->emit_code(ctx);
    }
    gen_pop_line_list(ctx);
}

// Row = flow number + 1.  For #T a list without a count column counts 1 for
// every flow it holds: the first GETITEM runs with errors ignored, and when
// it failed the flow itself is read (so a flow beyond the list still fails)
// and replaced by the 1 left in LASTx.
void FlowItem::emit_code(CodeGenContext *ctx) const {
    const int32_t pos = text_position();
    gen_emit_string_arg(ctx, pos, CMD_XSTR, list_name);
    child->emit_code(ctx);
    gen_emit_number_literal(ctx, pos, real_from_int(1));
    gen_emit_command(ctx, pos, CMD_PLUS);
    if (column == 1) {
        gen_emit_number_literal(ctx, pos, real_from_int(1));
        gen_emit_command(ctx, pos, CMD_GETITEM);
        return;
    }
    const int32_t a = gen_next_label(ctx);
    gen_emit_number_literal(ctx, pos, real_from_int(2));
    gen_emit_number_arg(ctx, pos, CMD_SF, 25);
    gen_emit_command(ctx, pos, CMD_GETITEM);
    gen_emit_number_arg(ctx, pos, CMD_FS_Q_C, 25);
    gen_emit_number_arg(ctx, pos, CMD_GTOL, a);
    gen_emit_command(ctx, pos, CMD_SIGN);
    gen_emit_command(ctx, pos, CMD_GETITEM);
    gen_emit_command(ctx, pos, CMD_CLX);
    gen_emit_command(ctx, pos, CMD_LASTX);
    gen_emit_number_arg(ctx, pos, CMD_LBL, a);
}

void Seq::emit_code(CodeGenContext *ctx) const {
    const int32_t pos = text_position();
    const size_t n = items.size();
    for (size_t i = 0; i < n; i++) {
        const Evaluator *item = items[i];
        const bool last = i + 1 == n;
        // a plain variable that is not the result only needs showing
        const bool evaluated = last || item->variable_name().empty();
        if (evaluated) item->emit_code(ctx);
        if (view) {
            const std::string v = item->value_name();
            if (!v.empty()) {
                if (compat && item->variable_name().empty()) {
                    // G or L: show the value just computed under its name,
                    // from a local variable, past any global of that name
                    open_local_subroutine(ctx, pos);
                    gen_emit_string_arg(ctx, pos, CMD_LSTO, v);
                    gen_emit_string_arg(ctx, pos, CMD_VIEW, v);
                    gen_pop_line_list(ctx);
                } else {
                    gen_emit_string_arg(ctx, pos, CMD_VIEW, v);
                }
            } else if (item->is_text()) {
                gen_emit_command(ctx, pos, CMD_XVIEW);
            } else {
                const int32_t a = gen_next_label(ctx), b = gen_next_label(ctx);
                gen_emit_command(ctx, pos, CMD_STR_Q);
                gen_emit_number_arg(ctx, pos, CMD_GTOL, a);
                gen_emit_stack_arg(ctx, pos, CMD_VIEW, 'X');
                gen_emit_number_arg(ctx, pos, CMD_GTOL, b);
                gen_emit_number_arg(ctx, pos, CMD_LBL, a);
                gen_emit_command(ctx, pos, CMD_XVIEW);
                gen_emit_number_arg(ctx, pos, CMD_LBL, b);
            }
        }
        if (evaluated && !last) gen_emit_command(ctx, pos, CMD_DROP);
    }
}

// In the caller's frame: the running sum 0, to, step (zero fails before from
// is computed), from.  In the subroutine the stack holds, from X up, step, to
// and the sum; the loop runs while the local variable has not passed to.
void Sigma::emit_code(CodeGenContext *ctx) const {
    const int32_t pos = text_position();
    gen_emit_number_literal(ctx, pos, real_from_int(0));
    to->emit_code(ctx);
    step->emit_code(ctx);
    gen_emit_command(ctx, pos, CMD_X_EQ_0_Q);
    gen_emit_number_arg(ctx, pos, CMD_RAISE, 5);
    from->emit_code(ctx);
    const int32_t a = gen_next_label(ctx), b = gen_next_label(ctx), c = gen_next_label(ctx),
                  d = gen_next_label(ctx), e = gen_next_label(ctx);
    gen_emit_number_arg(ctx, pos, CMD_XEQL, a);
    gen_push_line_list(ctx);
    gen_emit_number_arg(ctx, pos, CMD_LBL, a);
    gen_emit_string_arg(ctx, pos, CMD_LSTO, variable);
    gen_emit_command(ctx, pos, CMD_DROP);
    gen_emit_number_arg(ctx, pos, CMD_GTOL, c);
    gen_emit_number_arg(ctx, pos, CMD_LBL, b);
    gen_emit_number_arg(ctx, pos, CMD_R_DOWN_N, 3);
    body->emit_code(ctx);
    gen_emit_command(ctx, pos, CMD_PLUS);
    gen_emit_number_arg(ctx, pos, CMD_R_DOWN_N, 3);
    gen_emit_string_arg(ctx, pos, CMD_STO_PLUS, variable);
    gen_emit_number_arg(ctx, pos, CMD_LBL, c);
    gen_emit_command(ctx, pos, CMD_X_LT_0_Q);
    gen_emit_number_arg(ctx, pos, CMD_GTOL, d);
    gen_emit_number_arg(ctx, pos, CMD_R_DOWN_N, 3);
    gen_emit_string_arg(ctx, pos, CMD_X_GE_Q, variable);
    gen_emit_number_arg(ctx, pos, CMD_GTOL, b);
    gen_emit_number_arg(ctx, pos, CMD_GTOL, e);
    gen_emit_number_arg(ctx, pos, CMD_LBL, d);
    gen_emit_number_arg(ctx, pos, CMD_R_DOWN_N, 3);
    gen_emit_string_arg(ctx, pos, CMD_X_LE_Q, variable);
    gen_emit_number_arg(ctx, pos, CMD_GTOL, b);
    gen_emit_number_arg(ctx, pos, CMD_LBL, e);
    gen_emit_number_arg(ctx, pos, CMD_R_UP_N, 3);
    gen_emit_number_arg(ctx, pos, CMD_DROPN, 2);
    gen_pop_line_list(ctx);
}

// The limits, the accuracy and the variable become locals of the
// subroutine's frame, so the integrator finds them first and the user's
// LLIM, ULIM and ACC stay as they were.  The integrand is parsed again when
// it runs; its text carries the equation's mode, so that the calculator's
// current mode cannot change how it reads.
void Integ::emit_code(CodeGenContext *ctx) const {
    const int32_t pos = text_position();
    lower->emit_code(ctx);
    upper->emit_code(ctx);
    if (accuracy) accuracy->emit_code(ctx);
    gen_emit_number_literal(ctx, pos, real_from_int(0));
    open_local_subroutine(ctx, pos);
    gen_emit_string_arg(ctx, pos, CMD_LSTO, variable);
    gen_emit_command(ctx, pos, CMD_DROP);
    if (accuracy) {
        gen_emit_string_arg(ctx, pos, CMD_LSTO, "ACC");
        gen_emit_command(ctx, pos, CMD_DROP);
    }
    gen_emit_string_arg(ctx, pos, CMD_LSTO, "ULIM");
    gen_emit_command(ctx, pos, CMD_DROP);
    gen_emit_string_arg(ctx, pos, CMD_LSTO, "LLIM");
    gen_emit_command(ctx, pos, CMD_DROP);
    gen_emit_string_arg(ctx, pos, CMD_XSTR,
                        std::string(compat ? ":COMP:" : ":STD:") + integrand->subexpression_name());
    gen_emit_command(ctx, pos, CMD_PARSE);
    gen_emit_stack_arg(ctx, pos, CMD_EQNINT, 'X');
    gen_emit_command(ctx, pos, CMD_DROP);
    gen_emit_string_arg(ctx, pos, CMD_INTEG, variable);
    gen_emit_command(ctx, pos, CMD_X_SWAP_Y);
    gen_emit_command(ctx, pos, CMD_DROP);
    gen_pop_line_list(ctx);
}

// The arguments and their count are pushed in the subroutine's frame, where
// →PAR binds them to the callee's parameters as locals.
void Xeq::emit_code(CodeGenContext *ctx) const {
    const int32_t pos = text_position();
    open_local_subroutine(ctx, pos);
    if (!evaln) gen_emit_number_arg(ctx, pos, CMD_FUNC, 1);
    emit_arguments(ctx, pos, items);
    gen_emit_string_arg(ctx, pos, evaln ? CMD_RCL : CMD_XSTR, name);
    gen_emit_command(ctx, pos, CMD_TO_PAR);
    if (evaln)
        gen_emit_stack_arg(ctx, pos, CMD_EVALN, 'L');
    else
        gen_emit_stack_arg(ctx, pos, CMD_XEQ, 'L', true);
    gen_pop_line_list(ctx);
}

void Call::emit_code(CodeGenContext *ctx) const {
    const int32_t pos = text_position();
    open_local_subroutine(ctx, pos);
    emit_arguments(ctx, pos, items);
    gen_emit_string_arg(ctx, pos, CMD_XSTR, name);
    gen_emit_command(ctx, pos, CMD_GETEQN);
    gen_emit_command(ctx, pos, CMD_TO_PAR);
    gen_emit_stack_arg(ctx, pos, CMD_EVALN, 'L');
    gen_pop_line_list(ctx);
}
