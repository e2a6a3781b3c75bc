#include "equations/eqn_state.h"

#include "core/command_numbers.h"
#include "core/errors.h"
#include "core/state.h"
#include "core/state_try.h"
#include "display/catalog.h"
#include "display/disp_bitmap.h"
#include "display/menus.h"
#include "numbers/directory.h"
#include "numbers/mem.h"
#include "numbers/value.h"
#include "numbers/variables.h"
#include "equations/eqn_own.h"

namespace {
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
bool in(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

bool menu_id_ok(int32_t m) { return m == -1 || in(m, 0, MENU_COUNT - 1) || in(m, 1000, 1024); }

// Every field that later indexes a table, sizes a loop or picks a branch is
// checked: a file from outside must not steer the catalogue off its data.
bool fields_in_range(const EqnCatalogState &e) {
    static const int32_t contexts[] = {0, 9, 15, 16, 17};
    bool context_ok = false;
    for (int32_t c : contexts) context_ok |= e.context == c;
    const int32_t sc = e.selection_command;
    const int32_t ec = e.entry_command;
    const bool entry_ok = ec == 0 || ec == CMD_FIX || ec == CMD_SCI || ec == CMD_ENG || ec == CMD_SIZE ||
                          ec == CMD_WSIZE;
    bool items_ok = true;
    for (int32_t item : e.catalog_items) items_ok &= in(item, -2, 0x7FFF);
    return context_ok && (sc == CMD_EQNSLV_MENU || sc == CMD_EQNINT_MENU || sc == CMD_EQN_PUSH) &&
           in(e.display_row, 0, DISP_MAX_ROWS) && in(e.header_shown, 0, 1) && in(e.prompt, 0, 11) &&
           in(e.entry_min, 0, 9999) && in(e.entry_max, 0, 9999) && in(e.entry_value, 0, 9999) &&
           in(e.entry_digits, 0, 4) && entry_ok && (e.prompt != 11 || ec != 0) && menu_id_ok(e.menu) &&
           menu_id_ok(e.previous_menu) && in(e.catalog_section, 0, CATSECT_LIST_ARG) &&
           in(e.previous_section, 0, CATSECT_LIST_ARG) && in(e.catalog_rows, 0, STATE_MAX_ITEMS) &&
           in(e.catalog_row, 0, STATE_MAX_ITEMS) && in(e.previous_rows, 0, STATE_MAX_ITEMS) &&
           in(e.previous_row, 0, STATE_MAX_ITEMS) && items_ok && in(e.message, E_CUSTOM, E_TABLE_SIZE - 1) &&
           in(e.error_position, -1, INT32_MAX);
}

}  // namespace

namespace eqn_detail {
EqnCatalogState catalog = fresh();
}

void eqn_state_reset() {
    mem_free(eqn_catalog_own().buffer);
    val_free(eqn_catalog_own().result);
    eqn_catalog_own() = fresh();
}

bool eqn_write_state() {
    const EqnCatalogState &e = eqn_catalog_own();
    W(state_write_bool(e.active) && state_write_int(e.context) && state_write_int(e.selection_command));
    W(state_write_bool(e.list != nullptr));
    W(state_write_int(e.selected) && state_write_int(e.cursor) && state_write_int(e.scroll));
    W(state_write_int(e.display_row) && state_write_int(e.header_shown));
    W(state_write_int(e.prompt) && state_write_int(e.entry_min) && state_write_int(e.entry_max) &&
      state_write_int(e.entry_value) && state_write_int(e.entry_digits) && state_write_int(e.entry_command));
    W(state_write_int(e.menu));
    W(state_write_int(e.catalog_section) && state_write_int(e.catalog_rows) && state_write_int(e.catalog_row));
    W(state_write_bool(e.units_entered));
    W(state_write_int(e.previous_menu) && state_write_int(e.previous_section) &&
      state_write_int(e.previous_rows) && state_write_int(e.previous_row));
    W(state_write_bool(e.previous_units_entered) && state_write_bool(e.sticky));
    for (int i = 0; i < 6; i++) W(state_write_int(e.catalog_items[i]));
    W(state_write_bool(e.is_new));
    W(state_write_int(e.length) && state_write_bytes(e.buffer, e.length));
    W(state_write_bool(e.cursor_shown) && state_write_int(e.message));
    W(state_write_value(e.result));
    return state_write_int(e.error_equation) && state_write_int(e.error_position);
}

bool eqn_read_state(int version) {
    eqn_state_reset();
    EqnCatalogState &e = eqn_catalog_own();
    W(state_read_bool(&e.active) && state_read_int(&e.context));
    if (version >= 47) W(state_read_int(&e.selection_command));
    bool has_list;
    W(state_read_bool(&has_list));
    e.list = nullptr;
    e.count = 0;
    if (has_list) {
        static const char name[] = "EQNS";
        if (ListValue *l = val_as_list(var_find(name, 4, nullptr))) {
            e.list = l;
            e.count = l->count;
        }
    }
    W(state_read_int(&e.selected) && state_read_int(&e.cursor) && state_read_int(&e.scroll));
    if (e.selected < -1 || e.selected > e.count) return false;
    e.display_row = e.header_shown = 0;
    if (version >= 13) W(state_read_int(&e.display_row) && state_read_int(&e.header_shown));
    W(state_read_int(&e.prompt) && state_read_int(&e.entry_min) && state_read_int(&e.entry_max) &&
      state_read_int(&e.entry_value) && state_read_int(&e.entry_digits) && state_read_int(&e.entry_command));
    W(state_read_int(&e.menu));
    W(state_read_int(&e.catalog_section) && state_read_int(&e.catalog_rows) && state_read_int(&e.catalog_row));
    if (version >= 22) W(state_read_bool(&e.units_entered));
    W(state_read_int(&e.previous_menu) && state_read_int(&e.previous_section) &&
      state_read_int(&e.previous_rows) && state_read_int(&e.previous_row));
    if (version >= 22) W(state_read_bool(&e.previous_units_entered));
    W(state_read_bool(&e.sticky));
    for (int i = 0; i < 6; i++) W(state_read_int(&e.catalog_items[i]));
    W(state_read_bool(&e.is_new));
    int32_t length;
    W(state_read_count(&length, STATE_MAX_ITEMS) && state_room_for(length, 1));
    if (length > 0) {
        e.buffer = static_cast<char *>(mem_alloc(length));
        if (e.buffer == nullptr) return false;
        if (!state_read_bytes(e.buffer, length)) return false;
    }
    e.length = e.capacity = length;
    if (e.cursor < -1 || e.cursor > length || e.scroll < 0 || e.scroll > length) return false;
    W(state_read_bool(&e.cursor_shown) && state_read_int(&e.message));
    if (version >= 20) W(state_read_value(&e.result));
    if (version >= 25) W(state_read_int(&e.error_equation) && state_read_int(&e.error_position));
    if (!fields_in_range(e)) return false;
    // An error remembered for a slot that holds no equation now is forgotten.
    const Directory *d = dir_equations;
    if (e.error_equation < 0 || e.error_equation >= d->program_count ||
        d->programs[e.error_equation].equation == nullptr)
        e.error_equation = -1;
    return true;
}
