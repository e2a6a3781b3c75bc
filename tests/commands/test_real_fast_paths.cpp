// + - x / on two reals, RCL of a number register and STO of a real into one
// take short paths that write into records already there.  Each case runs
// once through the command and once through the general helpers the command
// used before (arith_* with stack_binary_result, val_recall_by_arg with
// stack_push, var_store_by_arg), from the same start; the whole engine state,
// the result code and what the trace prints must be the same.
#include <functional>
#include <string>
#include <vector>

#include "commands/stack_commands.h"
#include "memory/reg_access.h"
#include "numbers/arith.h"
#include "stack_table_fixture.h"

namespace {

using namespace stack_table;

struct Outcome {
    ErrorCode code;
    std::vector<uint8_t> state;
    std::vector<std::string> printed;
};

// Starts the engine with the stack, LASTx and setup tokens, with tracing on
// when asked, then runs one way of doing the command.
Outcome run_from(const std::string &stack, const std::string &setup, bool trace,
                 const std::function<ErrorCode()> &way) {
    start_engine();
    set_stack(stack);
    apply_setup(setup);
    flag_put(FLAG_PRINT_TRACE, trace);
    flag_put(FLAG_PRINTER, trace);
    host_double_printed.clear();
    exec_pend_lift_disable(false);
    Outcome o;
    o.code = way();
    if (o.code == E_NONE) flag_put(FLAG_LIFT_DISABLED, exec_state().lift_disable_pending ? 1 : 0);
    o.printed = host_double_printed;
    o.state = snapshot();
    drv_stop();
    return o;
}

void expect_same(const std::string &what, const Outcome &fast, const Outcome &general) {
    SCOPED_TRACE(what);
    EXPECT_EQ(fast.code, general.code);
    EXPECT_TRUE(fast.state == general.state) << "the engine's state differs";
    EXPECT_EQ(fast.printed, general.printed);
}

// The four operations as the commands did them before the short path.
ErrorCode general_binary(int command) {
    Value *x = stack_x(), *y = stack_y();
    if (command == CMD_DIV) return arith_divide(x, y, num_div_complete);
    if (command == CMD_MUL) return arith_multiply(x, y, num_mul_complete);
    Value *r = nullptr;
    ErrorCode e = command == CMD_PLUS ? arith_add(x, y, &r) : arith_subtract(x, y, &r);
    return e != E_NONE ? e : stack_binary_result(r);
}

TEST(RealFastPaths, FourOperationsMatchTheGeneralPath) {
    const int commands[] = {CMD_PLUS, CMD_MINUS, CMD_MUL, CMD_DIV};
    // Y X pairs: ordinary values, signed zeros, a zero divisor, results
    // that overflow or underflow (decimal and binary limits both).
    const char *const pairs[][2] = {
        {"7", "4"},         {"-2.5", "0.125"}, {"0", "-0"},           {"-0", "-0"},         {"3", "0"},
        {"1e300", "1e300"}, {"1e-300", "1e300"}, {"9e6144", "9e6144"}, {"1e-6143", "1e6000"}, {"-1e6144", "1e10"},
        {"1", "3"},         {"2", "-7e-20"},
    };
    // Where the other records come from: T and LASTx of every kind the short
    // path reuses or must copy, both stack modes and short dynamic stacks.
    struct Layout {
        const char *name;
        const char *stack;  // with Y and X appended
        const char *setup;
    };
    const Layout layouts[] = {
        {"four levels", "1 2", ""},
        {"T a string", "'AB' 2", ""},
        {"T a matrix", "M2x2 2", ""},
        {"LASTx a string", "1 2", "L='Q'"},
        {"LASTx a matrix, T a string", "'AB' 2", "L=M1x2"},
        {"LASTx a complex", "c1:2 2", "L=c3:4"},
        {"dynamic, two items", "N:", ""},
        {"dynamic, three items", "N:5", "L='Q'"},
        {"dynamic, a matrix below", "N:M1x2 'S'", ""},
        {"flag 24", "1 2", "+24"},
        {"flag 24, dynamic", "N:1", "+24"},
    };
    for (int command : commands) {
        for (const auto &pair : pairs) {
            for (const Layout &layout : layouts) {
                std::string stack = std::string(layout.stack) + (layout.stack[std::strlen(layout.stack) - 1] == ':' ? "" : " ") +
                                    pair[0] + " " + pair[1];
                for (bool trace : {false, true}) {
                    CommandArg none{};
                    Outcome fast = run_from(stack, layout.setup, trace, [&] { return exec_invoke(command, &none); });
                    Outcome general = run_from(stack, layout.setup, trace, [&] { return general_binary(command); });
                    expect_same("command " + std::to_string(command) + " on " + stack + " (" + layout.name +
                                    (trace ? ", traced)" : ")"),
                                fast, general);
                }
            }
        }
    }
}

TEST(RealFastPaths, RecallOfARegisterMatchesTheGeneralPath) {
    const std::string long_text = "'" + std::string(40, 'W') + "'";
    // What register 5 holds, and what the stack and lift state are.
    const char *const cells[] = {"R5=9", "R5=-0", "R5='AB'", nullptr};
    struct Layout {
        const char *stack;
        const char *setup;
    };
    const Layout layouts[] = {
        {"1 2 3 4", ""},       {"1 2 3 4", "lift"},     {"'AB' 2 3 4", ""},  {"1 2 3 'AB'", "lift"},
        {"M1x2 2 3 4", ""},    {"N:", ""},              {"N:", "lift"},      {"N:1 'AB'", "lift"},
        {"N:1 2", ""},         {"N:7", "lift"},
    };
    for (int n : {5, 24, 25, -1}) {   // 25 registers: 25 and -1 are beyond
        for (const char *cell : cells) {
            for (const Layout &layout : layouts) {
                std::string setup = std::string(layout.setup) + " " + (cell ? cell : ("R5=" + long_text).c_str());
                for (bool trace : {false, true}) {
                    CommandArg reg{};
                    reg.kind = AK_NUMBER;
                    reg.payload.num = n;
                    Outcome fast = run_from(layout.stack, setup, trace, [&] { return exec_invoke(CMD_RCL, &reg); });
                    Outcome general = run_from(layout.stack, setup, trace, [&] {
                        Value *copy = nullptr;
                        ErrorCode e = val_recall_by_arg(&reg, &copy, false);
                        return e != E_NONE ? e : stack_push(copy);
                    });
                    expect_same("RCL " + std::to_string(n) + " of " + setup + " on " + layout.stack, fast, general);
                }
            }
        }
    }
}

TEST(RealFastPaths, StoreIntoARegisterMatchesTheGeneralPath) {
    const std::string long_text = "'" + std::string(40, 'W') + "'";
    const std::string cells[] = {"R5=9", "R5='AB'", "R5=" + long_text};
    const char *const stacks[] = {"1 2 3 4", "1 2 3 -0", "1 2 3 'XY'", "1 2 3 c1:2", "1 2 3 M1x1", "N:8"};
    // shared: a copy of "REGS" on the stack shares its body, which the store
    // must not change.
    for (bool shared : {false, true}) {
        for (int n : {5, 24, 25, -1}) {
            for (const std::string &cell : cells) {
                for (const char *stack : stacks) {
                    CommandArg reg{};
                    reg.kind = AK_NUMBER;
                    reg.payload.num = n;
                    auto with_regs_copy = [&](const std::function<ErrorCode()> &store) {
                        return [&, store]() -> ErrorCode {
                            if (shared) {
                                Value *copy = val_duplicate(var_find("REGS", 4, nullptr));
                                if (stack_push_quiet(copy) != E_NONE) return E_INTERNAL_ERROR;
                                if (stack_push_quiet(val_duplicate(stack_y())) != E_NONE) return E_INTERNAL_ERROR;
                            }
                            return store();
                        };
                    };
                    Outcome fast = run_from(stack, cell, false,
                                            with_regs_copy([&] { return exec_invoke(CMD_STO, &reg); }));
                    Outcome general = run_from(stack, cell, false,
                                               with_regs_copy([&] { return var_store_by_arg(&reg, STO_OP_NONE); }));
                    expect_same("STO " + std::to_string(n) + " into " + cell + " from " + stack +
                                    (shared ? ", REGS shared" : ""),
                                fast, general);
                }
            }
        }
    }
}

}  // namespace
