// The run indicator, message rows and the sound gates.
#include "display/display_fixture.h"
#include "display/disp_own.h"

using DispRun = DisplayTest;

TEST_F(DispRun, StartsInColumnTwoOfAClearedRow) {
    disp_draw_text(0, 0, "OLD TEXT", 8);
    // A negative run_col is a starting position, not a column already drawn: the first tick uses
    // its negation, so -2 gives column 2 with no extra step.
    disp_screen_own().run_col = -2;
    display_fake_now = 1000;
    disp_tick_run_indicator();
    EXPECT_EQ(disp_screen().run_col, 2);
    EXPECT_EQ(screen_row_text(0), "  {6}");
    EXPECT_TRUE(screen_mirror.matches_engine());  // flushed
    EXPECT_FALSE(disp_screen().dirty.valid);
}

TEST_F(DispRun, MovesAtMostOncePer100ms) {
    disp_screen_own().run_col = 5;
    display_fake_now = 1000;
    disp_tick_run_indicator();
    EXPECT_EQ(disp_screen().run_col, 6);
    // Only 99 ms after the accepted tick, so nothing moves. The refused call must also leave the
    // stored time at 1000, or the tick at 1100 would see 1 ms elapsed and be refused too.
    display_fake_now = 1099;
    disp_tick_run_indicator();
    EXPECT_EQ(disp_screen().run_col, 6);
    display_fake_now = 1100;
    disp_tick_run_indicator();
    EXPECT_EQ(disp_screen().run_col, 7);
    EXPECT_EQ(screen_row_text(0), "       {6}");
}

TEST_F(DispRun, WrapsAtTheLastColumn) {
    // Column 21 is the last of 22, so the step lands on 0. The old cell has to be blanked as well,
    // or two indicators would show.
    disp_screen_own().run_col = 21;
    display_fake_now = 500;
    disp_tick_run_indicator();
    EXPECT_EQ(disp_screen().run_col, 0);
    EXPECT_EQ(screen_cell_code(0, 0), 6);
    EXPECT_EQ(screen_cell_code(21, 0), ' ');
}

TEST_F(DispRun, ClockGoingBackOrWrappingStillTicks) {
    disp_screen_own().run_col = 0;
    disp_screen_own().run_last_tick = 5000;
    // Waiting for 5000 + 100 would freeze the indicator after a clock change; instead the tick is
    // taken and 200 becomes the new reference.
    display_fake_now = 200;  // earlier than the last tick
    disp_tick_run_indicator();
    EXPECT_EQ(disp_screen().run_col, 1);
    EXPECT_EQ(disp_screen().run_last_tick, 200u);
    // Only the low 32 bits of the host clock count; a wrap reads as the
    // clock going back, so the tick counts from 0.
    disp_screen_own().run_last_tick = 0xFFFFFFF0u;
    // The low half is 99, under the 100 ms limit, so no move, although 16 + 99 = 115 ms have
    // really passed since the last tick.
    display_fake_now = (int64_t{1} << 32) + 99;
    disp_tick_run_indicator();
    EXPECT_EQ(disp_screen().run_col, 1);
    display_fake_now = (int64_t{1} << 32) + 100;
    disp_tick_run_indicator();
    EXPECT_EQ(disp_screen().run_col, 2);
}

TEST_F(DispRun, NegativeColumnContinuesAfterItsRow) {
    disp_screen_own().run_col = -1 - 21;  // CLD at column 21: continue in column 22 mod 22
    display_fake_now = 100;
    disp_tick_run_indicator();
    EXPECT_EQ(disp_screen().run_col, 0);
}

using DispMessages = DisplayTest;

TEST_F(DispMessages, ShowingARowKeepsTheRowsAboveAndDropsThoseBelow) {
    for (int r = 0; r < 5; r++) {
        std::string text = "ROW " + std::to_string(r);
        disp_show_message(r, text.data(), static_cast<int>(text.size()), false);
    }
    EXPECT_EQ(disp_screen().message_rows, 5);
    // The row count becomes 2 + 1 = 3, so the entries for rows 3 and 4 go while rows 0 and 1 stay.
    disp_show_message(2, "NEW", 3, false);
    EXPECT_EQ(disp_screen().message_rows, 3);
    ASSERT_EQ(disp_screen().messages.size(), 3u);
    EXPECT_EQ(disp_screen().messages[0], "ROW 0");
    EXPECT_EQ(disp_screen().messages[2], "NEW");
    EXPECT_EQ(screen_row_text(2), "NEW");
    EXPECT_TRUE(screen_mirror.blits.empty());  // not flushed
}

TEST_F(DispMessages, ARowBelowLeavesEmptyEntriesAndFlushWhenAsked) {
    // Entries are indexed by row, so writing row 1 first must create a blank entry 0.
    disp_show_message(1, "Clear All Memory?", 17, true);
    ASSERT_EQ(disp_screen().messages.size(), 2u);
    EXPECT_EQ(disp_screen().messages[0], "");
    EXPECT_EQ(screen_row_text(1), "Clear All Memory?");
    EXPECT_TRUE(screen_mirror.matches_engine());
    // The whole text is kept even when the row shows only 22 characters.
    std::string long_text(30, 'Z');
    disp_show_message(0, long_text.data(), 30, false);
    EXPECT_EQ(disp_screen().messages[0].size(), 30u);
    EXPECT_EQ(screen_row_text(0), std::string(22, 'Z'));
}

TEST_F(DispMessages, ClearingForgetsMessagesButKeepsPixels) {
    disp_show_message(0, "HI", 2, false);
    // The count can hold this special value instead of a number of rows; clearing must reset it to
    // 0 too.
    disp_screen_own().message_rows = MESSAGE_ROWS_GRAPHICS;
    disp_clear_messages();
    EXPECT_EQ(disp_screen().message_rows, 0);
    EXPECT_TRUE(disp_screen().messages.empty());
    EXPECT_EQ(screen_row_text(0), "HI");
}

using DispSound = DisplayTest;

TEST_F(DispSound, TonesOnlyWithTheBeeperOn) {
    disp_play_tone(3);
    disp_beep_error();
    EXPECT_TRUE(display_tones.empty());
    flag_set(FLAG_SOUND);
    // Tones requested while the flag was clear were dropped, not queued: only these two later
    // calls are recorded, the error beep as tone 10.
    disp_play_tone(3);
    disp_beep_error();
    EXPECT_EQ(display_tones, (std::vector<int>{3, 10}));
}
