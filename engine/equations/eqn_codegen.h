// The equation code generator: an Evaluator tree becomes an ordinary
// keystroke program in a hidden slot of directory 1, and the equation's line
// map learns which text position each program line comes from.  Nodes append
// lines through the emit operations; local subroutines are collected in line
// lists of their own and placed after the main code; local labels are
// resolved into line numbers when the program is stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/command_arg.h"
#include "equations/eqn_linemap.h"

class Evaluator;
struct ProgramEntry;

// A node that cannot be compiled (no code generation, or a command name
// missing from the table): an internal fault, never the user's text.
struct EqnNotCompilable {
    int32_t text_pos;
};

struct GeneratedLine {
    int32_t text_pos;        // -1: no position
    int32_t command;
    CommandArg arg;
    std::string long_text;   // the text of an XSTR line; arg points into it when stored
};
using GeneratedLines = std::vector<GeneratedLine>;

struct CodeGenContext {
    GeneratedLines current;
    std::vector<GeneratedLines> saved;    // enclosing lists while a body is collected
    std::vector<GeneratedLines> bodies;   // finished local subroutines, in order
    int32_t label_counter = 0;
    int32_t check_label = -1;             // the shared real-argument check, once emitted
};

// A context whose first line is FSTART at position 0.
void gen_init_context(CodeGenContext *ctx);

void gen_emit_command(CodeGenContext *ctx, int32_t pos, int command);
void gen_emit_number_arg(CodeGenContext *ctx, int32_t pos, int command, int32_t number, bool indirect = false);
void gen_emit_stack_arg(CodeGenContext *ctx, int32_t pos, int command, char letter, bool indirect = false);
// XSTR keeps up to 65535 bytes; any other command a name of up to 7.
void gen_emit_string_arg(CodeGenContext *ctx, int32_t pos, int command, const std::string &text,
                         bool indirect = false);
void gen_emit_number_literal(CodeGenContext *ctx, int32_t pos, const CalcReal &number);

int32_t gen_next_label(CodeGenContext *ctx);
void gen_push_line_list(CodeGenContext *ctx);
void gen_pop_line_list(CodeGenContext *ctx);
// Calls the one shared subroutine that fails with "Invalid Type" unless X
// and Y both hold reals, defining it on first use.
void gen_emit_real_check(CodeGenContext *ctx, int32_t pos);

// The command number of a command-table name (calculator character set);
// a name the table lacks makes the equation uncompilable.
int gen_command_by_name(const char *name, int32_t pos);

// Stores the collected lines as the code of the slot (directory 1) and fills
// the map (may be none).  False, with the slot's code freed, when program
// memory refused a line: a partly stored equation is no equation.
bool gen_store_program(CodeGenContext *ctx, int slot, EqnLineMap *map);

// Compiles the tree into the slot.  The slot ends without code when memory
// runs out or a line cannot be stored; *not_compilable (may be none) is set
// when a node of the tree cannot be compiled.
void gen_compile_equation(const Evaluator *tree, int slot, EqnLineMap *map, bool *not_compilable = nullptr);
