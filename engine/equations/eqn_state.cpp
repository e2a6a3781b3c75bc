#include "equations/eqn_state.h"

#include "core/state.h"
#include "core/state_try.h"
#include "numbers/mem.h"
#include "numbers/value.h"
#include "numbers/variables.h"

namespace {
EqnCatalogState fresh() {
    EqnCatalogState e{};
    e.selection_command = 474;
    e.selected = -1;
    e.cursor = -1;
    e.previous_menu = -1;
    e.menu = -1;
    e.error_equation = -1;
    e.repeat_key = -1;
    return e;
}
}  // namespace

EqnCatalogState eqn_catalog = fresh();

void eqn_state_reset() {
    mem_free(eqn_catalog.buffer);
    val_free(eqn_catalog.result);
    eqn_catalog = fresh();
}

bool eqn_write_state() {
    const EqnCatalogState &e = eqn_catalog;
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
    EqnCatalogState &e = eqn_catalog;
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
    return true;
}
