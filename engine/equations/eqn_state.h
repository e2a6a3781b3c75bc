// The equation catalogue's global record (shared with the editor) and its
// section of the state file.
#pragma once

#include <cstdint>

struct Value;
struct ListValue;

struct EqnCatalogState {
    bool active;
    int32_t context;
    int32_t selection_command;
    ListValue *list;   // the list "EQNS" holds (not owned), or none
    int32_t count;
    int32_t selected;
    int32_t cursor;
    int32_t scroll;
    int32_t display_row;
    int32_t header_shown;
    int32_t prompt;
    int32_t entry_min, entry_max, entry_value, entry_digits, entry_command;
    int32_t menu;
    int32_t catalog_section, catalog_rows, catalog_row;
    bool units_entered;
    int32_t previous_menu, previous_section, previous_rows, previous_row;
    bool previous_units_entered;
    bool sticky;
    int32_t catalog_items[6];
    bool is_new;
    int32_t length, capacity;
    char *buffer;      // owned
    bool cursor_shown;
    int32_t message;
    Value *result;     // owned
    int32_t error_equation;
    int32_t error_position;
    // Not kept in the state file:
    int32_t timer_action;      // EQN_TIMER_* (equations/eqn_list.h)
    int32_t timer_argument;    // text position for EQN_TIMER_EDIT_AT
    int32_t inserted_count;    // characters inserted by the current key
    int32_t inserted_char;     // the first of them + KEY_CHAR_BASE (key repeat)
    int32_t print_index;       // next entry the print job prints
    bool print_all;            // the print job prints the whole list
    int32_t repeat_key;        // the key auto-repeat repeats, -1 none
};
// Written by the equation modules only (engine/equations/*.cpp through
// equations/eqn_own.h); everyone else reads it here.
namespace eqn_detail {
extern EqnCatalogState catalog;
extern int32_t list_context;  // see eqn_list_context() (equations/eqn_list.h)
}
inline const EqnCatalogState &eqn_catalog_state() { return eqn_detail::catalog; }

// Frees what the record owns and resets it.
void eqn_state_reset();
bool eqn_write_state();
bool eqn_read_state(int version);

struct StateFieldTable;
// The section's table of fields (*n gets 1).
const StateFieldTable *eqn_state_tables(int *n);
