// Parsing long equation texts at about 1,000, 10,000 and 100,000 characters
// side by side, so that the time per character shows the parse is linear in
// the length.  Two texts: a MAX of many terms "A1*2+SIN(B1)^2", and a MAX of
// terms that call built-ins from all over the table and name registers,
// recalls and a list of variables, so that finding names is a larger share.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "equations/eqn_data.h"

namespace {

std::string sine_terms(int length) {
    std::string text = "F(X):MAX(X";
    for (int i = 0; text.size() < static_cast<size_t>(length); i++)
        text += ":A" + std::to_string(i % 100) + "*2+SIN(B" + std::to_string(i % 10) + ")^2";
    return text + ")";
}

std::string named_terms(int length) {
    static const char *const calls[] = {"SQRT", "ABS", "IP", "FACT", "INT", "SGN", "LN", "HMS", "UVEC", "REV"};
    static const char *const names[] = {"PI", "REGX", "LASTX", "MEANX", "WMEAN", "RATE", "TOTAL", "K"};
    std::string text = "F(X):MAX(X";
    for (int i = 0; text.size() < static_cast<size_t>(length); i++)
        text += std::string(":") + calls[i % 10] + "(V" + std::to_string(i % 50) + ")*" + names[i % 8] +
                "-COMB(N:" + std::to_string(i % 7) + ")";
    return text + ")";
}

void parse_repeatedly(benchmark::State &state, const std::string &text) {
    for (auto _ : state) {
        bool comp = false, given;
        int pos;
        Evaluator *tree = parse_equation_text(text.data(), static_cast<int>(text.size()), &comp, &given, &pos);
        if (tree == nullptr) std::abort();
        delete tree;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["chars"] = static_cast<double>(text.size());
}

void BM_ParseEquation(benchmark::State &state) {
    parse_repeatedly(state, sine_terms(static_cast<int>(state.range(0))));
}

void BM_ParseEquationNames(benchmark::State &state) {
    parse_repeatedly(state, named_terms(static_cast<int>(state.range(0))));
}

}  // namespace

BENCHMARK(BM_ParseEquation)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ParseEquationNames)->Arg(1000)->Arg(10000)->Arg(100000);
