// What program memory needs from the modules around it: the directory tree
// (lookup by id, the current directory, each directory's label table), the
// display (error messages, the variable menu keys, program-line printing),
// the return stack and the equation reference counts.
//
// program_links.cpp holds small stand-ins until those modules exist: they
// work on the Directory records they are given, so joining them to the real
// tree means replacing each body by a call (or a field access), not changing
// program memory.
#pragma once

#include <cstdint>

#include "core/errors.h"
#include "numbers/directory.h"

// One entry of a directory's label table: an END (name_length 0) or a global
// label, in program order and, within a program, in step order.
struct ProgLabel {
    uint8_t name_length;  // 0 for END
    char name[7];         // calculator character set
    int32_t program;      // index in the directory's program array
    int32_t offset;       // byte offset of the LBL or END step
};

// ---- directory tree ----------------------------------------------------------
Directory *prog_dir_by_id(int id);    // none for an unknown id
Directory *prog_dir_current();        // where new programs go and labels are searched

// ---- label table of a directory -------------------------------------------------
int prog_label_count(const Directory *dir);
ProgLabel *prog_label_at(Directory *dir, int index);   // 0 <= index < count
void prog_label_clear(Directory *dir);                 // count 0, capacity kept
bool prog_label_append(Directory *dir, const ProgLabel &entry);  // grows by 50; false: unchanged

// ---- display, return stack, equations ---------------------------------------------
void prog_show_error(ErrorCode code);                    // the message on the top row
void prog_refresh_varmenu();                             // variable menu keys
void prog_print_line(int dir, int program, int offset);  // prints one program line
void prog_clear_return_stack();
void prog_equation_ref_add(int slot);   // one more reference on directory 1's slot
void prog_equation_ref_drop(int slot);  // one fewer; the last frees the slot

// ---- stand-in controls (tests) -------------------------------------------------------
// Makes dir known under its id (HOME and subdirectories of the tests) and,
// with current, the current directory.  Directory 1 is always known.
void prog_stub_register_dir(Directory *dir, bool current);
// Forgets every registered directory and frees the label tables.
void prog_stub_reset();
extern ErrorCode prog_stub_last_error;     // last code prog_show_error was given, 0 none
extern int prog_stub_varmenu_refreshes;
extern int prog_stub_lines_printed;
extern int prog_stub_return_stack_clears;
