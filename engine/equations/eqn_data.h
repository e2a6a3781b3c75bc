// Equation data that values and program steps refer to: the record, the
// parser's entry and, for now, a stand-in code generator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "equations/eqn_nodes.h"

struct ProgramEntry;

// A list of variable names (parameters, MVAR lines); names owned.
struct EqnName {
    uint8_t length;   // 1 to 7
    char name[7];
};
struct EqnNameList {
    int32_t count;
    EqnName *names;   // owned (mem_alloc); none when count is 0
};
void eqn_free_name_list(EqnNameList *list);

// The parameters of the tree's NAME(P1:P2): header, each cut to 7 bytes;
// false when memory ran out.
bool eqn_tree_parameter_names(const Evaluator *tree, EqnNameList *out);

// Map from the lines of an equation's hidden program to text positions.
struct EqnLineMap {
    uint8_t *data;     // owned bytes
    int32_t length;    // bytes used; -1 after an allocation failed while filling
    int32_t capacity;  // bytes allocated
};

struct EqnRecord {
    int32_t refcount;      // EquationValues plus embedded-equation steps naming the slot
    int32_t text_length;
    char *text;            // owned, calculator character set, no terminator
    Evaluator *tree;       // owned
    EqnLineMap *line_map;  // owned, may be none
    bool compat_mode;      // parsed in compatibility mode
    bool mode_given;       // the text itself chose the mode
    int32_t slot;          // index of its hidden program in directory 1
};

void eqn_init_equation_data(EqnRecord *record);

void eqn_init_codemap(EqnLineMap *map);
void eqn_free_codemap(EqnLineMap *map);        // frees the bytes, not the record
int eqn_get_codemap_length(const EqnLineMap *map);

// Parses the text into a tree.  None on failure: *error_pos is the position
// of a parse error, or -1 when memory ran out; untouched on success.
Evaluator *parse_equation_text(const char *text, int length, bool *compat_mode,
                               bool *mode_given, int *error_pos);

// Compiles the tree into the entry's code and fills the map (which may be
// none).  When memory runs out the entry's code is left none.
void gen_compile_equation(Evaluator *tree, ProgramEntry *entry, EqnLineMap *map);

// Called, when set, at the start of every parse: tests use it to make an
// equation while another one is being parsed.
extern void (*eqn_parse_hook)();

// ---- stand-in until program memory and the equations join ----------------
// The names of the MVAR lines that follow the global label; false when memory
// ran out.  Stand-in until program memory and the equations join: the names
// are those of eqn_stand_in_mvars, whatever the label.
bool eqn_get_program_mvars(const char *label, int length, EqnNameList *out);
extern EqnNameList eqn_stand_in_mvars;   // not owned by the stand-in
