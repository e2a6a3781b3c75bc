// The numbers read the flag register and the display's rows and columns
// through pointers that the memory and the display bind.  There is one
// register and one screen from the first test on, whether or not anything
// started the engine, and the registration step binds them again whatever
// was bound before.
#include <gtest/gtest.h>

#include <string>

#include "core/eng_register.h"
#include "core/registered_layers.h"
#include "display/disp_bitmap.h"
#include "memory/flags.h"
#include "number_text_fixture.h"
#include "numbers/base.h"
#include "numbers/number_flags.h"
#include "numbers/number_text.h"
#include "numbers/real_format.h"

namespace {

// The bindings as the test program found them: after every static object,
// before the first test (and so before any reset or eng_init).
struct AtProgramStart {
    bool taken = false;
    const uint8_t *flag_bytes = nullptr;
    RealShowScreen screen = {nullptr, nullptr};
} at_start;

const bool listener = at_test_program_start([] {
    at_start.flag_bytes = number_flags_detail::bytes;
    at_start.screen = real_format_detail::show_screen;
    at_start.taken = true;
});

TEST(NumberBindings, InPlaceBeforeAnythingRuns) {
    ASSERT_TRUE(at_start.taken);
    EXPECT_EQ(at_start.flag_bytes, flag_register().bytes);
    EXPECT_EQ(at_start.screen.rows, &disp_screen().rows);
    EXPECT_EQ(at_start.screen.cols, &disp_screen().cols);
}

class NumberBindingsTest : public NumberTextTest {
protected:
    void TearDown() override {
        eng_register_layers();  // never leave the numbers on a scratch register
        NumberTextTest::TearDown();
    }
    // 2^44 in the SHOW view in binary: 45 digits fit a screen of 88 cells,
    // not one of 44, which shows it in hex.  The base goes through the
    // numbers' view: into whatever register is bound.
    std::string show_binary() {
        base_put_mode(2);
        base_set_word_size(VORNAK_BINARY ? 53 : 64);
        char buf[64];
        int n = real_format(num("17592186044416"), buf, sizeof buf, 2, 0, FMT_ALL, false, 34, nullptr);
        base_put_mode(10);
        return readable(buf, n);
    }
};

// Both ways, before the step and after it: what the memory writes the
// numbers read, and what the numbers write the memory reads.
TEST_F(NumberBindingsTest, OneRegisterBeforeAndAfterTheStep) {
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round == 0 ? "as found" : "after the step");
        for (int n : {int(FLAG_RANGE_IGNORE), int(FLAG_DECIMAL_POINT), int(FLAG_RAD), FLAG_BASE_BIT0 + 3,
                      int(FLAG_WRAP)}) {
            flag_set(n);
            EXPECT_TRUE(number_flag_is_set(n)) << n;
            flag_clear(n);
            EXPECT_FALSE(number_flag_is_set(n)) << n;
            number_flag_put(n, 2);
            EXPECT_EQ(flag_byte(n), 2) << n;
            number_flag_clear(n);
            EXPECT_FALSE(flag_is_set(n)) << n;
        }
        // and through a number text: flag 28 picks the radix mark
        flag_clear(FLAG_DECIMAL_POINT);
        EXPECT_STREQ(real_format_canonical(num("0.5")), "0,5");
        flag_set(FLAG_DECIMAL_POINT);
        EXPECT_STREQ(real_format_canonical(num("0.5")), "0.5");
        disp_screen_own().rows = 4;
        EXPECT_EQ(show_binary(), "1" + std::string(44, '0'));
        disp_screen_own().rows = 2;
        EXPECT_EQ(show_binary(), "hex 100000000000");
        eng_register_layers();
    }
}

// The numbers read what is bound, and the step puts the engine's own back.
TEST_F(NumberBindingsTest, TheStepBindsTheEnginesOwnAgain) {
    static uint8_t scratch[FLAG_COUNT];
    static const int rows = 4, cols = 22;
    scratch[FLAG_RAD] = 1;
    flag_clear(FLAG_RAD);
    number_flags_bind(scratch);
    real_format_bind_screen(&rows, &cols);
    EXPECT_TRUE(number_flag_is_set(FLAG_RAD));
    EXPECT_EQ(show_binary(), "1" + std::string(44, '0'));
    eng_register_layers();
    EXPECT_EQ(number_flags_detail::bytes, flag_register().bytes);
    EXPECT_FALSE(number_flag_is_set(FLAG_RAD));
    EXPECT_EQ(show_binary(), "hex 100000000000");
}

}  // namespace
