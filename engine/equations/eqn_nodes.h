// The node tree of a parsed equation.  Every node owns its children; the
// root is owned by its EqnRecord.  Allocation goes through the engine's
// allocation layer; running out raises EqnOutOfMemory, which the module's
// entry points catch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "numbers/real.h"

// An empty type, so throwing it needs no message or other storage. It does not derive from
// std::exception, so a handler for that class lets it pass; an entry point has to name this type
// or catch everything.
struct EqnOutOfMemory {};

// Deepest tree the parser builds; every recursive operation on a tree is
// bounded by it.
constexpr int EQN_MAX_DEPTH = 1000;

// Evaluator and For are declared ahead because the aliases below and copy_tree mention them before
// their definitions. CodeGenContext is only passed by pointer here, so this header does not depend
// on its layout.
class Evaluator;
class For;
struct CodeGenContext;
using EqnNodes = std::vector<Evaluator *>;      // owned elements
using EqnNames = std::vector<std::string>;
using EqnHold = std::unique_ptr<Evaluator>;

// Base of the tree nodes. The query methods answer "no", an empty string or null by default, and a
// class overrides just the ones that apply to it, so callers can ask any node without knowing its
// class. The pure virtual methods are the operations a new node class has to supply; emit_code and
// isolate have defaults for nodes that cannot be compiled or inverted.
class Evaluator {
public:
    // The position is fixed for the life of the node and the depth starts at 1, the value for a
    // leaf. Constructors of nodes with children raise it through note_child.
    explicit Evaluator(int32_t pos) : pos_(pos) {}
    // Owners delete their children through Evaluator pointers, so the destructor has to be virtual
    // for a child's own operands and strings to be released too.
    virtual ~Evaluator() = default;
    // A member-wise copy would share the owned child pointers, and both nodes would then delete
    // them. Duplicating a tree goes through copy_tree instead.
    Evaluator(const Evaluator &) = delete;
    Evaluator &operator=(const Evaluator &) = delete;

    // True for the logical and comparison classes, Not, TypeTest and Ess. An If or a NameTag
    // around such a node still answers false, since neither passes the question on to its child.
    virtual bool yields_truth_value() const { return false; }
    // Not a plain query: Item records that it is a store target as it answers true, and nothing in
    // the class resets that. Ask only when the node really is about to become the target of an
    // assignment.
    virtual bool as_store_target() { return false; }
    // Only Variable answers with a name here, so a non-empty result means a plain variable
    // reference. An empty string stands for "none".
    virtual std::string variable_name() const { return std::string(); }
    // Wider than variable_name: Variable, Gee and Ell answer it. An Ell that stores into an ITEM
    // target has an empty name, so for that form the result looks the same as for a node without a
    // name.
    virtual std::string value_name() const { return std::string(); }
    virtual bool is_text() const { return false; }
    // Only Literal says yes. There is no folding: a Negative around a Literal is not constant by
    // this test.
    virtual bool is_constant() const { return false; }
    virtual std::string equation_name() const { return std::string(); }
    // The pointer refers to the list owned by the NameTag, so it is valid only as long as that
    // node lives. Null means that no parameter list was given.
    virtual const EqnNames *parameter_names() const { return nullptr; }
    virtual std::string subexpression_name() const { return std::string(); }
    // Equation supplies its own version and NameTag hands the call to its child, so a named
    // equation splits in the same way as a bare one.
    virtual void split_sides(const std::string &name, Evaluator **first, Evaluator **second);
    // Gives a tree the caller owns. A Break or Continue points to its For without owning it, so
    // the loop argument is there to tie the copied node to the copied loop; keeping the old
    // pointer would leave it referring to the source tree.
    virtual Evaluator *copy_tree(For *loop) const = 0;
    // Adds to the caller's list of variables and does not clear it, so one list can collect from
    // several subtrees. Names in locals are those bound at this point of the tree; eqn_add_name
    // keeps them out of the result.
    virtual void gather_names(EqnNames *variables, EqnNames *locals) const = 0;
    // 0 means the name is not used, a positive number counts uses that can be reached for solving,
    // and -1 means it is used somewhere that cannot be solved through. To ask whether a name
    // occurs at all, compare with 0; a test for greater than 0 misses the -1 case.
    virtual int32_t count_uses(const std::string &name) const = 0;
    // Given that this node's value equals t, an expression that computes the
    // named variable.  Takes t over; the result belongs to the caller.  A
    // node that cannot be inverted gives an Abort at its own position.
    virtual Evaluator *isolate(const std::string &name, Evaluator *t) const;
    // A readable form of the subtree, for tests and tracing.
    virtual void dump(std::string *out) const = 0;
    // Appends the node's program lines.  A node without code generation, or
    // one naming a command the table lacks, throws EqnNotCompilable: its
    // equation cannot be made.
    virtual void emit_code(CodeGenContext *ctx) const;
    // The store that ends an assignment to the node (ITEM targets).
    virtual void emit_store(CodeGenContext *ctx) const;

    // An offset given by whoever built the node. Subroutine nodes carry -1, as they come from
    // isolation and not from the equation's text, so check for that before using the value as an
    // index.
    int32_t text_position() const { return pos_; }
    // Levels in the subtree, counting this node. A Sum of a Literal (1) and a Negative around a
    // Variable (2) has depth 3. It is computed while nodes are constructed, so replacing a child
    // pointer afterwards does not update it.
    int32_t depth() const { return depth_; }

    // Node classes inherit this pair, so a plain new of any of them uses the engine's allocation
    // layer. The two have to stay matched: a block from this operator new must go back through
    // this operator delete.
    static void *operator new(size_t size);
    static void operator delete(void *block) noexcept;

protected:
    // Raises the depth to one more than the child's when that is larger, so the order of the calls
    // does not matter. Null is accepted, which lets constructors pass optional operands without a
    // test. The child's depth must already be final, because later growth below it is not passed
    // up.
    void note_child(const Evaluator *child) {
        if (child && child->depth_ + 1 > depth_) depth_ = child->depth_ + 1;
    }
    void note_children(const EqnNodes &list) {
        for (const Evaluator *e : list) note_child(e);
    }

private:
    // Both fields are private and have no setter, so a derived class can change the depth only
    // through note_child and note_children, which never lower it.
    int32_t pos_;
    int32_t depth_ = 1;
};

// Adds a name read as a global variable, unless it is a local or already there.
void eqn_add_name(EqnNames *variables, const EqnNames *locals, const std::string &name);
// Deletes every element.
void eqn_free_nodes(EqnNodes *list);
// Copies of every element (none of them half-built when memory runs out).
EqnNodes eqn_copy_nodes(const EqnNodes &list, For *loop);

// Common part of the two-operand nodes. isolate does the work that does not depend on the
// operator, and a class describes its own algebra in inverse, so adding an invertible operator
// does not mean writing another tree walk.
class BinaryEvaluator : public Evaluator {
public:
    // Takes ownership of both operands. The parameters hide the fields of the same names, which is
    // harmless in the body because both hold the same pointers at that point.
    BinaryEvaluator(int32_t pos, Evaluator *left, Evaluator *right, bool invertible,
                    bool swapped = false)
        : Evaluator(pos), left(left), right(right), invertible(invertible), swapped(swapped) {
        note_child(left);
        note_child(right);
    }
    // Deleting a null right operand does nothing, so a missing optional argument needs no special
    // case.
    ~BinaryEvaluator() override {
        delete left;
        delete right;
    }
    void gather_names(EqnNames *variables, EqnNames *locals) const override;
    int32_t count_uses(const std::string &name) const override;
    // Moves the known value t one level down towards the name. The operand without the name
    // becomes part of the new expression, and the operand with the name gets a new value to equal.
    // That side matters: if left minus right is 5, a right of 3 makes left 8, while a left of 3
    // makes right -2.
    Evaluator *isolate(const std::string &name, Evaluator *t) const override;
    // What the operand holding the name must equal when the node equals t;
    // other is a copy of the other operand.  Takes from the holders what it
    // uses; none when the class has no inverse.
    virtual Evaluator *inverse(bool in_left, EqnHold *t, EqnHold *other) const;

    // The operands are public but still owned. Code that moves one into another tree has to clear
    // the field first, or both trees will delete it.
    Evaluator *left;
    Evaluator *right;   // none for a missing optional argument
    bool invertible;
    // Set when the command wants its operands in the other order. With left 2 and right 10 the
    // stack holds Y=2 and X=10; the exchange gives Y=10 and X=2, so a command that computes Y
    // minus X returns 8 instead of -8. The operands themselves are still evaluated left first.
    bool swapped;

protected:
    // label is the text that names the class in the dump; classes with a flag pass a different
    // label for each setting, so the two forms can be told apart in a trace.
    void dump_operands(const char *label, std::string *out) const;
    // left; right; X<>Y when swapped; the command.
    void emit_operator(CodeGenContext *ctx, int command) const;
};

// Common part of the one-operand nodes. Unlike BinaryEvaluator it has no isolate of its own: a
// class that can be inverted overrides it, and the others keep the base version, which gives an
// Abort.
class UnaryEvaluator : public Evaluator {
public:
    UnaryEvaluator(int32_t pos, Evaluator *child, bool invertible)
        : Evaluator(pos), child(child), invertible(invertible) {
        note_child(child);
    }
    ~UnaryEvaluator() override { delete child; }
    void gather_names(EqnNames *variables, EqnNames *locals) const override;
    int32_t count_uses(const std::string &name) const override;

    Evaluator *child;
    bool invertible;

protected:
    void dump_operand(const char *label, std::string *out) const;
};

// ---- two-operand classes without fields of their own ----------------------------
#define EQN_INVERTS Evaluator *inverse(bool in_left, EqnHold *t, EqnHold *other) const override;
// Defines a complete class from its name and two flags. #NAME becomes the dump label, so renaming
// a class also changes the dumped text. The trailing arguments are pasted into the class body as
// extra declarations. copy_tree, emit_code and any inverse are only declared here, so a new entry
// in the list below needs their definitions as well.
#define EQN_BINARY_CLASS(NAME, INVERTIBLE, TRUTH, ...)                                     \
    class NAME : public BinaryEvaluator {                                                  \
    public:                                                                                \
        NAME(int32_t pos, Evaluator *l, Evaluator *r, bool swapped = false)                \
            : BinaryEvaluator(pos, l, r, INVERTIBLE, swapped) {}                           \
        bool yields_truth_value() const override { return TRUTH; }                         \
        Evaluator *copy_tree(For *loop) const override;                                    \
        void dump(std::string *out) const override { dump_operands(#NAME, out); }          \
        void emit_code(CodeGenContext *ctx) const override;                                \
        __VA_ARGS__                                                                        \
    };
// The INVERTIBLE flag and EQN_INVERTS go together: in this list the classes marked true are
// exactly those that declare an inverse. Change both at once. The classes from And to CompareGE
// give truth values, and those after them give ordinary results that cannot be solved through.
EQN_BINARY_CLASS(Sum, true, false, EQN_INVERTS)
EQN_BINARY_CLASS(Difference, true, false, EQN_INVERTS)
EQN_BINARY_CLASS(Product, true, false, EQN_INVERTS)
EQN_BINARY_CLASS(Quotient, true, false, EQN_INVERTS)
EQN_BINARY_CLASS(Power, true, false, EQN_INVERTS)
EQN_BINARY_CLASS(Badd, true, false, EQN_INVERTS)
EQN_BINARY_CLASS(Bsub, true, false, EQN_INVERTS)
EQN_BINARY_CLASS(Bmul, true, false, EQN_INVERTS)
EQN_BINARY_CLASS(Bdiv, true, false, EQN_INVERTS)
EQN_BINARY_CLASS(Bxor, true, false, EQN_INVERTS)
EQN_BINARY_CLASS(Date, true, false, EQN_INVERTS)
EQN_BINARY_CLASS(Hmsadd, true, false, EQN_INVERTS)
EQN_BINARY_CLASS(Hmssub, true, false, EQN_INVERTS)
EQN_BINARY_CLASS(And, false, true)
EQN_BINARY_CLASS(Or, false, true)
EQN_BINARY_CLASS(Xor, false, true)
EQN_BINARY_CLASS(CompareEQ, false, true)
EQN_BINARY_CLASS(CompareNE, false, true)
EQN_BINARY_CLASS(CompareLT, false, true)
EQN_BINARY_CLASS(CompareLE, false, true)
EQN_BINARY_CLASS(CompareGT, false, true)
EQN_BINARY_CLASS(CompareGE, false, true)
EQN_BINARY_CLASS(Comb, false, false)
EQN_BINARY_CLASS(Perm, false, false)
EQN_BINARY_CLASS(Idiv, false, false)
EQN_BINARY_CLASS(Mod, false, false)
EQN_BINARY_CLASS(Band, false, false)
EQN_BINARY_CLASS(Bor, false, false)
EQN_BINARY_CLASS(Newmat, false, false)
EQN_BINARY_CLASS(Dot, false, false)
EQN_BINARY_CLASS(Cross, false, false)
EQN_BINARY_CLASS(Rcomplx, false, false)
EQN_BINARY_CLASS(Pcomplx, false, false)
EQN_BINARY_CLASS(Angle, false, false)
EQN_BINARY_CLASS(Radius, false, false)
EQN_BINARY_CLASS(Xcoord, false, false)
EQN_BINARY_CLASS(Ycoord, false, false)
#undef EQN_BINARY_CLASS
#undef EQN_INVERTS

class Equation : public BinaryEvaluator {
public:
    // The two sides are ordinary operands, owned like those of an operator.
    Equation(int32_t pos, Evaluator *l, Evaluator *r) : BinaryEvaluator(pos, l, r, true) {}
    // Gives the caller the sides separately instead of one combined expression. The name is passed
    // along because the choice of which side comes first can depend on the variable being solved
    // for.
    void split_sides(const std::string &name, Evaluator **first, Evaluator **second) override;
    Evaluator *copy_tree(For *loop) const override;
    void dump(std::string *out) const override { dump_operands("Equation", out); }
    void emit_code(CodeGenContext *ctx) const override;
};

class Unit : public BinaryEvaluator {
public:
    // The value is the left operand and the unit expression the right one. Because the two play
    // different parts, the class has its own count_uses and isolate in place of the symmetric
    // versions in BinaryEvaluator.
    Unit(int32_t pos, Evaluator *value, Evaluator *unit, bool strip)
        : BinaryEvaluator(pos, value, unit, true), strip(strip) {}
    int32_t count_uses(const std::string &name) const override;
    Evaluator *isolate(const std::string &name, Evaluator *t) const override;
    Evaluator *copy_tree(For *loop) const override;
    void dump(std::string *out) const override { dump_operands(strip ? "Unit[strip]" : "Unit", out); }
    bool strip;
    void emit_code(CodeGenContext *ctx) const override;
};

class BinaryFunction : public BinaryEvaluator {
public:
    // For two-argument functions that differ only in the command they run. The command pointer is
    // stored as it is, without copying the characters, so the string has to outlive the node; a
    // string literal does.
    BinaryFunction(int32_t pos, Evaluator *l, Evaluator *r, const char *command)
        : BinaryEvaluator(pos, l, r, false), command(command) {}
    Evaluator *copy_tree(For *loop) const override;
    void dump(std::string *out) const override;
    const char *command;   // command-table name
    void emit_code(CodeGenContext *ctx) const override;
};

class Rnd : public BinaryEvaluator {
public:
    // One class serves both operations, and truncate chooses between them: true is shown as TRN,
    // false as RND.
    Rnd(int32_t pos, Evaluator *l, Evaluator *r, bool truncate)
        : BinaryEvaluator(pos, l, r, false), truncate(truncate) {}
    Evaluator *copy_tree(For *loop) const override;
    void dump(std::string *out) const override { dump_operands(truncate ? "Rnd[TRN]" : "Rnd[RND]", out); }
    bool truncate;
    void emit_code(CodeGenContext *ctx) const override;
};

// ---- one-operand classes ------------------------------------------------------------
#define EQN_UNARY_CLASS(NAME, INVERTIBLE, TRUTH, ...)                                      \
    class NAME : public UnaryEvaluator {                                                   \
    public:                                                                                \
        NAME(int32_t pos, Evaluator *c) : UnaryEvaluator(pos, c, INVERTIBLE) {}            \
        bool yields_truth_value() const override { return TRUTH; }                         \
        Evaluator *copy_tree(For *loop) const override;                                    \
        void dump(std::string *out) const override { dump_operand(#NAME, out); }           \
        void emit_code(CodeGenContext *ctx) const override;                                \
        __VA_ARGS__                                                                        \
    };
// Negative is the one class in this group that can be solved through. If the node must equal 5,
// its child must equal -5, so isolate needs no second operand and can go straight on into the
// child.
EQN_UNARY_CLASS(Negative, true, false, Evaluator *isolate(const std::string &name, Evaluator *t) const override;)
EQN_UNARY_CLASS(Not, false, true)
EQN_UNARY_CLASS(Int, false, false)
EQN_UNARY_CLASS(SizeC, false, false)
EQN_UNARY_CLASS(Sgn, false, false)
#undef EQN_UNARY_CLASS

class UnaryFunction : public UnaryEvaluator {
public:
    // One-operand counterpart of BinaryFunction, with the same rule for the command string. It
    // keeps the base isolate, so a name inside it cannot be solved for; functions with a usable
    // inverse belong in InvertibleUnaryFunction.
    UnaryFunction(int32_t pos, Evaluator *c, const char *command)
        : UnaryEvaluator(pos, c, false), command(command) {}
    Evaluator *copy_tree(For *loop) const override;
    void dump(std::string *out) const override;
    const char *command;
    void emit_code(CodeGenContext *ctx) const override;
};

class InvertibleUnaryFunction : public UnaryEvaluator {
public:
    // Holds the pair of commands that undo each other. When command applied to the child gives t,
    // the child equals inverse applied to t: with LN and E^X, a node equal to 0 means a child of
    // 1. Swapping the two arguments would still compile but compute the wrong function.
    InvertibleUnaryFunction(int32_t pos, Evaluator *c, const char *command, const char *inverse)
        : UnaryEvaluator(pos, c, true), command(command), inverse(inverse) {}
    Evaluator *copy_tree(For *loop) const override;
    Evaluator *isolate(const std::string &name, Evaluator *t) const override;
    void dump(std::string *out) const override;
    const char *command;
    const char *inverse;
    void emit_code(CodeGenContext *ctx) const override;
};

class TypeTest : public UnaryEvaluator {
public:
    // Built like UnaryFunction, but kept apart so that yields_truth_value can answer true for it.
    TypeTest(int32_t pos, Evaluator *c, const char *command)
        : UnaryEvaluator(pos, c, false), command(command) {}
    bool yields_truth_value() const override { return true; }
    Evaluator *copy_tree(For *loop) const override;
    void dump(std::string *out) const override;
    const char *command;
    void emit_code(CodeGenContext *ctx) const override;
};

class Size : public UnaryEvaluator {
public:
    // The selector is kept as a character and not checked here, so the caller has to pass one of
    // the three listed letters.
    Size(int32_t pos, Evaluator *c, char selector) : UnaryEvaluator(pos, c, false), selector(selector) {}
    Evaluator *copy_tree(For *loop) const override;
    void dump(std::string *out) const override;
    char selector;   // 'S', 'R' or 'C'
    void emit_code(CodeGenContext *ctx) const override;
};

class HeadOrTail : public UnaryEvaluator {
public:
    HeadOrTail(int32_t pos, Evaluator *c, bool head) : UnaryEvaluator(pos, c, false), head(head) {}
    Evaluator *copy_tree(For *loop) const override;
    void dump(std::string *out) const override { dump_operand(head ? "HeadOrTail[HEAD]" : "HeadOrTail[TAIL]", out); }
    bool head;
    void emit_code(CodeGenContext *ctx) const override;
};

class FlowItem : public UnaryEvaluator {
public:
    // The inherited child is the entry's number. The list is held by name and not as a child node,
    // which is why count_uses is overridden: the version in UnaryEvaluator knows only about the
    // child.
    FlowItem(int32_t pos, std::string list_name, Evaluator *number, int32_t column)
        : UnaryEvaluator(pos, number, false), list_name(std::move(list_name)), column(column) {}
    int32_t count_uses(const std::string &name) const override;
    Evaluator *copy_tree(For *loop) const override;
    void dump(std::string *out) const override;
    std::string list_name;
    int32_t column;   // 1 FLOW, 2 #T
    void emit_code(CodeGenContext *ctx) const override;
};

class NameTag : public UnaryEvaluator {
public:
    // A wrapper that gives an equation its name and, if present, its parameters. It takes
    // ownership of params as well as of the child, so the caller must not free the list or hand
    // over one that another node owns.
    NameTag(int32_t pos, std::string name, EqnNames *params, Evaluator *c)
        : UnaryEvaluator(pos, c, true), name(std::move(name)), params(params) {}
    ~NameTag() override { delete params; }
    std::string equation_name() const override { return name; }
    const EqnNames *parameter_names() const override { return params; }
    void split_sides(const std::string &n, Evaluator **first, Evaluator **second) override {
        // The child is used without a null test, so a NameTag must always wrap a real expression.
        child->split_sides(n, first, second);
    }
    void gather_names(EqnNames *variables, EqnNames *locals) const override;
    Evaluator *copy_tree(For *loop) const override;
    void dump(std::string *out) const override;
    std::string name;
    EqnNames *params;   // owned; none without a parameter list
    void emit_code(CodeGenContext *ctx) const override;
};

// ---- leaves and other classes ---------------------------------------------------------
class Literal : public Evaluator {
public:
    // The number is stored by value, so the node does not depend on the caller's object.
    Literal(int32_t pos, const CalcReal &value) : Evaluator(pos), value(value) {}
    bool is_constant() const override { return true; }
    Evaluator *copy_tree(For *loop) const override;
    void gather_names(EqnNames *, EqnNames *) const override {}
    int32_t count_uses(const std::string &) const override { return 0; }
    void dump(std::string *out) const override;
    CalcReal value;
    void emit_code(CodeGenContext *ctx) const override;
};

class String : public Evaluator {
public:
    String(int32_t pos, std::string text) : Evaluator(pos), text(std::move(text)) {}
    bool is_text() const override { return true; }
    Evaluator *copy_tree(For *loop) const override;
    void gather_names(EqnNames *, EqnNames *) const override {}
    int32_t count_uses(const std::string &) const override { return 0; }
    void dump(std::string *out) const override;
    std::string text;
    void emit_code(CodeGenContext *ctx) const override;
};

class Variable : public Evaluator {
public:
    // The leaf where solving ends. It is the only node that reports its name as a variable, and
    // its count of 1 is the starting point for the totals higher up.
    Variable(int32_t pos, std::string name) : Evaluator(pos), name(std::move(name)) {}
    std::string variable_name() const override { return name; }
    std::string value_name() const override { return name; }
    Evaluator *copy_tree(For *loop) const override;
    void gather_names(EqnNames *variables, EqnNames *locals) const override {
        // The filter for locals and duplicates sits in eqn_add_name, so a loop index or parameter
        // that is read here is not reported as a global, and a variable used twice is listed once.
        eqn_add_name(variables, locals, name);
    }
    int32_t count_uses(const std::string &n) const override { return n == name ? 1 : 0; }
    // If this is the named variable, then saying that the node equals t already solves for it, and
    // the expression wanted is t itself. Other isolate steps only build up t on the way here.
    Evaluator *isolate(const std::string &n, Evaluator *t) const override;
    void dump(std::string *out) const override { *out += name; }
    std::string name;
    void emit_code(CodeGenContext *ctx) const override;
};

class Item : public Evaluator {
public:
    // Owns its index expressions. name is the object being indexed and is kept as text;
    // variable_name is not overridden, so an Item is not mistaken for a plain variable.
    Item(int32_t pos, std::string name, Evaluator *first, Evaluator *second)
        : Evaluator(pos), name(std::move(name)), first(first), second(second) {
        note_child(first);
        note_child(second);
    }
    ~Item() override {
        delete first;
        delete second;
    }
    // The single = is intended: it sets the flag and returns true in one step.
    bool as_store_target() override { return store_target = true; }
    Evaluator *copy_tree(For *loop) const override;
    void gather_names(EqnNames *variables, EqnNames *locals) const override;
    int32_t count_uses(const std::string &n) const override;
    void dump(std::string *out) const override;
    std::string name;
    Evaluator *first;
    Evaluator *second;   // none with one index
    bool store_target = false;
    void emit_code(CodeGenContext *ctx) const override;
    // The second half of storing to an element, kept apart from emit_code because the value to be
    // stored is computed by the assignment node and not by the Item.
    void emit_store(CodeGenContext *ctx) const override;
};

// A node holding a list of owned operands, gathered in order; any use of a
// name below it counts -1.
class EvaluatorList : public Evaluator {
public:
    EvaluatorList(int32_t pos, EqnNodes items) : Evaluator(pos), items(std::move(items)) {
        // this-> is needed. The parameter has the same name and was emptied by the move in the
        // initializer, so plain items would see no elements and leave the depth at 1. With three
        // leaves in the list the depth becomes 2.
        note_children(this->items);
    }
    ~EvaluatorList() override { eqn_free_nodes(&items); }
    void gather_names(EqnNames *variables, EqnNames *locals) const override;
    // A list has no general inverse, so a use below it is reported as unsolvable and not counted.
    // Seq and Tvm override this together with isolate, since they can pass a target value on.
    int32_t count_uses(const std::string &name) const override;
    EqnNodes items;

protected:
    void dump_items(const std::string &label, std::string *out) const;
};

// The list counterpart of the macros above. It has no flags for inversion or truth values, so
// these classes keep the base answers: no truth value, and an Abort from isolate.
#define EQN_LIST_CLASS(NAME)                                                               \
    class NAME : public EvaluatorList {                                                    \
    public:                                                                                \
        NAME(int32_t pos, EqnNodes items) : EvaluatorList(pos, std::move(items)) {}        \
        Evaluator *copy_tree(For *loop) const override;                                    \
        void dump(std::string *out) const override { dump_items(#NAME, out); }             \
        void emit_code(CodeGenContext *ctx) const override;                                \
    };
EQN_LIST_CLASS(Ddays)
EQN_LIST_CLASS(Min)
EQN_LIST_CLASS(Max)
EQN_LIST_CLASS(Append)
EQN_LIST_CLASS(List)
#undef EQN_LIST_CLASS

class PosOrSubstr : public EvaluatorList {
public:
    // One class for both functions, told apart by is_pos. The number of items is not checked here.
    PosOrSubstr(int32_t pos, EqnNodes items, bool is_pos) : EvaluatorList(pos, std::move(items)), is_pos(is_pos) {}
    Evaluator *copy_tree(For *loop) const override;
    void dump(std::string *out) const override { dump_items(is_pos ? "PosOrSubstr[POS]" : "PosOrSubstr[SUBSTR]", out); }
    bool is_pos;
    void emit_code(CodeGenContext *ctx) const override;
};

class Call : public EvaluatorList {
public:
    // name is the thing being called, not a variable that is read, so it is kept outside the
    // argument list and the inherited gather_names sees only the arguments.
    Call(int32_t pos, std::string name, EqnNodes args) : EvaluatorList(pos, std::move(args)), name(std::move(name)) {}
    Evaluator *copy_tree(For *loop) const override;
    void dump(std::string *out) const override { dump_items("Call[" + name + "]", out); }
    std::string name;
    void emit_code(CodeGenContext *ctx) const override;
};

class Xeq : public EvaluatorList {
public:
    // evaln records which of the two spellings was used; the dump shows it in front of the name.
    Xeq(int32_t pos, std::string name, EqnNodes args, bool evaln)
        : EvaluatorList(pos, std::move(args)), name(std::move(name)), evaln(evaln) {}
    Evaluator *copy_tree(For *loop) const override;
    void dump(std::string *out) const override {
        dump_items((evaln ? "Xeq[EVALN " : "Xeq[XEQ ") + name + "]", out);
    }
    std::string name;
    bool evaln;
    void emit_code(CodeGenContext *ctx) const override;
};

class Seq : public EvaluatorList {
public:
    // Unlike a general list it can be solved through, so count_uses and isolate must be changed
    // together: a use reported as solvable has to be one that isolate can handle.
    Seq(int32_t pos, bool view, bool compat, EqnNodes items)
        : EvaluatorList(pos, std::move(items)), view(view), compat(compat) {}
    int32_t count_uses(const std::string &name) const override;
    Evaluator *isolate(const std::string &name, Evaluator *t) const override;
    Evaluator *copy_tree(For *loop) const override;
    void dump(std::string *out) const override { dump_items(view ? "Seq[VIEW]" : "Seq[SEQ]", out); }
    bool view;
    bool compat;
    void emit_code(CodeGenContext *ctx) const override;
};

class Tvm : public EvaluatorList {
public:
    // The five quantities of a time-value-of-money problem determine one another, which is what
    // gives this list an isolate where Min or Max has none. The command string is stored by
    // pointer and must outlive the node.
    Tvm(int32_t pos, const char *command, EqnNodes args) : EvaluatorList(pos, std::move(args)), command(command) {}
    int32_t count_uses(const std::string &name) const override;
    Evaluator *isolate(const std::string &name, Evaluator *t) const override;
    Evaluator *copy_tree(For *loop) const override;
    void dump(std::string *out) const override { dump_items(std::string("Tvm[") + command + "]", out); }
    const char *command;   // $N, $I%YR, $PV, $PMT or $FV
    void emit_code(CodeGenContext *ctx) const override;
};

class Array : public Evaluator {
public:
    // Owns the elements of all rows. The depth loop reads this->rows because the parameter of the
    // same name has been moved from. Nothing here requires the rows to be equally long.
    Array(int32_t pos, std::vector<EqnNodes> rows, bool vector) : Evaluator(pos), rows(std::move(rows)), vector(vector) {
        for (const EqnNodes &r : this->rows) note_children(r);
    }
    ~Array() override {
        for (EqnNodes &r : rows) eqn_free_nodes(&r);
    }
    Evaluator *copy_tree(For *loop) const override;
    void gather_names(EqnNames *variables, EqnNames *locals) const override;
    int32_t count_uses(const std::string &name) const override;
    void dump(std::string *out) const override;
    std::vector<EqnNodes> rows;
    bool vector;
    void emit_code(CodeGenContext *ctx) const override;
};

class If : public Evaluator {
public:
    // Owns the condition and both values. note_child and delete accept null, so construction and
    // destruction put up with an absent part.
    If(int32_t pos, Evaluator *cond, Evaluator *then_value, Evaluator *else_value)
        : Evaluator(pos), cond(cond), then_value(then_value), else_value(else_value) {
        note_child(cond);
        note_child(then_value);
        note_child(else_value);
    }
    ~If() override {
        delete cond;
        delete then_value;
        delete else_value;
    }
    Evaluator *copy_tree(For *loop) const override;
    void gather_names(EqnNames *variables, EqnNames *locals) const override;
    int32_t count_uses(const std::string &name) const override;
    // Given here because the base version would give up. The known value of the whole If is also
    // the value of whichever branch is taken, so the target can be handed on to a branch.
    Evaluator *isolate(const std::string &name, Evaluator *t) const override;
    void dump(std::string *out) const override;
    Evaluator *cond, *then_value, *else_value;
    void emit_code(CodeGenContext *ctx) const override;
};

class For : public Evaluator {
public:
    // Built in two steps. A Break or Continue in the body needs the address of its loop while the
    // body is still being parsed, so the For has to exist first and receives its parts through
    // set_parts. Until then its depth is 1.
    explicit For(int32_t pos) : Evaluator(pos) {}
    ~For() override;
    // Takes the parts once they are parsed.
    void set_parts(Evaluator *init, Evaluator *cond, Evaluator *step, EqnNodes body);
    Evaluator *copy_tree(For *loop) const override;
    void gather_names(EqnNames *variables, EqnNames *locals) const override;
    int32_t count_uses(const std::string &name) const override;
    void dump(std::string *out) const override;
    // Null until set_parts runs, so a loop abandoned in the middle of parsing can be destroyed
    // without touching unset pointers.
    Evaluator *init = nullptr, *cond = nullptr, *step = nullptr;
    EqnNodes body;
    // Set while the loop's code is generated, for its BREAK and CONTINUE.
    mutable int32_t break_label = -1, continue_label = -1;
    // emit_code is const, so the labels it publishes for the body have to be mutable. Break and
    // Continue reach them through their loop pointer, which makes them meaningful only while this
    // loop's own code is being generated.
    void emit_code(CodeGenContext *ctx) const override;
};

class Break : public Evaluator {
public:
    // loop must point to the For whose body holds this node. That loop owns the body, so the
    // pointer stays good as long as the node remains in the tree; a Break moved elsewhere would
    // keep its old loop.
    Break(int32_t pos, For *loop) : Evaluator(pos), loop(loop) {}
    Evaluator *copy_tree(For *loop) const override;
    void gather_names(EqnNames *, EqnNames *) const override {}
    int32_t count_uses(const std::string &) const override { return 0; }
    void dump(std::string *out) const override { *out += "Break"; }
    For *loop;   // not owned
    void emit_code(CodeGenContext *ctx) const override;
};

class Continue : public Evaluator {
public:
    // The same arrangement as Break, but for the loop's other label.
    Continue(int32_t pos, For *loop) : Evaluator(pos), loop(loop) {}
    Evaluator *copy_tree(For *loop) const override;
    void gather_names(EqnNames *, EqnNames *) const override {}
    int32_t count_uses(const std::string &) const override { return 0; }
    void dump(std::string *out) const override { *out += "Continue"; }
    For *loop;   // not owned
    void emit_code(CodeGenContext *ctx) const override;
};

// Stands where no usable expression could be built. It keeps a text position, so the failure can
// be traced to a place in the equation.
class Abort : public Evaluator {
public:
    explicit Abort(int32_t pos) : Evaluator(pos) {}
    Evaluator *copy_tree(For *loop) const override;
    void gather_names(EqnNames *, EqnNames *) const override {}
    // -1 for any name, even one that never occurs in the equation, so a tree holding an Abort is
    // not taken for one that can be solved.
    int32_t count_uses(const std::string &) const override { return -1; }
    void dump(std::string *out) const override { *out += "Abort"; }
    void emit_code(CodeGenContext *ctx) const override;
};

// A body compiled once as a local subroutine and called from every node that
// shares it: the primary owns the body, a secondary refers to its primary.
// Only isolation builds them, in trees that are compiled once and never copied.
class Subroutine : public Evaluator {
public:
    // Makes a primary. A call with a Subroutine pointer selects the other constructor, as an exact
    // match is preferred to a conversion to the base class; to use a Subroutine as a body it must
    // be passed as an Evaluator pointer.
    explicit Subroutine(Evaluator *body) : Evaluator(-1), body(body), primary(nullptr) { note_child(body); }
    // Makes a secondary. The primary is neither owned nor counted in the depth, so it has to stay
    // alive for as long as this node is used.
    explicit Subroutine(Subroutine *primary) : Evaluator(-1), body(nullptr), primary(primary) {}
    ~Subroutine() override { delete body; }
    // Returns null and not a copy, so a tree that may contain one of these must not be passed to
    // copy_tree: the parent's copy would end up with a missing operand.
    Evaluator *copy_tree(For *) const override { return nullptr; }
    void gather_names(EqnNames *, EqnNames *) const override {}
    // Reports no uses even when the body reads the name, and gather_names stays silent in the same
    // way. Collect names and counts from the parsed tree, before isolation.
    int32_t count_uses(const std::string &) const override { return 0; }
    void dump(std::string *out) const override;
    void emit_code(CodeGenContext *ctx) const override;
    Evaluator *body;        // owned; none in a secondary
    Subroutine *primary;    // not owned; none in a primary
    // -1 means that no label has been given yet. It is mutable because it is recorded during
    // emit_code, which is const, and it is what lets the sharing nodes refer to the one compiled
    // body.
    mutable int32_t label = -1;
};

class Subexpression : public Evaluator {
public:
    // Keeps the expression in two forms: the parsed child, for name and use queries, and its
    // source text, returned by subexpression_name. The two must describe the same expression.
    Subexpression(int32_t pos, std::string source, Evaluator *c) : Evaluator(pos), source(std::move(source)), child(c) {
        note_child(c);
    }
    ~Subexpression() override { delete child; }
    std::string subexpression_name() const override { return source; }
    Evaluator *copy_tree(For *loop) const override;
    void gather_names(EqnNames *variables, EqnNames *locals) const override { child->gather_names(variables, locals); }
    // Any use is turned into -1: a child count of 1 becomes -1, and 0 stays 0. The variable is
    // thereby known to occur, but is not offered as something to solve for.
    int32_t count_uses(const std::string &name) const override { return child->count_uses(name) != 0 ? -1 : 0; }
    void dump(std::string *out) const override;
    std::string source;
    Evaluator *child;
    void emit_code(CodeGenContext *ctx) const override;
};

class Register : public Evaluator {
public:
    // Two forms share this class: a fixed stack level, or a computed index. A non-null index takes
    // precedence, so test it before reading level.
    Register(int32_t pos, int32_t level, Evaluator *index) : Evaluator(pos), level(level), index(index) {
        note_child(index);
    }
    ~Register() override { delete index; }
    Evaluator *copy_tree(For *loop) const override;
    void gather_names(EqnNames *variables, EqnNames *locals) const override {
        if (index) index->gather_names(variables, locals);
    }
    int32_t count_uses(const std::string &name) const override {
        // Reads as (index present and used) ? -1 : 0, so the fixed form gives 0 without touching
        // the null pointer.
        return index && index->count_uses(name) != 0 ? -1 : 0;
    }
    void dump(std::string *out) const override;
    int32_t level;      // 0 LASTX, 1 to 4 X to T; unused with an index
    Evaluator *index;   // owned, or none
    void emit_code(CodeGenContext *ctx) const override;
};

class RecallFunction : public Evaluator {
public:
    // A leaf for a command that takes no operands, so there are no names to gather and no child to
    // own. The command string is not copied.
    RecallFunction(int32_t pos, const char *command) : Evaluator(pos), command(command) {}
    Evaluator *copy_tree(For *loop) const override;
    void gather_names(EqnNames *, EqnNames *) const override {}
    int32_t count_uses(const std::string &) const override { return 0; }
    void dump(std::string *out) const override;
    const char *command;
    void emit_code(CodeGenContext *ctx) const override;
};

class RecallOneOfTwoFunction : public Evaluator {
public:
    // For commands that deliver two results where the equation wants one; x_form says which of
    // them is kept.
    RecallOneOfTwoFunction(int32_t pos, const char *command, bool x_form)
        : Evaluator(pos), command(command), x_form(x_form) {}
    Evaluator *copy_tree(For *loop) const override;
    void gather_names(EqnNames *, EqnNames *) const override {}
    int32_t count_uses(const std::string &) const override { return 0; }
    void dump(std::string *out) const override;
    const char *command;   // MEAN or SDEV
    bool x_form;
    void emit_code(CodeGenContext *ctx) const override;
};

class Gee : public Evaluator {
public:
    // Refers to a value by name without counting as a variable read: gather_names adds nothing and
    // count_uses is 0. The name is available only through value_name, so code looking for it must
    // ask there.
    Gee(int32_t pos, std::string name, bool compat) : Evaluator(pos), name(std::move(name)), compat(compat) {}
    std::string value_name() const override { return name; }
    Evaluator *copy_tree(For *loop) const override;
    void gather_names(EqnNames *, EqnNames *) const override {}
    int32_t count_uses(const std::string &) const override { return 0; }
    void dump(std::string *out) const override { *out += "Gee[" + name + "]"; }
    std::string name;
    bool compat;
    void emit_code(CodeGenContext *ctx) const override;
};

class Ess : public Evaluator {
public:
    // Yields a truth value and, like Gee, keeps its name out of the gathered variables. It does
    // not answer value_name either.
    Ess(int32_t pos, std::string name) : Evaluator(pos), name(std::move(name)) {}
    bool yields_truth_value() const override { return true; }
    Evaluator *copy_tree(For *loop) const override;
    void gather_names(EqnNames *, EqnNames *) const override {}
    int32_t count_uses(const std::string &) const override { return 0; }
    void dump(std::string *out) const override { *out += "Ess[" + name + "]"; }
    std::string name;
    void emit_code(CodeGenContext *ctx) const override;
};

class Ell : public Evaluator {
public:
    // The form that assigns to a name. target is set to null here because the field has no default
    // of its own, and the destructor deletes it in either form.
    Ell(int32_t pos, std::string name, Evaluator *value, bool compat)
        : Evaluator(pos), name(std::move(name)), target(nullptr), value(value), compat(compat) {
        note_child(value);
    }
    // The form that assigns to an ITEM element. name is left empty, so a non-null target is the
    // test for which form a node has. Ownership of both expressions passes to the node.
    Ell(int32_t pos, Evaluator *target, Evaluator *value, bool compat)
        : Evaluator(pos), target(target), value(value), compat(compat) {
        note_child(target);
        note_child(value);
    }
    ~Ell() override {
        delete target;
        delete value;
    }
    std::string value_name() const override { return name; }
    Evaluator *copy_tree(For *loop) const override;
    void gather_names(EqnNames *variables, EqnNames *locals) const override;
    int32_t count_uses(const std::string &n) const override;
    void dump(std::string *out) const override;
    std::string name;    // empty in the target form
    Evaluator *target;   // owned ITEM target, or none
    Evaluator *value;
    bool compat;
    void emit_code(CodeGenContext *ctx) const override;
};

class LocalEll : public Evaluator {
public:
    // Binds a name for the nodes in body. As with the lists, the depth is taken from this->body
    // because the parameter has been emptied; value is a plain pointer, so reading the parameter
    // is fine.
    LocalEll(int32_t pos, std::string name, Evaluator *value, EqnNodes body)
        : Evaluator(pos), name(std::move(name)), value(value), body(std::move(body)) {
        note_child(value);
        note_children(this->body);
    }
    ~LocalEll() override {
        delete value;
        eqn_free_nodes(&body);
    }
    Evaluator *copy_tree(For *loop) const override;
    void gather_names(EqnNames *variables, EqnNames *locals) const override;
    int32_t count_uses(const std::string &n) const override;
    void dump(std::string *out) const override;
    std::string name;
    Evaluator *value;
    EqnNodes body;
    void emit_code(CodeGenContext *ctx) const override;
};

class Sigma : public Evaluator {
public:
    // The index is kept as a name and not as a Variable node, because it is bound by the sum and
    // not read from outside. The four expressions are owned, and a null one is tolerated by both
    // note_child and delete.
    Sigma(int32_t pos, std::string variable, Evaluator *from, Evaluator *to, Evaluator *step, Evaluator *body)
        : Evaluator(pos), variable(std::move(variable)), from(from), to(to), step(step), body(body) {
        note_child(from);
        note_child(to);
        note_child(step);
        note_child(body);
    }
    ~Sigma() override {
        delete from;
        delete to;
        delete step;
        delete body;
    }
    Evaluator *copy_tree(For *loop) const override;
    // Needs its own version because the index is a local name: reads of it in the body must not be
    // reported as globals.
    void gather_names(EqnNames *variables, EqnNames *locals) const override;
    int32_t count_uses(const std::string &n) const override;
    void dump(std::string *out) const override;
    std::string variable;
    Evaluator *from, *to, *step, *body;
    void emit_code(CodeGenContext *ctx) const override;
};

class Integ : public Evaluator {
public:
    // Takes ownership of the four expressions; a null accuracy is skipped by note_child and
    // ignored by delete. The integration variable is a bound name, kept as text like the index of
    // Sigma.
    Integ(int32_t pos, Evaluator *integrand, std::string variable, Evaluator *lower, Evaluator *upper,
          Evaluator *accuracy, bool compat)
        : Evaluator(pos), integrand(integrand), variable(std::move(variable)), lower(lower), upper(upper),
          accuracy(accuracy), compat(compat) {
        note_child(integrand);
        note_child(lower);
        note_child(upper);
        note_child(accuracy);
    }
    ~Integ() override {
        delete integrand;
        delete lower;
        delete upper;
        delete accuracy;
    }
    Evaluator *copy_tree(For *loop) const override;
    void gather_names(EqnNames *variables, EqnNames *locals) const override;
    int32_t count_uses(const std::string &n) const override;
    void dump(std::string *out) const override;
    // Declared as a plain Evaluator, so the compiler does not enforce the class. Its source text
    // is available through the virtual subexpression_name; another kind of node would answer with
    // an empty string and leave nothing to parse.
    Evaluator *integrand;   // a Subexpression
    std::string variable;
    Evaluator *lower, *upper;
    Evaluator *accuracy;    // or none
    // The mode the equation was parsed in: the integrand's text is parsed
    // again when it runs, and must be read the same way.
    bool compat;
    void emit_code(CodeGenContext *ctx) const override;
};
