// Accuracy of every command with complex results, over the whole range: the
// random rows of tools/gen_angle_complex_tables.py (mpmath, at least 80
// digits) run through the checked invocation in radians, and each part of X
// is measured in units in the last place of the exact part.
//
// The decimal build must have each part within 1 ulp of the exact part (and
// so within 1 ulp normwise); the binary build must be within 2 ulps
// normwise, measured in ulps of the larger exact part.  An exact part of 0
// must come out as 0.  With VORNAK_ULP_REPORT set in the environment the
// test prints the largest errors of each function.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "commands/command_by_name.h"
#include "numbers/ref_table.h"
#include "numbers/reg_fixture.h"

namespace {

#if VORNAK_BINARY
const int DIGITS = 53;
const int RADIX = 2;
const double PART_BOUND = 1e300;  // not asked of the binary build
const double NORM_BOUND = 2;
#else
const int DIGITS = 34;
const int RADIX = 10;
const double PART_BOUND = 1;
const double NORM_BOUND = 1;
#endif

Value *value_of(const std::string &text) {
    size_t colon = text.find(':');
    if (colon == std::string::npos) return val_new_real(real_from_string(text.c_str()));
    return val_new_complex(real_from_string(text.substr(0, colon).c_str()),
                           real_from_string(text.substr(colon + 1).c_str()));
}

// A part of the exact result: hi, the nearest number, plus lo.
struct ExactPart {
    CalcReal hi, lo;
    bool zero() const { return real_iszero(hi) && real_iszero(lo); }
    // One unit in the last place of the exact part (hi + lo may lie just
    // below a power of the radix that hi rounded up to).
    CalcReal ulp() const {
        const CalcReal one = real_from_int(1);
        int e = real_ilogb(hi);
        CalcReal u = real_scalbn(one, e - (DIGITS - 1));
        bool power = real_eq(real_abs(hi), real_scalbn(one, e));
        if (power && !real_iszero(lo) && real_signbit(lo) != real_signbit(hi)) u = real_div(u, real_from_int(RADIX));
        return u;
    }
    // got minus the exact part, in units of u.
    double error(const CalcReal &got, const CalcReal &u) const {
        return std::fabs(real_to_double(real_div(real_sub(real_sub(got, hi), lo), u)));
    }
};

struct Worst {
    double re = 0, im = 0, norm = 0;
    int rows = 0;
};

class ComplexAccuracy : public RegTest {
protected:
    // Runs the command named func on Y and X (Y "-" for none) in radians
    // with flags 24 and 74 clear; -1 for an unknown name.
    static int run_named(const std::string &func, const std::string &x, const std::string &y) {
        const int command = command_by_reference_name(func);
        if (command < 0) return -1;
        set_stack({});
        if (y != "-") stack_push_quiet(value_of(y));
        stack_push_quiet(value_of(x));
        flag_set(FLAG_RAD);
        flag_clear(FLAG_GRAD);
        flag_clear(FLAG_RANGE_IGNORE);
        flag_clear(FLAG_REAL_RESULTS);
        return run(command);
    }
};

TEST_F(ComplexAccuracy, EveryPartWithinItsBound) {
#if VORNAK_BINARY
    const char *file = "complex_accuracy_binary.txt";
#else
    const char *file = "complex_accuracy_decimal.txt";
#endif
    std::vector<RefRow> rows = ref_table_read(file);
    ASSERT_FALSE(rows.empty()) << file;
    std::map<std::string, Worst> worst;
    for (const RefRow &row : rows) {
        // fields: X Y = RE_HI RE_LO IM_HI IM_LO
        ASSERT_EQ(row.fields.size(), 7u) << row.name;
        std::string line = row.name + " " + row.fields[0] + " " + row.fields[1];
        int e = run_named(row.name, row.fields[0], row.fields[1]);
        ASSERT_GE(e, 0) << line << ": unknown function";
        if (e != E_NONE) {
            ADD_FAILURE() << line << ": code " << e;
            continue;
        }
        const ComplexValue *c = val_as_complex(level(0));
        if (!c) {
            ADD_FAILURE() << line << ": not a complex result";
            continue;
        }
        ExactPart re{real_from_string(row.fields[3].c_str()), real_from_string(row.fields[4].c_str())};
        ExactPart im{real_from_string(row.fields[5].c_str()), real_from_string(row.fields[6].c_str())};
        const ExactPart &larger = real_ge(real_abs(re.hi), real_abs(im.hi)) ? re : im;
        const CalcReal size_ulp = larger.ulp();
        double err_re = re.error(c->re, size_ulp), err_im = im.error(c->im, size_ulp);
        double norm = std::hypot(err_re, err_im);
        // each part in ulps of itself; an exact 0 must be 0
        double part_re = re.zero() ? (real_iszero(c->re) ? 0 : HUGE_VAL) : re.error(c->re, re.ulp());
        double part_im = im.zero() ? (real_iszero(c->im) ? 0 : HUGE_VAL) : im.error(c->im, im.ulp());
        Worst &w = worst[row.name];
        w.rows++;
        w.re = std::fmax(w.re, part_re);
        w.im = std::fmax(w.im, part_im);
        w.norm = std::fmax(w.norm, norm);
        char got[96];
        std::snprintf(got, sizeof got, "%.17g:%.17g", real_to_double(c->re), real_to_double(c->im));
        EXPECT_LE(norm, NORM_BOUND) << line << " got " << got << " (normwise ulps)";
        if (re.zero() || im.zero() || PART_BOUND < 1e300) {
            EXPECT_LE(part_re, re.zero() ? 0 : PART_BOUND) << line << " got " << got << " (real part ulps)";
            EXPECT_LE(part_im, im.zero() ? 0 : PART_BOUND) << line << " got " << got << " (imaginary part ulps)";
        }
    }
    if (std::getenv("VORNAK_ULP_REPORT")) {
        std::printf("%-8s %5s %12s %12s %10s\n", "function", "rows", "max re ulp", "max im ulp", "normwise");
        for (const auto &[name, w] : worst)
            std::printf("%-8s %5d %12.3g %12.3g %10.3g\n", name.c_str(), w.rows, w.re, w.im, w.norm);
    }
}

// Results whose parts are exact: a part of 0, or parts that are short
// numbers, must come out exactly.
TEST_F(ComplexAccuracy, ExactParts) {
    struct Case {
        const char *func, *x, *y, *re, *im;
    } cases[] = {
        // a negative base to a fractional power: the angle is x half turns
        {"Y^X", "0.5", "-4", "0", "2"},
        {"Y^X", "0.5", "-0.25", "0", "0.5"},
        {"Y^X", "1.5", "-1", "0", "-1"},
        {"Y^X", "2.5", "-4", "0", "32"},
        // whole powers of Gaussian integers
        {"Y^X", "2", "1:1", "0", "2"},
        {"Y^X", "-2", "1:1", "0", "-0.5"},
        {"Y^X", "4", "3:4", "-527", "-336"},
#if !VORNAK_BINARY
        // on the unit circle around 0 and around -1 (no double but +-1 and
        // +-i lies on it)
        {"LN", "0.6:0.8", "-", "0", nullptr},
        {"C.LN1+X", "-0.4:0.8", "-", "0", nullptr},
        {"LOG", "-0.8:0.6", "-", "0", nullptr},
#endif
        {"SQRT", "-3:4", "-", "1", "2"},
        {"1/X", "3:4", "-", "0.12", "-0.16"},
        {"X^2", "1.5:1.5", "-", "0", "4.5"},
        {"ACOSH", "1:0", "-", "0", "0"},
    };
    for (const Case &k : cases) {
        std::string line = std::string(k.func) + " " + k.x + " " + k.y;
        ASSERT_EQ(run_named(k.func, k.x, k.y), E_NONE) << line;
        const ComplexValue *c = val_as_complex(level(0));
        ASSERT_NE(c, nullptr) << line;
        EXPECT_TRUE(real_eq(c->re, real_from_string(k.re))) << line << " re " << real_to_double(c->re);
        if (k.im) {
            EXPECT_TRUE(real_eq(c->im, real_from_string(k.im))) << line << " im " << real_to_double(c->im);
        }
    }
}

}  // namespace
