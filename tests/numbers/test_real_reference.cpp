// CalcReal against the committed reference table (tests/data/
// real_reference.txt, written by tools/gen_real_reference.py from Python's
// decimal module and mpmath).  One test instance per operation; each checks
// every row of its operation and names the failing lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "numbers/real.h"

namespace {

// Numbers stay as text here. The rows are read while the tests are being registered, and
// conversion to CalcReal waits for the test body, after SetUp has prepared the constants.
struct RefRow {
    int line;                       // in the table file
    std::vector<std::string> args;
    std::string expected;
    int ulps;                       // decimal build: 0 means equal
    std::string bintol;             // binary build: relative tolerance or "-"
};

std::string table_path() { return std::string(VORNAK_TEST_DATA) + "/real_reference.txt"; }

// Reads the file once, on first use, and hands out the same map afterwards. An unreadable file
// gives an empty map rather than an error, which op_names turns into a failing test.
std::map<std::string, std::vector<RefRow>> &table() {
    static std::map<std::string, std::vector<RefRow>> rows = [] {
        std::map<std::string, std::vector<RefRow>> by_op;
        std::ifstream in(table_path());
        std::string text;
        int line = 0;
        while (std::getline(in, text)) {
            // Counted before comments and blank lines are skipped, so the number matches the file.
            line++;
            if (text.empty() || text[0] == '#') continue;
            std::istringstream words(text);
            std::string op, tok;
            RefRow r;
            r.line = line;
            // A row holds the operation, ulps, binary tolerance, arguments, an equals sign and the
            // result. For example, "add 0 - 1 2 = 3" gives the arguments 1 and 2 and expects 3
            // exactly.
            words >> op >> r.ulps >> r.bintol;
            while (words >> tok && tok != "=") r.args.push_back(tok);
            words >> r.expected;
            by_op[op].push_back(r);
        }
        return by_op;
    }();
    return rows;
}

std::vector<std::string> op_names() {
    std::vector<std::string> names;
    for (const auto &kv : table()) names.push_back(kv.first);
    // Without this entry an unreadable table would produce no test instance at all. The name leads
    // to the assertion in MatchesTheTable that reports the path.
    if (names.empty()) names.push_back("missing_table");
    return names;
}

using RefFn = CalcReal (*)(const std::vector<CalcReal> &);
// Pairs each operation with its argument count. The lambdas index their vector unchecked, so the
// count must cover the highest index used. They capture nothing, which lets them convert to the
// plain pointer RefFn.
const std::map<std::string, std::pair<size_t, RefFn>> &functions() {
    static const std::map<std::string, std::pair<size_t, RefFn>> fns = {
        {"add", {2, [](const std::vector<CalcReal> &a) { return real_add(a[0], a[1]); }}},
        {"sub", {2, [](const std::vector<CalcReal> &a) { return real_sub(a[0], a[1]); }}},
        {"mul", {2, [](const std::vector<CalcReal> &a) { return real_mul(a[0], a[1]); }}},
        {"div", {2, [](const std::vector<CalcReal> &a) { return real_div(a[0], a[1]); }}},
        {"fma", {3, [](const std::vector<CalcReal> &a) { return real_fma(a[0], a[1], a[2]); }}},
        {"sqrt", {1, [](const std::vector<CalcReal> &a) { return real_sqrt(a[0]); }}},
        {"exp", {1, [](const std::vector<CalcReal> &a) { return real_exp(a[0]); }}},
        {"expm1", {1, [](const std::vector<CalcReal> &a) { return real_expm1(a[0]); }}},
        {"ln", {1, [](const std::vector<CalcReal> &a) { return real_ln(a[0]); }}},
        {"log1p", {1, [](const std::vector<CalcReal> &a) { return real_log1p(a[0]); }}},
        {"log10", {1, [](const std::vector<CalcReal> &a) { return real_log10(a[0]); }}},
        {"sin", {1, [](const std::vector<CalcReal> &a) { return real_sin(a[0]); }}},
        {"cos", {1, [](const std::vector<CalcReal> &a) { return real_cos(a[0]); }}},
        {"tan", {1, [](const std::vector<CalcReal> &a) { return real_tan(a[0]); }}},
        {"asin", {1, [](const std::vector<CalcReal> &a) { return real_asin(a[0]); }}},
        {"acos", {1, [](const std::vector<CalcReal> &a) { return real_acos(a[0]); }}},
        {"atan", {1, [](const std::vector<CalcReal> &a) { return real_atan(a[0]); }}},
        {"atan2", {2, [](const std::vector<CalcReal> &a) { return real_atan2(a[0], a[1]); }}},
        {"hypot", {2, [](const std::vector<CalcReal> &a) { return real_hypot(a[0], a[1]); }}},
        {"sinh", {1, [](const std::vector<CalcReal> &a) { return real_sinh(a[0]); }}},
        {"cosh", {1, [](const std::vector<CalcReal> &a) { return real_cosh(a[0]); }}},
        {"tanh", {1, [](const std::vector<CalcReal> &a) { return real_tanh(a[0]); }}},
        {"asinh", {1, [](const std::vector<CalcReal> &a) { return real_asinh(a[0]); }}},
        {"acosh", {1, [](const std::vector<CalcReal> &a) { return real_acosh(a[0]); }}},
        {"atanh", {1, [](const std::vector<CalcReal> &a) { return real_atanh(a[0]); }}},
        {"gamma", {1, [](const std::vector<CalcReal> &a) { return real_gamma(a[0]); }}},
        {"pow", {2, [](const std::vector<CalcReal> &a) { return real_pow(a[0], a[1]); }}},
    };
    return fns;
}

// Why a row failed, or empty when it passed.
std::string check_row(const RefRow &r, const CalcReal &got) {
    CalcReal want = real_from_string(r.expected.c_str());
    std::ostringstream why;
    why.precision(17);
    why << "line " << r.line << ": got " << real_to_double(got) << ", want " << r.expected;
    // NaN compares unequal even to itself, so it is settled before any arithmetic.
    if (real_isnan(want)) return real_isnan(got) ? "" : why.str();
    // Comparing the two results of real_isinf checks the sign of the infinity too, and a finite
    // value fails.
    if (real_isinf(want)) return real_isinf(got) == real_isinf(want) ? "" : why.str();
#if VORNAK_BINARY
    double g = real_to_double(got), w = real_to_double(want);
    double tol = std::strtod(r.bintol.c_str(), nullptr);
    // The tolerance scales with the expected value, so an expected 0 demands exactly 0. A NaN
    // result makes the comparison false and is reported.
    return std::fabs(g - w) <= tol * std::fabs(w) ? "" : why.str();
#else
    if (r.ulps == 0) return real_eq(got, want) ? "" : why.str();
    // Exponent of the last place in a 34-digit number. For an expected 2.5, real_ilogb gives 0 and
    // e is -33, so 2 ulps allow a difference of 2E-33.
    int e = real_ilogb(want) - 33;
    // For 1E-6170 the formula would give -6203, a step finer than the format can represent.
    if (e < -6176) e = -6176;  // the subnormal range has a fixed quantum
    CalcReal allowed = real_scalbn(real_from_int(r.ulps), e);
    return real_le(real_abs(real_sub(got, want)), allowed) ? "" : why.str();
#endif
}

class RealReference : public ::testing::TestWithParam<std::string> {
protected:
    // Runs before each instance, ahead of the conversions and function calls in the test body.
    void SetUp() override { real_init_constants(); }
};

}  // namespace

TEST_P(RealReference, MatchesTheTable) {
    const std::string &op = GetParam();
    ASSERT_NE(op, "missing_table") << "cannot read " << table_path();
    auto fn = functions().find(op);
    // The table decides which tests exist, so a new operation needs both its rows there and an
    // entry in functions().
    ASSERT_NE(fn, functions().end()) << "no function for " << op;
    int checked = 0;
    for (const RefRow &r : table()[op]) {
        if (VORNAK_BINARY && r.bintol == "-") continue;
        // Stops the test before the lambda could index past the end of a short argument list.
        ASSERT_EQ(r.args.size(), fn->second.first) << "line " << r.line;
        std::vector<CalcReal> args;
        for (const std::string &a : r.args) args.push_back(real_from_string(a.c_str()));
        std::string why = check_row(r, fn->second.second(args));
        EXPECT_TRUE(why.empty()) << op << " " << why;
        checked++;
    }
    // Catches an operation whose rows are all marked "-" in the binary build, which would
    // otherwise pass untested.
    EXPECT_GT(checked, 0) << "no row of " << op << " applies to this build";
}

// The operation becomes part of the test name, and GoogleTest accepts just letters, digits and
// underscores there, so names in the table must keep to these.
INSTANTIATE_TEST_SUITE_P(Table, RealReference, ::testing::ValuesIn(op_names()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });
