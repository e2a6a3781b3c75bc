// UTF-8 into the calculator character set: what comes out, and that no
// more than n characters are ever written (a canary byte follows them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/key_charset.h"

namespace {

struct CharsetCase {
    const char *text;
    int n;
    std::string expected;   // the characters written
};

constexpr unsigned char CANARY = 0xA5;

class Utf8ToCharset : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(Utf8ToCharset, WritesAtMostNCharacters) {
    const CharsetCase &c = GetParam();
    std::vector<char> buf(static_cast<size_t>(c.n) + 8, static_cast<char>(CANARY));
    const int count = key_utf8_to_charset(buf.data(), c.n, c.text, -1);
    EXPECT_EQ(std::string(buf.data(), static_cast<size_t>(count > 0 ? count : 0)), c.expected) << c.text;
    for (size_t i = static_cast<size_t>(c.n); i < buf.size(); i++)
        EXPECT_EQ(static_cast<unsigned char>(buf[i]), CANARY) << c.text << ": byte " << i << " written";
    for (int i = count; i < c.n; i++)
        EXPECT_EQ(static_cast<unsigned char>(buf[static_cast<size_t>(i)]), CANARY) << c.text << ": byte " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, Utf8ToCharset,
    ::testing::Values(
        CharsetCase{"ABC", 3, "ABC"}, CharsetCase{"ABC", 2, "AB"}, CharsetCase{"ABC", 0, ""},
        CharsetCase{"", 4, ""},
        // escapes collapse even when their text runs past n
        CharsetCase{"AB[LF]", 3, "AB\n"}, CharsetCase{"[ESC]", 1, "\x1b"},
        CharsetCase{"AB[ESC]CD", 3, "AB\x1b"}, CharsetCase{"ABCDE[ESC]", 5, "ABCDE"},
        CharsetCase{"[LF", 2, "[L"},
        // a combining mark folds into the letter before it
        CharsetCase{"A\xcc\x88", 1, "\x16"}, CharsetCase{"XA\xcc\x88Y", 2, "X\x16"},
        // the euro sign with two hex digits names a character
        CharsetCase{"\xe2\x82\xac" "41B", 1, "A"}, CharsetCase{"\xe2\x82\xac" "4", 1, "\x1f"},
        // CR LF is one line end, a blank
        CharsetCase{"\r\nX", 2, " X"}, CharsetCase{"\r\n\r\n", 1, " "},
        // bytes that are no UTF-8 are skipped
        CharsetCase{"\x80\xbf" "A\xff", 4, "A"}));

// Fewer characters than n: the count is what was written.
TEST(Utf8ToCharsetLength, AnExplicitLengthStopsEarly) {
    char out[8];
    EXPECT_EQ(key_utf8_to_charset(out, 8, "ABCDEF", 3), 3);
    EXPECT_EQ(std::string(out, 3), "ABC");
    EXPECT_EQ(key_utf8_to_charset(out, 8, nullptr, -1), 0);
}

}  // namespace
