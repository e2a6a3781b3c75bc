// The typed accessors of values and the debug check behind them: a value
// read as the kind its tag says comes back as itself, none stays none, and in
// the sanitizer build a value read as any other kind stops the program.
#include <gtest/gtest.h>

#include "numbers/debug_assert.h"
#include "numbers/value.h"

namespace {

#if defined(VORNAK_DEBUG_CHECKS) && VORNAK_DEBUG_CHECKS
constexpr bool CHECKS_ON = true;
#else
constexpr bool CHECKS_ON = false;
#endif

// One record of each kind, of its own struct, tagged as values are.
struct Records {
    RealValue real{};
    ComplexValue complex{};
    RealMatrixValue real_matrix{};
    ComplexMatrixValue complex_matrix{};
    StringValue string{};
    ListValue list{};
    EquationValue equation{};
    UnitValue unit{};
    DirRefValue dir_ref{};
    ProgramRefValue program_ref{};
    VarRefValue var_ref{};

    Records() {
        real.kind = VK_REAL;
        complex.kind = VK_COMPLEX;
        real_matrix.kind = VK_REAL_MATRIX;
        complex_matrix.kind = VK_COMPLEX_MATRIX;
        string.kind = VK_STRING;
        list.kind = VK_LIST;
        equation.kind = VK_EQUATION;
        unit.kind = VK_UNIT;
        dir_ref.kind = VK_DIR_REF;
        program_ref.kind = VK_PROGRAM_REF;
        var_ref.kind = VK_VAR_REF;
    }
    Value *of(int kind) {
        Value *all[] = {&real, &complex, &real_matrix, &complex_matrix, &string, &list,
                        &equation, &unit, &dir_ref, &program_ref, &var_ref};
        return all[kind - VK_REAL];
    }
};

struct Accessor {
    const char *name;
    int kind;  // the one kind it accepts
    Value *(*plain)(Value *);
    const Value *(*constant)(const Value *);
};

#define ACCESSOR(fn, k) \
    {#fn, k, [](Value *v) -> Value * { return fn(v); }, [](const Value *v) -> const Value * { return fn(v); }}
const Accessor ACCESSORS[] = {
    ACCESSOR(val_real, VK_REAL),
    ACCESSOR(val_complex, VK_COMPLEX),
    ACCESSOR(val_real_matrix, VK_REAL_MATRIX),
    ACCESSOR(val_complex_matrix, VK_COMPLEX_MATRIX),
    ACCESSOR(val_string, VK_STRING),
    ACCESSOR(val_list, VK_LIST),
    ACCESSOR(val_equation, VK_EQUATION),
    ACCESSOR(val_unit, VK_UNIT),
    ACCESSOR(val_dir_ref, VK_DIR_REF),
    ACCESSOR(val_program_ref, VK_PROGRAM_REF),
    ACCESSOR(val_var_ref, VK_VAR_REF),
};
#undef ACCESSOR

TEST(ValueAccessTest, EachAccessorGivesBackItsOwnKindAndNone) {
    Records r;
    for (const Accessor &a : ACCESSORS) {
        SCOPED_TRACE(a.name);
        Value *v = r.of(a.kind);
        EXPECT_EQ(a.plain(v), v);
        EXPECT_EQ(a.constant(v), v);
        EXPECT_EQ(a.plain(nullptr), nullptr);
        EXPECT_EQ(a.constant(nullptr), nullptr);
    }
}

TEST(ValueAccessTest, ReadingAnotherKindStopsTheProgram) {
    if (!CHECKS_ON) GTEST_SKIP() << "the debug checks are off in this build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Records r;
    for (const Accessor &a : ACCESSORS) {
        SCOPED_TRACE(a.name);
        // The neighbouring kind, and the kind most like a real for val_real:
        // a unit value has its number where a real has it.
        const int wrong = a.kind == VK_REAL ? VK_UNIT : a.kind % VK_VAR_REF + 1;
        Value *v = r.of(wrong);
        EXPECT_DEATH(a.plain(v), "check failed: v == nullptr \\|\\| v->kind == ");
        EXPECT_DEATH(a.constant(v), "check failed: v == nullptr \\|\\| v->kind == ");
    }
}

TEST(DebugAssertTest, FailureNamesTheFileTheLineAndTheCondition) {
    if (!CHECKS_ON) GTEST_SKIP() << "the debug checks are off in this build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int line = __LINE__ + 1;
    EXPECT_DEATH(VORNAK_DEBUG_ASSERT(1 + 1 == 3),
                 "test_value_access\\.cpp:" + std::to_string(line) + ": check failed: 1 \\+ 1 == 3");
}

TEST(DebugAssertTest, ConditionIsEvaluatedOnlyWhenTheChecksAreOn) {
    int evaluated = 0;
    VORNAK_DEBUG_ASSERT(++evaluated == 1);
    EXPECT_EQ(evaluated, CHECKS_ON ? 1 : 0);
}

}  // namespace
