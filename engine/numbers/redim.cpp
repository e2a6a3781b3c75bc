// Redimensioning.  Sizes are formed in 64 bits and checked against the
// constructors' limit before anything changes: a product that wrapped in 32
// bits would allocate too little and let the copy loops write past it.
#include "numbers/redim.h"

#include <cstdint>
#include <cstring>

#include "numbers/mem.h"
#include "numbers/value.h"

// The constructors' limit on a body's bytes.
static constexpr int64_t REDIM_MAX_BYTES = 2147483647;

// Both factors are ints of at least 1, so the 64-bit product can't overflow. Dividing the limit,
// not multiplying the count, keeps the test in range too. With 65536 by 65536 *n is 4294967296,
// where 32 bits would give 0, and the size is refused. A count that passes fits an int, which
// redim_real relies on. *n is not written when a dimension is below 1.
static bool size_ok(int rows, int columns, int64_t bytes_per_element, int64_t *n) {
    if (rows < 1 || columns < 1) return false;
    *n = static_cast<int64_t>(rows) * columns;
    return *n <= REDIM_MAX_BYTES / bytes_per_element;
}

// A copy of a cell's long-text block: int32 length, then the characters.
static char *long_text_copy(const char *block) {
    int32_t length;
    // The block is plain bytes, so the length is copied out rather than read through an int32_t
    // pointer, which alignment might forbid. It counts the characters alone: a length of 10 makes
    // a 14-byte copy.
    std::memcpy(&length, block, sizeof length);
    char *copy = static_cast<char *>(mem_alloc(sizeof(int32_t) + static_cast<size_t>(length)));
    if (copy) std::memcpy(copy, block, sizeof(int32_t) + static_cast<size_t>(length));
    return copy;
}

// Works on the flat cell count, so 2 by 6 to 3 by 4 keeps 12 cells and, on an unshared body,
// changes just the two dimensions. A shared body is replaced by a private one; an unshared one is
// resized where it is. An error return leaves the contents and dimensions as they were.
static ErrorCode redim_real(RealMatrixValue *mv, int rows, int columns) {
    if (rows == mv->rows && columns == mv->columns) return E_NONE;
    int64_t n64;
    if (!size_ok(rows, columns, sizeof(CalcReal), &n64)) return E_INSUFFICIENT_MEMORY;
    int n = static_cast<int>(n64);
    int m = mv->rows * mv->columns;
    RealMatrixBody *old = mv->body;
    CalcReal zero = real_from_int(0);
    if (old->refcount > 1) {
        RealMatrixBody *b = static_cast<RealMatrixBody *>(mem_alloc(sizeof(RealMatrixBody)));
        MatrixCell *cells = b ? static_cast<MatrixCell *>(mem_alloc(sizeof(MatrixCell) * n)) : nullptr;
        uint8_t *kinds = cells ? static_cast<uint8_t *>(mem_alloc(n)) : nullptr;
        if (kinds == nullptr) {
            mem_free(cells);
            mem_free(b);
            return E_INSUFFICIENT_MEMORY;
        }
        int keep = m < n ? m : n;
        for (int i = 0; i < keep; i++) {
            kinds[i] = old->kinds[i];
            if (kinds[i] != CK_LONG_TEXT) {
                cells[i] = old->cells[i];
                continue;
            }
            // Each cell holding long text owns its block; a copied pointer would have two bodies
            // freeing the same text.
            cells[i].long_text = long_text_copy(old->cells[i].long_text);
            if (cells[i].long_text == nullptr) {
                val_free_matrix_strings(kinds, cells, i);
                mem_free(kinds);
                mem_free(cells);
                mem_free(b);
                return E_INSUFFICIENT_MEMORY;
            }
        }
        for (int i = keep; i < n; i++) {
            kinds[i] = CK_NUMBER;
            cells[i].number = zero;
        }
        b->refcount = 1;
        b->cells = cells;
        b->kinds = kinds;
        old->refcount--;
        mv->body = b;
    } else if (n > m) {
        // The new kinds array comes first: if the cells then can't grow, freeing it restores the
        // old state, and once both have succeeded nothing further can fail.
        uint8_t *kinds = static_cast<uint8_t *>(mem_alloc(n));
        if (kinds == nullptr) return E_INSUFFICIENT_MEMORY;
        void *cells = mem_realloc(old->cells, sizeof(MatrixCell) * n);
        if (cells == nullptr) {
            mem_free(kinds);
            return E_INSUFFICIENT_MEMORY;
        }
        old->cells = static_cast<MatrixCell *>(cells);
        std::memcpy(kinds, old->kinds, m);
        mem_free(old->kinds);
        old->kinds = kinds;
        for (int i = m; i < n; i++) {
            kinds[i] = CK_NUMBER;
            old->cells[i].number = zero;
        }
    } else if (n < m) {
        // Long texts in the cells being cut must go while those cells can still be reached. From 6
        // cells to 4, this covers cells 4 and 5.
        val_free_matrix_strings(old->kinds + n, old->cells + n, m - n);
        // a shrinking reallocation that fails keeps the larger array
        if (void *p = mem_realloc(old->cells, sizeof(MatrixCell) * n)) old->cells = static_cast<MatrixCell *>(p);
        if (void *p = mem_realloc(old->kinds, n)) old->kinds = static_cast<uint8_t *>(p);
    }
    mv->rows = rows;
    mv->columns = columns;
    return E_NONE;
}

static ErrorCode redim_complex(ComplexMatrixValue *mv, int rows, int columns) {
    if (rows == mv->rows && columns == mv->columns) return E_NONE;
    int64_t n64;
    if (!size_ok(rows, columns, 2 * sizeof(CalcReal), &n64)) return E_INSUFFICIENT_MEMORY;
    // Each element takes two adjacent CalcReals, so 2 by 3 gives 12 parts. There are no kinds and
    // no owned text, which lets the cells be copied and moved as one block.
    size_t parts = 2 * static_cast<size_t>(n64);
    size_t old_parts = 2 * static_cast<size_t>(mv->rows) * mv->columns;
    size_t keep = old_parts < parts ? old_parts : parts;
    ComplexMatrixBody *old = mv->body;
    CalcReal zero = real_from_int(0);
    if (old->refcount > 1) {
        ComplexMatrixBody *b = static_cast<ComplexMatrixBody *>(mem_alloc(sizeof(ComplexMatrixBody)));
        CalcReal *cells = b ? static_cast<CalcReal *>(mem_alloc(sizeof(CalcReal) * parts)) : nullptr;
        if (cells == nullptr) {
            mem_free(b);
            return E_INSUFFICIENT_MEMORY;
        }
        std::memcpy(static_cast<void *>(cells), old->cells, sizeof(CalcReal) * keep);
        for (size_t i = keep; i < parts; i++) cells[i] = zero;
        b->refcount = 1;
        b->cells = cells;
        old->refcount--;
        mv->body = b;
    } else {
        // One reallocation serves both directions. When shrinking, keep equals parts and the zero
        // loop does not run. A failure in either direction returns with the old array and
        // dimensions in place.
        void *p = mem_realloc(old->cells, sizeof(CalcReal) * parts);
        if (p == nullptr) return E_INSUFFICIENT_MEMORY;
        old->cells = static_cast<CalcReal *>(p);
        for (size_t i = keep; i < parts; i++) old->cells[i] = zero;
    }
    mv->rows = rows;
    mv->columns = columns;
    return E_NONE;
}

static ErrorCode redim_list(ListValue *l, int count) {
    if (count < 0 || static_cast<int64_t>(count) > REDIM_MAX_BYTES / static_cast<int64_t>(sizeof(Value *)))
        return E_INSUFFICIENT_MEMORY;
    int n = count, m = l->count;
    if (n == m) return E_NONE;
    ListBody *old = l->body;
    CalcReal zero = real_from_int(0);
    if (old->refcount > 1) {
        ListBody *b = static_cast<ListBody *>(mem_alloc(sizeof(ListBody)));
        Value **items = b ? static_cast<Value **>(mem_alloc(sizeof(Value *) * n)) : nullptr;
        if (items == nullptr) {
            mem_free(b);
            return E_INSUFFICIENT_MEMORY;
        }
        for (int i = 0; i < n; i++) {
            items[i] = nullptr;
            // A null slot in the source stays null and is skipped before the duplicate, so that a
            // null after it can only mean that memory ran out.
            if (i < m && old->items[i] == nullptr) continue;  // a slot still being filled
            items[i] = i < m ? val_duplicate(old->items[i]) : val_new_real(zero);
            if (items[i] == nullptr) {
                for (int j = 0; j < i; j++) val_free(items[j]);
                mem_free(items);
                mem_free(b);
                return E_INSUFFICIENT_MEMORY;
            }
        }
        b->refcount = 1;
        b->items = items;
        old->refcount--;
        l->body = b;
    } else if (n < m) {
        for (int i = n; i < m; i++) val_free(old->items[i]);
        if (void *p = mem_realloc(old->items, sizeof(Value *) * n)) old->items = static_cast<Value **>(p);
    } else {
        void *p = mem_realloc(old->items, sizeof(Value *) * n);
        if (p == nullptr) return E_INSUFFICIENT_MEMORY;
        old->items = static_cast<Value **>(p);
        for (int i = m; i < n; i++) {
            old->items[i] = val_new_real(zero);
            if (old->items[i] != nullptr) continue;
            // Takes back the zeros made so far, then trims the array to m slots. l->count has not
            // changed, so even if the trim fails the list still ends at slot m - 1.
            for (int j = m; j < i; j++) val_free(old->items[j]);
            if (void *q = mem_realloc(old->items, sizeof(Value *) * m)) old->items = static_cast<Value **>(q);
            return E_INSUFFICIENT_MEMORY;
        }
    }
    // The length lives in the ListValue, not in the shared body, so other holders keep their own.
    l->count = n;
    return E_NONE;
}

ErrorCode val_redimension(Value *v, int rows, int columns) {
    switch (v->kind) {
        case VK_REAL_MATRIX: return redim_real(val_real_matrix(v), rows, columns);
        case VK_COMPLEX_MATRIX: return redim_complex(val_complex_matrix(v), rows, columns);
        case VK_LIST:
            if (columns != 1) return E_DIMENSION_ERROR;
            return redim_list(val_list(v), rows);
        default: return E_INVALID_TYPE;
    }
}
