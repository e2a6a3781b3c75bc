// Equation data that values and program steps refer to: the record's making
// (the record itself is a value body, numbers/value.h), the parser's entry,
// the interning of equation values, and the questions the rest of the system
// asks about an equation (its variables, its equals sign, the MVAR lines of a
// program).
#pragma once

#include <cstddef>
#include <cstdint>

#include "equations/eqn_linemap.h"
#include "equations/eqn_nodes.h"
#include "numbers/value.h"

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

// ->PAR: the count in Y and the values above it become locals named after
// the parameters of the equation or program in X.
ErrorCode var_bind_parameters();
// ->PAR from the count on, with the callee's parameter names.
ErrorCode var_bind_parameter_values(const EqnNameList &names, bool program_callee);

// A record with no text, tree or slot and no references.
void eqn_init_equation_data(EqnRecord *record);

// The error position of an equation that parsed but could not be compiled:
// an internal fault (PARSE: "Internal Error").
constexpr int EQN_POS_NOT_COMPILABLE = -3;

// Parses the text into a tree.  None on failure: *error_pos is the position
// of a parse error, or -1 when memory ran out; untouched on success.
Evaluator *parse_equation_text(const char *text, int length, bool *compat_mode,
                               bool *mode_given, int *error_pos);

// Called, when set, at the start of every parse: tests use it to make an
// equation while another one is being parsed.
extern void (*eqn_parse_hook)();

// The names of the MVAR lines that follow the global label of that name (an
// empty list for a name of 8 or more bytes, or no such label); false when
// memory ran out.
bool eqn_get_program_mvars(const char *label, int length, EqnNameList *out);

// The text position of the line of the equation program at that offset, or
// -1 (no equation there, or it has no line map); *text and *length get the
// equation's text.
int eqn_error_text_pos(int slot, int offset, const char **text, int *length);

// The tree that computes the named variable of an equation's tree, or none
// when the name is not used exactly once in places that can be inverted;
// *keeps_text: the isolated side is the variable itself, so the text still
// tells where run-time errors are.  Raises EqnOutOfMemory.
Evaluator *eqn_isolated_tree(const Evaluator *tree, const std::string &name, bool *keeps_text);

// A new equation value whose hidden program computes the variable from the
// others (its record marked isolated, no tree), or none: no equation, the
// variable not isolable, or memory ran out (nothing is left allocated then).
Value *eqn_solve_directly(Value *equation, const char *name, int length);

// ---- equation values: texts interned into the program slots of directory 1 ----------
// One record (and one compiled program) per distinct text and compatibility
// mode, shared under its reference count.  Defined in eqn_values.cpp.

// Interns the text; *error_pos is -1 for a memory failure, else the position
// of the parse error (report 43 "Parse Error").
EquationValue *val_new_equation(const char *text, int length, bool compat_mode, int *error_pos);
// Slot -1: an equal record or a free slot; 0 or more: rebuilds that slot.
EqnRecord *val_intern_equation(const char *text, int length, bool compat_mode, int *error_pos,
                               int slot);
// Parses and compiles every interned text again in the compatibility mode
// the flag now gives; a text that fails keeps its old program.
void val_reparse_equations();
// Installs the release and freeing of records with the values
// (val_register_equation_ops).  Called by the engine's registration step.
void eqn_values_register();
