// The equation catalogue's global record (shared with the editor) and its
// section of the state file.  The catalogue's behaviour joins later behind it.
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
};
extern EqnCatalogState eqn_catalog;

// Frees what the record owns and resets it.
void eqn_state_reset();
bool eqn_write_state();
bool eqn_read_state(int version);
