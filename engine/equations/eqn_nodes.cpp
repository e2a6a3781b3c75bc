/*
 * Copies an equation's evaluator tree, collects the names in it, counts the uses of a name and
 * writes the tree as text. Each job recurses: a node deals with its own data and passes the call
 * to its children. Copying carries a For pointer down, so that Break and Continue refer to the new
 * loop, and name gathering carries a stack of local names. Counting gives 0 for an absent name, a
 * positive count where it can be isolated, and -1 where it cannot. During a copy, temporary owners
 * hold the children until their new parent has taken them.
 */
#include "equations/eqn_nodes.h"

#include <memory>

#include "numbers/mem.h"
#include "numbers/number_text.h"

// Running out of memory becomes an exception here, so the copy code needs no null tests after new
// and relies on unwinding to free what was already built.
void *Evaluator::operator new(size_t size) {
    void *block = mem_alloc(size);
    if (block == nullptr) throw EqnOutOfMemory();
    return block;
}

void Evaluator::operator delete(void *block) noexcept { mem_free(block); }

// A node that is not an equation has one side: itself. The pointers returned are borrowed from the
// tree, and a null second tells the caller there is no other side.
void Evaluator::split_sides(const std::string &, Evaluator **first, Evaluator **second) {
    *first = this;
    *second = nullptr;
}

// Adds a name once, in order of first appearance. A name that is currently in locals is skipped,
// as it refers to an enclosing node's own variable.
void eqn_add_name(EqnNames *variables, const EqnNames *locals, const std::string &name) {
    for (const std::string &l : *locals)
        if (l == name) return;
    for (const std::string &v : *variables)
        if (v == name) return;
    variables->push_back(name);
}

// Deletes the nodes and empties the list, so calling it again on the same list does nothing.
void eqn_free_nodes(EqnNodes *list) {
    for (Evaluator *e : *list) delete e;
    list->clear();
}

namespace {

using Hold = std::unique_ptr<Evaluator>;

// Optional operands may be null and stay null in the copy, so callers need not test them first.
Evaluator *copy_of(const Evaluator *e, For *loop) { return e ? e->copy_tree(loop) : nullptr; }

// Makes a node from children already copied; frees them when the node
// cannot be allocated.
template <class Make>
Evaluator *make_or_free(Make make, Hold *a, Hold *b = nullptr, Hold *c = nullptr, Hold *d = nullptr) {
    // If make throws, the holders are still full and the caller's unwinding deletes the children.
    // They are released only once the new node exists and owns them; releasing earlier would leak,
    // never releasing would delete them twice.
    Evaluator *n = make();
    for (Hold *h : {a, b, c, d})
        if (h) (void)h->release();
    return n;
}

// Combines the counts of two operands. With an invertible operation 1 and 0 give 1, and 1 and 1
// give 2; with one that is not invertible both cases give -1. A name absent from both sides gives
// 0 either way.
int32_t sum_counts(int32_t c, int32_t d, bool invertible) {
    if (c == -1 || d == -1) return -1;
    if (c + d == 0) return 0;
    return invertible ? c + d : -1;
}

// A missing operand is written as "-", which keeps the positions of the others readable.
void dump_child(const Evaluator *e, std::string *out) {
    if (e) e->dump(out);
    else *out += "-";
}

// Pass first as false when something already stands before the list, so that its first item gets a
// comma too; an empty list then adds nothing.
void dump_list(const EqnNodes &list, std::string *out, bool first) {
    for (const Evaluator *e : list) {
        if (!first) *out += ",";
        first = false;
        dump_child(e, out);
    }
}

}  // namespace

// Copies a list item by item, keeping null entries in place. If any copy fails, those already made
// are freed before the exception goes on, so the caller receives a full list or nothing.
EqnNodes eqn_copy_nodes(const EqnNodes &list, For *loop) {
    EqnNodes out;
    try {
        // With the room reserved beforehand, adding a pointer in the loop does not have to
        // allocate.
        out.reserve(list.size());
        for (const Evaluator *e : list) {
            // The holder owns the copy until it is in the list, from which point the catch block
            // is responsible for it.
            Hold h(copy_of(e, loop));
            out.push_back(h.get());
            (void)h.release();
        }
    } catch (...) {
        eqn_free_nodes(&out);
        throw;
    }
    return out;
}

// ---- the two bases --------------------------------------------------------------
void BinaryEvaluator::gather_names(EqnNames *variables, EqnNames *locals) const {
    left->gather_names(variables, locals);
    if (right) right->gather_names(variables, locals);
}

int32_t BinaryEvaluator::count_uses(const std::string &name) const {
    int32_t c = left->count_uses(name);
    // A left side that cannot be isolated settles the answer, so the right side is not searched.
    if (c == -1) return -1;
    int32_t d = right ? right->count_uses(name) : 0;
    return sum_counts(c, d, invertible);
}

void BinaryEvaluator::dump_operands(const char *label, std::string *out) const {
    *out += label;
    // The mark shows operands held in exchanged order, which the label alone would not reveal.
    if (swapped) *out += "[swapped]";
    *out += "(";
    dump_child(left, out);
    if (right) {
        *out += ",";
        right->dump(out);
    }
    *out += ")";
}

void UnaryEvaluator::gather_names(EqnNames *variables, EqnNames *locals) const {
    child->gather_names(variables, locals);
}

// An absent name gives 0 even under an operation that cannot be inverted; a name that is present
// keeps its count only if this node is invertible.
int32_t UnaryEvaluator::count_uses(const std::string &name) const {
    int32_t c = child->count_uses(name);
    if (c == 0) return 0;
    if (c == -1) return -1;
    return invertible ? c : -1;
}

void UnaryEvaluator::dump_operand(const char *label, std::string *out) const {
    *out += label;
    *out += "(";
    dump_child(child, out);
    *out += ")";
}

// ---- copies of the two-operand classes ---------------------------------------------
namespace {
template <class T, class Make>
Evaluator *copy_binary(const BinaryEvaluator *n, For *loop, Make make) {
    // The left copy is already held when the right one is made, so a failure in the second frees
    // the first.
    Hold l(copy_of(n->left, loop));
    Hold r(copy_of(n->right, loop));
    return make_or_free([&] { return make(l.get(), r.get()); }, &l, &r);
}
}  // namespace

// Generates copy_tree for classes whose constructor takes position, left, right and swapped.
// Leaving out swapped would lose the operand order in the copy. Classes with other constructor
// arguments have their own versions below.
#define EQN_BINARY_COPY(NAME)                                                              \
    Evaluator *NAME::copy_tree(For *loop) const {                                          \
        return copy_binary<NAME>(this, loop, [&](Evaluator *l, Evaluator *r) {           \
            return new NAME(text_position(), l, r, swapped);                               \
        });                                                                                \
    }
EQN_BINARY_COPY(Sum)
EQN_BINARY_COPY(Difference)
EQN_BINARY_COPY(Product)
EQN_BINARY_COPY(Quotient)
EQN_BINARY_COPY(Power)
EQN_BINARY_COPY(Badd)
EQN_BINARY_COPY(Bsub)
EQN_BINARY_COPY(Bmul)
EQN_BINARY_COPY(Bdiv)
EQN_BINARY_COPY(Bxor)
EQN_BINARY_COPY(Date)
EQN_BINARY_COPY(Hmsadd)
EQN_BINARY_COPY(Hmssub)
EQN_BINARY_COPY(And)
EQN_BINARY_COPY(Or)
EQN_BINARY_COPY(Xor)
EQN_BINARY_COPY(CompareEQ)
EQN_BINARY_COPY(CompareNE)
EQN_BINARY_COPY(CompareLT)
EQN_BINARY_COPY(CompareLE)
EQN_BINARY_COPY(CompareGT)
EQN_BINARY_COPY(CompareGE)
EQN_BINARY_COPY(Comb)
EQN_BINARY_COPY(Perm)
EQN_BINARY_COPY(Idiv)
EQN_BINARY_COPY(Mod)
EQN_BINARY_COPY(Band)
EQN_BINARY_COPY(Bor)
EQN_BINARY_COPY(Newmat)
EQN_BINARY_COPY(Dot)
EQN_BINARY_COPY(Cross)
EQN_BINARY_COPY(Rcomplx)
EQN_BINARY_COPY(Pcomplx)
EQN_BINARY_COPY(Angle)
EQN_BINARY_COPY(Radius)
EQN_BINARY_COPY(Xcoord)
EQN_BINARY_COPY(Ycoord)
#undef EQN_BINARY_COPY

Evaluator *Equation::copy_tree(For *loop) const {
    return copy_binary<Equation>(this, loop, [&](Evaluator *l, Evaluator *r) {
        return new Equation(text_position(), l, r);
    });
}

// Puts the side holding the name first. Only the left side is tested, and the right is taken
// otherwise, so the caller must already know that the name occurs exactly once in the equation.
// Both sides remain owned by this node.
void Equation::split_sides(const std::string &name, Evaluator **first, Evaluator **second) {
    if (left->count_uses(name) == 1) {
        *first = left;
        *second = right;
    } else {
        *first = right;
        *second = left;
    }
}

Evaluator *Unit::copy_tree(For *loop) const {
    return copy_binary<Unit>(this, loop, [&](Evaluator *l, Evaluator *r) {
        return new Unit(text_position(), l, r, strip);
    });
}

// A name in the right operand cannot be isolated, so any use there gives -1. Otherwise the left
// operand's count passes through unchanged, without looking at invertible.
int32_t Unit::count_uses(const std::string &name) const {
    if (right && right->count_uses(name) != 0) return -1;
    return left->count_uses(name);
}

Evaluator *BinaryFunction::copy_tree(For *loop) const {
    return copy_binary<BinaryFunction>(this, loop, [&](Evaluator *l, Evaluator *r) {
        return new BinaryFunction(text_position(), l, r, command);
    });
}

void BinaryFunction::dump(std::string *out) const {
    // Starting from a std::string makes + join text. The temporary lives until the call returns,
    // so the pointer from c_str stays valid for dump_operands.
    dump_operands((std::string("BinaryFunction[") + command + "]").c_str(), out);
}

Evaluator *Rnd::copy_tree(For *loop) const {
    return copy_binary<Rnd>(this, loop, [&](Evaluator *l, Evaluator *r) {
        return new Rnd(text_position(), l, r, truncate);
    });
}

// ---- copies of the one-operand classes ------------------------------------------
namespace {
template <class Make>
Evaluator *copy_unary(const UnaryEvaluator *n, For *loop, Make make) {
    Hold c(copy_of(n->child, loop));
    return make_or_free([&] { return make(c.get()); }, &c);
}
}  // namespace

// The extra arguments follow c directly, without a comma of their own. That is why the uses below
// have an empty argument first: ", , command" expands to "c , command", while a class without
// extras expands to plain "c".
#define EQN_UNARY_COPY(NAME, ...)                                                          \
    Evaluator *NAME::copy_tree(For *loop) const {                                          \
        return copy_unary(this, loop, [&](Evaluator *c) {                                  \
            return new NAME(text_position(), c __VA_ARGS__);                               \
        });                                                                                \
    }
EQN_UNARY_COPY(Negative)
EQN_UNARY_COPY(Not)
EQN_UNARY_COPY(Int)
EQN_UNARY_COPY(SizeC)
EQN_UNARY_COPY(Sgn)
EQN_UNARY_COPY(UnaryFunction, , command)
EQN_UNARY_COPY(InvertibleUnaryFunction, , command, inverse)
EQN_UNARY_COPY(TypeTest, , command)
EQN_UNARY_COPY(Size, , selector)
EQN_UNARY_COPY(HeadOrTail, , head)
#undef EQN_UNARY_COPY

void UnaryFunction::dump(std::string *out) const {
    dump_operand((std::string("UnaryFunction[") + command + "]").c_str(), out);
}

void InvertibleUnaryFunction::dump(std::string *out) const {
    dump_operand((std::string("InvertibleUnaryFunction[") + command + "/" + inverse + "]").c_str(), out);
}

void TypeTest::dump(std::string *out) const {
    dump_operand((std::string("TypeTest[") + command + "]").c_str(), out);
}

void Size::dump(std::string *out) const {
    dump_operand((std::string("Size[") + selector + "]").c_str(), out);
}

// Written out because list_name comes before the child in the constructor, an order the macro
// cannot produce.
Evaluator *FlowItem::copy_tree(For *loop) const {
    return copy_unary(this, loop, [&](Evaluator *c) { return new FlowItem(text_position(), list_name, c, column); });
}

// Both the list's own name and a name used in the child give -1, since neither can be isolated
// from a looked-up item.
int32_t FlowItem::count_uses(const std::string &name) const {
    return name == list_name || child->count_uses(name) != 0 ? -1 : 0;
}

void FlowItem::dump(std::string *out) const {
    dump_operand((std::string(column == 1 ? "FlowItem[FLOW " : "FlowItem[#T ") + list_name + "]").c_str(), out);
}

// The parameter list is optional and gets its own copy, so the two trees do not share it. Both
// holders let go after the constructor has finished.
Evaluator *NameTag::copy_tree(For *loop) const {
    std::unique_ptr<EqnNames> p(params ? new EqnNames(*params) : nullptr);
    Hold c(copy_of(child, loop));
    NameTag *n = new NameTag(text_position(), name, p.get(), c.get());
    (void)p.release();
    (void)c.release();
    return n;
}

// Parameters are added before the child's names, so they head the list in their declared order
// even if the child uses them in another.
void NameTag::gather_names(EqnNames *variables, EqnNames *locals) const {
    if (params)
        for (const std::string &p : *params) eqn_add_name(variables, locals, p);
    child->gather_names(variables, locals);
}

void NameTag::dump(std::string *out) const {
    std::string label = "NameTag[" + name;
    // The first parameter is preceded by "(" and later ones by ":", so a tag f with parameters a
    // and b is written NameTag[f(a:b)].
    if (params)
        for (size_t i = 0; i < params->size(); i++) label += (i ? ":" : "(") + (*params)[i];
    if (params) label += ")";
    label += "]";
    dump_operand(label.c_str(), out);
}

// ---- leaves ------------------------------------------------------------------------
Evaluator *Literal::copy_tree(For *) const { return new Literal(text_position(), value); }

void Literal::dump(std::string *out) const { *out += real_format_canonical(value); }

Evaluator *String::copy_tree(For *) const { return new String(text_position(), text); }

void String::dump(std::string *out) const { *out += "\"" + text + "\""; }

Evaluator *Variable::copy_tree(For *) const { return new Variable(text_position(), name); }

Evaluator *Item::copy_tree(For *loop) const {
    Hold a(copy_of(first, loop));
    Hold b(copy_of(second, loop));
    Item *n = new Item(text_position(), name, a.get(), b.get());
    (void)a.release();
    (void)b.release();
    // store_target is not a constructor argument and has to be carried over by hand; without this
    // the copy would no longer be marked as a target.
    n->store_target = store_target;
    return n;
}

// Names come from the operands alone; the item's own name is not added, although count_uses does
// recognise it.
void Item::gather_names(EqnNames *variables, EqnNames *locals) const {
    first->gather_names(variables, locals);
    if (second) second->gather_names(variables, locals);
}

// Any appearance gives -1, whether as the item's own name or inside an operand.
int32_t Item::count_uses(const std::string &n) const {
    if (n == name) return -1;
    if (first->count_uses(n) != 0) return -1;
    if (second && second->count_uses(n) != 0) return -1;
    return 0;
}

void Item::dump(std::string *out) const {
    *out += store_target ? "Item[" + name + " target](" : "Item[" + name + "](";
    first->dump(out);
    if (second) {
        *out += ",";
        second->dump(out);
    }
    *out += ")";
}

// ---- nodes with a list of operands -----------------------------------------------------
void EvaluatorList::gather_names(EqnNames *variables, EqnNames *locals) const {
    for (const Evaluator *e : items) e->gather_names(variables, locals);
}

// A single use in any operand already gives -1; classes that can do better, such as Seq and Tvm,
// override this.
int32_t EvaluatorList::count_uses(const std::string &name) const {
    for (const Evaluator *e : items)
        if (e->count_uses(name) != 0) return -1;
    return 0;
}

void EvaluatorList::dump_items(const std::string &label, std::string *out) const {
    *out += label + "(";
    dump_list(items, out, true);
    *out += ")";
}

namespace {
template <class Make>
Evaluator *copy_list(const EqnNodes &items, For *loop, Make make) {
    // eqn_copy_nodes cleans up after its own failure, so the catch below covers the remaining
    // case, in which the list node itself cannot be created.
    EqnNodes copies = eqn_copy_nodes(items, loop);
    try {
        return make(&copies);
    } catch (...) {
        eqn_free_nodes(&copies);
        throw;
    }
}
}  // namespace

// LOOP is what the children receive as their enclosing loop, and the remaining arguments go to the
// constructor in its own order. The cast to void is for List, which passes nullptr and would
// otherwise leave loop unused.
#define EQN_LIST_COPY(NAME, LOOP, ...)                                                     \
    Evaluator *NAME::copy_tree(For *loop) const {                                          \
        (void)loop;                                                                        \
        return copy_list(items, LOOP, [&](EqnNodes *c) {                                   \
            return new NAME(text_position(), __VA_ARGS__);                                 \
        });                                                                                \
    }
EQN_LIST_COPY(Ddays, loop, std::move(*c))
EQN_LIST_COPY(Min, loop, std::move(*c))
EQN_LIST_COPY(Max, loop, std::move(*c))
EQN_LIST_COPY(Append, loop, std::move(*c))
EQN_LIST_COPY(List, nullptr, std::move(*c))
EQN_LIST_COPY(PosOrSubstr, loop, std::move(*c), is_pos)
EQN_LIST_COPY(Call, loop, name, std::move(*c))
EQN_LIST_COPY(Xeq, loop, name, std::move(*c), evaln)
EQN_LIST_COPY(Seq, loop, view, compat, std::move(*c))
EQN_LIST_COPY(Tvm, loop, command, std::move(*c))
#undef EQN_LIST_COPY

int32_t Seq::count_uses(const std::string &name) const {
    // Only the last item's count can pass through; a use in an earlier one gives -1. With three
    // items, 0 and 1 are checked here and 2 is returned below. Writing i + 1 avoids the wrap that
    // size() - 1 would have on an empty list.
    for (size_t i = 0; i + 1 < items.size(); i++)
        if (items[i]->count_uses(name) != 0) return -1;
    return items.empty() ? 0 : items.back()->count_uses(name);
}

int32_t Tvm::count_uses(const std::string &name) const {
    // Only the first four operands can be isolated; a use in a later one rules the name out before
    // the counting starts.
    for (size_t i = 4; i < items.size(); i++)
        if (items[i]->count_uses(name) != 0) return -1;
    int32_t total = 0;
    for (size_t i = 0; i < 4 && i < items.size(); i++) {
        int32_t c = items[i]->count_uses(name);
        if (c == -1) return -1;
        // Uses are added up, so a name once in operand 0 and once in operand 2 gives 2, which a
        // caller looking for exactly 1 will reject.
        total += c;
    }
    return total;
}

Evaluator *Array::copy_tree(For *) const {
    std::vector<EqnNodes> copies;
    try {
        copies.reserve(rows.size());
        for (const EqnNodes &r : rows) {
            // The empty row is added first and filled afterwards, so that the row's nodes are
            // never without an owner while the outer list grows. Elements receive no enclosing
            // loop.
            copies.push_back(EqnNodes());
            copies.back() = eqn_copy_nodes(r, nullptr);
        }
        return new Array(text_position(), std::move(copies), vector);
    } catch (...) {
        // Frees the finished rows; one that failed midway has cleaned up itself and is still empty
        // here.
        for (EqnNodes &r : copies) eqn_free_nodes(&r);
        throw;
    }
}

void Array::gather_names(EqnNames *variables, EqnNames *locals) const {
    for (const EqnNodes &r : rows)
        for (const Evaluator *e : r) e->gather_names(variables, locals);
}

// One use in any element is enough for -1, as a name cannot be isolated from an array.
int32_t Array::count_uses(const std::string &name) const {
    for (const EqnNodes &r : rows)
        for (const Evaluator *e : r)
            if (e->count_uses(name) != 0) return -1;
    return 0;
}

void Array::dump(std::string *out) const {
    *out += vector ? "Array[vector](" : "Array[matrix](";
    for (size_t i = 0; i < rows.size(); i++) {
        *out += i ? ",[" : "[";
        dump_list(rows[i], out, true);
        *out += "]";
    }
    *out += ")";
}

// ---- structure ----------------------------------------------------------------------
Evaluator *If::copy_tree(For *loop) const {
    Hold c(copy_of(cond, loop)), t(copy_of(then_value, loop)), e(copy_of(else_value, loop));
    return make_or_free([&] { return new If(text_position(), c.get(), t.get(), e.get()); }, &c, &t, &e);
}

void If::gather_names(EqnNames *variables, EqnNames *locals) const {
    cond->gather_names(variables, locals);
    then_value->gather_names(variables, locals);
    else_value->gather_names(variables, locals);
}

int32_t If::count_uses(const std::string &name) const {
    // A name in the condition decides which branch is taken, so it cannot be isolated.
    if (cond->count_uses(name) != 0) return -1;
    int32_t a = then_value->count_uses(name), b = else_value->count_uses(name);
    // The branches are alternatives, so their counts are not added: 1 and 1 give 1, not 2. With 2
    // and 0 neither test applies and the result is -1.
    if (a == 1 || b == 1) return 1;
    if (a == 0 && b == 0) return 0;
    return -1;
}

void If::dump(std::string *out) const {
    *out += "If(";
    cond->dump(out);
    *out += ",";
    then_value->dump(out);
    *out += ",";
    else_value->dump(out);
    *out += ")";
}

// The loop owns its three control parts and its body. This also runs on a half-built copy, where
// parts not yet made must be null.
For::~For() {
    delete init;
    delete cond;
    delete step;
    eqn_free_nodes(&body);
}

// Takes ownership of all the parts and registers each with note_child or note_children, a step
// that plain assignment to the fields would miss.
void For::set_parts(Evaluator *i, Evaluator *c, Evaluator *s, EqnNodes b) {
    init = i;
    cond = c;
    step = s;
    body = std::move(b);
    note_child(init);
    note_child(cond);
    note_child(step);
    note_children(body);
}

// The enclosing loop passed in is ignored: everything inside belongs to the new loop, so the
// children are given n. A Break in the body thus leaves the copy and not the original.
Evaluator *For::copy_tree(For *) const {
    For *n = new For(text_position());
    Hold hold(n);
    // the copy owns each part as soon as it exists
    n->body = eqn_copy_nodes(body, n);
    n->init = copy_of(init, n);
    n->cond = copy_of(cond, n);
    n->step = copy_of(step, n);
    // The parts are taken out again and handed back through set_parts, so that they are registered
    // like those of any other loop. Clearing the fields first keeps each part with a single owner,
    // and nothing between here and set_parts allocates.
    EqnNodes b = std::move(n->body);
    n->body.clear();
    Evaluator *i = n->init, *c = n->cond, *s = n->step;
    n->init = n->cond = n->step = nullptr;
    n->set_parts(i, c, s, std::move(b));
    (void)hold.release();
    return n;
}

void For::gather_names(EqnNames *variables, EqnNames *locals) const {
    init->gather_names(variables, locals);
    cond->gather_names(variables, locals);
    step->gather_names(variables, locals);
    for (const Evaluator *e : body) e->gather_names(variables, locals);
}

// A loop may run its parts any number of times, so a use in any of them gives -1.
int32_t For::count_uses(const std::string &name) const {
    if (init->count_uses(name) != 0 || cond->count_uses(name) != 0 || step->count_uses(name) != 0) return -1;
    for (const Evaluator *e : body)
        if (e->count_uses(name) != 0) return -1;
    return 0;
}

void For::dump(std::string *out) const {
    *out += "For(";
    dump_child(init, out);
    *out += ",";
    dump_child(cond, out);
    *out += ",";
    dump_child(step, out);
    // Passing false puts a comma before the first body item, as the three control parts already
    // stand ahead of it.
    dump_list(body, out, false);
    *out += ")";
}

// Stores the loop handed down by the copy in progress, not the original's own, which may be
// deleted before the copy.
Evaluator *Break::copy_tree(For *l) const { return new Break(text_position(), l); }
Evaluator *Continue::copy_tree(For *l) const { return new Continue(text_position(), l); }
Evaluator *Abort::copy_tree(For *) const { return new Abort(text_position()); }

Evaluator *Subexpression::copy_tree(For *) const {
    // The child is copied with no enclosing loop, so a loop outside the subexpression is not
    // visible inside it.
    Hold c(copy_of(child, nullptr));
    return make_or_free([&] { return new Subexpression(text_position(), source, c.get()); }, &c);
}

void Subexpression::dump(std::string *out) const {
    *out += "Subexpression[" + source + "](";
    child->dump(out);
    *out += ")";
}

// ---- built-ins without operands of their own -------------------------------------------
Evaluator *Register::copy_tree(For *loop) const {
    // The index is optional: when it is null the register is given by level, and both are passed
    // on so that either form survives the copy.
    Hold i(copy_of(index, loop));
    return make_or_free([&] { return new Register(text_position(), level, i.get()); }, &i);
}

void Register::dump(std::string *out) const {
    // The two forms are told apart by their brackets: an index is written in parentheses, a fixed
    // level 2 as Register[2].
    if (index) {
        *out += "Register(";
        index->dump(out);
        *out += ")";
    } else {
        *out += "Register[" + std::to_string(level) + "]";
    }
}

Evaluator *RecallFunction::copy_tree(For *) const { return new RecallFunction(text_position(), command); }

void RecallFunction::dump(std::string *out) const { *out += std::string("RecallFunction[") + command + "]"; }

Evaluator *RecallOneOfTwoFunction::copy_tree(For *) const {
    return new RecallOneOfTwoFunction(text_position(), command, x_form);
}

void RecallOneOfTwoFunction::dump(std::string *out) const {
    *out += std::string("RecallOneOfTwoFunction[") + command + (x_form ? " X]" : " Y]");
}

// ---- variables, loops and calls ------------------------------------------------------
Evaluator *Gee::copy_tree(For *) const { return new Gee(text_position(), name, compat); }
Evaluator *Ess::copy_tree(For *) const { return new Ess(text_position(), name); }

Evaluator *Ell::copy_tree(For *loop) const {
    Hold t(copy_of(target, loop)), v(copy_of(value, loop));
    // There are two forms, one storing to a target node and one to a plain name, each with its own
    // constructor. In the second t is empty, and releasing an empty holder does nothing.
    if (target)
        return make_or_free([&] { return new Ell(text_position(), t.get(), v.get(), compat); }, &t, &v);
    return make_or_free([&] { return new Ell(text_position(), name, v.get(), compat); }, &t, &v);
}

// A plain name being assigned is not added here; names come from the target, if there is one, and
// then from the value.
void Ell::gather_names(EqnNames *variables, EqnNames *locals) const {
    if (target) target->gather_names(variables, locals);
    value->gather_names(variables, locals);
}

// Being assigned to by plain name does not count as a use. A use in the target or in the value
// gives -1.
int32_t Ell::count_uses(const std::string &n) const {
    if (target && target->count_uses(n) != 0) return -1;
    return value->count_uses(n) != 0 ? -1 : 0;
}

void Ell::dump(std::string *out) const {
    *out += "Ell[" + name + "](";
    if (target) {
        target->dump(out);
        *out += ",";
    }
    value->dump(out);
    *out += ")";
}

Evaluator *LocalEll::copy_tree(For *loop) const {
    Hold v(copy_of(value, loop));
    // The body is a list and not covered by a Hold, so the catch block frees it if the node cannot
    // be made, while v frees the value.
    EqnNodes b = eqn_copy_nodes(body, loop);
    try {
        LocalEll *n = new LocalEll(text_position(), name, v.get(), std::move(b));
        (void)v.release();
        return n;
    } catch (...) {
        eqn_free_nodes(&b);
        throw;
    }
}

void LocalEll::gather_names(EqnNames *variables, EqnNames *locals) const {
    // The value is gathered before the name becomes local, so in a node x with value x+1 and body
    // x*y the x of the value is still an outer variable, while the x of the body is not.
    value->gather_names(variables, locals);
    locals->push_back(name);
    for (const Evaluator *e : body) e->gather_names(variables, locals);
    // Removes just this node's entry. An outer local of the same name, pushed earlier, stays in
    // force.
    locals->pop_back();
}

int32_t LocalEll::count_uses(const std::string &n) const {
    if (value->count_uses(n) != 0) return -1;
    // The body's uses of this name mean the local, so they do not count. The value lies outside
    // its scope and has been checked before.
    if (n == name) return 0;
    for (const Evaluator *e : body)
        if (e->count_uses(n) != 0) return -1;
    return 0;
}

void LocalEll::dump(std::string *out) const {
    *out += "LocalEll[" + name + "](";
    value->dump(out);
    dump_list(body, out, false);
    *out += ")";
}

Evaluator *Sigma::copy_tree(For *) const {
    // None of the four parts receives the enclosing loop, unlike in Integ, which passes it on.
    Hold f(copy_of(from, nullptr)), t(copy_of(to, nullptr)), s(copy_of(step, nullptr)), b(copy_of(body, nullptr));
    return make_or_free([&] { return new Sigma(text_position(), variable, f.get(), t.get(), s.get(), b.get()); },
                        &f, &t, &s, &b);
}

void Sigma::gather_names(EqnNames *variables, EqnNames *locals) const {
    from->gather_names(variables, locals);
    to->gather_names(variables, locals);
    step->gather_names(variables, locals);
    // The variable is local to the body alone; from, to and step are gathered before it is pushed,
    // so the same name there counts as an outer one.
    locals->push_back(variable);
    body->gather_names(variables, locals);
    locals->pop_back();
}

int32_t Sigma::count_uses(const std::string &n) const {
    if (from->count_uses(n) != 0 || to->count_uses(n) != 0 || step->count_uses(n) != 0) return -1;
    // Same scope rule as in gather_names: inside the body this name is the sum's own variable, so
    // the body need not be searched.
    if (n == variable) return 0;
    return body->count_uses(n) != 0 ? -1 : 0;
}

void Sigma::dump(std::string *out) const {
    *out += "Sigma[" + variable + "](";
    from->dump(out);
    *out += ",";
    to->dump(out);
    *out += ",";
    step->dump(out);
    *out += ",";
    body->dump(out);
    *out += ")";
}

Evaluator *Integ::copy_tree(For *loop) const {
    Hold i(copy_of(integrand, loop)), l(copy_of(lower, loop)), u(copy_of(upper, loop)), a(copy_of(accuracy, loop));
    return make_or_free(
        [&] { return new Integ(text_position(), i.get(), variable, l.get(), u.get(), a.get(), compat); }, &i, &l, &u, &a);
}

void Integ::gather_names(EqnNames *variables, EqnNames *locals) const {
    // The variable is local to the integrand and removed before the limits. As the integrand goes
    // first, its names are listed ahead of those in the limits and the accuracy.
    locals->push_back(variable);
    integrand->gather_names(variables, locals);
    locals->pop_back();
    lower->gather_names(variables, locals);
    upper->gather_names(variables, locals);
    if (accuracy) accuracy->gather_names(variables, locals);
}

int32_t Integ::count_uses(const std::string &n) const {
    // The integrand is skipped when the name is the integration variable, but the limits are still
    // searched: integrating over x from 0 to x gives -1 for x.
    if (n != variable && integrand->count_uses(n) != 0) return -1;
    if (lower->count_uses(n) != 0 || upper->count_uses(n) != 0) return -1;
    if (accuracy && accuracy->count_uses(n) != 0) return -1;
    return 0;
}

void Integ::dump(std::string *out) const {
    *out += "Integ[" + variable + "](";
    integrand->dump(out);
    *out += ",";
    lower->dump(out);
    *out += ",";
    upper->dump(out);
    // The accuracy is optional and left out entirely when null, so the text then has three parts
    // instead of four.
    if (accuracy) {
        *out += ",";
        accuracy->dump(out);
    }
    *out += ")";
}
