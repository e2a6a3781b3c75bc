// Equations compiled into directory 1 and read back as program listings,
// one text per line as the display shows the steps.
#pragma once

#include <string>
#include <vector>

#include "core/program.h"
#include "display/program_text.h"
#include "equations/eqn_codegen.h"
#include "equations/eqn_data.h"
#include "numbers/number_text.h"
#include "numbers/value_fixture.h"

// Calculator characters spelled in ASCII: divide, times, arrow, exponent
// mark and the three relations.
inline std::string eqn_readable(const std::string &s) {
    std::string r;
    for (unsigned char c : s) {
        switch (c) {
        case 0: r += "/"; break;
        case 1: r += "*"; break;
        case 9: r += "<="; break;
        case 11: r += ">="; break;
        case 12: r += "!="; break;
        case 15: r += "->"; break;
        case 24: r += "E"; break;
        default: r += static_cast<char>(c);
        }
    }
    return r;
}

// The steps of program `slot` of directory 1, END included.
inline std::vector<std::string> eqn_listing(int slot) {
    std::vector<std::string> out;
    ProgramEntry *e = prog_entry(DIR_EQUATIONS_ID, slot);
    if (e == nullptr || e->code == nullptr) return out;
    int offset = 0;
    for (int guard = 0; guard < 10000; guard++) {
        int command;
        CommandArg arg;
        prog_fetch_step_in(e, &offset, &command, &arg, false, nullptr);
        std::string line;
        if (command == CMD_NUMBER) {
            line = real_format_canonical(arg.number);
        } else if (command == CMD_N_PLUS_U) {
            line = std::string(real_format_canonical(arg.number)) + "_" +
                   std::string(arg.payload.long_text, arg.length);
        } else {
            char buf[200];
            const int n = disp_format_step(buf, sizeof buf, command, &arg);
            line.assign(buf, static_cast<size_t>(n));
        }
        out.push_back(eqn_readable(line));
        if (command == CMD_END) break;
    }
    return out;
}

inline std::string eqn_joined(const std::vector<std::string> &lines) {
    std::string s;
    for (const std::string &l : lines) s += (s.empty() ? "" : "; ") + l;
    return s;
}

class EqnProgramTest : public StorageTest {
protected:
    static EquationValue *make(const std::string &text, bool compat = false, int *pos = nullptr) {
        int p = 99;
        EquationValue *v = val_new_equation(text.data(), static_cast<int>(text.size()), compat, &p);
        if (pos) *pos = p;
        return v;
    }
    // The listing of an equation text; "ERR n" when it cannot be made.
    static std::string listing(const std::string &text, bool compat = false) {
        int pos;
        EquationValue *v = make(text, compat, &pos);
        if (v == nullptr) return "ERR " + std::to_string(pos);
        std::string s = eqn_joined(eqn_listing(v->eqn->slot));
        val_free(v);
        return s;
    }
    // A tree built by hand (isolation builds swapped nodes) compiled into a
    // free slot; the slot is given back.
    static std::string listing_of_tree(const Evaluator *tree, EqnLineMap *map = nullptr) {
        const int slot = dir_alloc_equation_program();
        gen_compile_equation(tree, slot, map);
        std::string s = eqn_joined(eqn_listing(slot));
        ProgramEntry &e = dir_equations_dir()->programs[slot];
        mem_free(e.code);
        e = dir_program_empty();
        return s;
    }
};
