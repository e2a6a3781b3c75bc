// ISG and DSE on counters of up to eleven digits, and HMS+, HMS- and ->HR on
// hours of up to ten digits, against the same operations worked out exactly
// on the typed decimals (tools/gen_counter_hms_reference.py).  The decimal
// build must match exactly where its arithmetic is exact; the binary build
// must land within a unit or two in the last place of a double, which is
// what a misread minute, second or step (whole units) cannot.
#include <string>
#include <vector>

#include "core/command_numbers.h"
#include "numbers/ref_table.h"
#include "numbers/reg_fixture.h"

namespace {

// One unit in the last place at the size of v.
CalcReal ulp_at(const CalcReal &v) {
#if VORNAK_BINARY
    const int digits = 53;
#else
    const int digits = 34;
#endif
    if (real_iszero(v)) return REAL_POS_TINY;
    return real_scalbn(real_from_int(1), real_ilogb(v) - (digits - 1));
}

// |got - want| within ulps units at the size of the larger of want and size.
bool near(const CalcReal &got, const CalcReal &want, const CalcReal &size, int ulps) {
    CalcReal big = real_gt(real_abs(size), real_abs(want)) ? real_abs(size) : real_abs(want);
    return real_le(real_abs(real_sub(got, want)), real_mul(real_from_int(ulps), ulp_at(big)));
}

class CounterHmsTable : public RegTest {
protected:
    // Empty when the row passes, else what went wrong.
    static std::string check_row(const RefRow &row) {
        const std::vector<std::string> &f = row.fields;
        if (row.name == "ISG" || row.name == "DSE") {
            // COUNTER = AFTER Y|N
            if (f.size() != 4) return "malformed row";
            const CalcReal before = real_from_string(f[0].c_str());
            set_stack({val_new_real(before)});
            ErrorCode e = run(row.name == "ISG" ? CMD_ISG : CMD_DSE, arg_st('X'));
            if (e != (f[3] == "Y" ? E_YES : E_NO)) return "answer " + std::to_string(e);
            const CalcReal got = val_as_real(level(0))->x, want = real_from_string(f[2].c_str());
#if VORNAK_BINARY
            // the counter's double and the sum each round once
            if (!near(got, want, before, 2)) return "got " + ref_text(got);
#else
            if (!real_eq(got, want)) return "got " + ref_text(got);
#endif
            return "";
        }
        int command = row.name == "HMS+" ? CMD_HMS_PLUS : row.name == "HMS-" ? CMD_HMS_MINUS
                    : row.name == "->HR" ? CMD_TO_HR : -1;
        if (command < 0) return "unknown row";
        const bool two = command != CMD_TO_HR;
        // HMS+|HMS- Y X = RESULT, ->HR X = HOURS
        if (f.size() != (two ? 4u : 3u)) return "malformed row";
        const CalcReal y = real_from_string(f[0].c_str());
        const CalcReal x = two ? real_from_string(f[1].c_str()) : y;
        if (two) set_stack({val_new_real(y), val_new_real(x)});
        else set_stack({val_new_real(x)});
        const CalcReal size = real_gt(real_abs(x), real_abs(y)) ? x : y;
        if (ErrorCode e = run(command)) return "code " + std::to_string(e);
        const CalcReal got = val_as_real(level(0))->x, want = real_from_string(f.back().c_str());
#if VORNAK_BINARY
        const int ulps = 2;
#else
        // HMS+ and HMS- are exact; ->HR rounds its two quotients and sums
        const int ulps = two ? 0 : 2;
#endif
        if (ulps == 0 ? !real_eq(got, want) : !near(got, want, size, ulps)) return "got " + ref_text(got);
        return "";
    }
};

TEST_F(CounterHmsTable, MatchTheExactReference) {
    std::vector<RefRow> rows = ref_table_read("counter_hms.txt");
    ASSERT_FALSE(rows.empty());
    for (const RefRow &row : rows) {
        std::string line = row.name;
        for (const std::string &f : row.fields) line += " " + f;
        EXPECT_EQ(check_row(row), "") << line;
    }
}

}  // namespace
