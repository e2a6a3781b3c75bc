// The stack commands when memory runs out: the n-th allocation fails, for
// n = 1, 2, ... until the command succeeds.  Every failure is "Insufficient
// Memory" and leaves the engine as it was (the state file the same bytes).
#include "stack_table_fixture.h"

#include "numbers/mem.h"

namespace {

struct Case {
    const char *stack, *command, *arg;
};

class StackMemory : public ::testing::TestWithParam<Case> {};

TEST_P(StackMemory, EveryFailedAllocationChangesNothing) {
    const Case &c = GetParam();
    SCOPED_TRACE(std::string(c.command) + " on " + c.stack);
    stack_table::start_engine();
    stack_table::set_stack(c.stack);
    const int command = stack_table::command_named(c.command);
    ASSERT_GE(command, 0);
    const std::vector<uint8_t> before = stack_table::snapshot();
    long n = 1;
    for (; n < 100; n++) {
        val_drain_pools();   // every new value must come from the allocator
        CommandArg arg = stack_table::make_arg(c.arg);
        mem_fail_at(n);
        ErrorCode e = stack_table::run_command(command, &arg);
        mem_fail_at(0);
        if (e == E_NONE) break;
        ASSERT_EQ(e, E_INSUFFICIENT_MEMORY) << "allocation " << n;
        ASSERT_TRUE(stack_table::snapshot() == before) << "allocation " << n << " failed half way";
    }
    EXPECT_GT(n, 1) << "the command allocates nothing";
    EXPECT_LT(n, 100);
    drv_stop();
}

const Case cases[] = {
    {"1 2 3 4", "DROP", ""},          {"1 2 3 4", "DR\317PN", "3"},
    {"N:1 2", "DUP", ""},             {"1 2 3 M2x2", "DUP", ""},
    {"1 2 3 4", "DUPN", "2"},         {"N:1 2 3", "DUPN", "3"},
    {"N:1 2", "PICK", "2"},           {"1 2 3 4", "UNPICK", "2"},
    {"N:1", "DEPTH", ""},             {"N:1", "4STK", ""},
    {"1 2 3 M2x3", "DIM\077", ""},    {"1 2 3 'A'", "TYP\305\077", ""},
    {"0 0 2 3", "COMPLEX", ""},       {"0 0 0 c2:3", "COMPLEX", ""},
    {"N:5", "ENTER", ""},             {"1 2 3 4", "CLX", ""},
};

INSTANTIATE_TEST_SUITE_P(Commands, StackMemory, ::testing::ValuesIn(cases));

}  // namespace
