// A program copied as a listing and pasted back into an empty memory comes
// back step for step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/clipboard.h"
#include "core/command_arg.h"
#include "core/program.h"
#include "host/key_driver.h"
#include "memory/flags.h"

namespace {

// Two steps are equal when command, argument kind, number and text all match. The number is
// compared as an exact double, with no tolerance.
struct Step {
    int command;
    int kind;
    double number;
    std::string text;
    bool operator==(const Step &o) const {
        return command == o.command && kind == o.kind && number == o.number && text == o.text;
    }
};

// Walks the program at the current position from offset 0 up to its first END, which is not
// included. Fetching without resolving leaves branch targets out of the comparison, and the
// caller's position is put back at the end.
std::vector<Step> steps_of_current_program() {
    std::vector<Step> out;
    ProgramPosition saved = prog_state().pos;
    prog_set_offset(0);
    int offset = 0;
    // The bound ends the walk even if no END is ever decoded.
    for (int guard = 0; guard < 1000; guard++) {
        int command;
        CommandArg arg;
        prog_fetch_step(&offset, &command, &arg, false, nullptr);
        if (command == CMD_END) break;
        Step s{command, arg.kind, arg.kind == AK_LITERAL ? real_to_double(arg.number) : 0.0, ""};
        if (arg.kind == AK_NAME) s.text.assign(arg.payload.text, arg.length);
        out.push_back(s);
    }
    prog_set_position(saved);
    return out;
}

TEST(ListingRoundTrip, CopyThenPasteIntoAnEmptyMemoryGivesTheSameProgram) {
    drv_start();
    drv_keys("S:R/S 1.5 ENTER 2 + 3 * 4 CHS / K14 K9 S:R/S");
    std::vector<Step> before = steps_of_current_program();
    // Without this floor, two empty lists would compare equal and the round trip would pass
    // vacuously.
    ASSERT_GE(before.size(), 8u);
    flag_set(FLAG_PROGRAM_MODE);
    char *text = clip_copy();
    ASSERT_NE(text, nullptr);
    // The copy must be taken before clip_free_text() releases the text, since the paste comes
    // after a restart.
    std::string listing(text);
    clip_free_text(text);
    drv_stop();

    drv_start();   // memory cleared: one empty program
    flag_set(FLAG_PROGRAM_MODE);
    clip_paste(listing.c_str());
    flag_clear(FLAG_PROGRAM_MODE);
    EXPECT_EQ(steps_of_current_program(), before) << listing;
    drv_stop();
}

}  // namespace
