/*
 * Compiling runs in two stages, joined by the context. While the tree is walked, the emit
 * functions append lines to whichever list is current, and branches name their targets by label
 * numbers because line numbers are not known yet. Storing then flattens the lists, replaces the
 * label numbers and inserts the lines into the slot one at a time. A context must be initialised
 * before the first emit and can be stored once, since storing moves its subroutine lines away.
 * Failures in the tree walk travel as exceptions, while a refused line is reported by the return
 * value.
 */
#include "equations/eqn_codegen.h"

#include <cstring>
#include <new>

#include "core/command_numbers.h"
#include "core/command_table.h"
#include "core/program.h"
#include "equations/eqn_nodes.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "numbers/mem.h"

namespace {


// The reference points into the vector, so it is good only until the next append; callers fill in
// the argument at once.
GeneratedLine &append_line(CodeGenContext *ctx, int32_t pos, int command) {
    ctx->current.push_back(GeneratedLine{pos, command, CommandArg{}, std::string()});
    return ctx->current.back();
}

}  // namespace

void gen_init_context(CodeGenContext *ctx) {
    ctx->current.clear();
    ctx->saved.clear();
    ctx->bodies.clear();
    ctx->label_counter = 0;
    ctx->check_label = -1;
    gen_emit_command(ctx, 0, CMD_FSTART);
}

void gen_emit_command(CodeGenContext *ctx, int32_t pos, int command) {
    append_line(ctx, pos, command).arg.kind = AK_NONE;
}

void gen_emit_number_arg(CodeGenContext *ctx, int32_t pos, int command, int32_t number, bool indirect) {
    GeneratedLine &l = append_line(ctx, pos, command);
    l.arg.kind = indirect ? AK_IND_NUMBER : AK_NUMBER;
    l.arg.payload.num = number;
}

void gen_emit_stack_arg(CodeGenContext *ctx, int32_t pos, int command, char letter, bool indirect) {
    GeneratedLine &l = append_line(ctx, pos, command);
    l.arg.kind = indirect ? AK_IND_STACK : AK_STACK;
    l.arg.payload.letter = letter;
}

void gen_emit_string_arg(CodeGenContext *ctx, int32_t pos, int command, const std::string &text, bool indirect) {
    GeneratedLine &l = append_line(ctx, pos, command);
    // Only the length and the kind go into the argument here. The pointer to the text waits until
    // storing, because lines still move between lists and a short std::string moves its bytes
    // along with it.
    if (command == CMD_XSTR) {
        const size_t n = text.size() < PROG_LONG_TEXT_MAX ? text.size() : PROG_LONG_TEXT_MAX;
        l.long_text.assign(text.data(), n);
        l.arg.kind = AK_LONG_TEXT;
        l.arg.length = static_cast<uint16_t>(n);
        return;
    }
    // A longer name is cut without an error, and length tells how many payload bytes count.
    const size_t n = text.size() < VAR_NAME_MAX ? text.size() : VAR_NAME_MAX;
    l.arg.kind = indirect ? AK_IND_NAME : AK_NAME;
    l.arg.length = static_cast<uint16_t>(n);
    std::memcpy(l.arg.payload.text, text.data(), n);
}

void gen_emit_number_literal(CodeGenContext *ctx, int32_t pos, const CalcReal &number) {
    GeneratedLine &l = append_line(ctx, pos, CMD_NUMBER);
    l.arg.kind = AK_LITERAL;
    l.arg.number = number;
}

// The first label is 1, which leaves 0 free to mean no target.
int32_t gen_next_label(CodeGenContext *ctx) { return ++ctx->label_counter; }

void gen_push_line_list(CodeGenContext *ctx) {
    ctx->saved.push_back(std::move(ctx->current));
    ctx->current = GeneratedLines();
}

// Needs a matching push, as back() on an empty vector is undefined. Bodies are kept in the order
// they finish, so a nested body comes before the one that encloses it.
void gen_pop_line_list(CodeGenContext *ctx) {
    ctx->bodies.push_back(std::move(ctx->current));
    ctx->current = std::move(ctx->saved.back());
    ctx->saved.pop_back();
}

int gen_command_by_name(const char *name, int32_t pos) {
    const int n = key_find_command_by_name(name, static_cast<int>(std::strlen(name)));
    if (n < 0) throw EqnNotCompilable{pos};
    return n;
}

// The body tests X, swaps, tests Y and swaps back, so a passing call leaves the stack as it was.
// Its lines carry position -1; only the XEQL belongs to the text. The body has no RTN of its own,
// because storing supplies one.
void gen_emit_real_check(CodeGenContext *ctx, int32_t pos) {
    if (ctx->check_label < 0) {
        const int32_t h = gen_next_label(ctx), b = gen_next_label(ctx), c = gen_next_label(ctx);
        ctx->check_label = h;
        const int real_q = CMD_REAL_Q;
        gen_push_line_list(ctx);
        gen_emit_number_arg(ctx, -1, CMD_LBL, h);
        gen_emit_command(ctx, -1, real_q);
        // A yes from the test runs this jump over the error line; a no skips it and reaches
        // RTNERR.
        gen_emit_number_arg(ctx, -1, CMD_GTOL, b);
        gen_emit_number_arg(ctx, -1, CMD_RTNERR, 4);
        gen_emit_number_arg(ctx, -1, CMD_LBL, b);
        gen_emit_command(ctx, -1, CMD_X_SWAP_Y);
        gen_emit_command(ctx, -1, real_q);
        gen_emit_number_arg(ctx, -1, CMD_GTOL, c);
        gen_emit_command(ctx, -1, CMD_X_SWAP_Y);
        gen_emit_number_arg(ctx, -1, CMD_RTNERR, 4);
        gen_emit_number_arg(ctx, -1, CMD_LBL, c);
        gen_emit_command(ctx, -1, CMD_X_SWAP_Y);
        gen_pop_line_list(ctx);
    }
    gen_emit_number_arg(ctx, pos, CMD_XEQL, ctx->check_label);
}

bool gen_store_program(CodeGenContext *ctx, int slot, EqnLineMap *map) {
    Directory *d = dir_equations_dir();
    ProgramEntry *entry = &d->programs[slot];
    // 1.
    entry->targets_cleared = 0;
    // 2. The local subroutines follow the main code, each after a RTN.
    GeneratedLines &lines = ctx->current;
    // The RTN keeps the main code from running into the first body and also ends the body before
    // it; the last body ends at the program's END. Two bodies give main, RTN, body 1, RTN, body 2,
    // END.
    for (GeneratedLines &body : ctx->bodies) {
        lines.push_back(GeneratedLine{-1, CMD_RTN, CommandArg{}, std::string()});
        for (GeneratedLine &l : body) lines.push_back(std::move(l));
    }
    ctx->bodies.clear();
    // 3. Line numbers: an LBL marks the next line; N+U and its two lines are one.
    std::vector<int32_t> label_line(static_cast<size_t>(ctx->label_counter) + 1, 0);
    int32_t counter = 1;
    for (const GeneratedLine &l : lines) {
        if (l.command == CMD_LBL) {
            if (l.arg.payload.num > 0 && l.arg.payload.num <= ctx->label_counter)
                label_line[static_cast<size_t>(l.arg.payload.num)] = counter;
        } else if (l.command == CMD_N_PLUS_U) {
            // With counter 5, N+U takes it to 4 and its two lines bring it to 6, a net step of
            // one.
            counter--;
        } else {
            counter++;
        }
    }
    // 4.
    for (GeneratedLine &l : lines) {
        if (l.command != CMD_GTOL && l.command != CMD_XEQL) continue;
        const int32_t label = l.arg.payload.num;
        l.arg.payload.num = label > 0 && label <= ctx->label_counter ? label_line[static_cast<size_t>(label)] : 0;
    }
    // 5.
    const ProgramPosition saved_pos = prog_state().pos;
    // The store and insert calls name no slot, so the current position has to select it first.
    prog_set_position(ProgramPosition{DIR_EQUATIONS_ID, slot, -1});
    mem_free(entry->code);
    entry->code = nullptr;
    entry->code_length = entry->code_capacity = 0;
    // 6.
    const uint8_t f52 = flag_byte(FLAG_PROGRAM_MODE), f55 = flag_byte(FLAG_PRINTER);
    const bool saved_loading = prog_state().loading;
    flag_clear(FLAG_PROGRAM_MODE);
    flag_clear(FLAG_PRINTER);
    prog_set_loading(true);
    // 7. and 8.
    CommandArg none{};
    // END goes in first, and the lines are then inserted ahead of it, starting from offset -1,
    // before the first step.
    bool ok = prog_store_step(0, CMD_END, &none, nullptr);
    int offset = -1;
    int32_t line = 0, skip = 0;
    for (size_t i = 0; ok && i < lines.size(); i++) {
        GeneratedLine &l = lines[i];
        if (l.command == CMD_LBL) continue;
        if (l.arg.kind == AK_LONG_TEXT) l.arg.payload.long_text = l.long_text.data();
        ok = prog_insert_step_after(&offset, l.command, &l.arg, nullptr);
        if (!ok) break;
        // This count must follow the same rule as the numbering pass above, or the map and the
        // branch targets would disagree.
        if (skip > 0) {
            skip--;
        } else {
            line++;
            if (map) eqn_record_text_pos(map, l.text_pos, line);
        }
        if (l.command == CMD_N_PLUS_U) skip = 2;
    }
    // 9.
    if (ok && map) {
        // Closes the map with the line after the last one and then with the largest 32-bit number,
        // so no line lies beyond its final entry.
        eqn_record_text_pos(map, 0, line + 1);
        eqn_record_text_pos(map, -2, 2147483647);
    }
    if (!ok) {
        entry = &d->programs[slot];
        mem_free(entry->code);
        entry->code = nullptr;
        entry->code_length = entry->code_capacity = 0;
    }
    // 10.
    prog_set_position(saved_pos);
    flag_put(FLAG_PROGRAM_MODE, f52);
    flag_put(FLAG_PRINTER, f55);
    prog_set_loading(saved_loading);
    return ok;
}

void gen_compile_equation(const Evaluator *tree, int slot, EqnLineMap *map, bool *not_compilable) {
    if (not_compilable) *not_compilable = false;
    bool ok = false;
    try {
        CodeGenContext ctx;
        gen_init_context(&ctx);
        tree->emit_code(&ctx);
        ok = gen_store_program(&ctx, slot, map);
    } catch (const EqnNotCompilable &) {
        if (not_compilable) *not_compilable = true;
    } catch (const EqnOutOfMemory &) {
    } catch (const std::bad_alloc &) {
    }
    if (ok) return;
    // An exception in the tree walk means the store never ran, so earlier code could still be in
    // the slot.
    ProgramEntry *entry = &dir_equations_dir()->programs[slot];
    mem_free(entry->code);
    entry->code = nullptr;
    entry->code_length = entry->code_capacity = 0;
}
