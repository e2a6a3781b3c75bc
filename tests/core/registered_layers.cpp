// The test program registers the layers once before the first test, as
// eng_init does before anything runs: a fixture that sets up memory by hand
// (without the host's reset) still finds every cross-layer call in place.
// The check that no static object registers anything reads the callbacks at
// program start, before this environment runs.
#include <gtest/gtest.h>

#include "core/eng_register.h"
#include "core/registered_layers.h"

namespace {

class RegisteredLayers : public ::testing::Environment {
    void SetUp() override { eng_register_layers(); }
};

[[maybe_unused]] ::testing::Environment *const registered_layers =
    ::testing::AddGlobalTestEnvironment(new RegisteredLayers);

class AtProgramStart : public ::testing::EmptyTestEventListener {
public:
    explicit AtProgramStart(void (*take)()) : take_(take) {}
    void OnTestProgramStart(const ::testing::UnitTest &) override { take_(); }

private:
    void (*take_)();
};

}  // namespace

bool at_test_program_start(void (*take)()) {
    ::testing::UnitTest::GetInstance()->listeners().Append(new AtProgramStart(take));
    return true;
}
