// Value and CommandArg records of the state file, and the table through
// which matrix and list bodies shared by several values are written once.
#include <cstring>

#include "core/state.h"
#include "core/state_session_own.h"
#include "core/state_try.h"
#include "equations/eqn_data.h"
#include "memory/directory.h"
#include "numbers/mem.h"
#include "numbers/value.h"
#include "memory/variables.h"

// A linear search by address: two values match when they hold the same body block, not when their
// contents are equal. The index found is what the file stores for a further occurrence; -1 means
// the body has not been met yet.
int state_find_shared(const void *body) {
    for (int i = 0; i < state_session().shared.count; i++)
        if (state_session().shared.entries[i].body == body) return i;
    return -1;
}

// Makes room for one more entry, so that after true the caller may store at entries[count]. The
// table grows by ten: with count and capacity both 10, the block is enlarged to 20. When
// mem_realloc gives nothing, the table's fields are left as they were.
bool state_grow_shared() {
    StateSharedTable &t = state_session_own().shared;
    if (t.count < t.capacity) return true;
    const int capacity = t.capacity + 10;
    void *p = mem_realloc(t.entries, sizeof(StateSharedEntry) * capacity);
    if (p == nullptr) return false;
    t.entries = static_cast<StateSharedEntry *>(p);
    t.capacity = capacity;
    return true;
}

// Frees the table alone, because the entries point at bodies and values they do not own. Clearing
// the capacity as well makes the next state_grow_shared ask for a new block instead of writing
// into the freed one.
void state_shared_reset() {
    StateSharedTable &t = state_session_own().shared;
    mem_free(t.entries);
    t = {nullptr, 0, 0};
}

namespace {

// An entry's position is its number in the file, so writer and reader must register shared bodies
// in the same order. When writing, body is the matrix or list body itself; when reading, it is the
// rebuilt Value, which shared_duplicate can copy. open marks a value whose items are still being
// read.
bool register_shared(const void *body, int kind, bool open) {
    if (!state_grow_shared()) return false;
    StateSharedTable &t = state_session_own().shared;
    t.entries[t.count++] = StateSharedEntry{body, kind, open};
    return true;
}

// A further occurrence: the registered value of that kind, finished.
Value *shared_duplicate(int32_t index, int kind_a, int kind_b) {
    // The index comes from the file, so both ends of the range are checked before the table is
    // touched.
    if (index < 0 || index >= state_session().shared.count) return nullptr;
    const StateSharedEntry &e = state_session().shared.entries[index];
    // The kind test keeps a matrix record from picking up a registered list, for instance. The
    // open test refuses a list that refers to itself from inside its own items, at a time when it
    // is not yet filled.
    if (e.open || (e.kind != kind_a && e.kind != kind_b)) return nullptr;
    return val_duplicate(static_cast<const Value *>(e.body));
}

// How many cells from i on (before n) are numbers: the file holds their
// numbers end to end, so they move in one piece.
int number_run(const uint8_t *kinds, int i, int n) {
    // With the kinds number, number, text, number and n = 4, the run from 0 is 2, from 2 it is 0
    // and from 3 it is 1. On 0 the callers treat cell i as a text and step over that one cell
    // themselves.
    int j = i;
    while (j < n && kinds[j] == CK_NUMBER) j++;
    return j - i;
}

// The length goes first because no terminator is written; read_text takes the two back in this
// order.
bool write_text(const char *text, int length) {
    return state_write_int(length) && state_write_bytes(text, length);
}

// Writes the kind byte, then the fields in the order in which read_value takes them back; a null
// value is the single byte 0. A list calls this again for its items, so nested values go out depth
// first. False can leave a partly written record behind.
bool write_value(const Value *v) {
    if (v == nullptr) return state_write_byte(0);
    W(state_write_byte(static_cast<char>(v->kind)));
    switch (v->kind) {
    case VK_REAL:
        return state_write_real(val_real(v)->x);
    case VK_COMPLEX: {
        const ComplexValue *c = val_complex(v);
        return state_write_real(c->re) && state_write_real(c->im);
    }
    case VK_REAL_MATRIX:
    case VK_COMPLEX_MATRIX: {
        const bool real = v->kind == VK_REAL_MATRIX;
        const RealMatrixValue *rm = real ? val_real_matrix(v) : nullptr;
        const ComplexMatrixValue *cm = real ? nullptr : val_complex_matrix(v);
        const void *body = real ? static_cast<const void *>(rm->body) : cm->body;
        const int refcount = real ? rm->body->refcount : cm->body->refcount;
        // The row count also carries the sharing: positive for an unshared matrix, negative for
        // the first occurrence of a shared one, 0 for a further occurrence, with the table index
        // in place of the columns. A shared 2 by 3 matrix goes out as -2, 3 and its cells, and the
        // next time as 0 and its index.
        int32_t r = real ? rm->rows : cm->rows, c = real ? rm->columns : cm->columns;
        if (refcount > 1) {
            const int index = state_find_shared(body);
            if (index >= 0) return state_write_int(0) && state_write_int(index);
            W(register_shared(body, v->kind, false));
            r = -r;
        }
        W(state_write_int(r) && state_write_int(c));
        // r may have been negated above, so the cell count takes its absolute value: -2 and 3 give
        // 6.
        const int n = (r < 0 ? -r : r) * c;
        if (!real) return state_write_reals(cm->body->cells, 2 * n);
        // The kinds go ahead of the cells, so that the reader knows where the runs of numbers lie
        // before it reads the first cell.
        W(state_write_bytes(rm->body->kinds, n));
        for (int i = 0; i < n;) {
            const int run = number_run(rm->body->kinds, i, n);
            if (run > 0) {
                W(state_write_real_cells(rm->body->cells + i, run));
                i += run;
                continue;
            }
            const char *text;
            int length;
            val_matrix_get_text_c(rm, i, &text, &length);
            W(write_text(text, length));
            i++;
        }
        return true;
    }
    case VK_STRING: {
        const StringValue *s = val_string(v);
        return write_text(val_get_string_chars(s), s->length);
    }
    case VK_LIST: {
        const ListValue *l = val_list(v);
        // Tells the reader which form follows: -1 for an unshared list, -2 for the first
        // occurrence of a shared one, and 0 or more for the table index of a list already written,
        // in which case no items follow.
        int32_t s = -1;
        if (l->body->refcount > 1) {
            const int index = state_find_shared(l->body);
            if (index >= 0) return state_write_int(l->count) && state_write_int(index);
            // The list must be registered before its items are written, because a shared body
            // inside it takes the next index. read_list registers at the same point, which keeps
            // both numberings equal.
            W(register_shared(l->body, VK_LIST, false));
            s = -2;
        }
        W(state_write_int(l->count) && state_write_int(s));
        for (int i = 0; i < l->count; i++) W(write_value(l->body->items[i]));
        return true;
    }
    case VK_EQUATION:
        // Just the slot is stored; read_equation finds the equation again through the equations
        // directory.
        return state_write_int(val_equation(v)->eqn->slot);
    case VK_UNIT: {
        const UnitValue *u = val_unit(v);
        return state_write_real(u->x) && write_text(u->text, u->length);
    }
    case VK_DIR_REF:
        return state_write_int(val_dir_ref(v)->dir);
    case VK_PROGRAM_REF: {
        const ProgramRefValue *p = val_program_ref(v);
        return state_write_int(p->dir) && state_write_int(p->program);
    }
    case VK_VAR_REF: {
        const VarRefValue *r = val_var_ref(v);
        return state_write_int(r->dir) && state_write_byte(static_cast<char>(r->length)) &&
               state_write_bytes(r->name, r->length);
    }
    default:
        return false;
    }
}

// A text of the file into a fresh block (caller frees); false on a bad length.
bool read_text(char **text, int32_t *length) {
    *text = nullptr;
    // The length is checked before the allocation, so a damaged count ends in false instead of a
    // request for that much memory.
    W(state_read_count(length, STATE_MAX_ITEMS) && state_room_for(*length, 1));
    *text = static_cast<char *>(mem_alloc(*length));
    if (*text == nullptr) return false;
    if (!state_read_bytes(*text, *length)) {
        mem_free(*text);
        *text = nullptr;
        return false;
    }
    // Texts of files below this version pass through the swap in place; the writer stores them
    // unswapped, so newer files are taken as they are.
    if (state_session().version < STATE_VERSION_CARET_SWAP) alpha_swap_caret_chars(*text, *length);
    return true;
}

// Reads the row and column pair. With 0 rows the second number is a table index and is left for
// shared_duplicate to check. INT32_MIN is refused because its negation does not fit, and the
// product is taken in 64 bits, so 100000 by 100000 is compared as 10000000000 instead of
// overflowing.
bool read_dims(int32_t *r, int32_t *c) {
    W(state_read_int(r) && state_read_int(c));
    if (*r == 0) return true;
    if (*r == INT32_MIN || *c < 1) return false;
    const int64_t n = static_cast<int64_t>(*r < 0 ? -*r : *r) * *c;
    return n <= STATE_MAX_ITEMS;
}

Value *read_real_matrix() {
    int32_t r, c;
    if (!read_dims(&r, &c)) return nullptr;
    if (r == 0) return shared_duplicate(c, VK_REAL_MATRIX, VK_REAL_MATRIX);
    const int rows = r < 0 ? -r : r;
    const int n = rows * c;
    if (!state_room_for(n, 2)) return nullptr;
    uint8_t *kinds = static_cast<uint8_t *>(mem_alloc(n));
    RealMatrixValue *m = kinds ? val_new_real_matrix(rows, c) : nullptr;
    bool ok = m != nullptr && state_read_bytes(kinds, n);
    // A fresh matrix's cells are all numbers: a run of number cells is read
    // straight into them.
    for (int i = 0; ok && i < n;) {
        const int run = number_run(kinds, i, n);
        if (run > 0) {
            ok = state_read_real_cells(m->body->cells + i, run);
            i += run;
            continue;
        }
        char *text;
        int32_t length;
        // read_text sets text to null before it can fail, so the mem_free below does not meet an
        // uninitialised pointer.
        ok = read_text(&text, &length) && val_matrix_set_text(m, i, text, length) != 0;
        mem_free(text);
        i++;
    }
    mem_free(kinds);
    // Matrix cells cannot register anything themselves, so registering after them gives the same
    // index as the writer, which registers before them. It also means that a matrix given up
    // halfway has no entry in the table.
    if (ok && r < 0) ok = register_shared(m, VK_REAL_MATRIX, false);
    if (!ok) {
        val_free(m);
        return nullptr;
    }
    return m;
}

Value *read_complex_matrix() {
    int32_t r, c;
    if (!read_dims(&r, &c)) return nullptr;
    if (r == 0) return shared_duplicate(c, VK_COMPLEX_MATRIX, VK_COMPLEX_MATRIX);
    const int rows = r < 0 ? -r : r;
    const int n = rows * c;
    // The doubled count, two reals for a cell, is formed in 64 bits before it is checked.
    if (!state_room_for(2 * static_cast<int64_t>(n), 8)) return nullptr;
    ComplexMatrixValue *m = val_new_complex_matrix(rows, c);
    bool ok = m != nullptr;
    ok = ok && state_read_reals(m->body->cells, 2 * n);
    if (ok && r < 0) ok = register_shared(m, VK_COMPLEX_MATRIX, false);
    if (!ok) {
        val_free(m);
        return nullptr;
    }
    return m;
}

bool read_value(Value **out, int depth);

Value *read_list(int depth) {
    int32_t n, s;
    if (!state_read_count(&n, STATE_MAX_ITEMS) || !state_read_int(&s)) return nullptr;
    // A further occurrence still carries its item count, which has to be read to reach s but is
    // not used.
    if (s >= 0) return shared_duplicate(s, VK_LIST, VK_LIST);
    if (s != -1 && s != -2) return nullptr;
    // The depth bounds the recursion between read_list and read_value: the outermost value has
    // depth 0, its items depth 1, and so on.
    if (depth >= STATE_MAX_NESTING || !state_room_for(n, 1)) return nullptr;
    ListValue *l = val_new_list(n);
    if (l == nullptr) return nullptr;
    int index = -1;
    if (s == -2) {
        if (!register_shared(l, VK_LIST, true)) {
            val_free(l);
            return nullptr;
        }
        index = state_session().shared.count - 1;
    }
    bool ok = true;
    for (int i = 0; ok && i < n; i++) ok = read_value(&l->body->items[i], depth + 1);
    if (!ok) {
        // the registered entry must not outlive the list
        if (index >= 0) state_session_own().shared.entries[index] = StateSharedEntry{nullptr, 0, true};
        val_free(l);
        return nullptr;
    }
    // The items are complete, so later records may now duplicate this list.
    if (index >= 0) state_session_own().shared.entries[index].open = false;
    return l;
}

Value *string_value(const char *text, int length) { return val_new_string(text, length); }

// An equation value sharing the record, or its text when it did not parse
// (an isolated form has no tree by design: it stays an equation).
Value *equation_or_text(EqnRecord *record) {
    if (record->isolated || record->text_length == 0 || record->tree != nullptr)
        return val_new_equation_shared(record);
    return string_value(record->text, record->text_length);
}

Value *read_equation() {
    int32_t i;
    if (!state_read_int(&i)) return nullptr;
    // From version 46 on, i is a slot of the equations directory. In older files it is a sharing
    // mark as in lists: -1 or -2 with the equation's record following, or the index of one already
    // read.
    if (state_session().version >= 46) {
        Directory *d = dir_equations_dir();
        if (i >= 0 && i < d->program_count && d->programs[i].equation != nullptr)
            return equation_or_text(d->programs[i].equation);
        static const char missing[] = "<Missing Equation>";
        // A slot that holds no equation becomes a text value, so that the rest of the file can
        // still be read. sizeof counts the ending NUL, hence 19 - 1 = 18 characters.
        return string_value(missing, static_cast<int>(sizeof missing - 1));
    }
    if (i >= 0) return shared_duplicate(i, VK_EQUATION, VK_STRING);
    if (i != -1 && i != -2) return nullptr;
    EqnRecord *record = state_read_equation_program();
    if (record == nullptr) return nullptr;
    Value *v = equation_or_text(record);
    // The value is registered under the kind it ended up with, which is a string when the equation
    // did not parse. For that reason the lookup of a further occurrence above accepts two kinds.
    if (v != nullptr && i == -2 && !register_shared(v, v->kind, false)) {
        val_free(v);
        return nullptr;
    }
    return v;
}

// Because a stored null value is legal, true with *out null means that such a value was read,
// while false means failure. *out is cleared first, so a failed read leaves null there.
bool read_value(Value **out, int depth) {
    *out = nullptr;
    char kind;
    W(state_read_byte(&kind));
    Value *v = nullptr;
    switch (static_cast<uint8_t>(kind)) {
    case 0:
        return true;
    case VK_REAL: {
        CalcReal x;
        W(state_read_real(&x));
        v = val_new_real(x);
        break;
    }
    case VK_COMPLEX: {
        CalcReal re, im;
        W(state_read_real(&re) && state_read_real(&im));
        v = val_new_complex(re, im);
        break;
    }
    case VK_REAL_MATRIX:
        v = read_real_matrix();
        break;
    case VK_COMPLEX_MATRIX:
        v = read_complex_matrix();
        break;
    case VK_STRING: {
        char *text;
        int32_t length;
        W(read_text(&text, &length));
        v = string_value(text, length);
        mem_free(text);
        break;
    }
    case VK_LIST:
        v = read_list(depth);
        break;
    case VK_EQUATION:
        v = read_equation();
        break;
    case VK_UNIT: {
        CalcReal x;
        char *text;
        int32_t length;
        W(state_read_real(&x) && read_text(&text, &length));
        // a unit without text is no unit (val_new_unit would give a real)
        if (length > 0) v = val_new_unit(x, text, length);
        mem_free(text);
        break;
    }
    case VK_DIR_REF: {
        int32_t dir;
        W(state_read_int(&dir));
        v = val_new_dir_ref(dir);
        break;
    }
    case VK_PROGRAM_REF: {
        int32_t dir, program;
        W(state_read_int(&dir) && state_read_int(&program));
        v = val_new_program_ref(dir, program);
        break;
    }
    case VK_VAR_REF: {
        int32_t dir;
        char length;
        char name[7];
        W(state_read_int(&dir) && state_read_byte(&length));
        // The upper bound protects name, which has 7 bytes; the lower one also catches a negative
        // length where char is signed.
        if (length < 1 || length > 7) return false;
        W(state_read_bytes(name, length));
        if (state_session().version < STATE_VERSION_CARET_SWAP) alpha_swap_caret_chars(name, length);
        v = val_new_var_ref(dir, name, length);
        break;
    }
    default:
        return false;
    }
    *out = v;
    // A null from a constructor or one of the readers above, for lack of memory or a refused
    // record, turns into failure here.
    return v != nullptr;
}

}  // namespace

bool state_write_value(const Value *v) { return write_value(v); }
bool state_read_value(Value **out) { return read_value(out, 0); }

bool state_write_arg(const CommandArg &arg) {
    switch (arg.kind) {
    case AK_NONE:
    case AK_LONG_TEXT:
    case AK_EQUATION:
        // A long text or an equation is not stored with the argument: it goes out as the same
        // single byte as an argument of kind AK_NONE.
        return state_write_byte(0);
    case AK_NUMBER:
    case AK_NEG_NUMBER:
    case AK_IND_NUMBER:
    case AK_LABEL_REF:
        return state_write_byte(static_cast<char>(arg.kind)) && state_write_int(arg.payload.num) &&
               state_write_int(arg.target);
    case AK_STACK:
    case AK_IND_STACK:
    case AK_LOCAL_LABEL:
        return state_write_byte(static_cast<char>(arg.kind)) && state_write_byte(arg.payload.letter);
    case AK_NAME:
    case AK_IND_NAME: {
        // The length is capped at the capacity, which is also the largest that state_read_arg
        // accepts.
        const int n = arg.length > AK_NAME_CAPACITY ? AK_NAME_CAPACITY : arg.length;
        return state_write_byte(static_cast<char>(arg.kind)) && state_write_byte(static_cast<char>(n)) &&
               state_write_bytes(arg.payload.text, n);
    }
    case AK_LITERAL:
        return state_write_byte(static_cast<char>(arg.kind)) && state_write_real(arg.number);
    default:
        state_write_byte(static_cast<char>(arg.kind));
        return false;
    }
}

bool state_read_arg(CommandArg *arg) {
    *arg = CommandArg{};
    char kind;
    W(state_read_byte(&kind));
    switch (static_cast<uint8_t>(kind)) {
    case AK_NONE:
        return true;
    case AK_NUMBER:
    case AK_NEG_NUMBER:
    case AK_IND_NUMBER:
    case AK_LABEL_REF: {
        int32_t value, target = DIR_HOME_ID;
        W(state_read_int(&value));
        // Files before version 11 have no target field; reading one there would eat the bytes of
        // the next record, so the home directory is used instead.
        if (state_session().version >= 11) W(state_read_int(&target));
        arg->payload.num = value;
        arg->target = target;
        break;
    }
    case AK_STACK:
    case AK_IND_STACK:
    case AK_LOCAL_LABEL:
        W(state_read_byte(&arg->payload.letter));
        break;
    case AK_NAME:
    case AK_IND_NAME: {
        char length;
        W(state_read_byte(&length));
        if (length < 0 || length > AK_NAME_CAPACITY) return false;
        W(state_read_bytes(arg->payload.text, length));
        arg->length = static_cast<uint16_t>(length);
        break;
    }
    case AK_LITERAL:
        W(state_read_real(&arg->number));
        break;
    default:
        return false;
    }
    // The kind is set last, so an argument whose fields could not be read keeps the kind of a
    // default CommandArg.
    arg->kind = static_cast<uint8_t>(kind);
    return true;
}
