// String and list commands.
//
// Map of this file:
//   shared helpers
//   XSTR, XVIEW
//   APPEND, EXTEND
//   SUBSTR, LENGTH, REV, POS
//   HEAD
//   conversions: S->N, N->S, NN->S, C->N, N->C
//   lists: LIST?, NEWLIST, ->LIST, LIST->
#include "commands/string_commands.h"
#include "core/command_handlers.h"

#include <cstring>

#include "commands/alpha_commands.h"
#include "core/exec.h"
#include "display/disp_show.h"
#include "display/print_lines.h"
#include "display/value_text.h"
#include "memory/alpha.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "numbers/real_parse.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "numbers/value_compare.h"
#include "memory/variables.h"

// ---- shared helpers ---------------------------------------------------------------
static Value *level(int n) { return stack_item(stack_top_index() - n); }
// Index 0 is the bottom of the stack, so a top index of 3 means four levels, and level(n) exists
// only for n below depth().
static int depth() { return stack_top_index() + 1; }

// A real as a whole number of magnitude below 2^31, cut toward zero; false
// beyond (NaN included).
static bool real_to_position(const CalcReal &x, int32_t *out) {
    // The magnitude must lie strictly below 2^31, so -2147483648 is refused as well. NaN compares
    // as not less and ends here too.
    if (!real_lt(real_abs(x), real_from_int64(2147483648LL))) return false;
    *out = real_to_int(real_trunc(x));
    return true;
}

// Anything that is not a string is read as a list, so the kind must be settled before the call.
static int item_count(const Value *v) {
    return v->kind == VK_STRING ? val_string(v)->length
                                : val_list(v)->count;
}

static bool is_text_or_list(const Value *v) { return v->kind == VK_STRING || v->kind == VK_LIST; }

// A new list of duplicates of items [from, from + n); none when memory runs
// out.  reversed: the last of them first.
static ListValue *list_of_copies(const ListValue *source, int from, int n, bool reversed) {
    ListValue *l = val_new_list(n);
    if (l == nullptr) return nullptr;
    for (int i = 0; i < n; i++) {
        // With from 2 and n 3 the forward order reads items 2, 3, 4 and the reversed order 4, 3,
        // 2.
        const Value *item = source->body->items[reversed ? from + n - 1 - i : from + i];
        l->body->items[i] = val_duplicate(item);
        if (l->body->items[i] == nullptr) {
            l->count = i;   // free only what was made
            val_free(l);
            return nullptr;
        }
    }
    return l;
}

// Replaces the two or three operands of a two- or three-operand form.
static ErrorCode operands_result(Value *result, bool three) {
    // The flag must be the one that chose the operands, so that exactly the levels read are the
    // levels consumed.
    return three ? stack_ternary_result(result) : stack_binary_result(result);
}

// ---- XSTR, XVIEW --------------------------------------------------------------------------
ErrorCode cmd_xstr(CommandArg *arg) {
    if (arg->kind != AK_LONG_TEXT) return E_INTERNAL_ERROR;
    StringValue *s = val_new_string(arg->payload.long_text, arg->length);
    if (s == nullptr) return E_INSUFFICIENT_MEMORY;
    return stack_push(s);
}

ErrorCode cmd_xview(CommandArg *) {
    StringValue *s = val_string(level(0));
    disp_show_text_lines(val_get_string_chars(s), s->length);
    // A running program goes on without printing unless FLAG_PRINT_RUNNING is set. Otherwise the
    // printer flag decides: clear answers E_STOP with the text on show, set sends the same text to
    // the printer.
    if (!flag_is_set(FLAG_PRINT_RUNNING) && exec_program_running()) return E_NONE;
    if (!flag_is_set(FLAG_PRINTER)) return E_STOP;
    return print_text_lines(val_get_string_chars(s), s->length);
}

// ---- APPEND, EXTEND -----------------------------------------------------------------------
static ErrorCode append_to_string(const StringValue *y, const Value *x) {
    char buffer[ALPHA_VALUE_TEXT_SIZE];
    const char *text;
    int length = alpha_value_text(x, buffer, &text);
    // Only the text of a non-string is cut. A string in X is appended whole, whatever its length.
    // A text of 50 characters would move the start forward by 6 and keep 44.
    if (x->kind != VK_STRING && length > ALPHA_SIZE) {
        // ARCL's text as it would land in an empty ALPHA: its last 44 characters
        text += length - ALPHA_SIZE;
        length = ALPHA_SIZE;
    }
    // The result is built apart from both operands, so a failed allocation leaves X and Y as they
    // were.
    StringValue *joined = val_new_string(nullptr, y->length + length);
    if (joined == nullptr) return E_INSUFFICIENT_MEMORY;
    char *out = val_get_string_chars(joined);
    std::memcpy(out, val_get_string_chars(y), static_cast<size_t>(y->length));
    std::memcpy(out + y->length, text, static_cast<size_t>(length));
    return stack_binary_result(joined);
}

// Room for `more` further items in the list's own body.
static bool list_grow(ListValue *l, int more) {
    // The sum is taken in 64 bits so that it cannot wrap before it is compared with the limit.
    if (static_cast<int64_t>(l->count) + more > VAL_LIST_MAX_ITEMS) return false;
    size_t n = static_cast<size_t>(l->count) + static_cast<size_t>(more);
    // This resizes the array that all holders of the body see, so the caller must unshare the list
    // first. The count stays as it was: the caller raises it once the new slots are filled. An
    // empty list still asks for one slot, never for zero bytes.
    void *p = mem_realloc(l->body->items, sizeof(Value *) * (n == 0 ? 1 : n));
    if (p == nullptr) return false;
    l->body->items = static_cast<Value **>(p);
    return true;
}

static ErrorCode append_to_list(ListValue *y, bool extend) {
    // X is duplicated before Y is touched: the new items belong to this copy, and the original X
    // stays in place until the result replaces it.
    Value *x_copy = val_duplicate(level(0));
    if (x_copy == nullptr) return E_INSUFFICIENT_MEMORY;
    if (!val_unshare(y)) {
        val_free(x_copy);
        return E_INSUFFICIENT_MEMORY;
    }
    const int old_count = y->count;
    // EXTEND joins the items of a list, APPEND nests the list: {1,2} with {3,4} becomes {1,2,3,4}
    // or {1,2,{3,4}}. An X that is not a list is added as one item by both.
    if (extend && x_copy->kind == VK_LIST) {
        ListValue *x_list = val_list(x_copy);
        // The item pointers are about to move into Y, so x_list must be the sole holder of its
        // body. With a shared body the same items would end up with two owners.
        if (!val_unshare(x_list) || !list_grow(y, x_list->count)) {
            val_free(x_copy);
            return E_INSUFFICIENT_MEMORY;
        }
        std::memcpy(y->body->items + old_count, x_list->body->items, sizeof(Value *) * x_list->count);
        y->count += x_list->count;
        x_list->count = 0;   // the items moved: only the shell goes
        val_free(x_list);
    } else {
        if (!list_grow(y, 1)) {
            val_free(x_copy);
            return E_INSUFFICIENT_MEMORY;
        }
        y->body->items[y->count++] = x_copy;
    }
    // The enlarged list moves into X as a second holder of the body, so
    // that Y still has it should the move fail.
    Value *result = val_duplicate(y);
    ErrorCode e = result ? stack_binary_result(result) : E_INSUFFICIENT_MEMORY;
    if (e != E_NONE) {
        // Undoes the enlargement in Y. With an old count of 2 and a new one of 5, items 2, 3 and 4
        // are freed and Y reads as before; only its array stays larger.
        for (int i = old_count; i < y->count; i++) val_free(y->body->items[i]);
        y->count = old_count;
    }
    return e;
}

// The kind in Y chooses the operation. For a string in Y, APPEND and EXTEND do the same. Levels 0
// and 1 are read without a depth check, so two levels must be present.
ErrorCode strlist_append(bool extend) {
    Value *y = level(1);
    if (y->kind == VK_STRING) return append_to_string(val_string(y), level(0));
    if (y->kind == VK_LIST) return append_to_list(val_list(y), extend);
    return E_INVALID_TYPE;
}

ErrorCode cmd_append(CommandArg *) { return strlist_append(false); }
ErrorCode cmd_extend(CommandArg *) { return strlist_append(true); }

// ---- SUBSTR, LENGTH, REV, POS ---------------------------------------------------------------
ErrorCode cmd_substr(CommandArg *) {
    // The kind in Y tells the forms apart. A string or list there is the source, with the start in
    // X and the end at its length. Otherwise the source is in Z, the start in Y and the end in X.
    const bool three = !is_text_or_list(level(1));
    // With two levels the top index is 1, and level(2) would ask for index -1.
    if (three && depth() < 3) return E_TOO_FEW_ARGUMENTS;
    Value *source = three ? level(2) : level(1);
    if (!is_text_or_list(source)) return E_INVALID_TYPE;
    Value *start_v = three ? level(1) : level(0);
    Value *end_v = three ? level(0) : nullptr;
    if (start_v->kind != VK_REAL || (end_v && end_v->kind != VK_REAL)) return E_INVALID_TYPE;
    const int length = item_count(source);
    int32_t start, end = length;
    if (!real_to_position(val_real(start_v)->x, &start)) return E_INVALID_DATA;
    if (end_v && !real_to_position(val_real(end_v)->x, &end)) return E_INVALID_DATA;
    // Negative positions count from the end. With length 5, start -3 and end -1 become 2 and 4,
    // which takes the items at 2 and 3; the end is exclusive. An end of 0 stays 0.
    if (start < 0) start += length;
    if (end_v && end < 0) end += length;
    // Checked after the adjustment, so a position still negative lies before the beginning. Equal
    // start and end pass and give an empty piece.
    if (start < 0 || start > end || end > length) return E_INVALID_DATA;

    Value *piece;
    // After the range check this holds only for start 0 and end at the length, so the whole source
    // is duplicated instead of being rebuilt.
    if (end - start == length) {
        piece = val_duplicate(source);
    } else if (source->kind == VK_STRING) {
        piece = val_new_string(val_get_string_chars(val_string(source)) + start, end - start);
    } else {
        piece = list_of_copies(val_list(source), start, end - start, false);
    }
    if (piece == nullptr) return E_INSUFFICIENT_MEMORY;
    return operands_result(piece, three);
}

ErrorCode cmd_length(CommandArg *) {
    RealValue *r = val_new_real(real_from_int(item_count(level(0))));
    if (r == nullptr) return E_INSUFFICIENT_MEMORY;
    stack_unary_result(r);
    return E_NONE;
}

ErrorCode cmd_rev(CommandArg *) {
    Value *x = level(0);
    Value *reversed;
    if (x->kind == VK_STRING) {
        StringValue *s = val_string(x);
        StringValue *r = val_new_string(nullptr, s->length);
        if (r != nullptr) {
            const char *in = val_get_string_chars(s);
            char *out = val_get_string_chars(r);
            for (int i = 0; i < s->length; i++) out[i] = in[s->length - 1 - i];
        }
        reversed = r;
    } else {
        ListValue *l = val_list(x);
        reversed = list_of_copies(l, 0, l->count, true);
    }
    // Both branches bring their failed allocation here as a null, before X is replaced.
    if (reversed == nullptr) return E_INSUFFICIENT_MEMORY;
    stack_unary_result(reversed);
    return E_NONE;
}

ErrorCode cmd_pos(CommandArg *) {
    // A real in Y is the start position, which puts the text or list in Z. The needle is in X in
    // both forms.
    const bool three = level(1)->kind == VK_REAL;
    if (three && depth() < 3) return E_TOO_FEW_ARGUMENTS;
    Value *haystack = three ? level(2) : level(1);
    Value *needle = level(0);
    int32_t start = 0;
    // The sign of the start is dropped and its fraction cut, so -2.9 searches from 2. A bad start
    // is only noted here, because a wrong operand type is to be reported before it.
    bool start_ok = !three || real_to_position(real_abs(val_real(level(1))->x), &start);
    int found;
    if (haystack->kind == VK_STRING) {
        if (needle->kind != VK_STRING && needle->kind != VK_REAL) return E_INVALID_TYPE;
        if (!start_ok) return E_INVALID_DATA;
        StringValue *s = val_string(haystack);
        found = alpha_find(val_get_string_chars(s), s->length, needle, start);
        // Only -2 is an error; any other answer of alpha_find goes to the stack as the result.
        if (found == -2) return E_INVALID_DATA;
    } else if (haystack->kind == VK_LIST) {
        if (!start_ok) return E_INVALID_DATA;
        ListValue *l = val_list(haystack);
        found = -1;
        // The position found counts from the head of the list, not from start. A start at or
        // beyond the count skips the loop and leaves -1.
        for (int i = start; i < l->count; i++) {
            if (val_equal(l->body->items[i], needle)) {
                found = i;
                break;
            }
        }
    } else {
        return E_INVALID_TYPE;
    }
    RealValue *r = val_new_real(real_from_int(found));
    if (r == nullptr) return E_INSUFFICIENT_MEMORY;
    return operands_result(r, three);
}

// ---- HEAD -----------------------------------------------------------------------------------
// The text cell n of "REGS": its first character becomes a new string.
static ErrorCode head_of_register(int32_t n, Value **taken) {
    Value *regs = var_find("REGS", 4, nullptr);
    if (regs == nullptr) return E_SIZE_ERROR;
    if (regs->kind != VK_REAL_MATRIX) return E_INVALID_TYPE;
    RealMatrixValue *m = val_real_matrix(regs);
    // The cell count is computed in 64 bits, since rows times columns may exceed an int. The check
    // has to precede the indexing of kinds.
    if (n < 0 || static_cast<int64_t>(n) >= static_cast<int64_t>(m->rows) * m->columns) return E_SIZE_ERROR;
    if (m->body->kinds[n] == CK_NUMBER) return E_INVALID_TYPE;
    const char *text;
    int length;
    val_matrix_get_text_c(m, n, &text, &length);
    if (length == 0) return E_NO;
    StringValue *first = val_new_string(text, 1);
    // The character is copied while text still points into the current body. If either step fails
    // the register keeps its text.
    if (first == nullptr || !val_unshare(m)) {
        val_free(first);
        return E_INSUFFICIENT_MEMORY;
    }
    char *own;
    // Fetched again, because unsharing may have given the matrix a new body and text would then
    // point into the old one.
    val_matrix_get_text(m, n, &own, &length);
    // the rest is shorter than the text it comes from: no allocation can
    // fail for a cell that already held a longer text
    if (!val_matrix_set_text(m, n, own + 1, length - 1)) {
        val_free(first);
        return E_INSUFFICIENT_MEMORY;
    }
    *taken = first;
    return E_NONE;
}

// The value HEAD works on: a stack level, LASTx or a writable variable.
static ErrorCode head_target(CommandArg *arg, Value **out) {
    if (arg->kind == AK_STACK) return stack_letter_value(arg->payload.letter, out);
    if (arg->kind == AK_NAME) {
        bool in_scope = false;
        Value *v = var_find(arg->payload.text, arg->length, &in_scope);
        if (v == nullptr) return E_NONEXISTENT;
        // A variable that is found but not in scope could be read, yet HEAD shortens its target
        // and so refuses it.
        if (!in_scope) return E_VARIABLE_NOT_WRITABLE;
        *out = v;
        return E_NONE;
    }
    return E_INTERNAL_ERROR;
}

ErrorCode cmd_head(CommandArg *arg) {
    // Resolving rewrites arg itself, so the kind tests below see the final target and not the
    // indirect form.
    if (arg_is_indirect(arg->kind)) {
        ErrorCode e = val_resolve_indirect_arg(arg);
        if (e != E_NONE) return e;
    }
    // Room for the push is secured before the source is shortened; otherwise a push failing for
    // lack of room would lose the part already taken. It also comes before any pointer to a stack
    // value is fetched.
    if (!stack_ensure_room(1)) return E_INSUFFICIENT_MEMORY;
    Value *taken = nullptr;
    if (arg->kind == AK_NUMBER) {
        ErrorCode e = head_of_register(arg->payload.num, &taken);
        if (e != E_NONE) return e;
        return stack_push(taken);
    }
    Value *target = nullptr;
    ErrorCode e = head_target(arg, &target);
    if (e != E_NONE) return e;
    if (target->kind == VK_STRING) {
        StringValue *s = val_string(target);
        if (s->length == 0) return E_NO;
        // The new string is made before the source loses its character, so a failed allocation
        // changes nothing.
        taken = val_new_string(val_get_string_chars(s), 1);
        if (taken == nullptr) return E_INSUFFICIENT_MEMORY;
        val_string_drop_first_char(s);
    } else if (target->kind == VK_LIST) {
        ListValue *l = val_list(target);
        if (l->count == 0) return E_NO;
        if (!val_unshare(l)) return E_INSUFFICIENT_MEMORY;
        // The first item itself moves to the stack, without a copy. Shifting the rest down and
        // lowering the count removes it from the list, which therefore no longer owns it. The list
        // must be unshared first, or other holders of the body would see the shift.
        taken = l->body->items[0];
        std::memmove(l->body->items, l->body->items + 1, sizeof(Value *) * (l->count - 1));
        l->count--;
    } else {
        return E_INVALID_TYPE;
    }
    return stack_push(taken);
}

// ---- conversions ------------------------------------------------------------------------------
ErrorCode cmd_s_to_n(CommandArg *) {
    StringValue *s = val_string(level(0));
    CalcReal x;
    // Text without a usable number ends here, with the string still in X.
    if (!real_scan_number_in_text(val_get_string_chars(s), s->length, &x)) return E_INVALID_DATA;
    RealValue *r = val_new_real(x);
    if (r == nullptr) return E_INSUFFICIENT_MEMORY;
    stack_unary_result(r);
    return E_NONE;
}

ErrorCode strlist_number_to_string(int digits, bool all_mode) {
    Value *x = level(0);
    Value *result;
    if (x->kind == VK_STRING) {
        result = val_duplicate(x);
    } else {
        // The display flags are borrowed: all_mode sets both for the formatting, and the saved
        // values return right afterwards, ahead of the allocation, so that no error path leaves
        // them changed.
        const uint8_t saved40 = flag_byte(FLAG_FIX_OR_ALL), saved41 = flag_byte(FLAG_ENG_OR_ALL);
        if (all_mode) { flag_set(FLAG_FIX_OR_ALL); flag_set(FLAG_ENG_OR_ALL); }
        char buffer[100];
        int n = disp_format_value(x, buffer, static_cast<int>(sizeof buffer), digits);
        flag_put(FLAG_FIX_OR_ALL, saved40);
        flag_put(FLAG_ENG_OR_ALL, saved41);
        result = val_new_string(buffer, n);
    }
    if (result == nullptr) return E_INSUFFICIENT_MEMORY;
    stack_unary_result(result);
    return E_NONE;
}

// N->S formats to 12 digits under the display flags in force, while NN->S forces both flags on and
// asks for REAL_DIGITS. A string in X passes through either one unchanged.
ErrorCode cmd_n_to_s(CommandArg *) { return strlist_number_to_string(12, false); }
ErrorCode cmd_nn_to_s(CommandArg *) { return strlist_number_to_string(REAL_DIGITS, true); }

ErrorCode cmd_c_to_n(CommandArg *) {
    StringValue *s = val_string(level(0));
    // An empty string gives 0. The unsigned cast keeps codes above 127 positive: byte 200 gives
    // 200, where a signed char would give -56.
    int code = s->length > 0 ? static_cast<unsigned char>(val_get_string_chars(s)[0]) : 0;
    RealValue *r = val_new_real(real_from_int(code));
    if (r == nullptr) return E_INSUFFICIENT_MEMORY;
    stack_unary_result(r);
    return E_NONE;
}

ErrorCode cmd_n_to_c(CommandArg *) {
    CalcReal a = real_abs(val_real(level(0))->x);
    // The sign was dropped above, so -65 gives the same character as 65. Values from 256 up and
    // NaN are refused.
    if (!real_lt(a, real_from_int(256))) return E_INVALID_DATA;
    char c = static_cast<char>(real_to_int(a));
    // The length is given explicitly, so code 0 still makes a string of one character.
    StringValue *s = val_new_string(&c, 1);
    if (s == nullptr) return E_INSUFFICIENT_MEMORY;
    stack_unary_result(s);
    return E_NONE;
}

// ---- lists ---------------------------------------------------------------------------------------
ErrorCode cmd_list_q(CommandArg *) { return level(0)->kind == VK_LIST ? E_YES : E_NO; }

ErrorCode cmd_newlist(CommandArg *) {
    ListValue *l = val_new_list(0);
    if (l == nullptr) return E_INSUFFICIENT_MEMORY;
    return stack_push(l);
}

ErrorCode cmd_to_list(CommandArg *) {
    CalcReal a = real_abs(val_real(level(0))->x);
    int32_t n;
    // X holds the count and is not collected itself, so a depth of 4 allows at most 3 items. The
    // depth error also covers counts too large for an int.
    if (!real_to_position(a, &n) || n > depth() - 1) return E_STACK_DEPTH_ERROR;
    const bool dynamic = flag_is_set(FLAG_DYNAMIC_STACK);
    // Three slots are enough because the stack has four levels when it is not dynamic, and the
    // check above then holds n to 3.
    Value *zeros[3] = {nullptr, nullptr, nullptr};
    if (!dynamic) {
        // On four levels the collected items leave gaps that must be filled. The zeros are
        // allocated ahead, while a failure can still leave the stack untouched.
        for (int i = 0; i < n; i++) {
            zeros[i] = val_new_real(real_from_int(0));
            if (zeros[i] == nullptr) {
                for (int j = 0; j < i; j++) val_free(zeros[j]);
                return E_INSUFFICIENT_MEMORY;
            }
        }
    }
    ListValue *l = val_new_list(n);
    if (l == nullptr) {
        for (Value *z : zeros) val_free(z);
        return E_INSUFFICIENT_MEMORY;
    }
    // This call reports no error, so the list and the zeros must all exist before it. The items go
    // straight into the body of the new list.
    stack_collect_under_x(n, l->body->items, zeros, l);
    stack_trace_print();
    return E_NONE;
}

ErrorCode cmd_list_to(CommandArg *) {
    ListValue *x = val_list(level(0));
    const int n = x->count;
    const bool dynamic = flag_is_set(FLAG_DYNAMIC_STACK);
    // The items and their count must fit together: 3 items plus the count fill all four levels.
    if (!dynamic && n >= 4) return E_STACK_DEPTH_ERROR;
    ListValue *items = val_list(val_duplicate(x));
    RealValue *count = val_new_real(real_from_int(n));
    // The null tests come first, so val_unshare never sees a failed duplicate. Unsharing makes the
    // item pointers this copy's own, ready to be moved. Room for n more levels is enough: n items
    // and the count arrive, and the list in X goes.
    if (items == nullptr || count == nullptr || !val_unshare(items) || !stack_ensure_room(n)) {
        val_free(items);
        val_free(count);
        return E_INSUFFICIENT_MEMORY;
    }
    stack_spread_over_x(items->body->items, n, count);
    items->count = 0;   // the items live on the stack now
    val_free(items);
    stack_trace_print();
    return E_NONE;
}
