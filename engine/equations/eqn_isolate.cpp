// Isolation of a variable: the tree is inverted around the one occurrence of
// the name, giving an expression that computes it from the other variables,
// and that expression becomes a hidden program of its own (direct solving).
// Every node built here carries position 0 (Subroutine -1; an Abort the
// position of the node that could not be inverted).  Operands taken from the
// equation are copies: the equation's own tree never changes.
#include <cstring>
#include <new>

#include "core/command_numbers.h"
#include "equations/eqn_codegen.h"
#include "equations/eqn_data.h"
#include "equations/eqn_nodes.h"
#include "memory/directory.h"
#include "numbers/mem.h"
#include "numbers/value.h"

namespace {

Evaluator *copy_of(const Evaluator *e) { return e ? e->copy_tree(nullptr) : nullptr; }

// A node of two operands taken from their holders once it exists.
template <class N>
Evaluator *make2(EqnHold *a, EqnHold *b, bool swapped = false) {
    N *n = new N(0, a->get(), b->get(), swapped);
    (void)a->release();
    (void)b->release();
    return n;
}

template <class N, class... Extra>
Evaluator *make1(EqnHold *a, Extra... extra) {
    N *n = new N(0, a->get(), extra...);
    (void)a->release();
    return n;
}

const char *const tvm_commands[5] = {"$N", "$I%YR", "$PV", "$PMT", "$FV"};

int tvm_index(const char *command) {
    for (int i = 0; i < 5; i++)
        if (std::strcmp(command, tvm_commands[i]) == 0) return i;
    return -1;
}

// The four variables other than v, in the fixed order.
void tvm_others(int v, int out[4]) {
    for (int u = 0, j = 0; u < 5; u++)
        if (u != v) out[j++] = u;
}

}  // namespace

Evaluator *Evaluator::isolate(const std::string &, Evaluator *t) const {
    delete t;
    return new Abort(text_position());
}

Evaluator *BinaryEvaluator::inverse(bool, EqnHold *, EqnHold *) const { return nullptr; }

Evaluator *BinaryEvaluator::isolate(const std::string &name, Evaluator *t) const {
    EqnHold target(t);
    const bool in_left = left->count_uses(name) == 1;
    const Evaluator *operand = in_left ? left : right;
    if (operand == nullptr) return Evaluator::isolate(name, target.release());
    EqnHold other(copy_of(in_left ? right : left));
    Evaluator *e = inverse(in_left, &target, &other);
    if (e == nullptr) return Evaluator::isolate(name, target.release());
    return operand->isolate(name, e);
}

// ---- the inverses of the two-operand classes ------------------------------------------
// in_left: L = T-R; else R = T-L.
Evaluator *Sum::inverse(bool, EqnHold *t, EqnHold *other) const { return make2<Difference>(t, other); }
// L = T+R; R = L-T.
Evaluator *Difference::inverse(bool in_left, EqnHold *t, EqnHold *other) const {
    return in_left ? make2<Sum>(t, other) : make2<Difference>(t, other, true);
}
Evaluator *Product::inverse(bool, EqnHold *t, EqnHold *other) const { return make2<Quotient>(t, other); }
// L = T*R; R = L/T.
Evaluator *Quotient::inverse(bool in_left, EqnHold *t, EqnHold *other) const {
    return in_left ? make2<Product>(t, other) : make2<Quotient>(t, other, true);
}
// L = T^(1/R); R = LN(T)/LN(L).  Principal values only: X^2=Y gives the
// positive root.
Evaluator *Power::inverse(bool in_left, EqnHold *t, EqnHold *other) const {
    if (in_left) {
        EqnHold r(make1<UnaryFunction>(other, "1/X"));
        return make2<Power>(t, &r);
    }
    EqnHold ln_t(make1<UnaryFunction>(t, "LN"));
    EqnHold ln_l(make1<UnaryFunction>(other, "LN"));
    return make2<Quotient>(&ln_t, &ln_l);
}
Evaluator *Badd::inverse(bool, EqnHold *t, EqnHold *other) const { return make2<Bsub>(t, other); }
Evaluator *Bsub::inverse(bool in_left, EqnHold *t, EqnHold *other) const {
    return in_left ? make2<Badd>(t, other) : make2<Bsub>(t, other, true);
}
Evaluator *Bmul::inverse(bool, EqnHold *t, EqnHold *other) const { return make2<Bdiv>(t, other); }
Evaluator *Bdiv::inverse(bool in_left, EqnHold *t, EqnHold *other) const {
    return in_left ? make2<Bmul>(t, other) : make2<Bdiv>(t, other, true);
}
Evaluator *Bxor::inverse(bool, EqnHold *t, EqnHold *other) const { return make2<Bxor>(t, other); }
Evaluator *Hmsadd::inverse(bool, EqnHold *t, EqnHold *other) const { return make2<Hmssub>(t, other); }
Evaluator *Hmssub::inverse(bool in_left, EqnHold *t, EqnHold *other) const {
    return in_left ? make2<Hmsadd>(t, other) : make2<Hmssub>(t, other, true);
}
// DATE(L:R) = T: the date L is T less R days; the days R run from L to T.
Evaluator *Date::inverse(bool in_left, EqnHold *t, EqnHold *other) const {
    if (in_left) {
        EqnHold minus(make1<Negative>(other));
        return make2<Date>(t, &minus);
    }
    EqnHold one(new Literal(0, real_from_int(1)));
    EqnNodes items;
    try {
        items.reserve(3);
        items.push_back(t->release());
        items.push_back(other->release());
        items.push_back(one.release());
        EqnHold days(new Ddays(0, std::move(items)));
        return make1<Negative>(&days);
    } catch (...) {
        eqn_free_nodes(&items);
        throw;
    }
}

// ---- other invertible nodes -----------------------------------------------------------
Evaluator *Negative::isolate(const std::string &name, Evaluator *t) const {
    EqnHold target(t);
    return child->isolate(name, make1<Negative>(&target));
}

Evaluator *InvertibleUnaryFunction::isolate(const std::string &name, Evaluator *t) const {
    EqnHold target(t);
    return child->isolate(name, make1<InvertibleUnaryFunction>(&target, inverse, command));
}

// The value is the target taken as a plain number in the unit.
Evaluator *Unit::isolate(const std::string &name, Evaluator *t) const {
    EqnHold target(t);
    EqnHold unit(copy_of(right));
    Unit *n = new Unit(0, target.get(), unit.get(), true);
    (void)target.release();
    (void)unit.release();
    return left->isolate(name, n);
}

Evaluator *Variable::isolate(const std::string &n, Evaluator *t) const {
    if (n == name) return t;
    return Evaluator::isolate(n, t);
}

Evaluator *If::isolate(const std::string &name, Evaluator *t) const {
    EqnHold target(t);
    EqnHold c(copy_of(cond));
    const bool a = then_value->count_uses(name) == 1, b = else_value->count_uses(name) == 1;
    EqnHold then_part, else_part;
    if (a && b) {
        // the target is compiled once, as a local subroutine both branches call
        Subroutine *s1 = new Subroutine(target.get());
        (void)target.release();
        EqnHold first(s1);
        EqnHold second(new Subroutine(s1));
        then_part.reset(then_value->isolate(name, first.release()));
        else_part.reset(else_value->isolate(name, second.release()));
    } else if (a) {
        then_part.reset(then_value->isolate(name, target.release()));
        else_part.reset(new Abort(text_position()));
    } else {
        then_part.reset(new Abort(text_position()));
        else_part.reset(else_value->isolate(name, target.release()));
    }
    If *n = new If(0, c.get(), then_part.get(), else_part.get());
    (void)c.release();
    (void)then_part.release();
    (void)else_part.release();
    return n;
}

// The argument holding the name becomes the one computed; the node's own
// variable takes the target's place among the new node's arguments.
Evaluator *Tvm::isolate(const std::string &name, Evaluator *t) const {
    EqnHold target(t);
    const int v = tvm_index(command);
    if (v < 0 || items.size() != 6) return Evaluator::isolate(name, target.release());
    int k = 3;
    for (int i = 0; i < 3; i++)
        if (items[static_cast<size_t>(i)]->count_uses(name) == 1) {
            k = i;
            break;
        }
    int mine[4], theirs[4];
    tvm_others(v, mine);
    const int w = mine[k];
    tvm_others(w, theirs);
    EqnNodes args;
    try {
        args.reserve(6);
        for (int place = 0; place < 4; place++) {
            if (theirs[place] == v) {
                args.push_back(target.release());
                continue;
            }
            int j = 0;
            while (mine[j] != theirs[place]) j++;
            args.push_back(items[static_cast<size_t>(j)]->copy_tree(nullptr));
        }
        args.push_back(items[4]->copy_tree(nullptr));
        args.push_back(items[5]->copy_tree(nullptr));
        EqnHold node(new Tvm(0, tvm_commands[w], std::move(args)));
        return items[static_cast<size_t>(k)]->isolate(name, node.release());
    } catch (...) {
        eqn_free_nodes(&args);
        throw;
    }
}

// The earlier items still run, in order, before the target.
Evaluator *Seq::isolate(const std::string &name, Evaluator *t) const {
    EqnHold target(t);
    if (items.empty()) return Evaluator::isolate(name, target.release());
    const EqnNodes head(items.begin(), items.end() - 1);   // not owned
    EqnNodes copies = eqn_copy_nodes(head, nullptr);
    try {
        copies.push_back(target.get());
        (void)target.release();
        EqnHold seq(new Seq(0, view, compat, std::move(copies)));
        return items.back()->isolate(name, seq.release());
    } catch (...) {
        eqn_free_nodes(&copies);
        throw;
    }
}

// ---- Subroutine ---------------------------------------------------------------------------
void Subroutine::dump(std::string *out) const {
    const Subroutine *p = primary ? primary : this;
    *out += primary ? "Subroutine[shared](" : "Subroutine(";
    p->body->dump(out);
    *out += ")";
}

void Subroutine::emit_code(CodeGenContext *ctx) const {
    const Subroutine *p = primary ? primary : this;
    if (p->label == -1) {
        p->label = gen_next_label(ctx);
        gen_push_line_list(ctx);
        gen_emit_number_arg(ctx, text_position(), CMD_LBL, p->label);
        p->body->emit_code(ctx);
        gen_pop_line_list(ctx);
    }
    gen_emit_number_arg(ctx, text_position(), CMD_XEQL, p->label);
}

// ---- the direct solution ------------------------------------------------------------------
Evaluator *eqn_isolated_tree(const Evaluator *tree, const std::string &name, bool *keeps_text) {
    *keeps_text = false;
    if (tree->count_uses(name) != 1) return nullptr;
    Evaluator *first = nullptr, *second = nullptr;
    const_cast<Evaluator *>(tree)->split_sides(name, &first, &second);
    if (first == nullptr) return nullptr;
    EqnHold target(second ? second->copy_tree(nullptr) : new Literal(0, real_from_int(0)));
    // Run-time errors of "B=expression" solved for B still point into the text.
    *keeps_text = second != nullptr && first->variable_name() == name;
    return first->isolate(name, target.release());
}

namespace {

// The record and its slot go together: code freed, link cleared, record gone.
void drop_record(EqnRecord *r) {
    ProgramEntry &e = dir_equations_dir()->programs[r->slot];
    mem_free(e.code);
    e.code = nullptr;
    e.code_length = e.code_capacity = 0;
    e.equation = nullptr;
    val_eqndata_destroy(r);
}

EquationValue *build_isolated_equation(Value *equation, const char *name, int length) {
    EquationValue *eq = val_as_equation(equation);
    if (eq == nullptr || eq->eqn->tree == nullptr || length < 1) return nullptr;
    const EqnRecord *source = eq->eqn;
    bool keep_text = false;
    EqnHold tree(eqn_isolated_tree(source->tree, std::string(name, static_cast<size_t>(length)), &keep_text));
    if (!tree) return nullptr;
    const int slot = dir_alloc_equation_program();
    if (slot < 0) return nullptr;
    EqnRecord *r = static_cast<EqnRecord *>(mem_alloc(sizeof(EqnRecord)));
    if (r == nullptr) return nullptr;
    eqn_init_equation_data(r);
    r->compat_mode = source->compat_mode;
    r->slot = slot;
    r->isolated = true;
    dir_equations_dir()->programs[slot].equation = r;
    EqnLineMap *map = nullptr;
    if (keep_text && source->text_length > 0) {
        r->text = static_cast<char *>(mem_alloc(static_cast<size_t>(source->text_length)));
        map = static_cast<EqnLineMap *>(mem_alloc(sizeof(EqnLineMap)));
        if (r->text == nullptr || map == nullptr) {
            // no map, no text: positions would have nothing to point into
            mem_free(r->text);
            r->text = nullptr;
            mem_free(map);
            map = nullptr;
        } else {
            std::memcpy(r->text, source->text, static_cast<size_t>(source->text_length));
            r->text_length = source->text_length;
            eqn_init_codemap(map);
        }
    }
    gen_compile_equation(tree.get(), slot, map);
    tree.reset();
    if (map && eqn_get_codemap_length(map) == -1) {
        eqn_free_codemap(map);
        mem_free(map);
        map = nullptr;
    }
    r->line_map = map;
    EquationValue *result = dir_equations_dir()->programs[slot].code ? val_new_equation_shared(r) : nullptr;
    if (result == nullptr) drop_record(r);
    return result;
}

}  // namespace

Value *eqn_solve_directly(Value *equation, const char *name, int length) {
    try {
        return build_isolated_equation(equation, name, length);
    } catch (const EqnOutOfMemory &) {
    } catch (const std::bad_alloc &) {
    }
    return nullptr;
}
