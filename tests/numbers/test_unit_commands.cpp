// The unit commands, run by calling their handlers on a prepared stack:
// the conversion table through CONVERT, UBASE, UVAL, UFACT, ->UNIT, UNIT->,
// UNIT?, N+U, their errors and allocation failures (the stack unchanged).
#include <cstdlib>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "commands/unit_commands.h"
#include "numbers/value_fixture.h"
#include "ref_table.h"
#include "unit_value_support.h"

namespace {

class UnitCommands : public StorageTest {
protected:
    FakeUnitVarScope vars;
    CommandArg arg;
    void SetUp() override {
        StorageTest::SetUp();
        // The handler table is global. It is reset before and after each test, as
        // NumbersAndNamesAgreeAndBind fills it.
        command_reset_handlers();
    }
    void TearDown() override {
        command_reset_handlers();
        StorageTest::TearDown();
    }
    static void mode(const std::string &m) {
        flag_put(FLAG_RAD, m == "RAD");
        flag_put(FLAG_GRAD, m == "GRAD");
    }
    // A four-level stack of 0 0 y x with LASTx 0 ("" leaves a level 0).
    static void load(const std::string &y, const std::string &x) {
        // An ASSERT in a void helper returns from the helper alone, so after a failed push the
        // calling test still goes on with whatever the stack holds.
        ASSERT_EQ(stack_init(), E_NONE);
        if (!y.empty()) {
            ASSERT_EQ(stack_push(uv(y)), E_NONE);
        }
        if (!x.empty()) {
            ASSERT_EQ(stack_push(uv(x)), E_NONE);
        }
    }
    static void load_x(Value *x) {
        ASSERT_EQ(stack_init(), E_NONE);
        ASSERT_EQ(stack_push(x), E_NONE);
    }
};

// "T | Z | Y | X || LASTx"
std::string picture() {
    std::string s;
    for (int i = 0; i <= stack_top_index(); i++) s += show(stack_item(i)) + (i < stack_top_index() ? " | " : "");
    return s + " || " + show(stack_lastx_value());
}

// The result of a handler: the stack picture, or "E<code>" with a check
// that the stack did not change.
std::string result_of(ErrorCode (*handler)(CommandArg *), CommandArg *arg) {
    const std::string before = picture();
    const ErrorCode err = handler(arg);
    if (err == E_NONE) return picture();
    const std::string after = picture();
    // A changed stack lengthens the text, so a plain E45 in a table also asserts that nothing
    // moved.
    return "E" + std::to_string(err) + (after == before ? "" : " changed the stack to " + after);
}

TEST_F(UnitCommands, NumbersAndNamesAgreeAndBind) {
    struct Case {
        int number;
        const char *name;
        CommandHandler handler;
    } cases[] = {
        {CMD_CONVERT, "CONVERT", cmd_convert}, {CMD_UBASE, "UBASE", cmd_ubase},
        {CMD_UVAL, "UVAL", cmd_uval},          {CMD_UFACT, "UFACT", cmd_ufact},
        {CMD_TO_UNIT, "\x0FUNIT", cmd_to_unit}, {CMD_UNIT_TO, "UNIT\x0F", cmd_unit_to},
        {CMD_N_PLUS_U, "N+U", cmd_n_plus_u},   {CMD_UNIT_Q, "UNIT?", cmd_unit_q},
    };
    // SetUp reset the handlers, so the handler comparison below needs this call first.
    command_bind_all_handlers();
    for (const Case &c : cases) {
        EXPECT_EQ(key_find_command_by_name(c.name, static_cast<int>(std::strlen(c.name))), c.number) << c.name;
        EXPECT_EQ(command_table[c.number].handler, c.handler) << c.name;
    }
    // Ties the table above to the bindings: a ninth command needs a row there and a new count
    // here.
    EXPECT_EQ(unit_command_binding_count, 8);
}

// The reference table of unit conversions (GNU units), through CONVERT: Y
// holds the number in the source unit, X any number in the target unit.
TEST_F(UnitCommands, ConversionTableThroughConvert) {
    const std::vector<UnitConversionRow> rows = unit_conversion_rows();
    // A missing or cut-off data file would leave the loop with little to check and the test would
    // still pass.
    ASSERT_GT(rows.size(), 100u);
    for (const UnitConversionRow &row : rows) {
        SCOPED_TRACE(row.trace);
        mode(row.mode);
        const std::string &target = row.target;
        ASSERT_EQ(stack_init(), E_NONE);
        ASSERT_EQ(stack_push(val_new_unit(row.number, row.source.data(), static_cast<int>(row.source.size()))),
                  E_NONE);
        // The 7 must have no effect, since CONVERT takes the unit of X and ignores its number.
        ASSERT_EQ(stack_push(val_new_unit(R(7), target.data(), static_cast<int>(target.size()))), E_NONE);
        const std::string before = picture();
        const ErrorCode err = cmd_convert(&arg);
        if (row.is_error()) {
            EXPECT_EQ(err, row.error());
            EXPECT_EQ(picture(), before);
            continue;
        }
        ASSERT_EQ(err, E_NONE);
        Value *x = stack_x();
        const UnitValue *u = val_as_unit(x);
        // An empty target asks for a plain number, so X must then be no unit value; with a target
        // text it must be one. The lines below choose how to read the number by this.
        ASSERT_EQ(u != nullptr, !target.empty());
        if (u) {
            EXPECT_EQ(std::string(u->text, static_cast<size_t>(u->length)), target);
        }
        const CalcReal got = u ? u->x : num_of(x);
        EXPECT_TRUE(unit_reference_close(got, row.expected)) << ref_text(got) << " vs " << row.expected;
        // Two operands went and one result came, yet the stack still has four levels, as one is
        // filled in at the far end.
        EXPECT_EQ(stack_top_index(), 3);
        const UnitValue *lastx = val_as_unit(stack_lastx_value());  // the old X
        EXPECT_EQ(lastx ? std::string(lastx->text, static_cast<size_t>(lastx->length)) : "", target);
    }
}

struct Case {
    const char *mode, *y, *x, *want;
};

void run_cases(ErrorCode (*handler)(CommandArg *), const Case *cases, size_t n, CommandArg *arg) {
    for (size_t i = 0; i < n; i++) {
        const Case &c = cases[i];
        flag_put(FLAG_RAD, std::string(c.mode) == "RAD");
        flag_put(FLAG_GRAD, std::string(c.mode) == "GRAD");
        ASSERT_EQ(stack_init(), E_NONE);
        // An empty y leaves the zeros of stack_init in place, for commands with one operand. There
        // is no such test for x, so each row must give one.
        if (*c.y) {
            ASSERT_EQ(stack_push(uv(c.y)), E_NONE);
        }
        ASSERT_EQ(stack_push(uv(c.x)), E_NONE);
        EXPECT_EQ(result_of(handler, arg), c.want) << c.mode << " Y=" << c.y << " X=" << c.x;
    }
}

// The count comes from sizeof, so cases has to be an array and not a pointer. The macro also names
// arg, which ties it to tests of this fixture.
#define RUN_CASES(handler, cases) run_cases(handler, cases, sizeof cases / sizeof cases[0], &arg)

TEST_F(UnitCommands, Convert) {
    // The number in X plays no part: 1 in with 1 cm in X gives 2.54 cm, and the old X goes to
    // LASTx. In GRAD a plain 90 counts as 90 gradians, and 90 times pi/200 is 1.4137 r.
    const Case cases[] = {
        {"DEG", "1 in", "1 cm", "0 | 0 | 0 | 2.54 cm || 1 cm"},
        {"DEG", "100 \x13" "C", "1 \x13" "F", "0 | 0 | 0 | 212 \x13" "F || 1 \x13" "F"},
        {"DEG", "30 \x13", "0", "0 | 0 | 0 | 30 || 0"},
        {"RAD", "30 \x13", "0", "0 | 0 | 0 | 0.523598775598299 || 0"},
        {"GRAD", "90", "1 r", "0 | 0 | 0 | 1.41371669411541 r || 1 r"},
        {"DEG", "1 m", "1 s", "E45"},
        {"DEG", "1 m", "1 zz", "E46"},
    };
    RUN_CASES(cmd_convert, cases);
#if !VORNAK_BINARY
    // exact in decimal
    load("1 in", "1 cm");
    ASSERT_EQ(cmd_convert(&arg), E_NONE);
    // The table compares printed digits; here the number itself is compared, without a tolerance.
    EXPECT_TRUE(real_eq(val_as_unit(stack_x())->x, real_from_string("2.54")));
    load("100 \x13" "C", "1 \x13" "F");
    ASSERT_EQ(cmd_convert(&arg), E_NONE);
    EXPECT_TRUE(real_eq(val_as_unit(stack_x())->x, R(212)));
    mode("RAD");
    load("30 \x13", "0");
    ASSERT_EQ(cmd_convert(&arg), E_NONE);
    EXPECT_TRUE(ref_close(num_of(stack_x()), real_div(REAL_PI, R(6)), ref_tolerance()));
#endif
}

TEST_F(UnitCommands, Ubase) {
    vars.add_unit("foo", R(0), "one");
#if VORNAK_BINARY
    // Finite as it stands, but reducing km to m multiplies by 1000, which takes it out of range.
    const char *big = "1E306 km";
#else
    const char *big = "9E6144 km";
#endif
    // Celsius and Fahrenheit bring their offset, 100 + 273.15 = 373.15 K, while Rankine starts at
    // absolute zero and needs just the factor 5/9. N expands into base units, one vanishes, and
    // foo stays because it is a base unit of its own.
    const Case cases[] = {
        {"DEG", "", "100 \x13" "C", "0 | 0 | 0 | 373.15 K || 100 \x13" "C"},
        {"DEG", "", "32 \x13" "F", "0 | 0 | 0 | 273.15 K || 32 \x13" "F"},
        {"DEG", "", "10 \x13" "R", "0 | 0 | 0 | 5.55555555555556 K || 10 \x13" "R"},
        {"DEG", "", "2 one", "0 | 0 | 0 | 2 || 2 one"},
        {"DEG", "", "1 N", "0 | 0 | 0 | 1 kg*m/s^2 || 1 N"},
        {"DEG", "", "3 kfoo", "0 | 0 | 0 | 3000 foo || 3 kfoo"},
        {"DEG", "", "5", "0 | 0 | 0 | 5 || 5"},
        {"DEG", "", "1 zz", "E46"},
        {"DEG", "", big, "E2"},
    };
    RUN_CASES(cmd_ubase, cases);
    // Set after the table, whose last row needs the flag clear to get its range error.
    flag_set(FLAG_RANGE_IGNORE);
    load("", big);
    ASSERT_EQ(cmd_ubase(&arg), E_NONE);
    EXPECT_TRUE(real_eq(val_as_unit(stack_x())->x, REAL_POS_HUGE));
}

TEST_F(UnitCommands, UvalAndUnitQ) {
    const Case uval[] = {
        {"DEG", "", "3 m", "0 | 0 | 0 | 3 || 3 m"},
        {"DEG", "", "4", "0 | 0 | 0 | 4 || 4"},
    };
    RUN_CASES(cmd_uval, uval);
    load("", "3 m");
    // UNIT? answers through its return code, 12 for a unit value and 13 for the other two kinds
    // tried here, and result_of checks that the stack is left alone. A string that spells a unit
    // still gets 13.
    EXPECT_EQ(result_of(cmd_unit_q, &arg), "E12");
    load("", "3");
    EXPECT_EQ(result_of(cmd_unit_q, &arg), "E13");
    load_x(val_new_string("m", 1));
    EXPECT_EQ(result_of(cmd_unit_q, &arg), "E13");
}

TEST_F(UnitCommands, Ufact) {
    // The unit of X is split off and the rest of Y is written in base units: 1 J over 1 N leaves
    // m, hence N*m, and 2 km over m leaves the number 2000. The units need not match, as s*m/s
    // shows.
    const Case cases[] = {
        {"DEG", "1 J", "1 N", "0 | 0 | 0 | 1 N*m || 1 N"},
        {"DEG", "1 W", "1 J", "0 | 0 | 0 | 1 J/s || 1 J"},
        {"DEG", "2 km", "1 m", "0 | 0 | 0 | 2000 m || 1 m"},
        {"DEG", "3 1/s", "1 Hz", "0 | 0 | 0 | 3 Hz || 1 Hz"},
        {"DEG", "1 m", "1 s", "0 | 0 | 0 | 1 s*m/s || 1 s"},
        {"DEG", "7", "1 m", "0 | 0 | 0 | 7 || 1 m"},      // Y a real: Y itself
        {"DEG", "1 J", "2", "E5"},
        {"DEG", "1 zz", "1 m", "E46"},
        {"DEG", "1 m", "1 m*", "E46"},
    };
    RUN_CASES(cmd_ufact, cases);
}

TEST_F(UnitCommands, ToUnitAndUnitTo) {
    auto with_x = [](const char *y, Value *x) {
        ASSERT_EQ(stack_init(), E_NONE);
        ASSERT_EQ(stack_push(uv(y)), E_NONE);
        ASSERT_EQ(stack_push(x), E_NONE);
    };
    with_x("5", val_new_string("m", 1));
    EXPECT_EQ(result_of(cmd_to_unit, &arg), "0 | 0 | 0 | 5 m || <kind 5>");
    with_x("5", val_new_string("", 0));
    EXPECT_EQ(result_of(cmd_to_unit, &arg), "0 | 0 | 0 | 5 || <kind 5>");
    with_x("5", val_new_string("kg^2", 4));   // '^' becomes the power sign
    EXPECT_EQ(result_of(cmd_to_unit, &arg), "0 | 0 | 0 | 5 kg^2 || <kind 5>");
    with_x("5", val_new_complex(R(1), R(2)));
    EXPECT_EQ(result_of(cmd_to_unit, &arg), "E4");
    // With a unit value in X its number 2 is dropped and km goes to the 5 in Y. A Y that has a
    // unit already is refused.
    const Case to_unit[] = {
        {"DEG", "5", "2 km", "0 | 0 | 0 | 5 km || 2 km"},
        {"DEG", "5 m", "2 km", "E4"},
    };
    RUN_CASES(cmd_to_unit, to_unit);
    // The number goes to Y and 1 with the unit to X, so the stack rises by one level and 9 moves
    // from Y to Z. A plain number is split the same way, with a bare 1 in X.
    const Case unit_to[] = {
        {"DEG", "9", "3 m", "0 | 9 | 3 | 1 m || 3 m"},
        {"DEG", "9", "4", "0 | 9 | 4 | 1 || 4"},
    };
    RUN_CASES(cmd_unit_to, unit_to);
}

TEST_F(UnitCommands, NumberWithUnitStep) {
    ASSERT_EQ(stack_init(), E_NONE);
    EXPECT_EQ(result_of(cmd_n_plus_u, &arg), "E5");  // a lone N+U
    static const char text[] = "m/s";
    arg.kind = AK_LONG_TEXT;
    arg.payload.long_text = text;
    arg.length = 3;
    // The three NaNs each stand for a different error, so the handler has to tell them apart and
    // push nothing.
    const struct {
        CalcReal number;
        ErrorCode want;
    } nans[] = {{REAL_NAN_TOO_LARGE, E_NUMBER_TOO_LARGE},
                {REAL_NAN_TOO_SMALL, E_NUMBER_TOO_SMALL},
                {REAL_NAN, E_INTERNAL_ERROR}};
    for (const auto &c : nans) {
        arg.number = c.number;
        EXPECT_EQ(result_of(cmd_n_plus_u, &arg), "E" + std::to_string(c.want));
    }
    arg.number = real_from_string("2.5");
    EXPECT_EQ(result_of(cmd_n_plus_u, &arg), "0 | 0 | 0 | 2.5 m/s || 0");
    // plain trace prints nothing; the stack trace prints the whole stack
    flag_set(FLAG_PRINT_TRACE); flag_set(FLAG_PRINTER);
    ASSERT_EQ(cmd_n_plus_u(&arg), E_NONE);
    EXPECT_TRUE(host_double_printed.empty());
    flag_set(FLAG_PRINT_STACK);
    ASSERT_EQ(cmd_n_plus_u(&arg), E_NONE);
    EXPECT_EQ(printed_stack_traces(), 1);
    EXPECT_EQ(printed_x_traces(), 0);
    // flag 30 set: the push replaces X
    flag_clear(FLAG_PRINT_STACK);
    // X, Y and Z hold 2.5 m/s by now, from one checked call and two trace calls. With the lift
    // off, 4 replaces X and two of them stay; a lift would have kept all three.
    flag_set(FLAG_LIFT_DISABLED);
    arg.number = R(4);
    EXPECT_EQ(result_of(cmd_n_plus_u, &arg), "0 | 2.5 m/s | 2.5 m/s | 4 m/s || 0");
}

// Every allocation of every command fails in turn: 34 with the stack as it
// was, until the command succeeds.
TEST_F(UnitCommands, AllocationFailureLeavesTheStack) {
    vars.add_unit("foo", R(0), "one");
    static const char text[] = "m";
    CommandArg step;
    step.kind = AK_LONG_TEXT;
    step.payload.long_text = text;
    step.length = 1;
    step.number = R(3);
    const struct {
        ErrorCode (*handler)(CommandArg *);
        const char *y, *x;
    } cases[] = {
        {cmd_convert, "1 in", "1 cm"}, {cmd_convert, "30 \x13", "0"}, {cmd_ubase, "", "1 N"},
        {cmd_ubase, "", "2 one"},      {cmd_ubase, "", "2"},          {cmd_uval, "", "3 m"},
        {cmd_ufact, "1 J", "1 N"},     {cmd_ufact, "7", "1 N"},       {cmd_to_unit, "5", "2 km"},
        {cmd_unit_to, "", "3 m"},      {cmd_unit_to, "", "3"},        {cmd_n_plus_u, "", "1"},
    };
    for (const auto &c : cases) {
        // Both stack modes are tried; the flag is set before load builds the stack.
        for (bool dynamic : {false, true}) {
            flag_put(FLAG_DYNAMIC_STACK, dynamic);
            for (long n = 1;; n++) {
                // Rebuilt for each n so that each attempt starts from the same values, with the
                // picture taken before the failure is armed.
                load(c.y, c.x);
                val_drain_pools();  // every record is a real allocation
                const std::string before = picture();
                mem_fail_at(n);
                // N+U takes its number and text from the argument; the other commands work from
                // the stack.
                const ErrorCode err = c.handler(c.handler == cmd_n_plus_u ? &step : &arg);
                mem_fail_at(0);
                if (err == E_NONE) break;
                EXPECT_EQ(err, E_INSUFFICIENT_MEMORY) << c.y << " " << c.x << " n=" << n;
                EXPECT_EQ(picture(), before) << c.y << " " << c.x << " n=" << n;
                ASSERT_LT(n, 10);
            }
        }
    }
}

}  // namespace
