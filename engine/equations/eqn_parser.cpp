// The equation parser: an equation's text to a tree of evaluators, by
// recursive descent with one function per precedence level.
//
// Map of this file:
//   parser state and tokens  the parser's record, one token of pushback
//   name lookup              hash tables of the name tables, token tests
//   node building            the depth limit, binary and unary nodes
//   operators                from powers up to OR, one level per function
//   operands and names       elements, element references, plain names
//   built-in functions       the table of functions and the nodes they build
//   calls and arguments      name(...) and its argument list
//   primaries                one operand of any kind, and the depth guard
//   entry points             literal text, the mode header, the whole parse

#include "equations/eqn_parser.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "core/stack_room.h"
#include "equations/eqn_data.h"
#include "equations/eqn_lexer.h"
#include "memory/flags.h"
#include "numbers/real_parse.h"
#include "vornak_chars.h"

namespace {

// ---- parser state and tokens --------------------------------------------------------------------
using Hold = std::unique_ptr<Evaluator>;
using Args = std::vector<Hold>;

// An argument count compared with this limit does not reach it, so the entries of builtins that
// use it as their maximum take as many arguments as the text gives.
constexpr int ANY = INT_MAX;

// What an expression may contain where it stands. CTX_TOP allows a single "=", which builds an
// Equation; CTX_OPERAND allows no comparison; CTX_BOOLEAN allows comparisons and NOT, AND, OR and
// XOR; CTX_ELEMENT is an operand in which "[" cannot open a further array.
enum Context { CTX_TOP = 0, CTX_OPERAND = 1, CTX_BOOLEAN = 2, CTX_ELEMENT = 3 };

// The state of one parse, passed to each parsing function. A second attempt at the same text
// starts from a fresh record, so nothing here has to be put back after a failure.
struct EquationParser {
    EquationLexer lexer;
    std::string pushback;
    int pushback_pos = -1;     // -1: nothing pushed back
    int context = CTX_TOP;
    // The pointers do not own their loops: parse_call holds each For while its arguments are read
    // and removes the entry before the loop can be freed.
    std::vector<For *> loops;  // innermost last; none marks a barrier
    int nesting = 0;           // primaries being read, one inside another
    const char *stack_start;   // the native stack where the parse began
    size_t stack_budget;       // bytes of it the recursion may use
};

// False means the lexer failed. The end of the text is not a failure: it arrives as true with an
// empty token, which the callers must test for where an operand is required.
bool next_token(EquationParser *p, std::string *token, int *pos) {
    if (p->pushback_pos >= 0) {
        *token = p->pushback;
        *pos = p->pushback_pos;
        p->pushback_pos = -1;
        return true;
    }
    return lex_next_token(&p->lexer, token, pos);
}

// There is one slot, so a token may be pushed back only after the previous one has been read
// again; a second push would overwrite the first. Functions that need to look two tokens ahead
// have to handle the first token themselves.
void push_back(EquationParser *p, const std::string &token, int pos) {
    p->pushback = token;
    p->pushback_pos = pos;
}

// ---- name lookup --------------------------------------------------------------------------------
// Each table of names (built-ins, plain names, binary nodes) has an
// open-addressed hash index built at compile time: finding a name costs one
// hash and mostly one comparison, where a scan cost one per entry.
constexpr uint32_t name_hash(std::string_view s) {
    uint32_t h = 2166136261u;   // FNV-1a, 32 bits
    for (char c : s) {
        // Without the cast a byte of 128 or more would be sign-extended where char is signed, and
        // the hash would depend on the platform.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

// A collision goes to the next free slot, wrapping at the end. An entry is therefore found by
// walking from its hash slot to the first empty one, and no slot in between may be cleared.
template <size_t SLOTS>
struct NameIndex {
    int16_t entry[SLOTS];    // index into the table, -1 for an empty slot
    uint8_t length[SLOTS];   // that entry's name length, tested before its bytes
};

// A table's index; a name that appears twice stops the build.
template <size_t SLOTS, class Entry, size_t N>
constexpr NameIndex<SLOTS> name_index(const Entry (&table)[N]) {
    // The power of two lets "& (SLOTS - 1)" stand for the remainder. The spare half guarantees an
    // empty slot, and that slot is what ends the search in name_find when a name is absent.
    static_assert((SLOTS & (SLOTS - 1)) == 0 && SLOTS >= 2 * N, "a power of two, at most half full");
    NameIndex<SLOTS> index{};
    for (size_t h = 0; h < SLOTS; h++) index.entry[h] = -1;
    for (size_t i = 0; i < N; i++) {
        std::string_view name = table[i].name;
        // The length is stored in one byte. The indexes are constexpr variables, so reaching a
        // throw while one is built is a compile error and not an exception at run time.
        if (name.size() > 255) throw "a name too long for the index";
        size_t h = name_hash(name) & (SLOTS - 1);
        // Equal names start at the same slot, so walking past the occupied ones to find room also
        // meets any earlier entry with the same name.
        for (; index.entry[h] >= 0; h = (h + 1) & (SLOTS - 1))
            if (name == table[index.entry[h]].name) throw "a name twice in one table";
        index.entry[h] = static_cast<int16_t>(i);
        index.length[h] = static_cast<uint8_t>(name.size());
    }
    return index;
}

// The index of the entry with this name, -1 when there is none.
template <size_t SLOTS, class Entry, size_t N>
int name_find(const NameIndex<SLOTS> &index, const Entry (&table)[N], std::string_view name) {
    // The loop has no bound of its own: it relies on the empty slots that name_index guarantees.
    for (size_t h = name_hash(name) & (SLOTS - 1);; h = (h + 1) & (SLOTS - 1)) {
        int i = index.entry[h];
        if (i < 0) return -1;
        // Comparing the lengths first also keeps memcmp inside the table's name, which then has
        // exactly as many bytes as the one looked for.
        if (index.length[h] == name.size() && std::memcmp(table[i].name, name.data(), name.size()) == 0) return i;
    }
}

// Token tests: the parser asks "is it this operator" of one token on each
// level on its way down, so the literal's length is known at compile time.
template <size_t N>
bool is_tok(const std::string &token, const char (&text)[N]) {
    // N counts the literal's closing zero: "<>" has N = 3 and matches a token of 2 bytes. The size
    // test comes first, so memcmp never reads past a shorter token, and the empty token at the end
    // of the text matches no operator.
    return token.size() == N - 1 && std::memcmp(token.data(), text, N - 1) == 0;
}

// ---- node building ------------------------------------------------------------------------------
bool is_bool(const Hold &n) { return n->yields_truth_value(); }

// A node deeper than the limit fails the parse like a syntax error.
Hold deep_enough(Hold n) {
    // Returning null lets n go out of scope, which frees the rejected node. A null that comes in
    // passes through, so a failed build can be handed here untested.
    if (n && n->depth() > EQN_MAX_DEPTH) return nullptr;
    return n;
}

// Moves held nodes (from index `from`) into an owned list for a node.
template <class Make>
Hold with_nodes(Args *src, size_t from, Make make) {
    // Ownership moves from the Holds to raw pointers in v. The room is reserved before the first
    // release, because a push_back that threw after a release would leave that node without an
    // owner. Nodes before `from` stay in src and remain the caller's business.
    EqnNodes v;
    v.reserve(src->size() > from ? src->size() - from : 0);
    for (size_t i = from; i < src->size(); i++) v.push_back((*src)[i].release());
    try {
        return Hold(make(v));
    } catch (...) {
        eqn_free_nodes(&v);
        throw;
    }
}

Hold parse_expression(EquationParser *p, int context);
Hold parse_primary(EquationParser *p);
bool parse_arguments(EquationParser *p, int minimum, int maximum, int mode, Args *args);

// Builds a node that takes over both operands. An empty Hold is allowed for r and gives the node a
// null right child, which build_builtin uses for an omitted second argument.
template <class T>
Hold binary(int pos, Hold *l, Hold *r) {
    // The operands are released only once the node exists; if new throws, the Holds still free
    // them. Both are empty on return, so a caller may assign the result to the same Hold it passed
    // as l.
    Hold n(new T(pos, l->get(), r->get()));
    (void)l->release();
    (void)r->release();
    return deep_enough(std::move(n));
}

template <class T, class... Extra>
Hold unary(int pos, Hold *c, Extra... extra) {
    // The same order as in binary: the child is released after the constructor has taken it. The
    // extra values go to the constructor behind the child.
    Hold n(new T(pos, c->get(), extra...));
    (void)c->release();
    return deep_enough(std::move(n));
}

// ---- operators ----------------------------------------------------------------------------------
Hold parse_power(EquationParser *p) {
    // Powers and units share one level and group from the left, so 2^3^2 is (2^3)^2 = 64. Both
    // operands come from parse_primary, which accepts a sign of its own; that is how 2^-3 is read.
    Hold left = parse_primary(p);
    if (!left) return nullptr;
    for (;;) {
        std::string tok;
        int pos;
        if (!next_token(p, &tok, &pos)) return nullptr;
        bool power = is_tok(tok, "^") || is_tok(tok, "\x1e");
        bool unit = is_tok(tok, "_");
        if (!power && !unit) {
            // The token belongs to some level above. Each operator level ends this way, handing
            // back the token it does not know, and the empty token at the end of the text travels
            // up by the same path.
            push_back(p, tok, pos);
            return left;
        }
        Hold right = parse_primary(p);
        // Arithmetic on truth values is refused while parsing, so (A<B)^2 is a syntax error and
        // not something left to evaluation. The other arithmetic levels make the same test.
        if (!right || is_bool(left) || is_bool(right)) return nullptr;
        if (power) {
            left = binary<Power>(pos, &left, &right);
        } else {
            Hold n(new Unit(pos, left.get(), right.get(), false));
            (void)left.release();
            (void)right.release();
            left = deep_enough(std::move(n));
        }
        if (!left) return nullptr;
    }
}

Hold parse_multiplicative(EquationParser *p) {
    std::string tok;
    int sign_pos;
    // A sign in front of a product applies to the whole product: -3^2 is -(3^2) = -9, and -A*B
    // negates A*B. It is therefore read before the first factor but applied after the loop.
    if (!next_token(p, &tok, &sign_pos)) return nullptr;
    bool negate = is_tok(tok, "-");
    // A leading "+" is consumed and leaves no node; any other token is the start of the first
    // factor and goes back.
    if (!negate && !is_tok(tok, "+")) push_back(p, tok, sign_pos);
    Hold left = parse_power(p);
    if (!left) return nullptr;
    for (;;) {
        int pos;
        if (!next_token(p, &tok, &pos)) return nullptr;
        if (!is_tok(tok, "*") && !is_tok(tok, "/")) {
            push_back(p, tok, pos);
            break;
        }
        Hold right = parse_power(p);
        if (!right || is_bool(left) || is_bool(right)) return nullptr;
        // tok still holds the operator here, since parse_power reads the right operand through
        // variables of its own.
        left = is_tok(tok, "*") ? binary<Product>(pos, &left, &right) : binary<Quotient>(pos, &left, &right);
        if (!left) return nullptr;
    }
    if (negate) {
        if (is_bool(left)) return nullptr;
        left = unary<Negative>(sign_pos, &left);
    }
    return left;
}

// Sums and differences group from the left: 8-3-2 becomes (8-3)-2 = 3. Each term comes from
// parse_multiplicative and may carry its own sign, so 3+-2 is accepted.
Hold parse_additive(EquationParser *p) {
    Hold left = parse_multiplicative(p);
    if (!left) return nullptr;
    for (;;) {
        std::string tok;
        int pos;
        if (!next_token(p, &tok, &pos)) return nullptr;
        if (!is_tok(tok, "+") && !is_tok(tok, "-")) {
            push_back(p, tok, pos);
            return left;
        }
        Hold right = parse_multiplicative(p);
        if (!right || is_bool(left) || is_bool(right)) return nullptr;
        left = is_tok(tok, "+") ? binary<Sum>(pos, &left, &right) : binary<Difference>(pos, &left, &right);
        if (!left) return nullptr;
    }
}

// At most one comparison is read, because there is no loop: in A=B=C the second "=" is left over,
// and parse_equation_with_header reports its position as the error. The context decides whether
// the sign is allowed and whether "=" makes an Equation or a CompareEQ.
Hold parse_comparison(EquationParser *p) {
    Hold left = parse_additive(p);
    if (!left) return nullptr;
    std::string tok;
    int pos;
    if (!next_token(p, &tok, &pos)) return nullptr;
    int op = -1;   // = <> < <= > >=
    if (is_tok(tok, "=")) op = 0;
    else if (is_tok(tok, "<>")) op = 1;
    else if (is_tok(tok, "<")) op = 2;
    else if (is_tok(tok, "<=")) op = 3;
    else if (is_tok(tok, ">")) op = 4;
    else if (is_tok(tok, ">=")) op = 5;
    if (op < 0) {
        push_back(p, tok, pos);
        return left;
    }
    // The sign has been read by now, so returning null makes it a syntax error. At the top level
    // only "=" is accepted; A<B there would be a truth value standing as a whole equation.
    if (p->context == CTX_OPERAND || p->context == CTX_ELEMENT) return nullptr;
    if (p->context == CTX_TOP && op != 0) return nullptr;
    if (is_bool(left)) return nullptr;
    bool top = p->context == CTX_TOP;
    // This change is undone by parse_expression, which restores the saved context on failure too.
    if (top) p->context = CTX_OPERAND;   // one "=" per equation
    Hold right = parse_additive(p);
    if (!right || is_bool(right)) return nullptr;
    if (top) return binary<Equation>(pos, &left, &right);
    switch (op) {
    case 0: return binary<CompareEQ>(pos, &left, &right);
    case 1: return binary<CompareNE>(pos, &left, &right);
    case 2: return binary<CompareLT>(pos, &left, &right);
    case 3: return binary<CompareLE>(pos, &left, &right);
    case 4: return binary<CompareGT>(pos, &left, &right);
    default: return binary<CompareGE>(pos, &left, &right);
    }
}

// NOT binds more loosely than a comparison: NOT A<B negates the result of A<B. Outside CTX_BOOLEAN
// the word gets no special treatment and goes down to the operand like any other token.
Hold parse_not(EquationParser *p) {
    if (p->context == CTX_BOOLEAN) {
        std::string tok;
        int pos;
        if (!next_token(p, &tok, &pos)) return nullptr;
        if (is_tok(tok, "NOT")) {
            Hold operand = parse_comparison(p);
            // The operand must itself be a truth value, so NOT in front of a plain number or
            // variable fails.
            if (!operand || !is_bool(operand)) return nullptr;
            return unary<Not>(pos, &operand);
        }
        push_back(p, tok, pos);
    }
    return parse_comparison(p);
}

// AND binds tighter than OR and XOR because parse_or takes its operands from here: A<1 OR B<2 AND
// C<3 becomes Or(A<1, And(B<2, C<3)).
Hold parse_and(EquationParser *p) {
    Hold left = parse_not(p);
    if (!left) return nullptr;
    for (;;) {
        std::string tok;
        int pos;
        if (!next_token(p, &tok, &pos)) return nullptr;
        // Only a condition gives the word its meaning. Elsewhere it goes back unread and fails
        // later as a token nobody expects.
        if (p->context != CTX_BOOLEAN || !is_tok(tok, "AND")) {
            push_back(p, tok, pos);
            return left;
        }
        Hold right = parse_not(p);
        if (!right || !is_bool(left) || !is_bool(right)) return nullptr;
        left = binary<And>(pos, &left, &right);
        if (!left) return nullptr;
    }
}

// OR and XOR have equal rank and group from the left, so a XOR b OR c is Or(Xor(a, b), c). This is
// the outermost operator level, entered from parse_expression.
Hold parse_or(EquationParser *p) {
    Hold left = parse_and(p);
    if (!left) return nullptr;
    for (;;) {
        std::string tok;
        int pos;
        if (!next_token(p, &tok, &pos)) return nullptr;
        if (p->context != CTX_BOOLEAN || (!is_tok(tok, "OR") && !is_tok(tok, "XOR"))) {
            push_back(p, tok, pos);
            return left;
        }
        Hold right = parse_and(p);
        if (!right || !is_bool(left) || !is_bool(right)) return nullptr;
        left = is_tok(tok, "OR") ? binary<Or>(pos, &left, &right) : binary<Xor>(pos, &left, &right);
        if (!left) return nullptr;
    }
}

// The way in for each nested expression. The context applies to this expression only and the
// caller's is put back afterwards, so an argument inside a condition does not change how the rest
// of the condition is read.
Hold parse_expression(EquationParser *p, int context) {
    int saved = p->context;
    p->context = context;
    Hold e = parse_or(p);
    p->context = saved;
    return e;
}

// ---- operands and names -------------------------------------------------------------------------
// An ordinary (context 1) operand that is not a truth value.
Hold parse_value(EquationParser *p) {
    Hold e = parse_expression(p, CTX_OPERAND);
    if (e && is_bool(e)) return nullptr;
    return e;
}

// Elements separated by ":" up to the closing token.
bool parse_elements(EquationParser *p, int context, const char *close, Args *out) {
    // Reads at least one element and consumes the closing token as well. A list or row that may be
    // empty has to be recognised by the caller first; here an immediate closing token fails as a
    // missing operand.
    for (;;) {
        Hold e = parse_expression(p, context);
        if (!e || is_bool(e)) return false;
        out->push_back(std::move(e));
        std::string tok;
        int pos;
        if (!next_token(p, &tok, &pos)) return false;
        if (tok == close) return true;
        if (!is_tok(tok, ":")) return false;
    }
}

// name[index] or name[index:index], after the "[".
Hold parse_element_ref(EquationParser *p, const std::string &name, int pos) {
    // Each index is a complete operand, with its own arithmetic. With one index `second` stays
    // empty and the Item gets a null in its place.
    Hold first = parse_value(p);
    if (!first) return nullptr;
    Hold second;
    std::string tok;
    int tpos;
    if (!next_token(p, &tok, &tpos)) return nullptr;
    if (is_tok(tok, ":")) {
        second = parse_value(p);
        if (!second) return nullptr;
        if (!next_token(p, &tok, &tpos)) return nullptr;
    }
    if (!is_tok(tok, "]")) return nullptr;
    if (is_tok(name, "STACK")) {   // a second index means nothing here
        Hold n(new Register(pos, 0, first.get()));
        (void)first.release();
        return deep_enough(std::move(n));
    }
    Hold n(new Item(pos, name, first.get(), second.get()));
    (void)first.release();
    (void)second.release();
    return deep_enough(std::move(n));
}

// Names that stand alone for something other than a variable.
enum PlainKind { P_RECALL, P_ONE_OF_TWO, P_REGISTER, P_BREAK, P_CONTINUE };

// Several names can share one command: MEANX and MEANY both run MEAN, and `which` (1 or 0) tells
// the node which value of the pair to keep.
struct PlainName {
    const char *name;
    PlainKind kind;
    const char *command;   // P_RECALL, P_ONE_OF_TWO: the command that recalls it
    int which;             // P_REGISTER: the register; P_ONE_OF_TWO: 1 for the X of the pair
};

constexpr PlainName plain_names[] = {
    {"PI", P_RECALL, "PI", 0}, {"\x07", P_RECALL, "PI", 0}, {"RAN#", P_RECALL, "RAN", 0},
    {"CDATE", P_RECALL, "DATE", 0}, {"CTIME", P_RECALL, "TIME", 0}, {"NEWLIST", P_RECALL, "NEWLIST", 0},
    {"\x05X", P_RECALL, "\x05X", 0}, {"\x05X2", P_RECALL, "\x05X2", 0}, {"\x05Y", P_RECALL, "\x05Y", 0},
    {"\x05Y2", P_RECALL, "\x05Y2", 0}, {"\x05XY", P_RECALL, "\x05XY", 0}, {"\x05N", P_RECALL, "\x05N", 0},
    {"\x05LNX", P_RECALL, "\x05LNX", 0}, {"\x05LNX2", P_RECALL, "\x05LNX2", 0},
    {"\x05LNY", P_RECALL, "\x05LNY", 0}, {"\x05LNY2", P_RECALL, "\x05LNY2", 0},
    {"\x05LNXLNY", P_RECALL, "\x05LNXLNY", 0}, {"\x05XLNY", P_RECALL, "\x05XLNY", 0},
    {"\x05YLNX", P_RECALL, "\x05YLNX", 0}, {"WMEAN", P_RECALL, "WMEAN", 0}, {"CORR", P_RECALL, "CORR", 0},
    {"SLOPE", P_RECALL, "SLOPE", 0}, {"YINT", P_RECALL, "YINT", 0},
    {"MEANX", P_ONE_OF_TWO, "MEAN", 1}, {"MEANY", P_ONE_OF_TWO, "MEAN", 0},
    {"SDEVX", P_ONE_OF_TWO, "SDEV", 1}, {"SDEVY", P_ONE_OF_TWO, "SDEV", 0},
    {"LASTX", P_REGISTER, nullptr, 0}, {"REGX", P_REGISTER, nullptr, 1}, {"REGY", P_REGISTER, nullptr, 2},
    {"REGZ", P_REGISTER, nullptr, 3}, {"REGT", P_REGISTER, nullptr, 4},
    {"BREAK", P_BREAK, nullptr, 0}, {"CONTINUE", P_CONTINUE, nullptr, 0},
};
// 34 names need at least 68 slots, and the next power of two is 128.
constexpr auto plain_name_index = name_index<128>(plain_names);

// A name that is not in the table becomes a Variable, so this fails only for BREAK and CONTINUE
// used outside a loop. The match is exact and looks at each byte.
Hold parse_plain_name(EquationParser *p, const std::string &name, int pos) {
    int found = name_find(plain_name_index, plain_names, name);
    if (found < 0) return Hold(new Variable(pos, name));
    const PlainName &n = plain_names[found];
    // LASTX and STACK[...] both build register 0. The null index passed here is what tells LASTX
    // apart from the indexed form built in parse_element_ref.
    switch (n.kind) {
    case P_RECALL: return Hold(new RecallFunction(pos, n.command));
    case P_ONE_OF_TWO: return Hold(new RecallOneOfTwoFunction(pos, n.command, n.which != 0));
    case P_REGISTER: return Hold(new Register(pos, n.which, nullptr));
    case P_BREAK:
    case P_CONTINUE:
        break;
    }
    // BREAK and CONTINUE are tied to the innermost loop while parsing. A null on top is a barrier:
    // in FOR(...) a BREAK inside a list such as {BREAK} fails, although a loop is open further
    // out.
    if (p->loops.empty() || p->loops.back() == nullptr) return nullptr;
    if (n.kind == P_BREAK) return Hold(new Break(pos, p->loops.back()));
    return Hold(new Continue(pos, p->loops.back()));
}

// ---- built-in functions ----------------------------------------------------------------
enum BuiltinKind {
    // Each kind has a case in build_builtin, which fixes how the arguments are used. A kind added
    // here without a case there would return null and show up as a syntax error in the equation.
    B_INV_UNARY, B_UNARY, B_INT, B_SIZE, B_SIZEC, B_SGN, B_TYPETEST, B_HEADTAIL,
    B_BINARY_NODE, B_RND, B_BINFUNC, B_UNIT, B_OPTIONAL2, B_DDAYS, B_MIN, B_MAX, B_APPEND,
    B_IF, B_G, B_S, B_L, B_LL, B_ITEM, B_POSSUBSTR, B_FLOW, B_FOR, B_SIGMA, B_INTEG, B_TVM,
    B_XEQ, B_SEQ,
};

// One row drives a whole call: parse_call finds it by name, parse_arguments applies the counts and
// the mode, and build_builtin turns the kind and the selectors into a node.
struct Builtin {
    const char *name;
    // The mode says which arguments are not plain values: 0 none; 1 the first is a condition; 2
    // the first is a name; 3 the first keeps its source text and the second is a name; 4 the first
    // is a name or an element to store into; 5 the second is a condition.
    int minimum, maximum, mode;
    BuiltinKind kind;
    // How this is read depends on the kind. B_SIZE uses only the first character, while
    // B_HEADTAIL, B_RND, B_POSSUBSTR, B_FLOW, B_SEQ and B_XEQ only ask whether it is null, so the
    // letter given there has no meaning of its own.
    const char *command;   // command-table name, or a selector
    // Read for B_INV_UNARY only; the other kinds leave it null.
    const char *inverse;
};

// The minimum is also a promise to build_builtin, which indexes the arguments without testing
// their number. Lowering one here requires a matching test in that kind's case. The order of rows
// does not matter for lookup.
constexpr Builtin builtins[] = {
    {"SIN", 1, 1, 0, B_INV_UNARY, "SIN", "ASIN"}, {"COS", 1, 1, 0, B_INV_UNARY, "COS", "ACOS"},
    {"TAN", 1, 1, 0, B_INV_UNARY, "TAN", "ATAN"}, {"ASIN", 1, 1, 0, B_INV_UNARY, "ASIN", "SIN"},
    {"ACOS", 1, 1, 0, B_INV_UNARY, "ACOS", "COS"}, {"ATAN", 1, 1, 0, B_INV_UNARY, "ATAN", "TAN"},
    {"SINH", 1, 1, 0, B_INV_UNARY, "SINH", "ASINH"}, {"COSH", 1, 1, 0, B_INV_UNARY, "COSH", "ACOSH"},
    {"TANH", 1, 1, 0, B_INV_UNARY, "TANH", "ATANH"}, {"ASINH", 1, 1, 0, B_INV_UNARY, "ASINH", "SINH"},
    {"ACOSH", 1, 1, 0, B_INV_UNARY, "ACOSH", "COSH"}, {"ATANH", 1, 1, 0, B_INV_UNARY, "ATANH", "TANH"},
    {"DEG", 1, 1, 0, B_INV_UNARY, "\x0f" "DEG", "\x0f" "RAD"},
    {"RAD", 1, 1, 0, B_INV_UNARY, "\x0f" "RAD", "\x0f" "DEG"},
    {"LN", 1, 1, 0, B_INV_UNARY, "LN", "E^X"}, {"LNP1", 1, 1, 0, B_INV_UNARY, "LN1+X", "E^X-1"},
    {"LOG", 1, 1, 0, B_INV_UNARY, "LOG", "10^X"}, {"EXP", 1, 1, 0, B_INV_UNARY, "E^X", "LN"},
    {"EXPM1", 1, 1, 0, B_INV_UNARY, "E^X-1", "LN1+X"}, {"ALOG", 1, 1, 0, B_INV_UNARY, "10^X", "LOG"},
    {"SQRT", 1, 1, 0, B_INV_UNARY, "SQRT", "X^2"}, {"SQ", 1, 1, 0, B_INV_UNARY, "X^2", "SQRT"},
    {"INV", 1, 1, 0, B_INV_UNARY, "1/X", "1/X"},
    {"HMS", 1, 1, 0, B_INV_UNARY, "\x0fHMS", "\x0fHR"}, {"HRS", 1, 1, 0, B_INV_UNARY, "\x0fHR", "\x0fHMS"},
    {"DEC", 1, 1, 0, B_INV_UNARY, "\x0f" "DEC", "\x0fOCT"}, {"OCT", 1, 1, 0, B_INV_UNARY, "\x0fOCT", "\x0f" "DEC"},
    {"BNOT", 1, 1, 0, B_INV_UNARY, "NOT", "NOT"}, {"BNEG", 1, 1, 0, B_INV_UNARY, "BASE+/-", "BASE+/-"},
    {"STOP", 1, 1, 0, B_INV_UNARY, "STOP", "STOP"},
    {"FCSTX", 1, 1, 0, B_INV_UNARY, "FCSTX", "FCSTY"}, {"FCSTY", 1, 1, 0, B_INV_UNARY, "FCSTY", "FCSTX"},
    {"ABS", 1, 1, 0, B_UNARY, "ABS", nullptr}, {"FACT", 1, 1, 0, B_UNARY, "N!", nullptr},
    {"GAMMA", 1, 1, 0, B_UNARY, "GAMMA", nullptr}, {"IP", 1, 1, 0, B_UNARY, "IP", nullptr},
    {"FP", 1, 1, 0, B_UNARY, "FP", nullptr},
    {"INVRT", 1, 1, 0, B_UNARY, "INVRT", nullptr}, {"DET", 1, 1, 0, B_UNARY, "DET", nullptr},
    {"TRANS", 1, 1, 0, B_UNARY, "TRANS", nullptr}, {"UVEC", 1, 1, 0, B_UNARY, "UVEC", nullptr},
    {"FNRM", 1, 1, 0, B_UNARY, "FNRM", nullptr}, {"RNRM", 1, 1, 0, B_UNARY, "RNRM", nullptr},
    {"RSUM", 1, 1, 0, B_UNARY, "RSUM", nullptr},
    {"TYPE?", 1, 1, 0, B_UNARY, "TYPE?", nullptr}, {"UBASE", 1, 1, 0, B_UNARY, "UBASE", nullptr},
    {"UVAL", 1, 1, 0, B_UNARY, "UVAL", nullptr}, {"LENGTH", 1, 1, 0, B_UNARY, "LENGTH", nullptr},
    {"REV", 1, 1, 0, B_UNARY, "REV", nullptr},
    {"S\x0fN", 1, 1, 0, B_UNARY, "S\x0fN", nullptr}, {"N\x0fS", 1, 1, 0, B_UNARY, "N\x0fS", nullptr},
    {"NN\x0fS", 1, 1, 0, B_UNARY, "NN\x0fS", nullptr}, {"C\x0fN", 1, 1, 0, B_UNARY, "C\x0fN", nullptr},
    {"N\x0f" "C", 1, 1, 0, B_UNARY, "N\x0f" "C", nullptr},
    {"INT", 1, 1, 0, B_INT, nullptr, nullptr},
    {"SIZES", 1, 1, 0, B_SIZE, "S", nullptr}, {"MROWS", 1, 1, 0, B_SIZE, "R", nullptr},
    {"MCOLS", 1, 1, 0, B_SIZE, "C", nullptr}, {"SIZEC", 1, 1, 0, B_SIZEC, nullptr, nullptr},
    {"SGN", 1, 1, 0, B_SGN, nullptr, nullptr},
    {"REAL?", 1, 1, 0, B_TYPETEST, "REAL?", nullptr}, {"CPX?", 1, 1, 0, B_TYPETEST, "CPX?", nullptr},
    {"MAT?", 1, 1, 0, B_TYPETEST, "MAT?", nullptr}, {"CPXMAT?", 1, 1, 0, B_TYPETEST, "CPXMAT?", nullptr},
    {"STR?", 1, 1, 0, B_TYPETEST, "STR?", nullptr}, {"LIST?", 1, 1, 0, B_TYPETEST, "LIST?", nullptr},
    {"EQN?", 1, 1, 0, B_TYPETEST, "EQN?", nullptr}, {"UNIT?", 1, 1, 0, B_TYPETEST, "UNIT?", nullptr},
    {"HEAD", 1, 1, 0, B_HEADTAIL, "H", nullptr}, {"TAIL", 1, 1, 0, B_HEADTAIL, nullptr, nullptr},
    {"COMB", 2, 2, 0, B_BINARY_NODE, "COMB", nullptr}, {"PERM", 2, 2, 0, B_BINARY_NODE, "PERM", nullptr},
    {"IDIV", 2, 2, 0, B_BINARY_NODE, "IDIV", nullptr}, {"MOD", 2, 2, 0, B_BINARY_NODE, "MOD", nullptr},
    {"RND", 2, 2, 0, B_RND, nullptr, nullptr}, {"TRN", 2, 2, 0, B_RND, "T", nullptr},
    {"DATE", 2, 2, 0, B_BINARY_NODE, "DATE", nullptr},
    {"BAND", 2, 2, 0, B_BINARY_NODE, "BAND", nullptr}, {"BOR", 2, 2, 0, B_BINARY_NODE, "BOR", nullptr},
    {"BXOR", 2, 2, 0, B_BINARY_NODE, "BXOR", nullptr}, {"BADD", 2, 2, 0, B_BINARY_NODE, "BADD", nullptr},
    {"BSUB", 2, 2, 0, B_BINARY_NODE, "BSUB", nullptr}, {"BMUL", 2, 2, 0, B_BINARY_NODE, "BMUL", nullptr},
    {"BDIV", 2, 2, 0, B_BINARY_NODE, "BDIV", nullptr},
    {"HMSADD", 2, 2, 0, B_BINARY_NODE, "HMSADD", nullptr}, {"HMSSUB", 2, 2, 0, B_BINARY_NODE, "HMSSUB", nullptr},
    {"NEWMAT", 2, 2, 0, B_BINARY_NODE, "NEWMAT", nullptr}, {"DOT", 2, 2, 0, B_BINARY_NODE, "DOT", nullptr},
    {"CROSS", 2, 2, 0, B_BINARY_NODE, "CROSS", nullptr},
    {"RCOMPLX", 2, 2, 0, B_BINARY_NODE, "RCOMPLX", nullptr}, {"PCOMPLX", 2, 2, 0, B_BINARY_NODE, "PCOMPLX", nullptr},
    {"SPPV", 2, 2, 0, B_BINFUNC, "SPPV", nullptr}, {"SPFV", 2, 2, 0, B_BINFUNC, "SPFV", nullptr},
    {"USPV", 2, 2, 0, B_BINFUNC, "USPV", nullptr}, {"USFV", 2, 2, 0, B_BINFUNC, "USFV", nullptr},
    {"EXTEND", 2, 2, 0, B_BINFUNC, "EXTEND", nullptr},
    {"UNIT", 2, 2, 0, B_UNIT, nullptr, nullptr},
    {"ANGLE", 1, 2, 0, B_OPTIONAL2, "ANGLE", nullptr}, {"RADIUS", 1, 2, 0, B_OPTIONAL2, "RADIUS", nullptr},
    {"XCOORD", 1, 2, 0, B_OPTIONAL2, "XCOORD", nullptr}, {"YCOORD", 1, 2, 0, B_OPTIONAL2, "YCOORD", nullptr},
    {"DDAYS", 3, 3, 0, B_DDAYS, nullptr, nullptr},
    {"MIN", 0, ANY, 0, B_MIN, nullptr, nullptr}, {"MAX", 0, ANY, 0, B_MAX, nullptr, nullptr},
    {"APPEND", 2, ANY, 0, B_APPEND, nullptr, nullptr},
    {"IF", 3, 3, 1, B_IF, nullptr, nullptr},
    {"G", 1, 1, 2, B_G, nullptr, nullptr}, {"S", 1, 1, 2, B_S, nullptr, nullptr},
    {"L", 2, 2, 4, B_L, nullptr, nullptr}, {"LL", 3, ANY, 2, B_LL, nullptr, nullptr},
    {"ITEM", 2, 3, 2, B_ITEM, nullptr, nullptr},
    {"POS", 2, 3, 0, B_POSSUBSTR, "P", nullptr}, {"SUBSTR", 2, 3, 0, B_POSSUBSTR, nullptr, nullptr},
    {"FLOW", 2, 2, 2, B_FLOW, nullptr, nullptr}, {"#T", 2, 2, 2, B_FLOW, "T", nullptr},
    {"FOR", 4, ANY, 5, B_FOR, nullptr, nullptr},
    {"\x05", 5, 5, 2, B_SIGMA, nullptr, nullptr}, {"\x03", 4, 5, 3, B_INTEG, nullptr, nullptr},
    {"N", 6, 6, 0, B_TVM, "$N", nullptr}, {"I%YR", 6, 6, 0, B_TVM, "$I%YR", nullptr},
    {"PV", 6, 6, 0, B_TVM, "$PV", nullptr}, {"PMT", 6, 6, 0, B_TVM, "$PMT", nullptr},
    {"FV", 6, 6, 0, B_TVM, "$FV", nullptr},
    {"XEQ", 1, ANY, 2, B_XEQ, nullptr, nullptr}, {"EVALN", 1, ANY, 2, B_XEQ, "E", nullptr},
    {"SEQ", 1, ANY, 0, B_SEQ, nullptr, nullptr}, {"VIEW", 1, ANY, 0, B_SEQ, "V", nullptr},
};

// 127 entries need 254 slots, so one more row still fits; the one after that needs 512 slots, and
// the assertion in name_index stops the build until the size is raised.
constexpr auto builtin_index = name_index<256>(builtins);

// Links a selector to the function that builds its node. It is looked up by the command of a
// Builtin, not by the name in the equation.
struct BinaryNode {
    const char *name;   // the built-in's selector
    Hold (*make)(int, Hold *, Hold *);
};

constexpr BinaryNode binary_nodes[] = {
    {"COMB", binary<Comb>}, {"PERM", binary<Perm>}, {"IDIV", binary<Idiv>}, {"MOD", binary<Mod>},
    {"DATE", binary<Date>}, {"BAND", binary<Band>}, {"BOR", binary<Bor>}, {"BXOR", binary<Bxor>},
    {"BADD", binary<Badd>}, {"BSUB", binary<Bsub>}, {"BMUL", binary<Bmul>}, {"BDIV", binary<Bdiv>},
    {"HMSADD", binary<Hmsadd>}, {"HMSSUB", binary<Hmssub>}, {"NEWMAT", binary<Newmat>},
    {"DOT", binary<Dot>}, {"CROSS", binary<Cross>}, {"RCOMPLX", binary<Rcomplx>},
    {"PCOMPLX", binary<Pcomplx>}, {"ANGLE", binary<Angle>}, {"RADIUS", binary<Radius>},
    {"XCOORD", binary<Xcoord>}, {"YCOORD", binary<Ycoord>},
};
// 23 entries need 46 slots, so 64 is enough.
constexpr auto binary_node_index = name_index<64>(binary_nodes);

// A selector missing from the table gives null, which reads as a syntax error. The operands then
// stay with the caller's argument list, which frees them.
Hold binary_node(const char *which, int pos, Hold *l, Hold *r) {
    int found = name_find(binary_node_index, binary_nodes, which);
    return found < 0 ? nullptr : binary_nodes[found].make(pos, l, r);
}

// Takes the name out of a first argument read as a name.
std::string take_name(Args *args) {
    // The name is copied before the node that holds it is erased. Erasing moves the other
    // arguments down by one, so after this call args[0] is what the equation gives as the second
    // argument.
    std::string name = (*args)[0]->variable_name();
    args->erase(args->begin());
    return name;
}

// Relies on parse_arguments having checked the number of arguments and the form of each. `loop` is
// set only for B_FOR and comes without an owner, so that case must take hold of it first.
Hold build_builtin(EquationParser *p, const Builtin &b, int pos, Args *a, For *loop) {
    Args &args = *a;
    auto arg = [&](size_t i) -> Hold * { return &args[i]; };
    Hold none;
    switch (b.kind) {
    case B_INV_UNARY: return unary<InvertibleUnaryFunction>(pos, arg(0), b.command, b.inverse);
    case B_UNARY: return unary<UnaryFunction>(pos, arg(0), b.command);
    case B_INT: return unary<Int>(pos, arg(0));
    case B_SIZE: return unary<Size>(pos, arg(0), b.command[0]);
    case B_SIZEC: return unary<SizeC>(pos, arg(0));
    case B_SGN: return unary<Sgn>(pos, arg(0));
    case B_TYPETEST: return unary<TypeTest>(pos, arg(0), b.command);
    case B_HEADTAIL: return unary<HeadOrTail>(pos, arg(0), b.command != nullptr);
    case B_BINARY_NODE: return binary_node(b.command, pos, arg(0), arg(1));
    // ANGLE, RADIUS, XCOORD and YCOORD accept one or two arguments; with one, the empty Hold
    // becomes a null right child of the same node type.
    case B_OPTIONAL2: return binary_node(b.command, pos, arg(0), args.size() > 1 ? arg(1) : &none);
    case B_RND: {
        Hold n(new Rnd(pos, args[0].get(), args[1].get(), b.command != nullptr));
        (void)args[0].release();
        (void)args[1].release();
        return deep_enough(std::move(n));
    }
    case B_BINFUNC: {
        Hold n(new BinaryFunction(pos, args[0].get(), args[1].get(), b.command));
        (void)args[0].release();
        (void)args[1].release();
        return deep_enough(std::move(n));
    }
    case B_UNIT: {
        Hold n(new Unit(pos, args[0].get(), args[1].get(), false));
        (void)args[0].release();
        (void)args[1].release();
        return deep_enough(std::move(n));
    }
    case B_DDAYS: return deep_enough(with_nodes(a, 0, [&](EqnNodes &v) { return new Ddays(pos, std::move(v)); }));
    case B_MIN: return deep_enough(with_nodes(a, 0, [&](EqnNodes &v) { return new Min(pos, std::move(v)); }));
    case B_MAX: return deep_enough(with_nodes(a, 0, [&](EqnNodes &v) { return new Max(pos, std::move(v)); }));
    case B_APPEND: return deep_enough(with_nodes(a, 0, [&](EqnNodes &v) { return new Append(pos, std::move(v)); }));
    case B_POSSUBSTR:
        return deep_enough(with_nodes(a, 0, [&](EqnNodes &v) {
            return new PosOrSubstr(pos, std::move(v), b.command != nullptr);
        }));
    case B_SEQ:
        return deep_enough(with_nodes(a, 0, [&](EqnNodes &v) {
            return new Seq(pos, b.command != nullptr, p->lexer.compat_mode, std::move(v));
        }));
    case B_TVM:
        return deep_enough(with_nodes(a, 0, [&](EqnNodes &v) { return new Tvm(pos, b.command, std::move(v)); }));
    case B_IF: {
        Hold n(new If(pos, args[0].get(), args[1].get(), args[2].get()));
        for (Hold &h : args) (void)h.release();
        return deep_enough(std::move(n));
    }
    case B_G: return Hold(new Gee(pos, take_name(a), p->lexer.compat_mode));
    case B_S: return Hold(new Ess(pos, take_name(a)));
    case B_L: {
        Hold n;
        // Mode 4 delivers either a plain name or an element to store into. A non-empty variable
        // name selects the first form, where take_name leaves the value at args[0]; otherwise the
        // target is args[0] and the value args[1].
        if (!args[0]->variable_name().empty()) {
            std::string name = take_name(a);
            n.reset(new Ell(pos, name, args[0].get(), p->lexer.compat_mode));
            (void)args[0].release();
        } else {
            n.reset(new Ell(pos, args[0].get(), args[1].get(), p->lexer.compat_mode));
            (void)args[0].release();
            (void)args[1].release();
        }
        return deep_enough(std::move(n));
    }
    case B_LL: {
        std::string name = take_name(a);
        // In LL(A:2:A+1:A*2) the list is now {2, A+1, A*2}. The 2 is moved out and leaves an empty
        // Hold in slot 0, which is why the body nodes are collected from index 1. `value` keeps
        // ownership until the node has been built.
        Hold value = std::move(args[0]);
        Hold n = with_nodes(a, 1, [&](EqnNodes &v) { return new LocalEll(pos, name, value.get(), std::move(v)); });
        (void)value.release();
        return deep_enough(std::move(n));
    }
    case B_ITEM: {
        std::string name = take_name(a);
        Hold n(new Item(pos, name, args[0].get(), args.size() > 1 ? args[1].get() : nullptr));
        for (Hold &h : args) (void)h.release();
        return deep_enough(std::move(n));
    }
    case B_FLOW: {
        std::string name = take_name(a);
        Hold n(new FlowItem(pos, name, args[0].get(), b.command ? 2 : 1));
        (void)args[0].release();
        return deep_enough(std::move(n));
    }
    case B_FOR: {
        // Takes ownership before anything that can throw, since parse_call has already let go of
        // the loop.
        Hold hold_loop(loop);
        Evaluator *i = args[0].get(), *c = args[1].get(), *s = args[2].get();
        // Only the body, from the fourth argument on, is moved into v; the first three stay in
        // args. If set_parts throws, hold_loop and args still own their nodes. On success the
        // returned Hold and hold_loop both point to the loop until the release that follows
        // directly.
        Hold n = with_nodes(a, 3, [&](EqnNodes &v) {
            loop->set_parts(i, c, s, std::move(v));
            return loop;
        });
        (void)hold_loop.release();
        for (size_t k = 0; k < 3; k++) (void)args[k].release();
        return deep_enough(std::move(n));
    }
    case B_SIGMA: {
        std::string name = take_name(a);
        Hold n(new Sigma(pos, name, args[0].get(), args[1].get(), args[2].get(), args[3].get()));
        for (Hold &h : args) (void)h.release();
        return deep_enough(std::move(n));
    }
    case B_INTEG: {
        // Here the name is the second argument, so it is taken from the middle and not by
        // take_name. From arguments expr, X, 0 and 1 the list becomes {expr, 0, 1}; a fifth
        // argument would then be args[3], and without it the node gets null.
        std::string name = args[1]->variable_name();
        args.erase(args.begin() + 1);
        Hold n(new Integ(pos, args[0].get(), name, args[1].get(), args[2].get(),
                         args.size() > 3 ? args[3].get() : nullptr, p->lexer.compat_mode));
        for (Hold &h : args) (void)h.release();
        return deep_enough(std::move(n));
    }
    case B_XEQ: {
        std::string name = take_name(a);
        return deep_enough(with_nodes(a, 0, [&](EqnNodes &v) {
            return new Xeq(pos, name, std::move(v), b.command != nullptr);
        }));
    }
    }
    return nullptr;
}

// ---- calls and arguments ------------------------------------------------------------------------
// name(...), after the "(".
Hold parse_call(EquationParser *p, const std::string &name, int pos) {
    // Built-ins come first, so their names cannot be used for calls of the user's own. Any other
    // name gives a Call with zero or more plain arguments, and whether it exists is not asked
    // here.
    int found = name_find(builtin_index, builtins, name);
    const Builtin *b = found < 0 ? nullptr : &builtins[found];
    Args args;
    std::string tok;
    int tpos;
    if (b == nullptr) {
        if (!parse_arguments(p, 0, ANY, 0, &args)) return nullptr;
        if (!next_token(p, &tok, &tpos) || !is_tok(tok, ")")) return nullptr;
        return deep_enough(with_nodes(&args, 0, [&](EqnNodes &v) { return new Call(pos, name, std::move(v)); }));
    }
    For *loop = nullptr;
    Hold hold_loop;
    // The loop node is made before its arguments are read, because each BREAK and CONTINUE inside
    // them needs its address. hold_loop frees it if the arguments turn out to be wrong.
    if (b->kind == B_FOR) {
        loop = new For(pos);
        hold_loop.reset(loop);
        p->loops.push_back(loop);
    } else if (b->kind == B_SIGMA || b->kind == B_INTEG) {
        // A BREAK inside a sum or an integral must not reach a loop outside it, since the node in
        // between evaluates its expression itself.
        p->loops.push_back(nullptr);
    }
    bool ok = parse_arguments(p, b->minimum, b->maximum, b->mode, &args);
    // The entry is removed before the result is tested, so that a failure leaves no pointer to a
    // loop about to be freed.
    if (b->kind == B_FOR || b->kind == B_SIGMA || b->kind == B_INTEG) p->loops.pop_back();
    if (!ok) return nullptr;
    if (!next_token(p, &tok, &tpos) || !is_tok(tok, ")")) return nullptr;
    (void)hold_loop.release();
    // From here build_builtin is responsible for the loop; hold_loop was emptied just before, or
    // the node would be freed twice.
    return build_builtin(p, *b, pos, &args, loop);
}

// One argument in the given mode; index is its place in the list.
Hold parse_one_argument(EquationParser *p, int mode, size_t index, int *first_pos) {
    std::string tok;
    int pos;
    if (!next_token(p, &tok, &pos)) return nullptr;
    *first_pos = pos;
    // A name argument is taken straight from the token and is not looked up among the plain names,
    // so REGX in this place is the name REGX and not the register.
    bool name_arg = (mode == 2 && index == 0) || (mode == 3 && index == 1);
    if (name_arg) {
        if (!lex_is_identifier(&p->lexer, tok)) return nullptr;
        return Hold(new Variable(pos, tok));
    }
    // The first argument of L can be told apart only by the token after it. With one pushback slot
    // both tokens cannot go back, so ITEM(...) and name[...] are parsed right here instead of by
    // parse_primary.
    if (mode == 4 && index == 0) {
        if (!lex_is_identifier(&p->lexer, tok)) return nullptr;
        std::string after;
        int apos;
        if (!next_token(p, &after, &apos)) return nullptr;
        if (is_tok(after, ":")) {
            push_back(p, after, apos);
            return Hold(new Variable(pos, tok));
        }
        Hold target;
        if (is_tok(tok, "ITEM") && is_tok(after, "(")) {
            Args args;
            // Uses the same counts and mode as the ITEM row of builtins; a change to one has to be
            // made in the other.
            if (!parse_arguments(p, 2, 3, 2, &args)) return nullptr;
            std::string close;
            int cpos;
            if (!next_token(p, &close, &cpos) || !is_tok(close, ")")) return nullptr;
            std::string name = take_name(&args);
            target.reset(new Item(pos, name, args[0].get(), args.size() > 1 ? args[1].get() : nullptr));
            for (Hold &h : args) (void)h.release();
        } else if (is_tok(after, "[") && !p->lexer.compat_mode) {
            target = parse_element_ref(p, tok, pos);
        }
        // An expression that can be read but not stored into is refused here, and so is a name
        // followed by anything other than the forms above.
        if (!target || !target->as_store_target()) return nullptr;
        return deep_enough(std::move(target));
    }
    // The token was read only to learn its position and its form; the expression parser has to see
    // it again.
    push_back(p, tok, pos);
    // The first argument of IF and the second of FOR are conditions. The result must be a truth
    // value, so IF(A:1:2) fails here.
    if ((mode == 1 && index == 0) || (mode == 5 && index == 1)) {
        Hold e = parse_expression(p, CTX_BOOLEAN);
        if (e && !is_bool(e)) return nullptr;
        return e;
    }
    return parse_value(p);
}

// Reads the arguments after the "(" and leaves the ")" unread for the caller to check. On failure
// the arguments read so far stay in args and are freed by the caller.
bool parse_arguments(EquationParser *p, int minimum, int maximum, int mode, Args *args) {
    std::string tok;
    int pos;
    if (!next_token(p, &tok, &pos) || tok.empty()) return false;
    push_back(p, tok, pos);
    // An empty pair of brackets is fine only where no argument is required: MIN() is accepted and
    // SEQ() is not.
    if (is_tok(tok, ")")) return minimum == 0;
    for (;;) {
        int first_pos = 0;
        Hold a = parse_one_argument(p, mode, args->size(), &first_pos);
        if (!a) return false;
        std::string sep;
        int sep_pos;
        if (!next_token(p, &sep, &sep_pos)) return false;
        if (mode == 3 && args->empty()) {
            // the integrand keeps its text, blanks before the ":" included
            int end = sep.empty() ? static_cast<int>(p->lexer.text.size()) : sep_pos;
            // With the integral sign at offset 0, the text "(X^2 :X:0:1)" behind it puts first_pos
            // at 2 and the separator at 6. The source is then 4 bytes, "X^2 " with its blank.
            std::string source = p->lexer.text.substr(first_pos, end - first_pos);
            Hold s(new Subexpression(first_pos, source, a.get()));
            (void)a.release();
            a = deep_enough(std::move(s));
            if (!a) return false;
        }
        args->push_back(std::move(a));
        if (is_tok(sep, ":")) {
            // Tested after a ":" because only then is a further argument announced. In SIN(1:2)
            // one argument has been read and the maximum is 1, so the call fails before the 2 is
            // looked at.
            if (static_cast<int>(args->size()) >= maximum) return false;
            continue;
        }
        push_back(p, sep, sep_pos);
        return is_tok(sep, ")") && static_cast<int>(args->size()) >= minimum;
    }
}

// ---- primaries ----------------------------------------------------------------------------------
Hold parse_primary_inner(EquationParser *p) {
    std::string tok;
    int pos;
    if (!next_token(p, &tok, &pos) || tok.empty()) return nullptr;
    if (is_tok(tok, "-") || is_tok(tok, "+")) {
        // This sign belongs to the next primary alone, unlike the leading sign in
        // parse_multiplicative. The recursion goes through parse_primary, so a long run of signs
        // counts towards the nesting limit.
        Hold operand = parse_primary(p);
        if (!operand || is_bool(operand)) return nullptr;
        if (is_tok(tok, "+")) return operand;
        return unary<Negative>(pos, &operand);
    }
    if (tok[0] == '"') return Hold(new String(pos, parse_unquote_string(tok)));
    unsigned char c0 = static_cast<unsigned char>(tok[0]);
    if ((c0 >= '0' && c0 <= '9') || c0 == '.' || c0 == ',') {
        CalcReal value;
        if (!parse_number_literal(tok, &value)) return nullptr;
        return Hold(new Literal(pos, value));
    }
    if (is_tok(tok, "(")) {
        // Brackets pass the context on, so (A<B OR C<D) works inside a condition and an array
        // stays forbidden inside a row. Only the top level changes to an operand, since an "=" in
        // brackets is not the equation's own.
        Hold e = parse_expression(p, p->context == CTX_TOP ? CTX_OPERAND : p->context);
        if (!e) return nullptr;
        std::string close;
        int cpos;
        if (!next_token(p, &close, &cpos) || !is_tok(close, ")")) return nullptr;
        return e;
    }
    // In the other mode "{" and "[" are not brackets: they fall through to the identifier test
    // below, as names may contain them there.
    bool std_mode = !p->lexer.compat_mode;
    if (is_tok(tok, "{") && std_mode) {
        std::string next;
        int npos;
        if (!next_token(p, &next, &npos)) return nullptr;
        Args elements;
        // An empty list is recognised before parse_elements, which insists on at least one
        // element.
        if (!is_tok(next, "}")) {
            push_back(p, next, npos);
            // The barrier keeps a BREAK or CONTINUE inside an element from leaving the list half
            // built. It is removed before the result is tested, as in parse_call.
            p->loops.push_back(nullptr);
            bool ok = parse_elements(p, CTX_OPERAND, "}", &elements);
            p->loops.pop_back();
            if (!ok) return nullptr;
        }
        return deep_enough(with_nodes(&elements, 0, [&](EqnNodes &v) { return new List(pos, std::move(v)); }));
    }
    // Elements of a row are read in CTX_ELEMENT, so this branch is closed to them and arrays
    // written this way have at most two dimensions.
    if (is_tok(tok, "[") && std_mode && p->context != CTX_ELEMENT) {
        std::string next;
        int npos;
        if (!next_token(p, &next, &npos)) return nullptr;
        // One more token tells the forms apart: [1:2] is a vector and [[1:2]:[3:4]] a matrix. The
        // second "[" of a matrix stays consumed, so in both cases the loop starts at the first
        // element of a row.
        bool vector = !is_tok(next, "[");
        if (vector) push_back(p, next, npos);
        std::vector<Args> rows;
        p->loops.push_back(nullptr);
        bool ok = true;
        for (;;) {
            rows.emplace_back();
            std::string t;
            int tp;
            // an empty row fails
            if (!next_token(p, &t, &tp) || is_tok(t, "]")) {
                ok = false;
                break;
            }
            push_back(p, t, tp);
            if (!parse_elements(p, CTX_ELEMENT, "]", &rows.back())) {
                ok = false;
                break;
            }
            // parse_elements has already consumed the "]", which for a vector closes the whole
            // array. A matrix goes on to either its final "]" or a ":" and the "[" of the next
            // row.
            if (vector) break;
            if (!next_token(p, &t, &tp)) {
                ok = false;
                break;
            }
            if (is_tok(t, "]")) break;
            if (!is_tok(t, ":") || !next_token(p, &t, &tp) || !is_tok(t, "[")) {
                ok = false;
                break;
            }
        }
        p->loops.pop_back();
        if (!ok) return nullptr;
        std::vector<EqnNodes> node_rows;
        try {
            // Reserving both levels first means that no release below is followed by an allocation
            // for the same push. If something throws, the catch frees what has reached node_rows,
            // while nodes not yet moved still belong to rows.
            node_rows.reserve(rows.size());
            for (Args &r : rows) {
                node_rows.emplace_back();
                node_rows.back().reserve(r.size());
                for (Hold &h : r) node_rows.back().push_back(h.release());
            }
            return deep_enough(Hold(new Array(pos, std::move(node_rows), vector)));
        } catch (...) {
            for (EqnNodes &r : node_rows) eqn_free_nodes(&r);
            throw;
        }
    }
    // The token after the name decides: "(" makes a call, "[" an element reference, and any other
    // goes back and leaves a plain name. Built-in functions are known only in front of "(", so SIN
    // on its own is a variable.
    if (!lex_is_identifier(&p->lexer, tok)) return nullptr;
    std::string next;
    int npos;
    if (!next_token(p, &next, &npos)) return nullptr;
    if (is_tok(next, "(")) return parse_call(p, tok, pos);
    if (is_tok(next, "[") && std_mode) return parse_element_ref(p, tok, pos);
    push_back(p, next, npos);
    return parse_plain_name(p, tok, pos);
}

// Every recursion of the parser passes here: a text nested deeper than the
// level limit, or than the native stack holds, fails at its token.
Hold parse_primary(EquationParser *p) {
    // Counts the primaries open at one moment, not those in the text: ((1)) reaches 3. The stack
    // test is separate because the native stack left at the start of the parse can differ from one
    // caller to the next.
    if (p->nesting >= EQN_MAX_DEPTH || stack_distance(p->stack_start, STACK_HERE()) > p->stack_budget) return nullptr;
    p->nesting++;
    Hold e = parse_primary_inner(p);
    p->nesting--;
    // Repeats the depth test for nodes that were built without one; those already tested pass
    // again unchanged.
    return deep_enough(std::move(e));
}

}  // namespace

// ---- entry points -------------------------------------------------------------------------------
int parse_names_count(ParseNames table) {
    switch (table) {
    case PARSE_BUILTINS: return static_cast<int>(std::size(builtins));
    case PARSE_PLAIN_NAMES: return static_cast<int>(std::size(plain_names));
    case PARSE_BINARY_NODES: return static_cast<int>(std::size(binary_nodes));
    }
    return 0;
}

// The index must lie between 0 and parse_names_count(table) - 1, since the tables are read without
// a range test. parse_names_find returns indexes in the same order.
const char *parse_names_at(ParseNames table, int index) {
    switch (table) {
    case PARSE_BUILTINS: return builtins[index].name;
    case PARSE_PLAIN_NAMES: return plain_names[index].name;
    case PARSE_BINARY_NODES: return binary_nodes[index].name;
    }
    return nullptr;
}

int parse_names_find(ParseNames table, std::string_view name) {
    switch (table) {
    case PARSE_BUILTINS: return name_find(builtin_index, builtins, name);
    case PARSE_PLAIN_NAMES: return name_find(plain_name_index, plain_names, name);
    case PARSE_BINARY_NODES: return name_find(binary_node_index, binary_nodes, name);
    }
    return -1;
}

std::string parse_unquote_string(const std::string &token) {
    std::string out;
    // The first and last byte are the quotes. The size test keeps an empty token from wrapping
    // round to a huge end; a token of one byte gives an empty result.
    size_t end = token.size() >= 1 ? token.size() - 1 : 0;
    for (size_t i = 1; i < end; i++) {
        if (token[i] == '\\') {
            i++;
            if (i >= end) break;
        }
        out += token[i];
    }
    return out;
}

bool parse_number_literal(const std::string &token, CalcReal *value) {
    if (token.empty()) return false;
    unsigned char c0 = static_cast<unsigned char>(token[0]);
    // Signs are not part of a literal: -5 is refused here, and the parser builds it as a Negative
    // of 5.
    if (!((c0 >= '0' && c0 <= '9') || c0 == '.' || c0 == ',')) return false;
    std::string t = token;
    // Both marks are turned into the one the flag selects: with the flag set "1,5" becomes "1.5",
    // without it "1.5" becomes "1,5". The same text therefore reads as the same number under
    // either setting, and neither mark can serve to group digits.
    bool point = flag_is_set(FLAG_DECIMAL_POINT);
    for (char &c : t) {
        if (c == 'E' || c == 'e') c = CHAR_EXPONENT;
        else if (point && c == ',') c = '.';
        else if (!point && c == '.') c = ',';
    }
    CalcReal r;
    // On failure *value keeps what the caller had in it.
    if (real_parse(t.data(), static_cast<int>(t.size()), &r) != REAL_PARSE_OK) return false;
    *value = r;
    return true;
}

// One attempt at the text. A null header_mode_given means that no "name:" or "name(params):"
// header is looked for. The caller owns the returned tree. compat_mode and mode_given are written
// only on success and error_pos only on failure.
Evaluator *parse_equation_with_header(const char *text, int length, bool *header_mode_given,
                                      bool *compat_mode, bool *mode_given, int *error_pos) {
    EquationParser parser;
    EquationParser *p = &parser;
    // Taken before any recursion, because parse_primary measures the stack used from this point.
    p->stack_start = STACK_HERE();
    p->stack_budget = stack_budget_from(p->stack_start);
    lex_create(&p->lexer, text, length, *compat_mode);
    bool prefix = p->lexer.mode_given;
    if (header_mode_given) *header_mode_given = prefix;
    std::string name;
    std::unique_ptr<EqnNames> params;
    bool header = false;
    // A mode prefix at the very start rules out a header before it, so the text is then read as a
    // plain expression.
    if (header_mode_given && !prefix) {
        bool caller_mode = p->lexer.compat_mode;
        // This mode applies to the header's tokens only; the caller's mode is put back before the
        // body is read.
        p->lexer.compat_mode = true;
        std::string tok;
        int pos;
        // Header names may hold the COMP name characters, but "{" and "["
        // open a list or an array in standard mode: "{1:2" is an unclosed
        // list there, not an equation named "{1" (nor is "[[1]:[[2]]]" one
        // named "[[1]" whose body fails further on).
        if (lex_next_token(&p->lexer, &tok, &pos) && lex_is_identifier(&p->lexer, tok) &&
            (caller_mode || (tok[0] != '{' && tok[0] != '['))) {
            name = tok;
            std::string sep;
            if (lex_next_token(&p->lexer, &sep, &pos)) {
                if (is_tok(sep, ":")) {
                    header = true;
                } else if (is_tok(sep, "(")) {
                    params.reset(new EqnNames());
                    // Only a complete "(A:B):" sets header. Any other way out leaves it false, so
                    // F(A:B) without a colon behind it is read again as an ordinary call.
                    for (;;) {
                        std::string param;
                        if (!lex_next_token(&p->lexer, &param, &pos) || !lex_is_identifier(&p->lexer, param)) break;
                        params->push_back(param);
                        if (!lex_next_token(&p->lexer, &sep, &pos)) break;
                        if (is_tok(sep, ":")) continue;
                        if (is_tok(sep, ")") && lex_next_token(&p->lexer, &sep, &pos) && is_tok(sep, ":")) header = true;
                        break;
                    }
                }
            }
        }
        p->lexer.compat_mode = caller_mode;
        if (header) {
            // A mode prefix may also stand between the header and the body, and then governs the
            // body.
            lex_read_mode_prefix(&p->lexer);
            if (params && params->empty()) params.reset();
        } else {
            // Back to the start of the text. Moving the lexer is enough, because the header was
            // read directly from it and the pushback slot was never used.
            p->lexer.position = 0;
            p->lexer.scan_start = 0;
            params.reset();
        }
    }
    Hold tree = parse_expression(p, CTX_TOP);
    if (!tree) {
        *error_pos = p->lexer.scan_start;
        return nullptr;
    }
    std::string tok;
    int pos;
    if (!next_token(p, &tok, &pos)) {
        *error_pos = p->lexer.scan_start;
        return nullptr;
    }
    // The expression ended before the text did. For "2)" the tree is complete after the 2, and the
    // error is reported at position 1, the unexpected bracket.
    if (!tok.empty()) {
        *error_pos = pos;
        return nullptr;
    }
    if (header) {
        // The tag takes over the tree and the parameter names, which are null for a header without
        // brackets. Both are released only after it has been built.
        Hold tag(new NameTag(0, name, params.get(), tree.get()));
        (void)params.release();
        (void)tree.release();
        tree = std::move(tag);
    }
    *compat_mode = p->lexer.compat_mode;
    *mode_given = p->lexer.mode_given;
    return tree.release();
}

// Parses an equation's text, first allowing for a header and then without one. On failure
// error_pos is the position of the error, or -1 when memory ran out, and compat_mode is as the
// caller left it.
Evaluator *parse_equation_text(const char *text, int length, bool *compat_mode, bool *mode_given,
                               int *error_pos) {
    if (eqn_parse_hook) eqn_parse_hook();
    try {
        bool caller_mode = *compat_mode;
        bool prefix = false;
        int first_error = -1;
        Evaluator *tree = parse_equation_with_header(text, length, &prefix, compat_mode, mode_given, &first_error);
        if (tree) return tree;
        // With a prefix the first attempt already skipped the header, so a second one would only
        // repeat it.
        if (prefix) {
            *error_pos = first_error;
            return nullptr;
        }
        bool mode = caller_mode;
        int second_error = -1;
        // Works on a copy of the mode, which reaches the caller only if this attempt succeeds. If
        // both fail, the position further into the text is reported: errors at 9 and 3 give 9.
        tree = parse_equation_with_header(text, length, nullptr, &mode, mode_given, &second_error);
        if (tree) {
            *compat_mode = mode;
            return tree;
        }
        *compat_mode = caller_mode;
        *error_pos = first_error > second_error ? first_error : second_error;
        return nullptr;
    } catch (const EqnOutOfMemory &) {
    } catch (const std::bad_alloc &) {
    }
    *error_pos = -1;
    // Both memory exceptions end here. The Holds and the catch blocks of the builders have freed
    // the partial tree while the exception passed through them.
    return nullptr;
}
