/*
 * Checks a register that holds at most 44 characters, the searches for a code or a text, and the
 * copying and comparing of names with separate lengths. The fixture empties the shared register
 * before and after each test, so no test depends on what another left there. Appending goes in
 * through put and is read back through held; the search tests pass their own text and length and
 * leave the register alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "memory/alpha.h"
#include "numbers/value.h"

namespace {

class Alpha : public ::testing::Test {
protected:
    void SetUp() override { alpha_clear(); }
    void TearDown() override { alpha_clear(); }
    // The length field decides where the text ends; no terminating zero is relied on.
    static std::string held() { return std::string(alpha_register().text, alpha_register().length); }
    static void put(const std::string &s, bool reversed = false) {
        alpha_append_text(s.data(), static_cast<int>(s.size()), reversed);
    }
};

const std::string ALPHABET50 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx";

TEST_F(Alpha, FullRegisterDropsTheOldest) {
    put(ALPHABET50.substr(0, 44));
    alpha_append_char('!');
    EXPECT_EQ(alpha_register().length, 44);
    EXPECT_EQ(held(), ALPHABET50.substr(1, 43) + "!");
}

// Of 50 characters the last 44 stay, so the first six are lost. Reversed, the text ends with its
// first character, so the source's first 44 survive and 'A' comes last.
TEST_F(Alpha, LongTextsKeepWhatEndsUpLast) {
    put(ALPHABET50);
    EXPECT_EQ(held(), ALPHABET50.substr(6));
    alpha_clear();
    put(ALPHABET50, true);
    std::string first44 = ALPHABET50.substr(0, 44);
    EXPECT_EQ(held(), std::string(first44.rbegin(), first44.rend()));
    EXPECT_EQ(held().back(), 'A');
}

TEST_F(Alpha, AppendingDropsJustEnough) {
    // 40 dots and 10 digits make 50, so six dots go and 34 remain.
    put(std::string(40, '.'));
    put("0123456789");
    EXPECT_EQ(held(), std::string(34, '.') + "0123456789");
    alpha_clear();
    put("AB");
    put("321", true);
    EXPECT_EQ(held(), "AB123");
    put("");
    EXPECT_EQ(held(), "AB123");
}

TEST_F(Alpha, Find) {
    const std::string text = "HELLO, ALPHA";
    const char *t = text.data();
    int n = static_cast<int>(text.size());
    // The sign and the fraction of a code are ignored: 65, -65 and 65.9 all find the 'A' at index
    // 7. A start of 8 skips it and finds the one at 11.
    EXPECT_EQ(alpha_find_char(t, n, real_from_int(65), 0), 7);
    EXPECT_EQ(alpha_find_char(t, n, real_from_int(-65), 0), 7);
    EXPECT_EQ(alpha_find_char(t, n, real_from_string("65.9"), 0), 7);
    EXPECT_EQ(alpha_find_char(t, n, real_from_int(65), 8), 11);
    // A code beyond one byte answers -2, distinct from the -1 of a character that is absent.
    EXPECT_EQ(alpha_find_char(t, n, real_from_int(256), 0), -2);
    EXPECT_EQ(alpha_find_char(t, n, real_from_int(90), 0), -1);
    EXPECT_EQ(alpha_find_text(t, n, "LL", 2, 0), 2);
    EXPECT_EQ(alpha_find_text(t, n, "HA", 2, 0), 10);
    EXPECT_EQ(alpha_find_text(t, n, "HA", 2, 11), -1);
    EXPECT_EQ(alpha_find_text(t, n, "", 0, 0), -1);
    // A negative start counts as 0.
    EXPECT_EQ(alpha_find_text(t, n, "HELLO", 5, -3), 0);
    EXPECT_EQ(alpha_find_text(t, n, "much too long a needle", 22, 0), -1);
}

// POSA and POS hand over the needle as it lies on the stack.
TEST_F(Alpha, FindTakesARealOrAStringValue) {
    const std::string text = "HELLO, ALPHA";
    const int n = static_cast<int>(text.size());
    Value *code = val_new_real(real_from_int(-80));
    Value *needle = val_new_string("PHA", 3);
    Value *empty = val_new_string("", 0);
    ASSERT_TRUE(code && needle && empty);
    EXPECT_EQ(alpha_find(text.data(), n, code, 0), 9);
    EXPECT_EQ(alpha_find(text.data(), n, needle, 0), 9);
    EXPECT_EQ(alpha_find(text.data(), n, needle, 10), -1);
    EXPECT_EQ(alpha_find(text.data(), n, empty, 0), -1);
    val_free(code);
    val_free(needle);
    val_free(empty);
}

TEST_F(Alpha, CountedNames) {
    // Seven bytes leave no room for a terminator, which the seven-letter copy below relies on not
    // being written.
    char name[7];
    int32_t len32 = 0;
    uint8_t len8 = 0;
    uint16_t len16 = 0;
    alpha_copy_counted(name, &len32, "ABC", 3);
    EXPECT_EQ(len32, 3);
    alpha_copy_counted_u8(name, &len8, "ABCDEFG", 7);
    EXPECT_EQ(len8, 7);
    alpha_copy_counted_u16(name, &len16, "AB", 2);
    EXPECT_EQ(len16, 2);
    EXPECT_TRUE(alpha_text_equal(name, 2, "AB", 2));
    EXPECT_FALSE(alpha_text_equal(name, 2, "ab", 2));
    EXPECT_FALSE(alpha_text_equal(name, 2, "ABC", 3));
}

}  // namespace
