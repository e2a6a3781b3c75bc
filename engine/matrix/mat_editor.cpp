/*
 * Lets the user walk through a matrix or list with a copy of the current element in X. Opening
 * makes the first element's value, sets the index state shared with the INDEX commands, then puts
 * that value in X and shows the editor menu. A move compares X with the element it came from,
 * stores it if it differs, and then loads the next element. Leaving stores X through cmd_stoel
 * and, after EDIT, puts the edited object back in X. An editor already open must be closed before
 * another one opens, as both would use the same state.
 */
#include "matrix/mat_editor.h"
#include "core/command_handlers.h"

#include <cstring>

#include "core/command_arg.h"
#include "core/command_numbers.h"
#include "core/exec.h"
#include "core/rtn.h"
#include "display/disp_bitmap.h"
#include "display/disp_error.h"
#include "display/menus.h"
#include "display/print_trace.h"
#include "matrix/mat_index.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "numbers/redim.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "numbers/value_compare.h"
#include "memory/variables.h"

namespace {

constexpr int DIR_LEFT = MAT_STEP_LEFT, DIR_RIGHT = MAT_STEP_RIGHT, DIR_UP = MAT_STEP_UP, DIR_DOWN = MAT_STEP_DOWN;

int goto_row = 1;   // the answer to GOTO Row while GOTO Column asks

// Mode 2 edits the object kept in index_held_value, mode 3 a named variable. Mode 1 is a plain
// INDEX and 0 means nothing is indexed.
bool editor_open() { return mat_index_detail::state.index_target_mode == 2 || mat_index_detail::state.index_target_mode == 3; }
// Null on an empty stack, which the moves take as "nothing to store".
Value *x_value() { return stack_top_index() >= 0 ? stack_x() : nullptr; }

void set_move_flags(bool crossed, bool wrapped) { mat_set_move_flags(crossed, wrapped); }

bool is_container(const Value *v) {
    return v->kind == VK_REAL_MATRIX || v->kind == VK_COMPLEX_MATRIX || v->kind == VK_LIST;
}

ErrorCode put_x(Value *v) { return mat_replace_x(v); }

// Pointer and count are reset together, since mat_path_push grows whatever array the pointer
// names.
void clear_path() {
    mem_free(mat_index_detail::state.index_list_path);
    mat_index_detail::state.index_list_path = nullptr;
    mat_index_detail::state.index_list_path_count = 0;
}

// The move that beeps still returns E_NONE, so a running program learns of it from the move flags
// alone.
void beep_unless_running() {
    if (!exec_program_running()) disp_beep_error();
}

void show_now(ErrorCode e) {
    disp_show_error(e);
    disp_flush();
}

// The common end of opening: the editor menu, its exit, trace and lift.
// The equation matrices' keys return to their own menu and print no trace.
void finish_open(bool simq_entry) {
    // Read before menu_set_level below replaces it. A matrix menu is remembered as the place to
    // return to; other menus give -1, which leaves no menu behind.
    int app = menu_state().levels[MENU_LEVEL_APP];
    if (simq_entry) mat_index_detail::state.index_return_menu = MENUID_MATRIX_SIMQ;
    else mat_index_detail::state.index_return_menu = app >= MENUID_MATRIX1 && app <= MENUID_MATRIX_SIMQ ? app : -1;
    menu_set_level(MENU_LEVEL_APP, MENUID_MATRIX_EDIT1, false);
    // Ties the menu to mat_exit_editor, the handler that mat_editor_register installs for this
    // kind.
    menu_set_exit_kind(MENU_EXIT_MATRIX_EDITOR);
    if (!simq_entry) stack_trace_print();
    // The moves pass true here; opening does so only with the dynamic stack on or with lift
    // already disabled.
    exec_pend_lift_disable(flag_is_set(FLAG_DYNAMIC_STACK) || flag_is_set(FLAG_LIFT_DISABLED));
}

// The equation matrices' keys keep GROW/WRAP and the move flags.
void start_state(int mode, bool is_list, bool keep_flags = false) {
    mat_index_detail::state.index_target_mode = mode;
    clear_path();
    mat_index_detail::state.index_row = mat_index_detail::state.index_column = 0;
    mat_index_detail::state.index_list_flag = is_list;
    mat_index_detail::state.list_view_top = -1;
    mat_index_detail::state.index_view_left_column = -1;
    // Position and path have been reset by now; what follows touches just the flags that the
    // equation keys keep.
    if (keep_flags) return;
    flag_clear(FLAG_GROW);
    set_move_flags(false, false);
}

// Whether X differs from the cell at the current position of a matrix; 4 or
// 1 for an X the matrix cannot hold.
ErrorCode x_changed_in_matrix(Value *obj, const Value *x, bool *changed) {
    *changed = false;
    // With an empty stack there is no edit to store, so the move goes ahead as a pure read.
    if (x == nullptr) return E_NONE;
    if (RealMatrixValue *m = val_as_real_matrix(obj)) {
        // Cells lie row by row: row 2, column 1 of a matrix with 3 columns is cell 2 * 3 + 1 = 7.
        int cell = mat_index_detail::state.index_row * m->columns + mat_index_detail::state.index_column;
        bool text = m->body->kinds[cell] != CK_NUMBER;
        // A number over a text cell is a change in itself; the short circuit then leaves the
        // cell's number unread.
        if (const RealValue *r = val_as_real(const_cast<Value *>(x))) {
            *changed = text || m->body->cells[cell].number != r->x;
            return E_NONE;
        }
        if (const StringValue *s = val_as_string(const_cast<Value *>(x))) {
            if (!text) {
                *changed = true;
            } else {
                const char *t;
                int length;
                val_matrix_get_text_c(m, cell, &t, &length);
                *changed = length != s->length || std::memcmp(t, val_get_string_chars(s), length) != 0;
            }
            return E_NONE;
        }
        // Refused before the caller has changed anything, so the cursor stays on the element and X
        // can be corrected.
        return E_INVALID_TYPE;
    }
    ComplexMatrixValue *c = val_as_complex_matrix(obj);
    int cell = mat_index_detail::state.index_row * c->columns + mat_index_detail::state.index_column;
    // A complex cell takes two reals, the real part first: cell 3 is at 6 and 7.
    const CalcReal &re = c->body->cells[2 * cell], &im = c->body->cells[2 * cell + 1];
    // A real X matches a complex cell only if the cell's imaginary part is zero, because storing
    // it would set that part to 0.
    if (const RealValue *r = val_as_real(const_cast<Value *>(x))) {
        *changed = re != r->x || !real_iszero(im);
        return E_NONE;
    }
    if (const ComplexValue *z = val_as_complex(const_cast<Value *>(x))) {
        *changed = re != z->re || im != z->im;
        return E_NONE;
    }
    return x->kind == VK_STRING ? E_ALPHA_DATA_IS_INVALID : E_INVALID_TYPE;
}

// The steps that can fail for memory come before the position changes: a body of its own, the
// added row, the next element's value and the write. The old position must last until the write,
// as X belongs to the element being left.
ErrorCode move_in_matrix(Value *obj, int direction) {
    bool changed;
    if (ErrorCode e = x_changed_in_matrix(obj, x_value(), &changed)) return e;
    if (changed) {
        if (ErrorCode e = val_get_indexed_matrix_own(&obj)) return e;
    }
    int rows, columns;
    mat_get_edit_size(&rows, &columns, nullptr);
    int row = mat_index_detail::state.index_row, column = mat_index_detail::state.index_column;
    bool crossed, wrapped;
    // Works on copies of the position. True means GROW asks for a new row: Right from (1, 2) of a
    // 2 by 3 matrix gives (2, 0), which exists only after the redimension to 3 rows.
    if (mat_step_position(direction, rows, columns, &row, &column, &crossed, &wrapped)) {
        // A changed X has already given the matrix its own body above.
        if (!changed) {
            if (ErrorCode e = val_get_indexed_matrix_own(&obj)) return e;
        }
        if (ErrorCode e = val_redimension(obj, rows + 1, columns)) return e;
    }
    // False when a wrap ends where it began, as in a 1 by 1 matrix. X then stays as it is.
    bool moved = row != mat_index_detail::state.index_row || column != mat_index_detail::state.index_column;
    Value *next = nullptr;
    if (moved) {
        // Made before the write, so that running out of memory here leaves the old cell untouched.
        if (ErrorCode e = mat_element_value(obj, row, column, true, &next)) return e;
    }
    if (changed) {
        if (ErrorCode e = mat_write_cell(obj, mat_index_detail::state.index_row, mat_index_detail::state.index_column, x_value())) {
            val_free(next);
            return e;
        }
    }
    mat_index_detail::state.index_row = row;
    mat_index_detail::state.index_column = column;
    set_move_flags(crossed, wrapped);
    if (moved) {
        if (ErrorCode e = put_x(next)) return e;
    }
    // The next number keyed in then overwrites the element shown instead of lifting it.
    exec_pend_lift_disable(true);
    stack_trace_print();
    return E_NONE;
}

// Stores a changed X into the current list item; the list gets a body of
// its own first.
ErrorCode write_list_item(Value **obj, Value *copy) {
    // On failure the copy still belongs to the caller. On success the list owns it, and *obj is
    // the object that was written.
    if (ErrorCode e = val_get_indexed_matrix_own(obj)) return e;
    ListValue *l = val_as_list(*obj);
    val_free(l->body->items[mat_index_detail::state.index_row]);
    l->body->items[mat_index_detail::state.index_row] = copy;
    return E_NONE;
}

// A list is walked vertically: Up and Down go from item to item, Right enters a nested matrix or
// list or appends under GROW, and Left returns to the parent.
ErrorCode move_in_list(Value *obj, int direction) {
    ListValue *list = val_as_list(obj);
    // The outermost level has no parent. This returns before X is compared or stored.
    if (direction == DIR_LEFT && mat_index_detail::state.index_list_path_count == 0) {
        beep_unless_running();
        set_move_flags(false, false);
        return E_NONE;
    }
    Value *x = x_value();
    // An empty list has no item to compare with, so X is not stored there.
    if (x != nullptr && list->count > 0 && !val_equal(x, list->body->items[mat_index_detail::state.index_row])) {
        Value *copy = val_duplicate(x);
        if (copy == nullptr) return E_INSUFFICIENT_MEMORY;
        if (ErrorCode e = write_list_item(&obj, copy)) {
            val_free(copy);
            return e;
        }
        // The write may have given the list a new body, so the pointer is taken again before the
        // items are read below.
        list = val_as_list(obj);
    }
    Value *next = nullptr;
    bool crossed = false, wrapped = false;
    int index = mat_index_detail::state.index_row;
    // An empty list has no item to step to. Right with GROW creates the first one and shows 0;
    // otherwise the move beeps, and Up and Down count as a wrap.
    if (list->count == 0 && direction != DIR_LEFT) {
        if (direction == DIR_RIGHT && flag_is_set(FLAG_GROW)) {
            if (ErrorCode e = val_get_indexed_matrix_own(&obj)) return e;
            if (ErrorCode e = val_redimension(obj, 1, 1)) return e;
            index = 0;
            crossed = wrapped = true;
            next = val_new_real(real_from_int(0));
            if (next == nullptr) return E_INSUFFICIENT_MEMORY;
        } else {
            beep_unless_running();
            index = 0;
            wrapped = direction != DIR_RIGHT;
        }
    } else if (direction == DIR_DOWN || direction == DIR_UP) {
        // Both ends wrap: in a list of 3, Down from 2 goes to 0 and Up from 0 goes to 2. Only the
        // wrapped flag reports it; crossed stays false.
        index += direction == DIR_DOWN ? 1 : -1;
        if (index >= list->count) {
            index = 0;
            wrapped = true;
        } else if (index < 0) {
            index = list->count - 1;
            wrapped = true;
        }
        // In a list of one item the index returns to where it was and X already shows the item,
        // unless the stack is empty.
        if (index != mat_index_detail::state.index_row || x == nullptr) {
            next = val_duplicate(list->body->items[index]);
            if (next == nullptr) return E_INSUFFICIENT_MEMORY;
        }
    } else if (direction == DIR_RIGHT) {
        // Read after X was stored, so a matrix or list just put into this item can be entered at
        // once.
        Value *item = list->body->items[mat_index_detail::state.index_row];
        if (is_container(item)) {
            // The nested element is made before the path grows; if the push fails, the value is
            // freed and the level shown is unchanged.
            if (ErrorCode e = mat_element_value(item, 0, 0, true, &next)) return e;
            if (ErrorCode e = mat_path_push(mat_index_detail::state.index_row, mat_index_detail::state.list_view_top)) {
                val_free(next);
                return e;
            }
            index = 0;
            mat_index_detail::state.index_column = 0;
            mat_index_detail::state.index_list_flag = item->kind == VK_LIST;
            mat_index_detail::state.list_view_top = -1;
        } else if (mat_index_detail::state.index_row == list->count - 1 && flag_is_set(FLAG_GROW)) {
            if (ErrorCode e = val_get_indexed_matrix_own(&obj)) return e;
            if (ErrorCode e = val_redimension(obj, list->count + 1, 1)) return e;
            list = val_as_list(obj);
            index = list->count - 1;
            crossed = wrapped = true;
            next = val_new_real(real_from_int(0));
            if (next == nullptr) return E_INSUFFICIENT_MEMORY;
        } else {
            beep_unless_running();
        }
    } else {
        // Left with a nested level open: back to the parent list.
        int position, top;
        // The path is shortened first because val_get_indexed_matrix follows it: with one step
        // less it finds the parent list.
        mat_path_pop(&position, &top);
        Value *parent;
        ErrorCode e = val_get_indexed_matrix(&parent);
        if (e == E_NONE) {
            ListValue *pl = val_as_list(parent);
            // Keeps the remembered position inside the parent, should that have become shorter.
            if (position >= pl->count) position = pl->count - 1;
            next = val_duplicate(pl->body->items[position]);
            if (next == nullptr) e = E_INSUFFICIENT_MEMORY;
        }
        if (e != E_NONE) {
            // Out of memory comes from copying the item, so the nested level is put back. Other
            // errors come from val_get_indexed_matrix, which has then ended the editor and dropped
            // the path.
            if (e == E_INSUFFICIENT_MEMORY) mat_path_push(position, top);
            return e;
        }
        index = position;
        mat_index_detail::state.list_view_top = top;
        mat_index_detail::state.index_column = 0;
        mat_index_detail::state.index_list_flag = true;
    }
    if (next != nullptr) {
        if (ErrorCode e = put_x(next)) return e;
    }
    mat_index_detail::state.index_row = index;
    set_move_flags(crossed, wrapped);
    exec_pend_lift_disable(true);
    stack_trace_print();
    return E_NONE;
}

}  // namespace

// ---- opening ---------------------------------------------------------------------------------------
ErrorCode mat_close_open_editor() {
    // Goes through the menu level, so that the exit handler stores X. Its error is handed on and
    // stops the opening that asked for this.
    if (!editor_open()) return E_NONE;
    return menu_set_level(MENU_LEVEL_APP, -1, false);
}

ErrorCode cmd_edit(CommandArg *) {
    if (ErrorCode e = mat_close_open_editor()) return e;
    // Read after the close, which puts an object opened by EDIT back in X; a second EDIT therefore
    // opens that object again.
    Value *x = x_value();
    if (x == nullptr) return E_TOO_FEW_ARGUMENTS;
    if (!is_container(x)) return E_INVALID_TYPE;
    Value *first;
    // Made before any state changes, so a lack of memory leaves the stack and index as they were.
    if (ErrorCode e = mat_element_value(x, 0, 0, true, &first)) return e;
    start_state(2, x->kind == VK_LIST);
    val_free(mat_index_detail::state.index_held_value);
    mat_index_detail::state.index_held_value = x;   // leaves the stack without passing through LASTx
    // Overwrites the slot without freeing it, as the object there now belongs to index_held_value.
    stack_put_x(first);
    finish_open(false);
    return E_NONE;
}

ErrorCode mat_open_named(const char *name, int length, int scope, bool is_local, bool simq_entry) {
    if (ErrorCode e = mat_close_open_editor()) return e;
    DirSlot h = var_resolve(name, length, false, false);
    Value *v = var_value_of_handle(h);
    if (v == nullptr) return E_NONEXISTENT;
    Value *first;
    if (ErrorCode e = mat_element_value(v, 0, 0, true, &first)) return e;
    return mat_open_named_with(name, length, scope, is_local, simq_entry, first);
}

ErrorCode mat_open_named_with(const char *name, int length, int scope, bool is_local, bool simq_entry,
                              Value *first) {
    // first is owned from here on, so each early return up to put_x frees it.
    if (ErrorCode e = mat_close_open_editor()) {
        val_free(first);
        return e;
    }
    Value *v = var_value_of_handle(var_resolve(name, length, false, false));
    if (v == nullptr) {
        val_free(first);
        return E_NONEXISTENT;
    }
    // A local variable's scope is its level negated, so the sum is 0 when the active INDEX belongs
    // to the current level: -2 + 2. Otherwise that INDEX is saved before the state below is
    // overwritten.
    if (is_local && mat_index_detail::state.index_target_mode == 1 && mat_index_detail::state.index_target_dir + rtn_depth() != 0) {
        if (ErrorCode e = rtn_save_matrix_edit()) {
            val_free(first);
            return e;
        }
    }
    start_state(3, v->kind == VK_LIST, simq_entry);
    std::memcpy(mat_index_detail::state.index_target_name, name, length);
    mat_index_detail::state.index_target_length = length;
    mat_index_detail::state.index_target_dir = scope;
    if (ErrorCode e = put_x(first)) {
        // Without an element in X the editor must not count as open.
        mat_index_detail::state.index_target_mode = 0;
        return e;
    }
    finish_open(simq_entry);
    return E_NONE;
}

ErrorCode cmd_editn(CommandArg *arg) {
    // Closed before the name is resolved, because storing X can change the variable that is about
    // to be looked up.
    if (ErrorCode e = mat_close_open_editor()) return e;
    Value *v;
    int length, scope;
    if (ErrorCode e = mat_resolve_target(arg, &v, &length, &scope)) return e;
    return mat_open_named(arg->payload.text, length, scope, scope <= 0, false);
}

// ---- moving -----------------------------------------------------------------------------------------
ErrorCode mat_move_cursor(int direction) {
    Value *obj;
    if (ErrorCode e = val_get_indexed_matrix(&obj)) return e;
    // This also serves a plain INDEX, whose object val_get_indexed_matrix finds in the same way.
    if (val_as_list(obj) != nullptr) return move_in_list(obj, direction);
    return move_in_matrix(obj, direction);
}

ErrorCode cmd_left(CommandArg *) { return mat_move_cursor(DIR_LEFT); }
ErrorCode cmd_right(CommandArg *) { return mat_move_cursor(DIR_RIGHT); }
ErrorCode cmd_up(CommandArg *) { return mat_move_cursor(DIR_UP); }
ErrorCode cmd_down(CommandArg *) { return mat_move_cursor(DIR_DOWN); }

void mat_goto_element(int row, int column) {
    int rows, columns;
    if (ErrorCode e = mat_get_edit_size(&rows, &columns, nullptr)) return show_now(e);
    // An empty list reports 0 rows but is still shown as one position.
    if (rows == 0) rows = 1;
    if (row < 1 || row > rows || column < 1 || column > columns) return show_now(E_DIMENSION_ERROR);
    mat_index_detail::state.index_row = row - 1;
    mat_index_detail::state.index_column = column - 1;
    // Makes the push in cmd_old replace the old element in X rather than lift it.
    if (stack_top_index() >= 0) flag_set(FLAG_LIFT_DISABLED);
    CommandArg none;
    if (ErrorCode e = cmd_old(&none)) show_now(e);
    flag_set(FLAG_LIFT_DISABLED);
    exec_pend_lift_disable(true);
}

bool mat_goto_answer(int command, CommandArg *arg) {
    int32_t n;
    if (ErrorCode e = val_arg_to_int(arg, &n)) {
        show_now(e);
        return false;
    }
    // The second answer: it joins the row remembered from the first one, and false ends the
    // prompting.
    if (command == CMD_GOTO_COLUMN) {
        if (print_tracing()) print_trace_command(command, arg);
        mat_goto_element(goto_row, n);
        return false;
    }
    Value *obj;
    if (ErrorCode e = val_get_indexed_matrix(&obj)) {
        show_now(e);
        return false;
    }
    if (val_as_list(obj) != nullptr) {
        mat_goto_element(n, 1);
        return false;
    }
    // A list is reached at once; a matrix's row is printed before the column is asked.
    if (print_tracing()) print_trace_command(command, arg);
    // Not range-checked yet; mat_goto_element checks row and column together once the column is
    // known.
    goto_row = n;
    return true;
}

// ---- leaving -----------------------------------------------------------------------------------------
ErrorCode mat_exit_editor(int next, bool forced) {
    // Going from one editor menu row to the other is no exit: nothing is stored and the handler is
    // set again for the new row.
    if (next == MENUID_MATRIX_EDIT1 || next == MENUID_MATRIX_EDIT2) {
        menu_store_app_menu(next);
        menu_set_exit_kind(MENU_EXIT_MATRIX_EDITOR);
        return E_NONE;
    }
    ErrorCode stored = E_NONE;
    if (stack_top_index() >= 0) {
        CommandArg none;
        stored = cmd_stoel(&none);
        // An empty list has no element to take X, and that must not keep the editor open.
        if (stored == E_NONEXISTENT) stored = E_NONE;
        // A lack of memory does not hold the user here: the editor closes and the error is
        // returned at the end.
        if (stored != E_NONE && stored != E_INSUFFICIENT_MEMORY) {
            // X cannot go into the element: stay, so that it can be corrected.
            menu_set_exit_kind(MENU_EXIT_MATRIX_EDITOR);
            return stored;
        }
    }
    if (mat_index_detail::state.index_target_mode == 2) {
        Value *held = mat_index_detail::state.index_held_value;
        // Cleared before the object goes to X, so that it has one owner.
        mat_index_detail::state.index_held_value = nullptr;
        if (held != nullptr && put_x(held) != E_NONE) stored = E_INSUFFICIENT_MEMORY;
    }
    mat_index_detail::state.index_target_mode = 0;
    clear_path();
    flag_clear(FLAG_GROW);
    flag_clear(FLAG_LIFT_DISABLED);
    // A plain exit returns to the menu that finish_open remembered. A forced one keeps -1, and a
    // definite next menu is used as given.
    if (next == -1 && !forced) next = mat_index_detail::state.index_return_menu;
    menu_set_level(MENU_LEVEL_APP, next, false);
    return stored;
}

bool mat_exit_nested_level() {
    // False leaves the key to its ordinary meaning, which at the outermost level is to leave the
    // editor.
    if (!editor_open() || mat_index_detail::state.index_list_path_count == 0) return false;
    if (stack_top_index() >= 0) {
        CommandArg none;
        ErrorCode e = cmd_stoel(&none);
        if (e != E_NONE && e != E_NONEXISTENT) {
            // The key still counts as handled: the level stays open with the unsuitable X in
            // place.
            show_now(e);
            return true;
        }
    }
    // This moves the position only; the parent's item is then loaded into X by cmd_old.
    mat_leave_level();
    if (stack_top_index() >= 0) flag_set(FLAG_LIFT_DISABLED);
    CommandArg none;
    if (ErrorCode e = cmd_old(&none)) show_now(e);
    return true;
}

// Registered before any state is loaded, so that an editor restored from the
// state file leaves as one opened in this session.
void mat_editor_register() { menu_set_exit_handler(MENU_EXIT_MATRIX_EDITOR, mat_exit_editor); }
