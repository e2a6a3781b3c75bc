// The scientific functions against the reference tables of
// tools/gen_function_tables.py (mpmath and Python's decimal): each row runs
// one command through the checked invocation in a given angle mode and with
// flags 24 and 74 as given, and compares X with the reference, exactly or
// within a number of units in the last place.  A row that expects an error
// also checks that X and LASTx are left as they were.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/command_by_name.h"
#include "commands/num_map.h"
#include "numbers/random_hms.h"
#include "numbers/ref_table.h"
#include "numbers/reg_fixture.h"

namespace {

// A display format such as FIX2, SCI5, ENG2 or ALL0 into flags 36 to 41;
// false for an angle-mode letter.
bool set_display_format(const std::string &mode) {
    if (mode.size() < 4) return false;
    const std::string kind = mode.substr(0, 3);
    int digits = std::atoi(mode.c_str() + 3);
    flag_set_display_digits(digits);
    if (kind == "FIX") { flag_set(40); flag_clear(41); }
    else if (kind == "SCI") { flag_clear(40); flag_clear(41); }
    else if (kind == "ENG") { flag_clear(40); flag_set(41); }
    else { flag_set(40); flag_set(41); }
    return true;
}

CalcReal number(const std::string &text) {
    if (text == "HUGE") return REAL_POS_HUGE;
    if (text == "-HUGE") return REAL_NEG_HUGE;
    return real_from_string(text.c_str());
}

Value *value_of(const std::string &text) {
    size_t colon = text.find(':');
    if (colon == std::string::npos) return val_new_real(number(text));
    return val_new_complex(number(text.substr(0, colon)), number(text.substr(colon + 1)));
}

// One unit in the last place of |v|'s size.
CalcReal ulp_of(const CalcReal &v) {
#if VORNAK_BINARY
    const int digits = 53;
#else
    const int digits = 34;
#endif
    if (real_iszero(v)) return real_scalbn(real_from_int(1), -6000);
    return real_scalbn(real_from_int(1), real_ilogb(v) - (digits - 1));
}

bool within(const CalcReal &got, const CalcReal &want, const CalcReal &size, int ulps) {
    CalcReal err = real_abs(real_sub(got, want));
    return real_le(err, real_mul(real_from_int(ulps), ulp_of(size)));
}

// The error in units in the last place of size, for failure messages.
std::string ulps_text(const CalcReal &got, const CalcReal &want, const CalcReal &size) {
    if (real_eq(got, want)) return " (0 ulp)";   // 0 too, whose unit is 0 in the binary build
    char buf[48];
    std::snprintf(buf, sizeof buf, " (%.3g ulp)", real_to_double(real_div(real_abs(real_sub(got, want)), ulp_of(size))));
    return buf;
}

std::string text_of(const Value *v) {
    char buf[160];
    if (const RealValue *r = val_as_real(const_cast<Value *>(v))) {
        std::snprintf(buf, sizeof buf, "%.17g", real_to_double(r->x));
    } else if (const ComplexValue *c = val_as_complex(const_cast<Value *>(v))) {
        std::snprintf(buf, sizeof buf, "%.17g:%.17g", real_to_double(c->re), real_to_double(c->im));
    } else {
        std::snprintf(buf, sizeof buf, "kind %d", v ? v->kind : -1);
    }
    return buf;
}

// With VORNAK_ULP_REPORT set, every row's error, for tools/accuracy_summary.py.
void report_error(const RefRow &row, const std::string &error) {
    if (std::getenv("VORNAK_ULP_REPORT"))
        std::printf("ULP %s %s%s\n", row.name.c_str(), row.fields[0].c_str(), error.c_str());
}

class FunctionTables : public RegTest {
protected:
    // Empty when the row passes, else what went wrong.
    static std::string check_row(const RefRow &row) {
        // fields: MODE FLAGS TOL X Y = EXPECT
        if (row.fields.size() != 7) return "malformed row";
        int command = command_by_reference_name(row.name);
        if (command < 0) return "unknown function";
        const std::string &mode = row.fields[0], &flags = row.fields[1], &tol = row.fields[2];
        const std::string &xt = row.fields[3], &yt = row.fields[4], &expect = row.fields[6];
        set_stack({});
        if (yt != "-") stack_push_quiet(value_of(yt));
        stack_push_quiet(value_of(xt));
        bool format = set_display_format(mode);
        flag_put(FLAG_RAD, format || mode == "R");
        flag_put(FLAG_GRAD, mode == "G");
        flag_put(FLAG_RANGE_IGNORE, flags.find("24") != std::string::npos);
        flag_put(FLAG_REAL_RESULTS, flags.find("74") != std::string::npos);
        Value *x_before = stack_x();
        Value *lastx_before = stack_lastx_value();
        int depth_before = depth();
        ErrorCode e = run(command);
        if (expect[0] == 'E') {
            int want = std::atoi(expect.c_str() + 1);
            report_error(row, e == want ? " (0 ulp)" : " (error)");
            if (e != want) return "code " + std::to_string(e) + " (result " + (e == 0 ? text_of(level(0)) : "") + ")";
            if (stack_x() != x_before || stack_lastx_value() != lastx_before || depth() != depth_before)
                return "a failure changed the stack";
            return "";
        }
        if (e != E_NONE) {
            report_error(row, " (error)");
            return "code " + std::to_string(e);
        }
        const Value *x = level(0);
        int ulps = tol == "x" ? 0 : std::atoi(tol.c_str());
#if VORNAK_BINARY
        // the C library's functions, and the products and conversions built
        // on them, are good to a few units of a double
        ulps *= 4;
#endif
        size_t slash = tol.find('/');
        if (slash != std::string::npos) {
#if VORNAK_BINARY
            ulps = std::atoi(tol.c_str() + slash + 1);
#else
            ulps = std::atoi(tol.c_str());
#endif
        }
        size_t colon = expect.find(':');
        if (colon == std::string::npos) {
            const RealValue *r = val_as_real(const_cast<Value *>(x));
            if (!r) return "not a real: " + text_of(x);
            CalcReal want = number(expect);
            bool ok = ulps == 0 ? real_eq(r->x, want) : within(r->x, want, want, ulps);
            report_error(row, ulps_text(r->x, want, want));
            if (!ok) return "got " + text_of(x) + ulps_text(r->x, want, want);
            return "";
        }
        const ComplexValue *c = val_as_complex(const_cast<Value *>(x));
        if (!c) return "not a complex number: " + text_of(x);
        CalcReal wr = number(expect.substr(0, colon)), wi = number(expect.substr(colon + 1));
        CalcReal size = real_gt(real_abs(wr), real_abs(wi)) ? real_abs(wr) : real_abs(wi);
        bool ok = ulps == 0 ? real_eq(c->re, wr) && real_eq(c->im, wi)
                            : within(c->re, wr, size, ulps) && within(c->im, wi, size, ulps);
        if (!ok) return "got " + text_of(x) + ulps_text(c->re, wr, size) + ulps_text(c->im, wi, size);
        return "";
    }

    // Every row of this build's file.
    static void check_table(const char *decimal_file, const char *binary_file) {
        const char *file = VORNAK_BINARY ? binary_file : decimal_file;
        std::vector<RefRow> rows = ref_table_read(file);
        ASSERT_FALSE(rows.empty()) << file;
        for (const RefRow &row : rows) {
            std::string why = check_row(row);
            std::string line = row.name;
            for (const std::string &f : row.fields) line += " " + f;
            EXPECT_EQ(why, "") << line;
        }
    }
};

TEST_F(FunctionTables, MatchTheReferences) {
    check_table("functions_decimal.txt", "functions_binary.txt");
}

// Several hundred random arguments a function over its whole range: the
// decimal build gives the correctly rounded result, the binary build one
// within a unit of the double, and an overflowing result is Out of Range.
TEST_F(FunctionTables, RandomArgumentsAreRoundedCorrectly) {
    check_table("functions_random_decimal.txt", "functions_random_binary.txt");
}

// RAN after SEED against the generator worked on Python integers.
TEST_F(FunctionTables, RandomSequencesFollowTheSeed) {
    std::vector<RefRow> rows = ref_table_read("ran_sequence.txt");
    ASSERT_FALSE(rows.empty());
    for (const RefRow &row : rows) {
        set_stack({});
        random_set_seed(RandomState{0, 0});
        if (row.name != "-") {
            stack_push_quiet(val_new_real(real_from_string(row.name.c_str())));
            Value *x = level(0);
            ASSERT_EQ(run(CMD_SEED), E_NONE) << row.name;
            ASSERT_EQ(level(0), x) << "SEED leaves the stack alone";
        }
        int64_t state = std::atoll(row.fields[0].c_str());
        EXPECT_EQ(random_seed().high * 100000000 + random_seed().low, state) << row.name;
        for (size_t i = 2; i < row.fields.size(); i++) {
            ASSERT_EQ(run(CMD_RAN), E_NONE);
            CalcReal want = real_from_string(row.fields[i].c_str());
            CalcReal got = val_as_real(level(0))->x;
#if VORNAK_BINARY
            EXPECT_TRUE(within(got, want, want, 2)) << row.name << " value " << i - 1;
#else
            EXPECT_TRUE(real_eq(got, want)) << row.name << " value " << i - 1;
#endif
        }
    }
    random_set_seed(RandomState{0, 0});
}

}  // namespace
