// Values with units: comparison, addition and subtraction with conversion,
// multiplication, division and MOD of unit texts, powers and roots, angles
// as plain numbers, unit variables, and allocation failures.
#include <functional>
#include <string>

#include "numbers/unit_arith.h"
#include "numbers/value_fixture.h"
#include "ref_table.h"
#include "unit_value_support.h"

namespace {

// "E" and the error number (appended: a literal + a temporary string trips a
// false -Wrestrict in GCC 12's optimiser).
std::string code_text(ErrorCode err) {
    std::string s = "E";
    s += std::to_string(err);
    return s;
}

#if VORNAK_BINARY
// The number itself fits, but BIG km turned into metres does not: 1E306 times 1000 is 1E309, past
// the largest double of about 1.8E308. The overflow cases depend on this gap.
const char *const BIG = "1E306";
const char *const ZERO_TO_MINUS_ONE = "E2";  // the double pow gives infinity
#else
const char *const BIG = "9E6144";
const char *const ZERO_TO_MINUS_ONE = "E36";  // the decimal pow gives a NaN
#endif

class UnitArith : public StorageTest {
protected:
    FakeUnitVarScope vars;
    static void mode(const std::string &m) {
        flag_put(FLAG_RAD, m == "RAD");
        flag_put(FLAG_GRAD, m == "GRAD");
    }
};

// Runs a binary operation on two new values; "E<code>" or show(result).
using BinaryOp = std::function<ErrorCode(const Value *, const Value *, Value **)>;
// The first text becomes X and the second Y, in the order the unit functions take them, so a
// subtraction gives y minus x. The result is turned into text before the three values are freed.
std::string run(const BinaryOp &op, const std::string &x, const std::string &y) {
    Value *vx = uv(x), *vy = uv(y);
    Value *result = nullptr;
    const ErrorCode err = op(vx, vy, &result);
    std::string out = err ? code_text(err) : show(result);
    // A failing operation must leave result null. If it does not, the suffix turns E45 into
    // another text and the caller's comparison fails.
    if (err && result) out += " (result set)";
    val_free(result);
    val_free(vx);
    val_free(vy);
    return out;
}

struct BinaryCase {
    const char *x, *y, *want;
};

TEST_F(UnitArith, AddAndSubtractConvertYIntoXsUnit) {
    // Sums come out in the unit of x. For the 5 K row, 10 Celsius first becomes 283.15 K, then 5
    // is added. The literals are split after \x13 because a following C or F would be read as one
    // more hex digit of the escape.
    const BinaryCase adds[] = {
        {"1 ft", "1 m", "4.28083989501312 ft"},   // 1 m in feet, plus 1
        {"1 m", "1 ft", "1.3048 m"},
        {"5 K", "10 \x13" "C", "288.15 K"},          // the offset, not the factor
        {"5 \x13" "C", "10 K", "-258.15 \x13" "C"},
        {"1 \x13" "F", "1 \x13" "F", "2 \x13" "F"},
        {"2 km", "500 m", "2.5 km"},
        {"1 m", "1 s", "E45"},
        {"1 m", "1 zz", "E46"},
        {"1 m*", "1 m", "E46"},
        {"5", "3 m/km", "5.003"},                   // dimensionless to a real
        {"5", "1 m", "E45"},
    };
    for (const BinaryCase &c : adds)
        EXPECT_EQ(run(unit_add, c.x, c.y), c.want) << c.y << " + " << c.x;
    const BinaryCase subs[] = {
        {"10 cm", "1 m", "90 cm"},
        {"1 m", "10 cm", "-0.9 m"},
        {"1 K", "0 \x13" "C", "272.15 K"},
    };
    for (const BinaryCase &c : subs)
        EXPECT_EQ(run(unit_subtract, c.x, c.y), c.want) << c.y << " - " << c.x;
}

TEST_F(UnitArith, PlainNumbersAddToAnglesInTheAngleMode) {
    mode("DEG");
    EXPECT_EQ(run(unit_add, "5", "30 \x13"), "35");
    EXPECT_EQ(run(unit_add, "30 \x13", "5"), "35 \x13");
    mode("RAD");
    // A plain x makes the sum a plain number in the current mode, so 180 degrees arrive as pi. The
    // GRAD case goes the other way: 100 becomes 90 degrees and the sum keeps the degree unit.
    EXPECT_EQ(run(unit_add, "0", "180 \x13"), "3.14159265358979");
    mode("GRAD");
    EXPECT_EQ(run(unit_add, "90 \x13", "100"), "180 \x13");
}

TEST_F(UnitArith, OverflowReportsOrClamps) {
    const std::string big_km = std::string(BIG) + " km";
    EXPECT_EQ(run(unit_add, "1 m", big_km), "E2");
    EXPECT_EQ(run(unit_multiply, big_km, big_km), "E2");
    flag_set(FLAG_RANGE_IGNORE);
    Value *x = uv("1 m"), *y = uv(big_km), *result = nullptr;
    ASSERT_EQ(unit_add(x, y, &result), E_NONE);
    ASSERT_EQ(result->kind, VK_UNIT);
    EXPECT_TRUE(real_eq(val_unit(result)->x, REAL_POS_HUGE));
    val_free(result);
    ASSERT_EQ(unit_multiply(y, y, &result), E_NONE);
    EXPECT_TRUE(real_eq(val_unit(result)->x, REAL_POS_HUGE));
    EXPECT_EQ(show(result).substr(show(result).find(' ')), " km^2");
    val_free(result);
    val_free(x);
    val_free(y);
}

TEST_F(UnitArith, MultiplyDivideAndModCombineTheTexts) {
    const BinaryCase muls[] = {
        {"1 ft", "1 m", "1 ft*m"},                    // no conversion
        {"3 m", "3 m", "9 m^2"},                      // X^2
        {"2 s", "3", "6 s"},
        {"2 kg*m/s^2", "3 s^2", "6 kg*m"},
        {"2 1/m", "3 m", "6"},                        // cancels to a real
        {"1 m", "1 m*", "E46"},
    };
    for (const BinaryCase &c : muls)
        EXPECT_EQ(run(unit_multiply, c.x, c.y), c.want) << c.y << " * " << c.x;
    // These are y over x: 4 1/s by 2 A*s gives 2, and the s of both sides adds up to s^2 in the
    // denominator. The last two rows fix an order: with a zero divisor and a bad text together,
    // the text error wins.
    const BinaryCase divs[] = {
        {"2 m", "6 m", "3"},
        {"4 s", "1", "0.25 1/s"},                     // 1/X
        {"2", "3 s", "1.5 s"},
        {"2 A*s", "4 1/s", "2 1/(A*s^2)"},
        {"2 s", "4 m", "2 m/s"},
        {"0 s", "3 m", "E3"},
        {"0 s", "3 m*", "E46"},                       // the text first
    };
    for (const BinaryCase &c : divs)
        EXPECT_EQ(run(unit_divide, c.x, c.y), c.want) << c.y << " / " << c.x;
    // the quotient's unit; the remainder has the divisor's sign
    const BinaryCase mods[] = {
        {"2 m", "7 m", "1"},
        {"2", "7 m", "1 m"},
        {"2", "-7 m", "1 m"},
        {"-2 m", "7 m", "-1"},
        {"-2", "-7 m", "-1 m"},
        {"2", "6 m", "0 m"},
        {"0 m", "7 s", "7 s/m"},
        {"3 m", "0 s", "0 s/m"},
    };
    // The remainder follows the floor of the quotient: -7 MOD 2 is -7 minus 2 times -4, which is
    // 1, and 7 MOD -2 is 7 minus -2 times -4, which is -1. A zero divisor is no error here; the
    // number of y comes back.
    for (const BinaryCase &c : mods)
        EXPECT_EQ(run(unit_modulo, c.x, c.y), c.want) << c.y << " MOD " << c.x;
    Value *x = uv("2 m"), *y = uv("1 m"), *result = nullptr;
    EXPECT_EQ(unit_apply_muldiv(x, y, 3, &result), E_INTERNAL_ERROR);
    val_free(x);
    val_free(y);
}

TEST_F(UnitArith, PowersAndRoots) {
    // One third is rounded, yet the power must be taken as a cube root: 1/p has to come out as the
    // integer 3 for 8 m^3 to become 2 m.
    const CalcReal third = real_div(R(1), R(3));
    const CalcReal inf = real_mul(REAL_POS_HUGE, R(10));
    // A whole p multiplies the exponents; another p needs a whole 1/p that divides the exponents.
    // So m^4/s^4 to 0.25 gives m/s, m^3 to 0.5 has no whole exponent, and 0.3 fails because 1/0.3
    // is 3.33. The product 2000000000 times 2 is past the 32-bit limit of 2147483647.
    struct Case {
        const char *u;
        CalcReal p;
        const char *want;
    } cases[] = {
        {"4 m^2", real_from_string("0.5"), "2 m"},
        {"8 m^3", third, "2 m"},
        {"16 m^4/s^4", real_from_string("0.25"), "2 m/s"},
        {"2 m", R(0), "1"},
        {"2 m", R(3), "8 m^3"},
        {"2 m", R(-1), "0.5 1/m"},
        {"4", real_from_string("0.5"), "2"},
        {"9 m^3", real_from_string("0.5"), "E45"},    // exponents do not divide
        {"4 m", real_from_string("0.3"), "E5"},       // no reciprocal of an integer
        {"-4 m^2", real_from_string("0.5"), "E5"},
        {"2 m", real_from_string("1E40"), "E5"},
        {"2 m", inf, "E5"},                           // 1/inf rounds to 0: no root
        {"2 m", REAL_NAN, "E5"},
        {"0 m", R(-1), ZERO_TO_MINUS_ONE},
        {"2 m^2000000000", R(2), "E46"},              // exponent out of range
        {"2 m*", R(2), "E46"},
        {"2 m*", real_from_string("0.5"), "E46"},
    };
    for (const Case &c : cases) {
        Value *u = uv(c.u), *result = nullptr;
        const ErrorCode err = unit_power(u, c.p, &result);
        EXPECT_EQ(err ? code_text(err) : show(result), c.want) << c.u << " ^ " << ref_text(c.p);
        val_free(result);
        val_free(u);
    }
}

TEST_F(UnitArith, AnglesAsPlainNumbers) {
    // The mode matters for true angles: 30 degrees are 30 times 10/9 = 33.33 in GRAD. A plain 5
    // passes unchanged, and 3 m/km is a pure ratio worth 0.003.
    struct Case {
        const char *mode, *v, *want;
    } cases[] = {
        {"DEG", "30 \x13", "30"},
        {"RAD", "30 \x13", "0.523598775598299"},
        {"GRAD", "30 \x13", "33.3333333333333"},
        {"DEG", "2 r", "114.591559026165"},
        {"RAD", "5", "5"},
        {"DEG", "3 m/km", "0.003"},
        {"DEG", "1 m", "E45"},
        {"DEG", "1 m*", "E46"},
    };
    for (const Case &c : cases) {
        mode(c.mode);
        Value *v = uv(c.v);
        CalcReal out = R(-1);
        const ErrorCode err = unit_angle_to_real(v, &out);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", real_to_double(out));
        EXPECT_EQ(err ? code_text(err) : std::string(buf), c.want) << c.mode << " " << c.v;
        val_free(v);
    }
}

TEST_F(UnitArith, CompareConvertsEitherWay) {
    // The answer is itself an error code, E_YES or E_NO. E tests equality, G and L are strict, g
    // and l also accept equal values: 2 ft is 0.6096 m, so L against 1 m says yes. The unknown
    // letter x is an internal error.
    struct Case {
        const char *a, *b;
        char op;
        ErrorCode want;
    } cases[] = {
        {"1 m", "100 cm", 'E', E_YES},
        {"1 m", "101 cm", 'E', E_NO},
        {"2 ft", "1 m", 'G', E_NO},
        {"2 ft", "1 m", 'L', E_YES},
        {"1 m", "1 m", 'g', E_YES},
        {"1 m", "1 m", 'l', E_YES},
        {"0 \x13" "C", "32 \x13" "F", 'E', E_YES},
        {"1 m", "1 s", 'E', E_INCONSISTENT_UNITS},
        {"1 m", "1 zz", 'L', E_INVALID_UNIT},
        {"1 m", "1 m", 'x', E_INTERNAL_ERROR},
    };
    for (const Case &c : cases) {
        const auto compare = [&](Value *a, Value *b) { return unit_compare(a, b, c.op); };
        EXPECT_EQ(with_values(c.a, c.b, compare), c.want) << c.a << " " << c.op << " " << c.b;
    }
    // b in metres overflows, so a goes into kilometres; flag 24 does not
    // change that and is restored
    Value *a = uv("1 m"), *b = uv(std::string(BIG) + " km");
    for (uint8_t f : {0, 1}) {
        flag_put(FLAG_RANGE_IGNORE, f);
        // Both argument orders are tried, so that the overflowing side is once b and once a; 0.001
        // km against the big number decides each.
        EXPECT_EQ(unit_compare(a, b, 'L'), E_YES);
        EXPECT_EQ(unit_compare(b, a, 'G'), E_YES);
        EXPECT_EQ(flag_byte(FLAG_RANGE_IGNORE), f);
    }
    val_free(a);
    val_free(b);
}

TEST_F(UnitArith, OtherKindsAreRefused) {
    // The string holds the same letter as a unit text, so the refusal has to come from the kind of
    // the value and not from its content.
    Value *s = val_new_string("m", 1), *m = uv("1 m"), *result = nullptr;
    CalcReal out;
    EXPECT_EQ(unit_add(s, m, &result), E_INVALID_TYPE);
    EXPECT_EQ(unit_multiply(m, s, &result), E_INVALID_TYPE);
    EXPECT_EQ(unit_power(s, R(2), &result), E_INVALID_TYPE);
    EXPECT_EQ(unit_convert(m, s, &out), E_INVALID_TYPE);
    EXPECT_EQ(unit_angle_to_real(s, &out), E_INVALID_TYPE);
    EXPECT_EQ(result, nullptr);
    val_free(s);
    val_free(m);
}

TEST_F(UnitArith, UnitVariables) {
    // without the variable foo is no unit at all
    EXPECT_EQ(run(unit_add, "2 m", "2 foo"), "E46");
    vars.add_unit("foo", R(0), "one");
    // With 0 one stored in it, foo is a base unit of its own. The text now resolves, so the
    // complaint changes from an invalid unit to units that do not match.
    EXPECT_EQ(run(unit_add, "2 m", "2 foo"), "E45");
    EXPECT_EQ(run(unit_add, "2 foo", "1 kfoo"), "1002 foo");
    // a cycle (a and b would be the are and the barn: rows come first)
    vars.add_unit("xa", R(1), "xb");
    vars.add_unit("xb", R(1), "xa");
    // Equal texts on both sides do not spare the addition from reducing them, so the cycle shows
    // up. The multiplication merges the names as they stand.
    EXPECT_EQ(run(unit_add, "1 xa", "1 xa"), "E46");
    EXPECT_EQ(run(unit_multiply, "1 xa", "1 xa"), "1 xa^2");  // no reduction
}

TEST_F(UnitArith, AllocationFailureLeavesNothing) {
    const std::function<ErrorCode(const Value *, const Value *, Value **)> ops[] = {
        unit_add,
        unit_multiply,
        [](const Value *x, const Value *, Value **r) { return unit_power(x, real_from_string("0.5"), r); },
    };
    for (const auto &op : ops) {
        Value *x = uv("4 m^2"), *y = uv("3 m^2");
        // Fails the first allocation, then the second, and so on, until n is past the last one the
        // operation makes and it succeeds.
        for (long n = 1;; n++) {
            Value *result = nullptr;
            mem_fail_at(n);
            const ErrorCode err = op(x, y, &result);
            mem_fail_at(0);
            if (err == E_NONE) {
                val_free(result);
                break;
            }
            EXPECT_EQ(err, E_INSUFFICIENT_MEMORY);
            EXPECT_EQ(result, nullptr);
            // Ends the test if success does not come: the operations are expected to need fewer
            // than ten allocations.
            ASSERT_LT(n, 10);
        }
        val_free(x);
        val_free(y);
    }
}

}  // namespace
