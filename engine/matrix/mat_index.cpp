// The matrix index: the current element of a matrix or list (INDEX, I+, J-,
// STOIJ ...), shared with the matrix editor, and the commands that read and
// write elements through it.
//
// Map of this file:
//   the index state     its record; ending, positioning and clearing it
//   the object worked on finding it, a body of its own, ending the editor;
//                       what memory is told about the variable held
//   file-local helpers  arguments, storing, moving, row swaps
//   shared helpers      steps, move flags, cells, the editor's path
//   INDEX               choosing the object
//   moves               I+, I-, J+, J-
//   position            STOIJ, RCLIJ
//   elements            STOEL, OLD, GETM, PUTM, R<>R, INSR, DELR, MAX, MIN, FIND

#include "matrix/mat_index.h"
#include "core/command_handlers.h"

#include <cstdint>
#include <cstring>

#include "commands/mode_commands.h"
#include "core/command_arg.h"
#include "core/command_numbers.h"
#include "core/exec.h"
#include "core/rtn.h"
#include "display/menu_levels.h"
#include "memory/alpha.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "numbers/redim.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"

// ---- the index state ----------------------------------------------------------------------------
namespace mat_index_detail { MatIndexState state; }

// A null pointer with count 0 is the state for "at the outermost level", from which mat_path_push
// can start again.
void mat_index_drop_path() {
    MatIndexState &s = mat_index_detail::state;
    mem_free(s.index_list_path);
    s.index_list_path = nullptr;
    s.index_list_path_count = 0;
}

// Name, position and held value stay; with mode 0 the lookups no longer use them.
void mat_index_end() {
    mat_index_detail::state.index_target_mode = 0;
    mat_index_drop_path();
}

// Clears the list flag as well, which mat_index_end leaves alone.
void mat_index_close_for_callee() {
    mat_index_detail::state.index_list_flag = false;
    mat_index_end();
}

// Also returns to the first element, so a later reading of the position finds no trace of the old
// one.
void mat_index_forget() {
    mat_index_home();
    mat_index_end();
}

void mat_index_home() { mat_index_set_position(0, 0); }

// ---- the object worked on ---------------------------------------------------------------------
static Value *find_index_target() {
    // The variable is looked up by directory and name on each use and no pointer to it is kept, so
    // one that was deleted or given a new value is noticed.
    const MatIndexState &s = mat_index_detail::state;
    return var_find_held(s.index_target_dir, s.index_target_name, s.index_target_length);
}

// Starts from the held object or the variable, follows the path down through nested lists and
// brings the position into range. It changes the position but not the mode or the path, even when
// it fails.
static ErrorCode resolve_indexed(Value **out) {
    Value *obj;
    if (mat_index().index_target_mode == 2) {
        obj = mat_index().index_held_value;
    } else if (mat_index().index_target_mode == 1 || mat_index().index_target_mode == 3) {
        obj = find_index_target();
    } else {
        return E_NONEXISTENT;
    }
    if (obj == nullptr) return E_NONEXISTENT;
    // Each step names an item of the list reached so far: positions 2 and 0 lead to item 2 of the
    // target, then to item 0 inside it.
    for (int k = 0; k < mat_index().index_list_path_count; k++) {
        ListValue *list = val_as_list(obj);
        // At the first step the target itself is no list, a plain type error. Further down it
        // means that the remembered path no longer fits the data.
        if (list == nullptr) return k == 0 ? E_INVALID_TYPE : E_INVALID_DATA;
        int pos = mat_index().index_list_path[k].position;
        // The list may have become shorter since the step was recorded.
        if (pos < 0 || pos >= list->count) return E_INVALID_DATA;
        obj = list->body->items[pos];
    }
    int rows, columns;
    if (RealMatrixValue *m = val_as_real_matrix(obj)) {
        rows = m->rows;
        columns = m->columns;
    } else if (ComplexMatrixValue *cm = val_as_complex_matrix(obj)) {
        rows = cm->rows;
        columns = cm->columns;
    } else if (ListValue *list = val_as_list(obj)) {
        // A list has one column, so the column is forced to 0 and a row past the end returns to 0.
        // An empty list also ends up at row 0, which holds no item: callers must check count
        // before using it.
        const int32_t row = mat_index().index_row;
        mat_index_set_position(row < 0 || row >= list->count ? 0 : row, 0);
        *out = obj;
        return E_NONE;
    } else {
        return mat_index().index_list_path_count == 0 ? E_INVALID_TYPE : E_INVALID_DATA;
    }
    // One bad coordinate resets both: at (3, 1) in a matrix that now has 2 rows, the position
    // becomes (0, 0) and not (0, 1).
    if (mat_index().index_row < 0 || mat_index().index_row >= rows || mat_index().index_column < 0 || mat_index().index_column >= columns)
        mat_index_home();
    *out = obj;
    return E_NONE;
}

// The editor cannot go on without its object, so an error closes it. A plain INDEX keeps its mode
// and reports the error again on the next use.
ErrorCode val_get_indexed_matrix(Value **out) {
    ErrorCode e = resolve_indexed(out);
    if (e != E_NONE && (mat_index().index_target_mode == 2 || mat_index().index_target_mode == 3))
        val_clear_indexed_matrix();
    return e;
}

ErrorCode val_get_indexed_matrix_own(Value **out) {
    // Checks the path first, which is why the walk below can follow it without tests of its own.
    ErrorCode e = val_get_indexed_matrix(out);
    if (e != E_NONE) return e;
    // Every list on the way down gets a body of its own too: the object is an
    // item of its parent, and a parent shared with another holder would show
    // the change there.
    Value *obj = mat_index().index_target_mode == 2 ? mat_index().index_held_value : find_index_target();
    for (int k = 0; k < mat_index().index_list_path_count; k++) {
        // The parent comes before the child: the item must be read from the parent's new body, or
        // the change would go into the one still shared.
        if (!val_unshare(obj)) return E_INSUFFICIENT_MEMORY;
        obj = val_as_list(obj)->body->items[mat_index().index_list_path[k].position];
    }
    if (!val_unshare(obj)) return E_INSUFFICIENT_MEMORY;
    *out = obj;
    return E_NONE;
}

// Ends the editor without storing X or putting a held object back, since there is no usable
// element left. The exit kind is cleared before the menu changes.
void val_clear_indexed_matrix() {
    menu_set_exit_kind(0);
    menu_set(5, -1);
    mat_index_end();
}

// Tells the variable store whether the variable it asks about is the one being indexed or edited.
static VarHold held_variable(int32_t dir, const char *name, int length) {
    const MatIndexState &s = mat_index_detail::state;
    // Mode 2 falls out here: its object is held by the editor and is not a variable.
    if (s.index_target_mode != VAR_HOLD_INDEXED && s.index_target_mode != VAR_HOLD_EDITED) return VAR_HOLD_NONE;
    // Directory and name must both agree, as a local variable can share its name with one at
    // another level.
    if (dir != s.index_target_dir || !alpha_text_equal(s.index_target_name, s.index_target_length, name, length))
        return VAR_HOLD_NONE;
    // The cast relies on the VarHold values being equal to the index modes.
    return static_cast<VarHold>(s.index_target_mode);
}

static void index_position(int32_t *row, int32_t *column) {
    *row = mat_index_detail::state.index_row;
    *column = mat_index_detail::state.index_column;
}

// Gives the variable store access to the index through three functions, without exposing the state
// record.
void mat_index_register() { var_set_index_hooks({held_variable, index_position, mat_index_set_position}); }

// Takes the position unchecked; resolve_indexed corrects one that is out of range at the next use.
void mat_index_set_position(int32_t row, int32_t column) {
    mat_index_detail::state.index_row = row;
    mat_index_detail::state.index_column = column;
}

// Brings back a saved INDEX on a named variable. The path array is taken over, not copied, and the
// present one is not freed, so the current path must have been dropped before. The array must come
// from the mem_ functions, which later grow and free it.
void mat_index_restore_named(const char *name, int length, int32_t dir, int32_t row, int32_t column, bool is_list,
                             IndexPathStep *path, int32_t path_count) {
    MatIndexState &s = mat_index_detail::state;
    std::memcpy(s.index_target_name, name, static_cast<size_t>(length));
    s.index_target_length = length;
    s.index_target_dir = dir;
    s.index_row = row;
    s.index_list_flag = is_list;
    // Keeps the rule that a list position has column 0.
    s.index_column = is_list ? 0 : column;
    s.index_list_path = path;
    s.index_list_path_count = path_count;
    s.index_target_mode = 1;
}

void mat_index_set_target_dir(int32_t dir) { mat_index_detail::state.index_target_dir = dir; }
void mat_index_set_list_top(int32_t top) { mat_index_detail::state.list_view_top = top; }
void mat_index_set_left_column(int32_t column) { mat_index_detail::state.index_view_left_column = column; }

void mat_index_clear_all() {
    // The name, directory and list flag stay as they were.
    MatIndexState &s = mat_index_detail::state;
    // Cleared before the held object is freed, so that mode 2 cannot lead to a value that is gone.
    s.index_target_mode = 0;
    mat_index_release();
    s.index_target_length = 0;
    mat_index_home();
    mat_index_drop_path();
    s.index_return_menu = -1;
    s.edit_element_shown = false;
    s.list_view_top = s.index_view_left_column = -1;
}

// The pointer is set to null so that a second release, or the next EDIT, does not free the object
// again.
void mat_index_release() {
    val_free(mat_index_detail::state.index_held_value);
    mat_index_detail::state.index_held_value = nullptr;
}

// ---- file-local helpers -------------------------------------------------------------------------
namespace {

// Set when a move runs out of its row or column into the next one.
constexpr int FLAG_MOVE_CROSSED = 76;
// Set when a move also passes the end of the whole object. mat_step_position sets it together with
// the crossed flag, while Up and Down in a list set it alone.
constexpr int FLAG_MOVE_WRAPPED = 77;

bool editor_open() { return mat_index_detail::state.index_target_mode == 2 || mat_index_detail::state.index_target_mode == 3; }
Value *x_value() { return stack_top_index() >= 0 ? stack_x() : nullptr; }
void set_move_flags(bool crossed, bool wrapped) { mat_set_move_flags(crossed, wrapped); }

// A list counts as one column with a row for each item, so an empty one has 0 rows. The object
// must be a matrix or a list, since the last branch does not test for it.
void object_size(Value *obj, int *rows, int *columns) {
    if (RealMatrixValue *m = val_as_real_matrix(obj)) {
        *rows = m->rows;
        *columns = m->columns;
    } else if (ComplexMatrixValue *c = val_as_complex_matrix(obj)) {
        *rows = c->rows;
        *columns = c->columns;
    } else {
        *rows = val_as_list(obj)->count;
        *columns = 1;
    }
}

// A real stack argument as a zero-based index: 1 for a string, 4 for other
// kinds, 7 for a value no index can have.
ErrorCode index_argument(Value *v, int32_t *out) {
    if (v == nullptr) return E_TOO_FEW_ARGUMENTS;
    if (v->kind == VK_STRING) return E_ALPHA_DATA_IS_INVALID;
    RealValue *r = val_as_real(v);
    if (r == nullptr) return E_INVALID_TYPE;
    // Users count from 1, so an argument of 1 comes out as 0.
    if (!val_real_to_index(r->x, out)) return E_DIMENSION_ERROR;
    return E_NONE;
}

ErrorCode two_index_arguments(int32_t *y, int32_t *x) {
    // This is the index of the top value, so two arguments need at least 1.
    if (stack_top_index() < 1) return E_TOO_FEW_ARGUMENTS;
    // X is checked before Y, so with two bad arguments the error is the one for X.
    if (ErrorCode e = index_argument(stack_x(), x)) return e;
    return index_argument(stack_y(), y);
}

// Stores v into the current element of obj, which has a body of its own
// all the way down.  Kinds were checked by check_storable.
ErrorCode store_checked(Value *obj, const Value *v) {
    if (ListValue *l = val_as_list(obj)) {
        // Copied before the old item is freed, so that a lack of memory leaves the list intact.
        Value *copy = val_duplicate(v);
        if (copy == nullptr) return E_INSUFFICIENT_MEMORY;
        val_free(l->body->items[mat_index_detail::state.index_row]);
        l->body->items[mat_index_detail::state.index_row] = copy;
        return E_NONE;
    }
    return mat_write_cell(obj, mat_index_detail::state.index_row, mat_index_detail::state.index_column, v);
}

// Kept apart from the store so that an unsuitable X is refused before the object is given a body
// of its own.
ErrorCode check_storable(Value *obj, const Value *v) {
    if (val_as_real_matrix(obj) != nullptr) {
        if (v->kind == VK_REAL || v->kind == VK_STRING) return E_NONE;
        return E_INVALID_TYPE;
    }
    if (val_as_complex_matrix(obj) != nullptr) {
        if (v->kind == VK_REAL || v->kind == VK_COMPLEX) return E_NONE;
        return v->kind == VK_STRING ? E_ALPHA_DATA_IS_INVALID : E_INVALID_TYPE;
    }
    // A list takes a value of whatever kind, but an empty one has no element to replace.
    return val_as_list(obj)->count == 0 ? E_NONEXISTENT : E_NONE;
}

// X into the current element, as STOEL: the stack is not changed.
ErrorCode store_x() {
    Value *obj;
    if (ErrorCode e = val_get_indexed_matrix(&obj)) return e;
    Value *x = x_value();
    if (x == nullptr) return E_TOO_FEW_ARGUMENTS;
    if (ErrorCode e = check_storable(obj, x)) return e;
    // Fetched again because the object to write may not be the one that was checked.
    if (ErrorCode e = val_get_indexed_matrix_own(&obj)) return e;
    return store_checked(obj, x);
}

// Steps up or down within the present size. The result of mat_step_position is ignored because it
// asks for a new row only on a step to the right.
ErrorCode i_move(int direction) {
    int rows, columns;
    if (ErrorCode e = mat_get_edit_size(&rows, &columns, nullptr)) return e;
    bool crossed, wrapped;
    // An empty list is treated as one row, which keeps the row at 0.
    mat_step_position(direction, rows < 1 ? 1 : rows, columns, &mat_index_detail::state.index_row, &mat_index_detail::state.index_column, &crossed, &wrapped);
    mat_set_move_flags(crossed, wrapped);
    return E_NONE;
}

// Appends a real 0 to the current list level and moves to it.
ErrorCode list_append() {
    Value *obj;
    if (ErrorCode e = val_get_indexed_matrix_own(&obj)) return e;
    ListValue *l = val_as_list(obj);
    if (ErrorCode e = val_redimension(l, l->count + 1, 1)) return e;
    // The count already includes the new item, so this is the item's index.
    mat_index_detail::state.index_row = l->count - 1;
    mat_index_detail::state.index_column = 0;
    set_move_flags(true, true);
    return E_NONE;
}

// Searches the current column from the current row to the last one, and pushes the value to X and
// its row, counted from 1, to Y. Rows above the current one are left out.
ErrorCode search_column(bool want_max) {
    Value *obj;
    if (ErrorCode e = val_get_indexed_matrix(&obj)) return e;
    RealMatrixValue *m = val_as_real_matrix(obj);
    if (m == nullptr) return E_INVALID_TYPE;
    // Starts from the far extreme so that the first cell replaces it. For a maximum over 5, 9, 9
    // from the first row, the result is 9 in row 3.
    CalcReal best = want_max ? REAL_NEG_HUGE : REAL_POS_HUGE;
    int best_row = 0;
    for (int r = mat_index_detail::state.index_row; r < m->rows; r++) {
        int cell = r * m->columns + mat_index_detail::state.index_column;
        // One text cell in the searched part ends the search with an error, before the stack is
        // touched.
        if (m->body->kinds[cell] != CK_NUMBER) return E_ALPHA_DATA_IS_INVALID;
        const CalcReal &x = m->body->cells[cell].number;
        // Ties go to the last such row.
        if (want_max ? x >= best : x <= best) {
            best = x;
            best_row = r;
        }
    }
    Value *x = val_new_real(best);
    Value *y = val_new_real(real_from_int(best_row + 1));
    // One of the two may have been made, so both are freed.
    if (x == nullptr || y == nullptr) {
        val_free(x);
        val_free(y);
        return E_INSUFFICIENT_MEMORY;
    }
    return stack_push_two(x, y);
}

// The editor's new X after INSR or DELR: 0 or (0, 0) by the object's kind.
Value *zero_for(Value *obj) {
    if (val_as_complex_matrix(obj) != nullptr) return val_new_complex(real_from_int(0), real_from_int(0));
    return val_new_real(real_from_int(0));
}

// The kind says how a cell is to be read, so it must travel with the cell. Texts change hands
// without being copied, which is why this cannot run out of memory.
void swap_real_cells(RealMatrixValue *a, int ca, RealMatrixValue *b, int cb) {
    MatrixCell t = a->body->cells[ca];
    a->body->cells[ca] = b->body->cells[cb];
    b->body->cells[cb] = t;
    uint8_t k = a->body->kinds[ca];
    a->body->kinds[ca] = b->body->kinds[cb];
    b->body->kinds[cb] = k;
}

// Real and imaginary part lie side by side at 2 * cell and 2 * cell + 1, and both are exchanged.
void swap_complex_cells(ComplexMatrixValue *a, int ca, ComplexMatrixValue *b, int cb) {
    for (int i = 0; i < 2; i++) {
        CalcReal t = a->body->cells[2 * ca + i];
        a->body->cells[2 * ca + i] = b->body->cells[2 * cb + i];
        b->body->cells[2 * cb + i] = t;
    }
}

// Exchanges rows r1 and r2 of a matrix or items of a list, cell kinds with
// them.
void swap_rows(Value *obj, int r1, int r2) {
    // Works in place, so callers must first give the object a body of its own.
    if (RealMatrixValue *m = val_as_real_matrix(obj)) {
        for (int c = 0; c < m->columns; c++)
            swap_real_cells(m, r1 * m->columns + c, m, r2 * m->columns + c);
    } else if (ComplexMatrixValue *z = val_as_complex_matrix(obj)) {
        for (int c = 0; c < z->columns; c++)
            swap_complex_cells(z, r1 * z->columns + c, z, r2 * z->columns + c);
    } else {
        ListValue *l = val_as_list(obj);
        // The item pointers are exchanged; the items themselves are neither copied nor freed.
        Value *t = l->body->items[r1];
        l->body->items[r1] = l->body->items[r2];
        l->body->items[r2] = t;
    }
}

// Moves row `from` to `to`, the rows between shifting one place.
void move_row(Value *obj, int from, int to) {
    // Done by neighbouring swaps, which keeps the order of the other rows: moving row 3 of a, b,
    // c, d to 1 gives a, d, b, c. With from equal to to nothing happens, and the same call with
    // the two exchanged undoes it.
    if (from < to) {
        for (int r = from; r < to; r++) swap_rows(obj, r, r + 1);
    } else {
        for (int r = from; r > to; r--) swap_rows(obj, r, r - 1);
    }
}

}  // namespace

// ---- shared helpers ---------------------------------------------------------------------------------
bool mat_step_position(int direction, int rows, int columns, int *row, int *column, bool *crossed,
                       bool *wrapped) {
    // Left and right run along a row into the next one, up and down along a
    // column into the next one.
    bool along_row = direction == MAT_STEP_LEFT || direction == MAT_STEP_RIGHT;
    int delta = direction == MAT_STEP_RIGHT || direction == MAT_STEP_DOWN ? 1 : -1;
    // Inner is the coordinate that the step changes, outer the one that changes when inner runs
    // out. This lets one piece of code serve the four directions.
    int *inner = along_row ? column : row, *outer = along_row ? row : column;
    int inner_count = along_row ? columns : rows, outer_count = along_row ? rows : columns;
    *crossed = *wrapped = false;
    *inner += delta;
    // Still inside the same row or column, so both flags stay false.
    if (*inner >= 0 && *inner < inner_count) return false;
    *inner = delta > 0 ? 0 : inner_count - 1;
    *crossed = true;
    *outer += delta;
    // Right from (0, 2) in a 2 by 3 matrix ends here at (1, 0), crossed but not wrapped.
    if (*outer >= 0 && *outer < outer_count) return false;
    *wrapped = true;
    // Right from the last element leaves the row equal to the row count, one past the end. The
    // caller must add that row before it uses the position. Without GROW the step goes back to the
    // first row.
    if (direction == MAT_STEP_RIGHT && flag_is_set(FLAG_GROW)) return true;   // the new last row
    *outer = delta > 0 ? 0 : outer_count - 1;
    return false;
}

void mat_set_move_flags(bool crossed, bool wrapped) {
    flag_put(FLAG_MOVE_CROSSED, crossed ? 1 : 0);
    flag_put(FLAG_MOVE_WRAPPED, wrapped ? 1 : 0);
}

// Failure is possible only on an empty stack, where the value has to be pushed.
ErrorCode mat_replace_x(Value *v) {
    if (stack_top_index() >= 0) {
        stack_replace_x(v);
        return E_NONE;
    }
    return stack_push_quiet(v);
}

// Does no checks: the object must have its own body and x must be a kind it can hold, since what
// is not a real is taken as a string here and as a complex number below.
ErrorCode mat_write_cell(Value *obj, int row, int column, const Value *x) {
    if (RealMatrixValue *m = val_as_real_matrix(obj)) {
        int cell = row * m->columns + column;
        if (const RealValue *r = val_as_real(const_cast<Value *>(x))) {
            val_matrix_set_number(m, cell, r->x);
            return E_NONE;
        }
        const StringValue *s = val_as_string(const_cast<Value *>(x));
        // Storing a text is the one write here that can fail.
        return val_matrix_set_text(m, cell, val_get_string_chars(s), s->length) ? E_NONE
                                                                                 : E_INSUFFICIENT_MEMORY;
    }
    ComplexMatrixValue *c = val_as_complex_matrix(obj);
    int cell = row * c->columns + column;
    if (const RealValue *r = val_as_real(const_cast<Value *>(x))) {
        c->body->cells[2 * cell] = r->x;
        // A real number replaces the whole complex cell, so the old imaginary part must go.
        c->body->cells[2 * cell + 1] = real_from_int(0);
    } else {
        const ComplexValue *z = val_as_complex(const_cast<Value *>(x));
        c->body->cells[2 * cell] = z->re;
        c->body->cells[2 * cell + 1] = z->im;
    }
    return E_NONE;
}

// Also brings the stored position into range, as the lookup does that. The object is returned only
// to callers that pass a place for it.
ErrorCode mat_get_edit_size(int *rows, int *columns, Value **object) {
    Value *obj;
    if (ErrorCode e = val_get_indexed_matrix(&obj)) return e;
    object_size(obj, rows, columns);
    if (object != nullptr) *object = obj;
    return E_NONE;
}

// Makes a new value that the caller owns, and sets *out only on success. Row and column must lie
// inside the object, except for an empty list.
ErrorCode mat_element_value(Value *obj, int row, int column, bool empty_zero, Value **out) {
    Value *v = nullptr;
    if (RealMatrixValue *m = val_as_real_matrix(obj)) {
        int cell = row * m->columns + column;
        if (m->body->kinds[cell] == CK_NUMBER) {
            v = val_new_real(m->body->cells[cell].number);
        } else {
            const char *text;
            int length;
            val_matrix_get_text_c(m, cell, &text, &length);
            v = val_new_string(text, length);
        }
    } else if (ComplexMatrixValue *c = val_as_complex_matrix(obj)) {
        int cell = row * c->columns + column;
        v = val_new_complex(c->body->cells[2 * cell], c->body->cells[2 * cell + 1]);
    } else if (ListValue *l = val_as_list(obj)) {
        // The editor needs something to show for an empty list and asks for 0 with empty_zero; OLD
        // passes false and gets the error.
        if (l->count == 0) {
            if (!empty_zero) return E_NONEXISTENT;
            v = val_new_real(real_from_int(0));
        } else {
            v = val_duplicate(l->body->items[row]);
        }
    } else {
        return E_INVALID_TYPE;
    }
    // One test covers the constructors and the copy in the branches above.
    if (v == nullptr) return E_INSUFFICIENT_MEMORY;
    *out = v;
    return E_NONE;
}

ErrorCode mat_path_push(int position, int top_row) {
    // The pointer is replaced only if this succeeds, so on failure the path is still complete.
    void *p = mem_realloc(mat_index_detail::state.index_list_path, sizeof(IndexPathStep) * (mat_index_detail::state.index_list_path_count + 1));
    if (p == nullptr) return E_INSUFFICIENT_MEMORY;
    mat_index_detail::state.index_list_path = static_cast<IndexPathStep *>(p);
    mat_index_detail::state.index_list_path[mat_index_detail::state.index_list_path_count++] = IndexPathStep{position, top_row};
    return E_NONE;
}

// The path must not be empty. The array is kept at its size until the last step is gone, then
// freed so that count 0 goes with a null pointer.
void mat_path_pop(int *position, int *top_row) {
    IndexPathStep s = mat_index_detail::state.index_list_path[--mat_index_detail::state.index_list_path_count];
    *position = s.position;
    *top_row = s.top_row;
    if (mat_index_detail::state.index_list_path_count == 0) {
        mem_free(mat_index_detail::state.index_list_path);
        mat_index_detail::state.index_list_path = nullptr;
    }
}

// Returns to the item from which the nested level was entered. Only lists can have nested levels,
// so the list flag is simply set. X is not changed, and the path must have at least one step.
void mat_leave_level() {
    int position, top;
    mat_path_pop(&position, &top);
    mat_index_detail::state.index_row = position;
    mat_index_detail::state.list_view_top = top;
    mat_index_detail::state.index_column = 0;
    mat_index_detail::state.index_list_flag = true;
}

// ---- INDEX ------------------------------------------------------------------------------------------
ErrorCode mat_resolve_target(CommandArg *arg, Value **value, int *length, int *scope) {
    // An indirect argument is replaced by the one it points to, so callers find the final name in
    // arg afterwards.
    if (arg_is_indirect(arg->kind)) {
        if (ErrorCode e = val_resolve_indirect_arg(arg)) return e;
    }
    if (arg->kind != AK_NAME) return E_INVALID_TYPE;
    *length = arg->length > 7 ? 7 : arg->length;
    // Names longer than 7 characters are looked up by their first 7, and callers get that length
    // too.
    DirSlot h = var_resolve(arg->payload.text, *length, false, false);
    Value *v = var_value_of_handle(h);
    if (v == nullptr) return E_NONEXISTENT;
    // The variable exists but may not be changed from here, and so cannot become a target.
    if (!var_handle_in_scope(h)) return E_VARIABLE_NOT_WRITABLE;
    if (v->kind != VK_REAL_MATRIX && v->kind != VK_COMPLEX_MATRIX && v->kind != VK_LIST)
        return E_INVALID_TYPE;
    // Packs two cases into one number: a local variable at level 3 gives -3, one without a level
    // gives its directory. Callers take 0 or less as local.
    int level = var_handle_level(h);
    *scope = level >= 0 ? -level : h.dir;
    *value = v;
    return E_NONE;
}

ErrorCode cmd_index(CommandArg *arg) {
    // INDEX would overwrite the state that the open editor is using.
    if (editor_open()) return E_RESTRICTED_OPERATION;
    Value *v;
    int length, scope;
    if (ErrorCode e = mat_resolve_target(arg, &v, &length, &scope)) return e;
    // An INDEX made at another program level is saved before a local variable replaces it; one at
    // the same level is simply replaced.
    if (scope <= 0 && mat_index_detail::state.index_target_mode == 1 && mat_index_detail::state.index_target_dir + rtn_depth() != 0) {
        if (ErrorCode e = rtn_save_matrix_edit()) return e;
    }
    // Nothing from here on can fail, so a refused INDEX leaves the former one in force.
    mat_index_detail::state.index_target_mode = 1;
    mat_index_detail::state.index_row = mat_index_detail::state.index_column = 0;
    mem_free(mat_index_detail::state.index_list_path);
    mat_index_detail::state.index_list_path = nullptr;
    mat_index_detail::state.index_list_path_count = 0;
    mat_index_detail::state.index_list_flag = v->kind == VK_LIST;
    set_move_flags(false, false);
    // Copied without a terminator; the length is stored beside it.
    std::memcpy(mat_index_detail::state.index_target_name, arg->payload.text, length);
    mat_index_detail::state.index_target_length = length;
    mat_index_detail::state.index_target_dir = scope;
    return E_NONE;
}

// ---- moves ------------------------------------------------------------------------------------------
ErrorCode cmd_i_plus(CommandArg *) { return i_move(MAT_STEP_DOWN); }
ErrorCode cmd_i_minus(CommandArg *) { return i_move(MAT_STEP_UP); }

// In a matrix this steps right and may add a row; in a list it enters the current item or appends
// under GROW. X is neither stored nor loaded, unlike in the editor's Right.
ErrorCode cmd_j_plus(CommandArg *) {
    Value *obj;
    if (ErrorCode e = val_get_indexed_matrix(&obj)) return e;
    if (ListValue *l = val_as_list(obj)) {
        if (l->count == 0 || mat_index_detail::state.index_row >= l->count) return E_NONEXISTENT;
        Value *item = l->body->items[mat_index_detail::state.index_row];
        if (item->kind == VK_REAL_MATRIX || item->kind == VK_COMPLEX_MATRIX || item->kind == VK_LIST) {
            // Comes first because it is the one step here that can fail; the position must still
            // be that of the parent if it does.
            if (ErrorCode e = mat_path_push(mat_index_detail::state.index_row, mat_index_detail::state.list_view_top)) return e;
            mat_index_detail::state.index_row = mat_index_detail::state.index_column = 0;
            mat_index_detail::state.index_list_flag = item->kind == VK_LIST;
            set_move_flags(false, false);
            return E_NONE;
        }
        if (mat_index_detail::state.index_row == l->count - 1 && flag_is_set(FLAG_GROW)) return list_append();
        // An item that is neither a matrix nor a list has nothing to enter. The editor's Right
        // beeps in this case.
        return E_INVALID_TYPE;
    }
    int rows, columns;
    object_size(obj, &rows, &columns);
    // Copies, so that a failed redimension leaves the current element where it was.
    int row = mat_index_detail::state.index_row, column = mat_index_detail::state.index_column;
    bool crossed, wrapped;
    if (mat_step_position(MAT_STEP_RIGHT, rows, columns, &row, &column, &crossed, &wrapped)) {
        ErrorCode e = val_get_indexed_matrix_own(&obj);
        if (e == E_NONE) e = val_redimension(obj, rows + 1, columns);
        if (e != E_NONE) return e;
    }
    mat_index_detail::state.index_row = row;
    mat_index_detail::state.index_column = column;
    mat_set_move_flags(crossed, wrapped);
    return E_NONE;
}

ErrorCode cmd_j_minus(CommandArg *) {
    Value *obj;
    if (ErrorCode e = val_get_indexed_matrix(&obj)) return e;
    if (val_as_list(obj) != nullptr) {
        // At the outermost level of a list nothing moves, but the flags are still cleared.
        if (mat_index_detail::state.index_list_path_count > 0) mat_leave_level();
        set_move_flags(false, false);
        return E_NONE;
    }
    int rows, columns;
    object_size(obj, &rows, &columns);
    bool crossed, wrapped;
    // Can work on the state itself: a step to the left does not ask for a new row, so nothing can
    // fail afterwards.
    mat_step_position(MAT_STEP_LEFT, rows, columns, &mat_index_detail::state.index_row, &mat_index_detail::state.index_column, &crossed, &wrapped);
    mat_set_move_flags(crossed, wrapped);
    return E_NONE;
}

// ---- position -----------------------------------------------------------------------------------------
ErrorCode cmd_stoij(CommandArg *) {
    Value *obj;
    if (ErrorCode e = val_get_indexed_matrix(&obj)) return e;
    int32_t i, j;
    // Y holds the row and X the column.
    if (ErrorCode e = two_index_arguments(&i, &j)) return e;
    int rows, columns;
    object_size(obj, &rows, &columns);
    // Both are zero-based here, so row 3 of a 3-row matrix arrives as 2 and passes. A list has one
    // column and thus accepts only column 1.
    if (i >= rows || j >= columns) return E_DIMENSION_ERROR;
    mat_index_detail::state.index_row = i;
    mat_index_detail::state.index_column = j;
    return E_NONE;
}

ErrorCode cmd_rclij(CommandArg *) {
    // Needs just an active index; the object itself is not looked up, and the stored position is
    // given counted from 1.
    if (mat_index_detail::state.index_target_mode == 0) return E_NONEXISTENT;
    Value *y = val_new_real(real_from_int(mat_index_detail::state.index_row + 1));
    Value *x = val_new_real(real_from_int(mat_index_detail::state.index_column + 1));
    if (x == nullptr || y == nullptr) {
        val_free(x);
        val_free(y);
        return E_INSUFFICIENT_MEMORY;
    }
    return stack_push_two(x, y);
}

// ---- elements -----------------------------------------------------------------------------------------
ErrorCode cmd_stoel(CommandArg *) { return store_x(); }

ErrorCode cmd_old(CommandArg *) {
    Value *obj;
    if (ErrorCode e = val_get_indexed_matrix(&obj)) return e;
    Value *v;
    // False makes an empty list report E_NONEXISTENT instead of giving 0.
    if (ErrorCode e = mat_element_value(obj, mat_index_detail::state.index_row, mat_index_detail::state.index_column, false, &v)) return e;
    return stack_push(v);
}

// Copies a block of Y rows and X columns that starts at the current element into a new matrix of
// the same kind.
ErrorCode cmd_getm(CommandArg *) {
    Value *obj;
    if (ErrorCode e = val_get_indexed_matrix(&obj)) return e;
    if (val_as_list(obj) != nullptr) return E_INVALID_TYPE;
    int32_t r, c;
    if (ErrorCode e = two_index_arguments(&r, &c)) return e;
    // Turns the zero-based arguments back into counts. 64 bits keep the + 1, and the sums in the
    // size test below, from overflowing.
    int64_t nr = int64_t{r} + 1, nc = int64_t{c} + 1;
    int rows, columns;
    object_size(obj, &rows, &columns);
    // The block must fit as a whole: from (1, 1) in a 4 by 4 matrix, 3 by 3 reaches the edge
    // exactly and 4 rows are refused.
    if (mat_index_detail::state.index_row + nr > rows || mat_index_detail::state.index_column + nc > columns) return E_DIMENSION_ERROR;
    Value *result;
    if (RealMatrixValue *m = val_as_real_matrix(obj)) {
        RealMatrixValue *n = val_new_real_matrix(static_cast<int>(nr), static_cast<int>(nc));
        if (n == nullptr) return E_INSUFFICIENT_MEMORY;
        for (int i = 0; i < nr; i++) {
            for (int j = 0; j < nc; j++) {
                // With 4 columns, a start at (1, 1) and a block 3 wide, i = 1 and j = 2 read cell
                // 2 * 4 + 1 + 2 = 11 and write cell 1 * 3 + 2 = 5.
                int from = (mat_index_detail::state.index_row + i) * columns + mat_index_detail::state.index_column + j, to = i * static_cast<int>(nc) + j;
                if (m->body->kinds[from] == CK_NUMBER) {
                    val_matrix_set_number(n, to, m->body->cells[from].number);
                } else {
                    const char *text;
                    int length;
                    val_matrix_get_text_c(m, from, &text, &length);
                    if (!val_matrix_set_text(n, to, text, length)) {
                        // The new matrix is not on the stack yet, so it is freed here and the
                        // arguments remain.
                        val_free(n);
                        return E_INSUFFICIENT_MEMORY;
                    }
                }
            }
        }
        result = n;
    } else {
        ComplexMatrixValue *z = val_as_complex_matrix(obj);
        ComplexMatrixValue *n = val_new_complex_matrix(static_cast<int>(nr), static_cast<int>(nc));
        if (n == nullptr) return E_INSUFFICIENT_MEMORY;
        // The same mapping as for real cells, with k choosing the real or the imaginary part.
        for (int i = 0; i < nr; i++)
            for (int j = 0; j < nc; j++)
                for (int k = 0; k < 2; k++)
                    n->body->cells[2 * (i * nc + j) + k] =
                        z->body->cells[2 * ((mat_index_detail::state.index_row + i) * columns + mat_index_detail::state.index_column + j) + k];
        result = n;
    }
    return stack_binary_result(result);
}

// Writes the matrix in X over the block that starts at the current element. X stays on the stack.
// Both branches do what can fail before the first cell changes, so the block is written whole or
// not at all.
ErrorCode cmd_putm(CommandArg *) {
    Value *obj;
    if (ErrorCode e = val_get_indexed_matrix(&obj)) return e;
    Value *x = x_value();
    if (x == nullptr) return E_TOO_FEW_ARGUMENTS;
    if (val_as_list(obj) != nullptr) return E_INVALID_TYPE;
    if (x->kind == VK_STRING) return E_ALPHA_DATA_IS_INVALID;
    if (x->kind != VK_REAL_MATRIX && x->kind != VK_COMPLEX_MATRIX) return E_INVALID_TYPE;
    int rows, columns, xr, xc;
    object_size(obj, &rows, &columns);
    object_size(x, &xr, &xc);
    // A block that would reach past an edge is refused, not cut off.
    if (int64_t{mat_index_detail::state.index_row} + xr > rows || int64_t{mat_index_detail::state.index_column} + xc > columns) return E_DIMENSION_ERROR;
    if (ComplexMatrixValue *z = val_as_complex_matrix(obj)) {
        if (RealMatrixValue *rx = val_as_real_matrix(x)) {
            // Complex cells hold numbers only, so the whole source is checked before anything is
            // written.
            if (val_matrix_has_strings(rx)) return E_ALPHA_DATA_IS_INVALID;
        }
        if (ErrorCode e = val_get_indexed_matrix_own(&obj)) return e;
        // Taken again, since the pointer from before may not be the object that now has its own
        // body.
        z = val_as_complex_matrix(obj);
        for (int i = 0; i < xr; i++) {
            for (int j = 0; j < xc; j++) {
                int to = (mat_index_detail::state.index_row + i) * columns + mat_index_detail::state.index_column + j, from = i * xc + j;
                if (RealMatrixValue *rx = val_as_real_matrix(x)) {
                    z->body->cells[2 * to] = rx->body->cells[from].number;
                    // Real cells arrive as complex numbers with imaginary part 0.
                    z->body->cells[2 * to + 1] = real_from_int(0);
                } else {
                    ComplexMatrixValue *zx = val_as_complex_matrix(x);
                    z->body->cells[2 * to] = zx->body->cells[2 * from];
                    z->body->cells[2 * to + 1] = zx->body->cells[2 * from + 1];
                }
            }
        }
        return E_NONE;
    }
    if (x->kind == VK_COMPLEX_MATRIX) return E_INVALID_TYPE;
    // A working copy of X with texts of its own: its cells are exchanged with
    // the block, so the replaced texts leave with the copy.
    Value *work = val_duplicate(x);
    if (work == nullptr || !val_unshare(work)) {
        val_free(work);
        return E_INSUFFICIENT_MEMORY;
    }
    // Done before the first swap; after it nothing can fail, as the swaps only exchange cells.
    ErrorCode e = val_get_indexed_matrix_own(&obj);
    if (e != E_NONE) {
        val_free(work);
        return e;
    }
    RealMatrixValue *m = val_as_real_matrix(obj), *w = val_as_real_matrix(work);
    for (int i = 0; i < xr; i++)
        for (int j = 0; j < xc; j++)
            swap_real_cells(m, (mat_index_detail::state.index_row + i) * columns + mat_index_detail::state.index_column + j, w, i * xc + j);
    val_free(work);
    return E_NONE;
}

ErrorCode cmd_r_swap_r(CommandArg *) {
    Value *obj;
    if (ErrorCode e = val_get_indexed_matrix(&obj)) return e;
    int32_t a, b;
    if (ErrorCode e = two_index_arguments(&a, &b)) return e;
    if (val_as_list(obj) != nullptr) return E_INVALID_TYPE;
    int rows, columns;
    object_size(obj, &rows, &columns);
    if (a >= rows || b >= rows) return E_DIMENSION_ERROR;
    // Equal rows need no change, which also spares a shared matrix the copy.
    if (a == b) return E_NONE;
    if (ErrorCode e = val_get_indexed_matrix_own(&obj)) return e;
    swap_rows(obj, a, b);
    return E_NONE;
}

// Inserts a row of zeros, or an item 0, before the current one and leaves the position on it.
ErrorCode cmd_insr(CommandArg *) {
    Value *obj;
    if (ErrorCode e = val_get_indexed_matrix(&obj)) return e;
    bool editing = editor_open();
    if (editing && stack_top_index() >= 0) {
        // The current row is about to move down, so an edit still in X must go into it first. An
        // empty list has no element for it, which is no error here.
        ErrorCode e = store_x();
        if (e != E_NONE && e != E_NONEXISTENT) return e;
        // Storing may have given the object a new body, so the earlier pointer is not used
        // further.
        if (ErrorCode f = val_get_indexed_matrix(&obj)) return f;
    }
    Value *prepared = nullptr;
    if (editing) {
        // Made before the object grows, so that a lack of memory cannot leave a new row with the
        // old element in X.
        prepared = zero_for(obj);
        if (prepared == nullptr) return E_INSUFFICIENT_MEMORY;
    }
    int rows, columns;
    object_size(obj, &rows, &columns);
    if (mat_index_detail::state.index_row >= rows) mat_index_detail::state.index_row = rows > 0 ? rows - 1 : 0;
    if (mat_index_detail::state.index_column >= columns) mat_index_detail::state.index_column = columns - 1;
    ErrorCode e = val_get_indexed_matrix_own(&obj);
    // rows keeps the old count, which is also the index of the row just added. With 3 rows and the
    // current one at 1, row 3 moves to 1 and the old rows 1 and 2 become 2 and 3.
    if (e == E_NONE) e = val_redimension(obj, rows + 1, columns);
    if (e != E_NONE) {
        val_free(prepared);
        return e;
    }
    // The new row of zeros is the last one: move it up to the current row.
    move_row(obj, rows, mat_index_detail::state.index_row);
    // Outside the editor nothing was prepared and X is left alone.
    if (prepared != nullptr && (e = mat_replace_x(prepared)) != E_NONE) return e;
    exec_pend_lift_disable(true);
    return E_NONE;
}

// Deletes the current row or item by moving it to the end and cutting it off there.
ErrorCode cmd_delr(CommandArg *) {
    Value *obj;
    if (ErrorCode e = val_get_indexed_matrix(&obj)) return e;
    int rows, columns;
    object_size(obj, &rows, &columns);
    bool is_list = val_as_list(obj) != nullptr;
    // A matrix keeps at least one row, while a list may become empty.
    if (!is_list && rows == 1) return E_DIMENSION_ERROR;
    // Nothing to delete in an empty list.
    if (is_list && rows == 0) return E_NONEXISTENT;
    // The index normally stays and then names the row that moved up. After the last row is deleted
    // it goes one back: with 3 rows, 2 becomes 1, but 1 stays 1.
    int kept = mat_index_detail::state.index_row == rows - 1 ? (mat_index_detail::state.index_row > 0 ? mat_index_detail::state.index_row - 1 : 0) : mat_index_detail::state.index_row;
    Value *prepared = nullptr;
    if (editor_open()) {
        // The element that will be current, read before the row goes.
        // A list losing its only item leaves 0 in X.
        int source = mat_index_detail::state.index_row == rows - 1 ? mat_index_detail::state.index_row - 1 : mat_index_detail::state.index_row + 1;
        if (source < 0) {
            prepared = val_new_real(real_from_int(0));
            if (prepared == nullptr) return E_INSUFFICIENT_MEMORY;
        } else if (ErrorCode e = mat_element_value(obj, source, mat_index_detail::state.index_column, true, &prepared)) {
            return e;
        }
    }
    ErrorCode e = val_get_indexed_matrix_own(&obj);
    if (e != E_NONE) {
        val_free(prepared);
        return e;
    }
    move_row(obj, mat_index_detail::state.index_row, rows - 1);
    e = val_redimension(obj, rows - 1, columns);
    if (e != E_NONE) {
        // Puts the row back in its place, so that a failed DELR changes nothing in the order.
        move_row(obj, rows - 1, mat_index_detail::state.index_row);
        val_free(prepared);
        return e;
    }
    if (prepared != nullptr) {
        if ((e = mat_replace_x(prepared)) != E_NONE) return e;
        exec_pend_lift_disable(true);
    }
    // Set last, because the moves above still need the index of the deleted row.
    mat_index_detail::state.index_row = kept;
    return E_NONE;
}

ErrorCode cmd_max(CommandArg *) { return search_column(true); }
ErrorCode cmd_min(CommandArg *) { return search_column(false); }

ErrorCode cmd_find(CommandArg *) {
    Value *x = x_value();
    if (x == nullptr) return E_TOO_FEW_ARGUMENTS;
    // A matrix in X is refused. Other kinds that the object cannot contain simply find nothing and
    // give E_NO.
    if (x->kind == VK_REAL_MATRIX || x->kind == VK_COMPLEX_MATRIX) return E_INVALID_TYPE;
    Value *obj;
    if (ErrorCode e = val_get_indexed_matrix(&obj)) return e;
    if (val_as_list(obj) != nullptr) return E_INVALID_TYPE;
    int rows, columns;
    object_size(obj, &rows, &columns);
    // Goes row by row from the first cell, whatever the current position is, so a repeated FIND
    // stops at the same element.
    for (int cell = 0; cell < rows * columns; cell++) {
        bool match = false;
        if (RealMatrixValue *m = val_as_real_matrix(obj)) {
            if (RealValue *r = val_as_real(x)) {
                // The kind is tested first, so that a text cell is not compared as a number.
                match = m->body->kinds[cell] == CK_NUMBER && m->body->cells[cell].number == r->x;
            } else if (StringValue *s = val_as_string(x)) {
                if (m->body->kinds[cell] != CK_NUMBER) {
                    const char *text;
                    int length;
                    val_matrix_get_text_c(m, cell, &text, &length);
                    match = length == s->length && std::memcmp(text, val_get_string_chars(s), length) == 0;
                }
            }
        } else if (ComplexValue *z = val_as_complex(x)) {
            ComplexMatrixValue *c = val_as_complex_matrix(obj);
            match = c->body->cells[2 * cell] == z->re && c->body->cells[2 * cell + 1] == z->im;
        }
        if (match) {
            // Undoes the row-by-row numbering: cell 7 with 3 columns is row 2, column 1. The
            // position moves only on a match.
            mat_index_detail::state.index_row = cell / columns;
            mat_index_detail::state.index_column = cell % columns;
            return E_YES;
        }
    }
    // Yes and no are answers that travel as result codes, not errors.
    return E_NO;
}
