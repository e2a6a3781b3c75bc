// Equation data that values and program steps refer to.  For now this holds
// the record and a stand-in parser and code generator: enough to intern,
// share and release equations.  The real lexer, parser and code generator
// replace the stand-ins behind the same declarations.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The parsed tree of an equation.  Its deleting destructor frees the whole
// tree; allocation goes through the engine's allocation layer, and a
// non-throwing operator new makes `new` give none when memory runs out.
class Evaluator {
public:
    virtual ~Evaluator() = default;
    // The parameters of a NAME(P1:P2): header; false when memory ran out.
    // The stand-in tree has no header: no names.
    virtual bool parameter_names(EqnNameList *out) const {
        out->count = 0;
        out->names = nullptr;
        return true;
    }
    static void *operator new(size_t size) noexcept;
    static void operator delete(void *block) noexcept;
};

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

// ---- stand-in controls (until the real parser exists) ---------------------------
// The stand-in parser refuses the first '?' of a text (error position = its
// index) and calls this hook, when set, in the middle of parsing: tests use
// it to make an equation while another one is being parsed.
extern void (*eqn_parse_hook)();

// The names of the MVAR lines that follow the global label; false when memory
// ran out.  Stand-in until program memory and the equations join: the names
// are those of eqn_stand_in_mvars, whatever the label.
bool eqn_get_program_mvars(const char *label, int length, EqnNameList *out);
extern EqnNameList eqn_stand_in_mvars;   // not owned by the stand-in
