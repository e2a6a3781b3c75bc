// Parsing long equation texts: MAX of many terms, each "A1*2+SIN(B1)^2", at
// about 1,000 and 10,000 characters side by side, so that the time per
// character shows the parse is linear in the length.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "equations/eqn_data.h"

static std::string long_equation(int length) {
    std::string text = "F(X):MAX(X";
    for (int i = 0; text.size() < static_cast<size_t>(length); i++)
        text += ":A" + std::to_string(i % 100) + "*2+SIN(B" + std::to_string(i % 10) + ")^2";
    return text + ")";
}

static void BM_ParseEquation(benchmark::State &state) {
    std::string text = long_equation(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        bool comp = false, given;
        int pos;
        Evaluator *tree = parse_equation_text(text.data(), static_cast<int>(text.size()), &comp, &given, &pos);
        if (tree == nullptr) std::abort();
        delete tree;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseEquation)->Arg(1000)->Arg(10000);
