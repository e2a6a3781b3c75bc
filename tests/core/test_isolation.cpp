// Every test starts from the engine a fresh process has: the whole binary
// run in one process then passes as each test run alone does.
#include <gtest/gtest.h>

#include "host/host_reset.h"

namespace {

class ResetBeforeEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { host_reset_all(); }
    void OnTestProgramEnd(const ::testing::UnitTest &) override { host_reset_all(); }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachTest);
    return true;
}();

}  // namespace
