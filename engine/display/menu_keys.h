// The menu key caps on the bottom pixel rows: one label per key in the small
// font, droppable letters of command names, the selection mark of mode
// commands, and the kind of each key that tells the front end which key
// stands for an arrow or for DEL.
#pragma once

#include "vornak_keys.h"   // MenuKeyKind

// The kind of each key as last drawn is menu_state().key_kinds (display/menus.h).

// A command-name byte of 138 or above is a letter a key label may drop.
inline bool menu_byte_is_droppable(unsigned char c) { return c >= 138; }

// Draws key 0..5.  command_name: the text is a command-table name whose
// droppable letters may be left out; hollow: the framed style with dark
// text.  The mark is never drawn in program mode.  Marks the key dirty.
void menu_draw_key(int key, bool marked, bool command_name, const char *text, int length,
                   bool hollow);

// Whether a markable command's key shows the selection mark now.
bool menu_cmd_is_marked(int command);

// The 1-based number of the first key whose kind is `kind`, 0 when none.
int menu_find_key_kind(int kind);
// The kind a label stands for (the whole text compared).
int menu_key_kind_of_label(const char *text, int length);
void menu_reset_key_kinds();
