// Arbitrary bytes as equation text in both modes, made into an equation as
// the calculator makes every one it runs: parsed, then compiled by the code
// generator into its program, whose steps are read back.  Every tree that
// comes out is also walked by the tree operations, copied and freed.  A
// short input is also repeated into deep nesting.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/program.h"
#include "equations/eqn_data.h"
#include "equations/eqn_nodes.h"
#include "host/host_reset.h"
#include "host/key_driver.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "numbers/value.h"
#include "fuzz_target.h"

// The compiled program reads back step by step up to its END.
static void read_program(int slot) {
    ProgramEntry *e = prog_entry(DIR_EQUATIONS_ID, slot);
    if (e == nullptr || e->code == nullptr) __builtin_trap();
    int offset = 0;
    for (;;) {
        const int at = offset;
        int command;
        CommandArg arg;
        prog_fetch_step_in(e, &offset, &command, &arg, false, nullptr);
        if (command == CMD_END) return;
        if (offset <= at || offset > e->code_length) __builtin_trap();
    }
}

static void walk(const std::string &text, bool comp) {
    int pos = 0;
    EquationValue *v = val_new_equation(text.data(), static_cast<int>(text.size()), comp, &pos);
    if (v == nullptr) {
        // a tree that parses and cannot be compiled is a fault of ours, not of the text
        if (pos == EQN_POS_NOT_COMPILABLE || pos < -1 || pos > static_cast<int>(text.size())) __builtin_trap();
        return;
    }
    read_program(v->eqn->slot);
    Evaluator *tree = v->eqn->tree->copy_tree(nullptr);
    val_free(v);
    EqnNames vars, locals;
    tree->gather_names(&vars, &locals);
    if (!locals.empty()) __builtin_trap();
    for (const std::string &name : vars) (void)tree->count_uses(name);
    Evaluator *first = nullptr, *second = nullptr;
    tree->split_sides(vars.empty() ? std::string("X") : vars[0], &first, &second);
    std::string a, b;
    tree->dump(&a);
    Evaluator *copy = tree->copy_tree(nullptr);
    delete tree;
    copy->dump(&b);
    delete copy;
    if (a != b) __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = false;
    if (!ready) {
        host_reset_all();
        drv_start();   // the equations' directory the programs go to
        ready = true;
    }
    if (size > 20000) return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    flag_put(FLAG_DECIMAL_POINT, size > 0 ? data[0] & 1 : 1);
    walk(text, false);
    walk(text, true);
    if (size > 0 && size <= 16) {
        std::string deep;
        for (int i = 0; i < 1200; i++) deep += text;
        walk(deep, false);
    }
    return 0;
}
