// Arbitrary bytes as equation text in both modes; every tree that comes out
// is walked by the tree operations, copied and freed.  A short input is
// also repeated into deep nesting.
#include <cstddef>
#include <cstdint>
#include <string>

#include "equations/eqn_data.h"
#include "numbers/flags.h"
#include "numbers/real.h"

static void walk(const std::string &text, bool comp) {
    bool mode = comp, given = false;
    int pos = 0;
    Evaluator *tree = parse_equation_text(text.data(), static_cast<int>(text.size()), &mode, &given, &pos);
    if (tree == nullptr) {
        if (pos < -1 || pos > static_cast<int>(text.size())) __builtin_trap();
        return;
    }
    EqnNames vars, locals;
    tree->gather_names(&vars, &locals);
    if (!locals.empty()) __builtin_trap();
    for (const std::string &v : vars) (void)tree->count_uses(v);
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
        real_init_constants();
        ready = true;
    }
    if (size > 20000) return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    flag_bytes[FLAG_DECIMAL_POINT] = size > 0 ? data[0] & 1 : 1;
    walk(text, false);
    walk(text, true);
    if (size > 0 && size <= 16) {
        std::string deep;
        for (int i = 0; i < 1200; i++) deep += text;
        walk(deep, false);
    }
    return 0;
}
