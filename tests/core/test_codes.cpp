// The key and character codes the engine and the front end share: the two
// stored spellings of a shifted key, and the character names against the
// front end's conversion of the character set.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/key_charset.h"
#include "core/run_loop.h"
#include "vornak_engine.h"

namespace {

// A shifted key is stored two ways, and programs and state files hold both:
// GETKEY's answer, the keypad table and skins write KEY_LAST + k, the key
// queue (saved in the state file) the key negated.
TEST(KeyCodes, ShiftedKeysKeepBothStoredForms) {
    struct Case {
        int key;
        int getkey;       // what GETKEY returns for the shifted key
        int32_t queued;   // the queue slot of the shifted key
    };
    const Case cases[] = {{KEY_MENU1, 38, -1}, {KEY_SHIFT, 65, -28}, {KEY_EXIT, 70, -33}, {KEY_ADD, 74, -37}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(key_shifted(c.key), c.getkey);
        EXPECT_EQ(key_shifted_if(c.key, true), c.getkey);
        EXPECT_EQ(key_shifted_if(c.key, false), c.key);
        EXPECT_TRUE(key_is_shifted_code(c.getkey));
        EXPECT_EQ(key_unshifted(c.getkey), c.key);
        EXPECT_EQ(key_unshifted(c.key), c.key);
        EXPECT_EQ(key_queue_entry(c.key, true), c.queued);
        EXPECT_EQ(key_queue_entry(c.key, false), c.key);
        EXPECT_EQ(key_queue_entry_key(c.queued), c.key);
        EXPECT_TRUE(key_queue_entry_shifted(c.queued));
        EXPECT_FALSE(key_queue_entry_shifted(c.key));
    }
    for (int code : {KEY_TICK, KEY_MENU1, KEY_LAST, 2 * KEY_LAST + 1, KEY_CHAR_BASE, KEY_COMMAND_BASE})
        EXPECT_FALSE(key_is_shifted_code(code)) << code;
}

// The queue keeps the negated slot, and GETKEYA's reading of it gives the
// GETKEY number.
TEST(KeyCodes, QueuedShiftedKeyReadsAsItsGetkeyNumber) {
    key_queue_clear();
    ASSERT_TRUE(key_queue_push(KEY_EXIT, true));
    ASSERT_TRUE(key_queue_push(KEY_7, false));
    ASSERT_TRUE(key_queue_push(KEY_ADD, true));
    EXPECT_EQ(run_state().key_queue.keys[run_state().key_queue.read], -KEY_EXIT);
    EXPECT_EQ(key_next_queued(), 70);
    EXPECT_EQ(key_next_queued(), KEY_7);
    EXPECT_EQ(key_next_queued(), 74);
    EXPECT_EQ(key_next_queued(), 0) << "empty";
    key_queue_clear();
}

TEST(KeyCodes, MenuKeysAndTheirIndexes) {
    const int menu[] = {KEY_MENU1, KEY_MENU2, KEY_MENU3, KEY_MENU4, KEY_MENU5, KEY_MENU6};
    for (int i = 0; i < 6; i++) {
        EXPECT_TRUE(key_is_menu(menu[i]));
        EXPECT_EQ(key_menu_index(menu[i]), i);
    }
    for (int key : {KEY_TICK, KEY_STO, KEY_ADD, KEY_CHAR_BASE + 1})
        EXPECT_EQ(key_menu_index(key), -1) << key;
}

// Each named character converts to the glyph its name says; where the
// conversion back is one to one it gives the code again.
TEST(CharCodes, NamesMatchTheConversionTable) {
    struct Case {
        unsigned char code;
        const char *utf8;
        bool reads_back;
    };
    const Case cases[] = {
        {CHAR_DIVIDE, "\u00F7", true},        {CHAR_MULTIPLY, "\u00D7", true},
        {CHAR_SQRT, "\u221A", true},          {CHAR_INTEGRAL, "\u222B", true},
        {CHAR_GRAY_BLOCK, "\u2592", true},    {CHAR_SIGMA, "\u03A3", true},
        {CHAR_LINE_MARK, "\u25B8", true},     {CHAR_PI, "\u03C0", true},
        {CHAR_INV_QUESTION, "\u00BF", true},  {CHAR_LESS_EQUAL, "\u2264", true},
        {CHAR_LINE_FEED, "\n", false},        {CHAR_GREATER_EQUAL, "\u2265", true},
        {CHAR_NOT_EQUAL, "\u2260", true},     {CHAR_RETURN_ARROW, "\u21B5", true},
        {CHAR_DOWN_ARROW, "\u2193", true},    {CHAR_RIGHT_ARROW, "\u2192", true},
        {CHAR_LEFT_ARROW, "\u2190", true},    {CHAR_MICRO, "\u03BC", true},
        {CHAR_POUND, "\u00A3", true},         {CHAR_DEGREE, "\u00B0", true},
        {CHAR_ANGSTROM, "\u00C5", true},      {CHAR_N_TILDE, "\u00D1", true},
        {CHAR_A_DIAERESIS, "\u00C4", true},   {CHAR_ANGLE, "\u2221", true},
        {CHAR_EXPONENT, "\u1D07", true},      {CHAR_AE, "\u00C6", true},
        {CHAR_ELLIPSIS, "\u2026", true},      {CHAR_ESCAPE, "[ESC]", true},
        {CHAR_O_DIAERESIS, "\u00D6", true},   {CHAR_U_DIAERESIS, "\u00DC", true},
        {CHAR_POWER, "^", true},              {CHAR_SELECT_MARK, "\u2022", true},
        {CHAR_UP_ARROW, "\u2191", true},      {CHAR_APPEND, "\u251C", true},
        {CHAR_NARROW_COLON, "\u2236", true},  {CHAR_SMALL_Y, "\u028F", true},
        {CHAR_OHM, "\u03A9", true},           {CHAR_SMALL_T, "\u1D1B", true},
        {CHAR_SMALL_L, "\u029F", true},       {CHAR_SMALL_A, "\u1D00", true},
        {CHAR_MARK_OTHER_DIR, "\u25B9", true}, {CHAR_MARK_LOCKED, "\u25EC", true},
        {CHAR_LEFT_GUILLEMET, "\u00AB", true}, {CHAR_RIGHT_GUILLEMET, "\u00BB", true},
        {CHAR_PRINTED_NEWLINE, "[LF]", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        const char in = static_cast<char>(c.code);
        char out[8];
        const int n = host_chars_to_utf8(out, &in, 1);
        EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.utf8);
        if (!c.reads_back) continue;
        char back[4];
        ASSERT_EQ(key_utf8_to_charset(back, 4, c.utf8, -1), 1);
        EXPECT_EQ(static_cast<unsigned char>(back[0]), c.code);
    }
}

}  // namespace
