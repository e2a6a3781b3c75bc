// Typed values.  Divisions of this file:
//   the number of a value
//   pools of free records
//   constructors
//   release and duplication
//   copy-on-write
//   matrix cells and matrix copy
//   strings
//   equation records
// Interning equation texts is the equation layer's (equations/eqn_values.cpp).
#include "numbers/value.h"

#include <cstring>

#include "numbers/mem.h"
#include "vornak_chars.h"

// ---- the number of a value ---------------------------------------------------------
bool val_number_of(const Value *v, CalcReal *out) {
    if (v == nullptr) return false;
    // For a unit value this is the number as stored, with no conversion to base units: 5 with any
    // unit text gives 5.
    if (v->kind == VK_REAL) *out = static_cast<const RealValue *>(v)->x;
    else if (v->kind == VK_UNIT) *out = static_cast<const UnitValue *>(v)->x;
    else return false;
    return true;
}

// Sets only the kind. Each other field of a fresh record is indeterminate until the constructor
// that called this fills it in.
template <typename T>
static T *val_alloc(int32_t kind) {
    T *r = static_cast<T *>(mem_alloc(sizeof(T)));
    if (r) r->kind = kind;
    return r;
}

// ---- pools of free records -----------------------------------------------------------
// One pool each for the records made and dropped constantly by stack
// arithmetic; used as stacks, so the record freed last is reused first.
ValPool val_pools[3];
// These are indices into val_pools, so their number must match its size. A pool holds records of a
// single kind, which is what lets pool_take hand one out without setting its kind again.
enum { POOL_REAL, POOL_COMPLEX, POOL_STRING };

// A recycled record still holds the payload of its previous life, so the constructor must
// overwrite each field it relies on. The allocator is reached only when the pool is empty.
template <typename T>
static T *pool_take(int pool, int32_t kind) {
    ValPool &p = val_pools[pool];
    if (p.count > 0) return static_cast<T *>(p.records[--p.count]);
    return val_alloc<T>(kind);
}

// The record must own nothing by the time it comes here: a later pool_take overwrites its fields
// without releasing them. With VAL_POOL_SIZE at 10, the eleventh record given back in a row goes
// to the allocator instead.
static void pool_give(int pool, Value *v) {
    ValPool &p = val_pools[pool];
    if (p.count < VAL_POOL_SIZE)
        p.records[p.count++] = v;  // keeps its kind field
    else
        mem_free(v);
}

// Pooled records have already given up what they owned, so freeing the bare record is enough. The
// counts end at 0, and the pools can go on being used afterwards.
void val_drain_pools() {
    for (ValPool &p : val_pools) {
        while (p.count > 0) mem_free(p.records[--p.count]);
    }
}

// ---- constructors -----------------------------------------------------------------------
RealValue *val_new_real(const CalcReal &x) {
    RealValue *r = pool_take<RealValue>(POOL_REAL, VK_REAL);
    if (r) r->x = x;
    return r;
}

ComplexValue *val_new_complex(const CalcReal &re, const CalcReal &im) {
    ComplexValue *c = pool_take<ComplexValue>(POOL_COMPLEX, VK_COMPLEX);
    if (c) {
        c->re = re;
        c->im = im;
    }
    return c;
}

// The heap block is obtained before the record, so a failure at either step leaves at most one
// thing to undo. A text of 8 bytes stays in the record and one of 9 gets a block, the same limit
// val_get_string_chars uses to find the bytes later.
StringValue *val_new_string(const char *text, int length) {
    if (length < 0) return nullptr;
    char *block = nullptr;
    if (length > VAL_STRING_INLINE) {
        block = static_cast<char *>(mem_alloc(length));
        if (block == nullptr) return nullptr;
    }
    StringValue *s = pool_take<StringValue>(POOL_STRING, VK_STRING);
    if (s == nullptr) {
        mem_free(block);
        return nullptr;
    }
    s->length = length;
    if (block) s->heap = block;
    if (text && length > 0) std::memcpy(block ? block : s->text, text, length);
    return s;
}

// Refuses sizes below 1 and bodies whose byte size would not fit a 32-bit
// signed integer.  The size is compared as a double before any conversion:
// converting an out-of-range double to an integer is undefined.
static bool matrix_size_ok(int rows, int columns, double bytes_per_element) {
    if (rows < 1 || columns < 1) return false;
    // With 16-byte reals, 11585 x 11585 needs 2147395600 bytes and passes, while 11586 x 11586
    // needs 2147766336 and is refused. The limit also keeps rows * columns within an int, which
    // the loops over matrix cells depend on.
    double bytes = static_cast<double>(rows) * columns * bytes_per_element;
    return bytes <= 2147483647.0;
}

// Each allocation is tried only if the one before it succeeded, so testing the last pointer covers
// all four. The cells start as the number zero and the kinds as CK_NUMBER, so that releasing a
// matrix nobody has filled finds no text pointers in it.
RealMatrixValue *val_new_real_matrix(int rows, int columns) {
    if (!matrix_size_ok(rows, columns, sizeof(CalcReal))) return nullptr;
    size_t n = static_cast<size_t>(rows) * columns;
    RealMatrixValue *m = val_alloc<RealMatrixValue>(VK_REAL_MATRIX);
    RealMatrixBody *b = m ? static_cast<RealMatrixBody *>(mem_alloc(sizeof(RealMatrixBody))) : nullptr;
    MatrixCell *cells = b ? static_cast<MatrixCell *>(mem_alloc(n * sizeof(MatrixCell))) : nullptr;
    uint8_t *kinds = cells ? static_cast<uint8_t *>(mem_alloc(n)) : nullptr;
    if (kinds == nullptr) {
        mem_free(cells);
        mem_free(b);
        mem_free(m);
        return nullptr;
    }
    CalcReal zero = real_from_int(0);
    for (size_t i = 0; i < n; i++) cells[i].number = zero;
    std::memset(kinds, CK_NUMBER, n);
    b->refcount = 1;
    b->cells = cells;
    b->kinds = kinds;
    m->rows = rows;
    m->columns = columns;
    m->body = b;
    return m;
}

// The size check counts two reals per element, as does n: a 3 x 4 matrix gets 24 reals. There is
// no kinds array, because complex cells cannot hold text.
ComplexMatrixValue *val_new_complex_matrix(int rows, int columns) {
    if (!matrix_size_ok(rows, columns, 2.0 * sizeof(CalcReal))) return nullptr;
    size_t n = 2 * static_cast<size_t>(rows) * columns;
    ComplexMatrixValue *m = val_alloc<ComplexMatrixValue>(VK_COMPLEX_MATRIX);
    ComplexMatrixBody *b =
        m ? static_cast<ComplexMatrixBody *>(mem_alloc(sizeof(ComplexMatrixBody))) : nullptr;
    CalcReal *cells = b ? static_cast<CalcReal *>(mem_alloc(n * sizeof(CalcReal))) : nullptr;
    if (cells == nullptr) {
        mem_free(b);
        mem_free(m);
        return nullptr;
    }
    CalcReal zero = real_from_int(0);
    for (size_t i = 0; i < n; i++) cells[i] = zero;
    b->refcount = 1;
    b->cells = cells;
    m->rows = rows;
    m->columns = columns;
    m->body = b;
    return m;
}

// The items are set to null at once, so a list that is only partly filled can be given to
// val_free, which skips null items.
ListValue *val_new_list(int count) {
    if (count < 0) return nullptr;
    ListValue *l = val_alloc<ListValue>(VK_LIST);
    ListBody *b = l ? static_cast<ListBody *>(mem_alloc(sizeof(ListBody))) : nullptr;
    Value **items = b ? static_cast<Value **>(mem_alloc(sizeof(Value *) * count)) : nullptr;
    if (items == nullptr) {
        mem_free(b);
        mem_free(l);
        return nullptr;
    }
    for (int i = 0; i < count; i++) items[i] = nullptr;
    b->refcount = 1;
    b->items = items;
    l->count = count;
    l->body = b;
    return l;
}

// Handing back a real for an empty text keeps the rule that a unit value has at least one
// character of unit text. Callers must therefore test the kind of the result before treating it as
// a unit value.
Value *val_new_unit(const CalcReal &x, const char *text, int length) {
    if (length == 0) return val_new_real(x);
    if (length < 0) return nullptr;
    UnitValue *u = val_alloc<UnitValue>(VK_UNIT);
    char *t = u ? static_cast<char *>(mem_alloc(length)) : nullptr;
    if (t == nullptr) {
        mem_free(u);
        return nullptr;
    }
    // one spelling for every stored unit text: '/', '*' and the power sign
    for (int i = 0; i < length; i++) {
        // Each replacement is one byte for one byte, so the length stays right: m^2 is stored as
        // m, code 30 and 2. val_duplicate can then copy a stored text as it is.
        char c = text[i];
        t[i] = c == CHAR_DIVIDE ? '/' : c == CHAR_MULTIPLY ? '*' : c == '^' ? CHAR_POWER : c;
    }
    u->x = x;
    u->text = t;
    u->length = length;
    return u;
}

Value *val_new_dir_ref(int dir) {
    DirRefValue *d = val_alloc<DirRefValue>(VK_DIR_REF);
    if (d) d->dir = dir;
    return d;
}

Value *val_new_program_ref(int dir, int program) {
    ProgramRefValue *p = val_alloc<ProgramRefValue>(VK_PROGRAM_REF);
    if (p) {
        p->dir = dir;
        p->program = program;
    }
    return p;
}

// A name of 7 characters fills the field and has no terminator, so readers must go by length.
// Shorter names are padded with zeros, which leaves no indeterminate bytes in the record: a name
// of 3 is followed by 4 zeros.
Value *val_new_var_ref(int dir, const char *name, int length) {
    if (length < 1 || length > 7) return nullptr;
    VarRefValue *r = val_alloc<VarRefValue>(VK_VAR_REF);
    if (r == nullptr) return nullptr;
    r->dir = dir;
    r->length = static_cast<uint8_t>(length);
    std::memset(r->name, 0, sizeof r->name);
    std::memcpy(r->name, name, length);
    return r;
}

// ---- release and duplication ------------------------------------------------------------
// A long-text block of a matrix cell: int32 length, then the characters.
static char *long_text_new(const char *text, int32_t length) {
    char *block = static_cast<char *>(mem_alloc(sizeof(int32_t) + length));
    if (block) {
        std::memcpy(block, &length, sizeof length);
        std::memmove(block + sizeof(int32_t), text, length);
    }
    return block;
}

static int32_t long_text_length(const char *block) {
    int32_t n;
    std::memcpy(&n, block, sizeof n);
    return n;
}

// Frees the text blocks but leaves the kinds and pointers as they were, so the caller must
// overwrite or free both arrays before anything reads them again. n may be less than the full cell
// count; unshare_real_matrix uses that to undo a partial copy.
void val_free_matrix_strings(uint8_t *kinds, MatrixCell *cells, int n) {
    for (int i = 0; i < n; i++) {
        if (kinds[i] == CK_LONG_TEXT) mem_free(cells[i].long_text);
    }
}

// The text blocks go first, since finding them needs both the kinds and the cells.
static void real_body_free(RealMatrixBody *b, int n) {
    val_free_matrix_strings(b->kinds, b->cells, n);
    mem_free(b->cells);
    mem_free(b->kinds);
    mem_free(b);
}

// Drops this value's hold on what it refers to, then its own record. Shared bodies go only with
// their last holder. After the call the pointer is dead even for pooled kinds, because the record
// may be handed out again at once.
void val_free(Value *v) {
    if (v == nullptr) return;
    switch (v->kind) {
        case VK_REAL: pool_give(POOL_REAL, v); break;
        case VK_COMPLEX: pool_give(POOL_COMPLEX, v); break;
        case VK_REAL_MATRIX: {
            RealMatrixValue *m = static_cast<RealMatrixValue *>(v);
            // The cell count comes from the value, not the body, so values sharing a body must
            // agree on its dimensions. Changing rows or columns on one of them calls for a body of
            // its own first.
            if (--m->body->refcount <= 0) real_body_free(m->body, m->rows * m->columns);
            mem_free(m);
            break;
        }
        case VK_COMPLEX_MATRIX: {
            ComplexMatrixValue *m = static_cast<ComplexMatrixValue *>(v);
            if (--m->body->refcount <= 0) {
                mem_free(m->body->cells);
                mem_free(m->body);
            }
            mem_free(m);
            break;
        }
        case VK_STRING: {
            StringValue *s = static_cast<StringValue *>(v);
            // The block is released before the record enters the pool, since val_new_string
            // overwrites the union without looking at it.
            if (s->length > VAL_STRING_INLINE) mem_free(s->heap);
            pool_give(POOL_STRING, v);
            break;
        }
        case VK_LIST: {
            ListValue *l = static_cast<ListValue *>(v);
            if (--l->body->refcount <= 0) {
                // The items belong to the body, not to the individual list values, so they are
                // released once, with the last holder. Nested lists are handled by the recursion.
                for (int i = 0; i < l->count; i++) val_free(l->body->items[i]);
                mem_free(l->body->items);
                mem_free(l->body);
            }
            mem_free(l);
            break;
        }
        case VK_EQUATION: {
            EquationValue *e = static_cast<EquationValue *>(v);
            // The record is released by its slot number, not by counting down here, because the
            // last release must also free the program in that slot. The slot is read before the
            // value is freed, as the value holds the only pointer used to reach it.
            val_release_equation_slot(e->eqn->slot);
            mem_free(e);
            break;
        }
        case VK_UNIT:
            mem_free(static_cast<UnitValue *>(v)->text);
            mem_free(v);
            break;
        case VK_DIR_REF:
        case VK_PROGRAM_REF:
        case VK_VAR_REF: mem_free(v); break;
        default: break;  // not a value: leave it alone
    }
}

// Copies the record with its body pointer and counts the new holder, so duplicating a large matrix
// or list costs no more than a small one. The body is written to even though the source value is
// const. The count is raised only once the new record exists, so a failure leaves it correct.
template <typename T>
static Value *share_body(const Value *v) {
    const T *src = static_cast<const T *>(v);
    T *r = static_cast<T *>(mem_alloc(sizeof(T)));
    if (r == nullptr) return nullptr;
    *r = *src;
    r->body->refcount++;
    return r;
}

// A plain copy is right only for records that own no memory and share no counted body. A kind with
// such a pointer would end up with two owners.
template <typename T>
static Value *copy_record(const Value *v) {
    T *r = static_cast<T *>(mem_alloc(sizeof(T)));
    if (r) *r = *static_cast<const T *>(v);
    return r;
}

// Strings and unit texts are copied in full, while matrices, lists and equations gain a reference.
// A duplicated matrix or list must therefore pass through val_unshare before it is changed, or the
// change shows in the original too.
Value *val_duplicate(const Value *v) {
    if (v == nullptr) return nullptr;
    switch (v->kind) {
        case VK_REAL: return val_new_real(static_cast<const RealValue *>(v)->x);
        case VK_COMPLEX: {
            const ComplexValue *c = static_cast<const ComplexValue *>(v);
            return val_new_complex(c->re, c->im);
        }
        case VK_REAL_MATRIX: return share_body<RealMatrixValue>(v);
        case VK_COMPLEX_MATRIX: return share_body<ComplexMatrixValue>(v);
        case VK_STRING: {
            const StringValue *s = static_cast<const StringValue *>(v);
            return val_new_string(val_get_string_chars(s), s->length);
        }
        case VK_LIST: return share_body<ListValue>(v);
        case VK_EQUATION: return val_new_equation_shared(static_cast<const EquationValue *>(v)->eqn);
        case VK_UNIT: {
            const UnitValue *u = static_cast<const UnitValue *>(v);
            // The text needs a block of its own, because val_free releases the text of each unit
            // value without any count.
            UnitValue *r = val_alloc<UnitValue>(VK_UNIT);
            char *t = r ? static_cast<char *>(mem_alloc(u->length)) : nullptr;
            if (t == nullptr) {
                mem_free(r);
                return nullptr;
            }
            std::memcpy(t, u->text, u->length);
            r->x = u->x;
            r->text = t;
            r->length = u->length;
            return r;
        }
        case VK_DIR_REF: return copy_record<DirRefValue>(v);
        case VK_PROGRAM_REF: return copy_record<ProgramRefValue>(v);
        case VK_VAR_REF: return copy_record<VarRefValue>(v);
        default: return nullptr;
    }
}

// ---- copy-on-write ---------------------------------------------------------------------------
static int unshare_real_matrix(RealMatrixValue *m) {
    RealMatrixBody *old = m->body;
    // A sole holder may write in place, so nothing is copied.
    if (old->refcount <= 1) return 1;
    int n = m->rows * m->columns;
    RealMatrixBody *b = static_cast<RealMatrixBody *>(mem_alloc(sizeof(RealMatrixBody)));
    MatrixCell *cells = b ? static_cast<MatrixCell *>(mem_alloc(sizeof(MatrixCell) * n)) : nullptr;
    uint8_t *kinds = cells ? static_cast<uint8_t *>(mem_alloc(n)) : nullptr;
    if (kinds == nullptr) {
        mem_free(cells);
        mem_free(b);
        return 0;
    }
    for (int i = 0; i < n; i++) {
        kinds[i] = old->kinds[i];
        // Numbers and short texts lie wholly inside the cell and can be copied with it. A long
        // text is only a pointer, and two bodies holding the same one would free it twice.
        if (kinds[i] != CK_LONG_TEXT) {
            cells[i] = old->cells[i];
            continue;
        }
        const char *src = old->cells[i].long_text;
        cells[i].long_text = long_text_new(src + sizeof(int32_t), long_text_length(src));
        if (cells[i].long_text == nullptr) {
            // Only the cells before i hold blocks made here, and those after it are still
            // indeterminate, so the cleanup stops at i. If cell 5 fails, the long texts among
            // cells 0 to 4 are freed.
            val_free_matrix_strings(kinds, cells, i);
            mem_free(kinds);
            mem_free(cells);
            mem_free(b);
            return 0;
        }
    }
    b->refcount = 1;
    b->cells = cells;
    b->kinds = kinds;
    // The old body is given up only now that the copy is complete, which is why a failure leaves
    // the value as it was. It had at least two holders, so this cannot be the last one and nothing
    // needs freeing.
    old->refcount--;
    m->body = b;
    return 1;
}

static int unshare_complex_matrix(ComplexMatrixValue *m) {
    ComplexMatrixBody *old = m->body;
    if (old->refcount <= 1) return 1;
    size_t n = 2 * static_cast<size_t>(m->rows) * m->columns;
    ComplexMatrixBody *b = static_cast<ComplexMatrixBody *>(mem_alloc(sizeof(ComplexMatrixBody)));
    CalcReal *cells = b ? static_cast<CalcReal *>(mem_alloc(sizeof(CalcReal) * n)) : nullptr;
    if (cells == nullptr) {
        mem_free(b);
        return 0;
    }
    std::memcpy(static_cast<void *>(cells), old->cells, sizeof(CalcReal) * n);
    b->refcount = 1;
    b->cells = cells;
    old->refcount--;
    m->body = b;
    return 1;
}

// The copy goes one level deep: val_duplicate lets a matrix or list inside the list go on sharing
// its body. To change such an item, unshare the outer list first and then the item.
static int unshare_list(ListValue *l) {
    ListBody *old = l->body;
    if (old->refcount <= 1) return 1;
    ListBody *b = static_cast<ListBody *>(mem_alloc(sizeof(ListBody)));
    Value **items = b ? static_cast<Value **>(mem_alloc(sizeof(Value *) * l->count)) : nullptr;
    if (items == nullptr) {
        mem_free(b);
        return 0;
    }
    for (int i = 0; i < l->count; i++) {
        items[i] = nullptr;
        // An empty item stays empty. It is skipped here so that a null from val_duplicate below
        // can only mean failure.
        if (old->items[i] == nullptr) continue;
        items[i] = val_duplicate(old->items[i]);
        if (items[i] == nullptr) {
            for (int j = 0; j < i; j++) val_free(items[j]);
            mem_free(items);
            mem_free(b);
            return 0;
        }
    }
    b->refcount = 1;
    b->items = items;
    old->refcount--;
    l->body = b;
    return 1;
}

// The kinds without a matrix or list body report success with nothing done. That includes
// equations, whose record stays shared after this call.
int val_unshare(Value *v) {
    if (v == nullptr) return 1;
    switch (v->kind) {
        case VK_REAL_MATRIX: return unshare_real_matrix(static_cast<RealMatrixValue *>(v));
        case VK_COMPLEX_MATRIX: return unshare_complex_matrix(static_cast<ComplexMatrixValue *>(v));
        case VK_LIST: return unshare_list(static_cast<ListValue *>(v));
        default: return 1;
    }
}

// ---- matrix cells and matrix copy --------------------------------------------------------------
void val_matrix_get_text(RealMatrixValue *m, int cell, char **text, int *length) {
    MatrixCell &c = m->body->cells[cell];
    if (m->body->kinds[cell] == CK_LONG_TEXT) {
        *length = long_text_length(c.long_text);
        *text = c.long_text + sizeof(int32_t);
    } else {
        *length = c.bytes[0];
        *text = reinterpret_cast<char *>(c.bytes + 1);
    }
}

void val_matrix_get_text_c(const RealMatrixValue *m, int cell, const char **text, int *length) {
    // Casting the const away is harmless because val_matrix_get_text only reads, and the pointer
    // goes back to the caller as const.
    char *t;
    val_matrix_get_text(const_cast<RealMatrixValue *>(m), cell, &t, length);
    *text = t;
}

// Returns 1, or 0 when memory runs out, in which case the cell keeps its old content. The text may
// come from this same cell, and the order of steps here exists to allow that.
int val_matrix_set_text(RealMatrixValue *m, int cell, const char *text, int length) {
    MatrixCell &c = m->body->cells[cell];
    uint8_t &kind = m->body->kinds[cell];
    if (kind != CK_NUMBER) {
        char *old_text;
        int old_length;
        val_matrix_get_text(m, cell, &old_text, &old_length);
        // The form follows from the length alone, so an equal length means the same form and the
        // bytes can be replaced where they are. memmove is needed because the two texts may
        // overlap.
        if (old_length == length) {
            std::memmove(old_text, text, length);
            return 1;
        }
    }
    // the old block is freed only after the new text is in place: the text
    // may be a piece of it
    char *old_block = kind == CK_LONG_TEXT ? c.long_text : nullptr;
    if (length <= VAL_CELL_SHORT_MAX) {
        // The short form is built aside, since writing the length or characters straight into the
        // cell could overwrite a source text that lies in it. With 16-byte cells, a text of 3
        // gives the byte 3, the characters and 12 zeros.
        uint8_t tmp[sizeof(CalcReal)] = {};
        tmp[0] = static_cast<uint8_t>(length);
        std::memcpy(tmp + 1, text, length);
        std::memcpy(c.bytes, tmp, sizeof tmp);
        kind = CK_SHORT_TEXT;
    } else {
        char *block = long_text_new(text, length);
        if (block == nullptr) return 0;
        c.long_text = block;
        kind = CK_LONG_TEXT;
    }
    mem_free(old_block);
    return 1;
}

void val_matrix_set_number(RealMatrixValue *m, int cell, const CalcReal &x) {
    // The number shares its storage with the block pointer, so the block has to be freed before
    // the number is written over it.
    if (m->body->kinds[cell] == CK_LONG_TEXT) mem_free(m->body->cells[cell].long_text);
    m->body->kinds[cell] = CK_NUMBER;
    m->body->cells[cell].number = x;
}

// Cells count from 0 along the rows: in a matrix of 4 columns, the third element of the second row
// is cell 6, and in a complex matrix its parts are reals 12 and 13. The index is not checked, and
// any kind other than a complex matrix is read as a real one.
Value *val_matrix_element(const Value *matrix, int cell) {
    if (matrix->kind == VK_COMPLEX_MATRIX) {
        const CalcReal *pair = static_cast<const ComplexMatrixValue *>(matrix)->body->cells + 2 * cell;
        return val_new_complex(pair[0], pair[1]);
    }
    const RealMatrixValue *m = static_cast<const RealMatrixValue *>(matrix);
    if (m->body->kinds[cell] == CK_NUMBER) return val_new_real(m->body->cells[cell].number);
    const char *text;
    int length;
    val_matrix_get_text_c(m, cell, &text, &length);
    return val_new_string(text, length);
}

bool val_matrix_has_strings(const RealMatrixValue *m) {
    int n = m->rows * m->columns;
    for (int i = 0; i < n; i++) {
        if (m->body->kinds[i] != CK_NUMBER) return true;
    }
    return false;
}

// The tests come before the first write, so an error leaves the destination as it was. The cells
// are written straight into the destination's body, which other values may share, so the caller
// unshares it beforehand. A real source may go into a complex matrix, but not the other way round.
ErrorCode val_matrix_copy_into(Value *destination, const Value *source) {
    if (source->kind == VK_REAL_MATRIX) {
        const RealMatrixValue *s = static_cast<const RealMatrixValue *>(source);
        int n = s->rows * s->columns;
        if (destination->kind == VK_REAL_MATRIX) {
            RealMatrixValue *d = static_cast<RealMatrixValue *>(destination);
            // Both dimensions must match, not just the cell count: a 2 x 3 source does not fit a 3
            // x 2 destination although each has 6 cells.
            if (d->rows != s->rows || d->columns != s->columns) return E_DIMENSION_ERROR;
            if (val_matrix_has_strings(s)) return E_ALPHA_DATA_IS_INVALID;
            // The destination may hold long texts whose pointers the numbers are about to
            // overwrite, so their blocks are freed first. The loop then resets each kind, leaving
            // none that still claims a text.
            val_free_matrix_strings(d->body->kinds, d->body->cells, n);
            for (int i = 0; i < n; i++) {
                d->body->kinds[i] = CK_NUMBER;
                d->body->cells[i].number = s->body->cells[i].number;
            }
            return E_NONE;
        }
        if (destination->kind == VK_COMPLEX_MATRIX) {
            ComplexMatrixValue *d = static_cast<ComplexMatrixValue *>(destination);
            if (d->rows != s->rows || d->columns != s->columns) return E_DIMENSION_ERROR;
            if (val_matrix_has_strings(s)) return E_ALPHA_DATA_IS_INVALID;
            CalcReal zero = real_from_int(0);
            for (int i = 0; i < n; i++) {
                // Real cell i becomes the pair at 2i and 2i + 1, with a zero imaginary part: cell
                // 3 fills reals 6 and 7.
                d->body->cells[2 * i] = s->body->cells[i].number;
                d->body->cells[2 * i + 1] = zero;
            }
            return E_NONE;
        }
    } else if (source->kind == VK_COMPLEX_MATRIX && destination->kind == VK_COMPLEX_MATRIX) {
        const ComplexMatrixValue *s = static_cast<const ComplexMatrixValue *>(source);
        ComplexMatrixValue *d = static_cast<ComplexMatrixValue *>(destination);
        if (d->rows != s->rows || d->columns != s->columns) return E_DIMENSION_ERROR;
        size_t n = 2 * static_cast<size_t>(s->rows) * s->columns;
        std::memcpy(static_cast<void *>(d->body->cells), s->body->cells, sizeof(CalcReal) * n);
        return E_NONE;
    }
    return E_INVALID_TYPE;
}

// ---- strings -------------------------------------------------------------------------------------
char *val_get_string_chars(StringValue *s) {
    return s->length > VAL_STRING_INLINE ? s->heap : s->text;
}

const char *val_get_string_chars(const StringValue *s) {
    return s->length > VAL_STRING_INLINE ? s->heap : s->text;
}

void val_string_drop_first_char(StringValue *s) {
    if (s->length <= 0) return;
    if (s->length == VAL_STRING_INLINE + 1) {
        // back to the inline form, which the length now calls for
        char *block = s->heap;
        // The characters land on the bytes that held the heap pointer, so the pointer is saved in
        // block beforehand. A string of 9 leaves its last 8 characters inline.
        std::memcpy(s->text, block + 1, VAL_STRING_INLINE);
        mem_free(block);
    } else {
        char *t = val_get_string_chars(s);
        std::memmove(t, t + 1, s->length - 1);
    }
    // The length changes last, because the branches above still need the old one to find the
    // characters.
    s->length--;
}

// ---- equation records ------------------------------------------------------------------------------
EquationValue *val_new_equation_shared(EqnRecord *record) {
    EquationValue *v = val_alloc<EquationValue>(VK_EQUATION);
    if (v == nullptr) return nullptr;
    v->eqn = record;
    record->refcount++;
    return v;
}

// Static storage starts as zeros, so both pointers are null until a set is registered; the two
// functions that use them test for that.
static ValEquationOps equation_ops;

// The set is copied, so the caller's struct need not outlive the call. A later registration
// replaces both functions together.
void val_register_equation_ops(const ValEquationOps &ops) { equation_ops = ops; }

const ValEquationOps &val_equation_ops() { return equation_ops; }

void val_release_equation_slot(int slot) {
    VORNAK_DEBUG_ASSERT(equation_ops.release_slot != nullptr);
    if (equation_ops.release_slot) equation_ops.release_slot(slot);
}

void val_eqndata_destroy(EqnRecord *record) {
    VORNAK_DEBUG_ASSERT(equation_ops.destroy_record != nullptr);
    if (equation_ops.destroy_record) equation_ops.destroy_record(record);
}
