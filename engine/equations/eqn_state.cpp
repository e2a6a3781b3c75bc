/*
 * Holds the one global record behind the equation catalogue and moves it to and from the state
 * file through the field table EQN_FIELDS. Saving and loading share that table, and its order
 * matters because some checks look at fields loaded before them: the list precedes the selection,
 * the prompt precedes the entry command, and the text precedes the step that tests the cursor.
 * Loading starts from a reset record, and the last step drops a remembered error whose slot holds
 * no equation.
 */
#include "equations/eqn_state.h"

#include "core/command_numbers.h"
#include "numbers/errors.h"
#include "core/state.h"
#include "core/state_fields.h"
#include "core/state_try.h"
#include "display/catalog.h"
#include "display/disp_bitmap.h"
#include "display/menus.h"
#include "memory/directory.h"
#include "numbers/mem.h"
#include "numbers/value.h"
#include "memory/variables.h"

namespace {
// Zero is a usable position, slot or menu number, so the fields that need a "none" start at -1
// instead of the zero the empty braces give the rest.
EqnCatalogState fresh() {
    EqnCatalogState e{};
    e.selection_command = CMD_EQNSLV_MENU;
    e.selected = -1;
    e.cursor = -1;
    e.previous_menu = -1;
    e.menu = -1;
    e.error_equation = -1;
    e.repeat_key = -1;
    return e;
}
bool in(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

// Every field that later indexes a table, sizes a loop or picks a branch is
// checked: a file from outside must not steer the catalogue off its data.
bool menu_id_ok(int64_t m) { return m == -1 || in(m, 0, MENU_COUNT - 1) || in(m, 1000, 1024); }
bool context_ok(int64_t c) { return c == 0 || c == 9 || c == 15 || c == 16 || c == 17; }
bool selection_command_ok(int64_t c) { return c == CMD_EQNSLV_MENU || c == CMD_EQNINT_MENU || c == CMD_EQN_PUSH; }
// The count comes from the list found during this load, not from the file, so eqn_has_list must
// stay ahead of eqn_selected in the table. The upper bound is inclusive: with a count of 5, the
// values -1 to 5 pass.
bool selected_ok(int64_t v) { return v >= -1 && v <= eqn_detail::catalog.count; }
// The prompt waiting for a number (11) names the command the number is for.
bool entry_command_ok(int64_t c) {
    const bool known = c == 0 || c == CMD_FIX || c == CMD_SCI || c == CMD_ENG || c == CMD_SIZE || c == CMD_WSIZE;
    // The prompt stands earlier in the table, so it is already loaded here. Command 0 passes with
    // any prompt but 11.
    return known && (eqn_detail::catalog.prompt != 11 || c != 0);
}

// The list is found again by its name, not kept in the file.
bool write_has_list(const StateField &) { return state_write_bool(eqn_detail::catalog.list != nullptr); }
bool read_has_list(const StateField &) {
    EqnCatalogState &e = eqn_detail::catalog;
    bool has_list;
    W(state_read_bool(&has_list));
    // When no list is found the count stays 0, which then limits the selection to -1 or 0.
    e.list = nullptr;
    e.count = 0;
    if (has_list) {
        static const char name[] = "EQNS";
        if (ListValue *l = val_as_list(var_find(name, 4, nullptr))) {
            e.list = l;
            e.count = l->count;
        }
    }
    return true;
}

bool write_buffer(const StateField &) {
    const EqnCatalogState &e = eqn_detail::catalog;
    // Only the used length is written; the capacity is working room and is set anew on reading.
    return state_write_int(e.length) && state_write_bytes(e.buffer, e.length);
}
bool read_buffer(const StateField &) {
    EqnCatalogState &e = eqn_detail::catalog;
    int32_t length;
    // The length has to pass both tests before it sizes an allocation.
    W(state_read_count(&length, STATE_MAX_ITEMS) && state_room_for(length, 1));
    if (length > 0) {
        e.buffer = static_cast<char *>(mem_alloc(length));
        if (e.buffer == nullptr) return false;
        if (!state_read_bytes(e.buffer, length)) return false;
    }
    // The allocation is exactly as long as the text, so the capacity must not claim more. An empty
    // text allocates nothing and keeps the null buffer of the reset.
    e.length = e.capacity = length;
    return true;
}
// The cursor and the scroll come before the text they point into.
bool cursor_in_text(const StateField &) {
    const EqnCatalogState &e = eqn_detail::catalog;
    // Both positions may equal the length, the place just after the last character: for a text of
    // 5, 5 passes and 6 fails. Only the cursor may also be -1.
    return e.cursor >= -1 && e.cursor <= e.length && e.scroll >= 0 && e.scroll <= e.length;
}
// An error remembered for a slot that holds no equation now is forgotten.
bool settle_error_equation(const StateField &) {
    EqnCatalogState &e = eqn_detail::catalog;
    const Directory *d = dir_equations_dir();
    // The table puts no range on this field, so the two range tests must come first to keep the
    // slot lookup inside the array.
    if (e.error_equation < 0 || e.error_equation >= d->program_count ||
        d->programs[e.error_equation].equation == nullptr)
        e.error_equation = -1;
    return true;
}

// Defaults of files without a field are those of fresh().
constexpr StateField EQN_FIELDS[] = {
    sf_bool("eqn_active", &eqn_detail::catalog.active),
    sf_int("eqn_context", &eqn_detail::catalog.context).checked(context_ok),
    sf_int("eqn_selection_command", &eqn_detail::catalog.selection_command).since_version(47, CMD_EQNSLV_MENU).checked(selection_command_ok),
    sf_custom("eqn_has_list", write_has_list, read_has_list),
    sf_int("eqn_selected", &eqn_detail::catalog.selected).checked(selected_ok),
    sf_int("eqn_cursor", &eqn_detail::catalog.cursor),
    sf_int("eqn_scroll", &eqn_detail::catalog.scroll),
    sf_int("eqn_display_row", &eqn_detail::catalog.display_row).since_version(13, 0).range(0, DISP_MAX_ROWS),
    sf_int("eqn_header_shown", &eqn_detail::catalog.header_shown).since_version(13, 0).range(0, 1),
    sf_int("eqn_prompt", &eqn_detail::catalog.prompt).range(0, 11),
    sf_int("eqn_entry_min", &eqn_detail::catalog.entry_min).range(0, 9999),
    sf_int("eqn_entry_max", &eqn_detail::catalog.entry_max).range(0, 9999),
    sf_int("eqn_entry_value", &eqn_detail::catalog.entry_value).range(0, 9999),
    sf_int("eqn_entry_digits", &eqn_detail::catalog.entry_digits).range(0, 4),
    sf_int("eqn_entry_command", &eqn_detail::catalog.entry_command).checked(entry_command_ok),
    sf_int("eqn_menu", &eqn_detail::catalog.menu).checked(menu_id_ok),
    sf_int("eqn_catalog_section", &eqn_detail::catalog.catalog_section).range(0, CATSECT_LIST_ARG),
    sf_int("eqn_catalog_rows", &eqn_detail::catalog.catalog_rows).range(0, STATE_MAX_ITEMS),
    sf_int("eqn_catalog_row", &eqn_detail::catalog.catalog_row).range(0, STATE_MAX_ITEMS),
    sf_bool("eqn_units_entered", &eqn_detail::catalog.units_entered).since_version(22, false),
    sf_int("eqn_previous_menu", &eqn_detail::catalog.previous_menu).checked(menu_id_ok),
    sf_int("eqn_previous_section", &eqn_detail::catalog.previous_section).range(0, CATSECT_LIST_ARG),
    sf_int("eqn_previous_rows", &eqn_detail::catalog.previous_rows).range(0, STATE_MAX_ITEMS),
    sf_int("eqn_previous_row", &eqn_detail::catalog.previous_row).range(0, STATE_MAX_ITEMS),
    sf_bool("eqn_previous_units_entered", &eqn_detail::catalog.previous_units_entered).since_version(22, false),
    sf_bool("eqn_sticky", &eqn_detail::catalog.sticky),
    sf_int("eqn_catalog_items", &eqn_detail::catalog.catalog_items[0]).array(6).range(-2, 0x7FFF),
    sf_bool("eqn_is_new", &eqn_detail::catalog.is_new),
    sf_custom("eqn_buffer", write_buffer, read_buffer),
    sf_step("eqn_cursor_in_text", cursor_in_text),
    sf_bool("eqn_cursor_shown", &eqn_detail::catalog.cursor_shown),
    sf_int("eqn_message", &eqn_detail::catalog.message).range(E_CUSTOM, E_TABLE_SIZE - 1),
    sf_value("eqn_result", &eqn_detail::catalog.result).since_version(20),
    sf_int("eqn_error_equation", &eqn_detail::catalog.error_equation).since_version(25, -1),
    sf_int("eqn_error_position", &eqn_detail::catalog.error_position).since_version(25, 0).range(-1, INT32_MAX),
    sf_step("eqn_error_equation_check", settle_error_equation),
};

}  // namespace

namespace eqn_detail {
EqnCatalogState catalog = fresh();
}

void eqn_state_reset() {
    mem_free(eqn_detail::catalog.buffer);
    val_free(eqn_detail::catalog.result);
    // Overwriting the whole record also clears the two pointers just freed and the fields the
    // state file does not keep, such as the timer action and the print index. The list is only
    // dropped, as the record does not own it.
    eqn_detail::catalog = fresh();
}

bool eqn_write_state() { return state_write_fields(EQN_FIELDS); }

bool eqn_read_state(int version) {
    // read_buffer stores its new allocation without freeing an earlier one, so the old text has to
    // be released before the fields are read.
    eqn_state_reset();
    // Has to live until the read is done, since the version decides which fields take their
    // defaults: a version 12 file gets display row 0, a field that begins with version 13.
    const StateVersionScope scope(version);
    return state_read_fields(EQN_FIELDS);
}

const StateFieldTable *eqn_state_tables(int *n) {
    // Static because the caller keeps a pointer to it after the return.
    static const StateFieldTable table = {"equation catalogue", EQN_FIELDS, static_cast<int>(std::size(EQN_FIELDS))};
    *n = 1;
    return &table;
}
