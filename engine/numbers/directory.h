// Directories: for now only directory 1, the home of the hidden programs that
// equations compile into, with its program array and equation slots.  HOME,
// the id table and the variables join here.
#pragma once

#include <cstdint>

struct EqnRecord;

struct ProgramEntry {
    int32_t code_capacity;    // bytes allocated
    int32_t code_length;      // bytes used
    uint8_t targets_cleared;  // 1 after every cached branch target was reset
    uint8_t flags;            // bit 0: locked
    uint8_t *code;            // owned steps; none for an empty slot
    EqnRecord *equation;      // directory 1 only: the equation this program is
};

struct Directory {
    int32_t id;
    int32_t program_capacity;
    int32_t program_count;
    ProgramEntry *programs;
};

extern Directory *dir_equations;   // directory 1

bool dir_grow_programs(Directory *dir, int n);   // room for n more; false: unchanged
// Index of a free slot of directory 1, or -1.  A slot is free when it holds
// neither code nor an equation record: the record is entered before parsing
// so that an equation made during the parse cannot take the same slot.
int dir_alloc_equation_program();
// Adds or drops one equation reference per embedded-equation step of the
// program.  The stand-in programs of equations hold no such steps yet.
void dir_adjust_equation_refs(Directory *dir, int program, bool add);
// Frees directory 1's programs and their equation records (teardown).
void dir_free_all();
