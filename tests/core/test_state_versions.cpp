// Hand-made state files at the version boundaries (tools/gen_state_fixtures.py)
// load with the defaults and conversions of their version.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "core/keys.h"
#include "core/program.h"
#include "core/state_fixture.h"
#include "display/menus.h"
#include "matrix/mat_index.h"
#include "memory/alpha.h"

namespace {

// A file that cannot be opened gives an empty vector, not an error, so the caller has to check for
// it.
std::vector<uint8_t> fixture(const char *name) {
    std::ifstream in(std::string(VORNAK_TEST_DATA) + "/state/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST_F(StateTest, EveryBoundaryFixtureLoads) {
    const char *names[] = {"v47_empty.vnx", "v47_empty_dec.vnx", "v46_empty.vnx", "v45_menu.vnx",
                           "v44_menu.vnx", "v43_locked.vnx", "v42_unlocked.vnx", "v36_path.vnx",
                           "v35_path.vnx", "v22_argtext.vnx", "v20_menu30.vnx", "v12_rows.vnx",
                           "v10_labelref.vnx", "v8_old_home.vnx", "v7_oldest.vnx", "v43_caret.vnx"};
    for (const char *name : names) {
        const std::vector<uint8_t> bytes = fixture(name);
        // Tells a fixture that could not be read apart from one that the loader refused.
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_TRUE(load(bytes).ok) << name;
        EXPECT_NE(dir_home_dir(), nullptr) << name;
        // Each file starts from released state, so a home directory left by the previous one
        // cannot satisfy the check.
        release_all();
    }
}

// The files are loaded one after another with a release between them, so a value expected from one
// cannot be left over from another. Where two neighbouring versions are loaded, the pair pins the
// version at which a conversion or default stops applying.
TEST_F(StateTest, OldVersionsTakeTheirDefaults) {
    ASSERT_TRUE(load(fixture("v20_menu30.vnx")).ok);
    EXPECT_EQ(menu_state().levels[3], 33);   // 30 -> 31 -> 32 -> 33
    EXPECT_EQ(flag_byte(32), 1);    // set for files before 21
    release_all();

    ASSERT_TRUE(load(fixture("v44_menu.vnx")).ok);
    // The same level comes out as 19 from version 44 and as 18 from version 45, so the boundary
    // lies between them.
    EXPECT_EQ(menu_state().levels[3], 19);
    release_all();
    ASSERT_TRUE(load(fixture("v45_menu.vnx")).ok);
    EXPECT_EQ(menu_state().levels[3], 18);
    release_all();

    ASSERT_TRUE(load(fixture("v12_rows.vnx")).ok);
    EXPECT_EQ(disp_screen().message_rows, 2);
    EXPECT_EQ(flag_byte(51), 0);
    release_all();

    ASSERT_TRUE(load(fixture("v22_argtext.vnx")).ok);
    EXPECT_EQ(arg_entry().length, 3);
    EXPECT_EQ(std::string(arg_entry().text, 3), "abc");
    release_all();

    ASSERT_TRUE(load(fixture("v35_path.vnx")).ok);
    // The count is asserted before entry 0 is read. Both versions give position 3, but the top row
    // is -1 after version 35 and 5 after version 36.
    ASSERT_EQ(mat_index().index_list_path_count, 1);
    EXPECT_EQ(mat_index().index_list_path[0].position, 3);
    EXPECT_EQ(mat_index().index_list_path[0].top_row, -1);
    release_all();
    ASSERT_TRUE(load(fixture("v36_path.vnx")).ok);
    ASSERT_EQ(mat_index().index_list_path_count, 1);
    EXPECT_EQ(mat_index().index_list_path[0].position, 3);
    EXPECT_EQ(mat_index().index_list_path[0].top_row, 5);
    release_all();

    ASSERT_TRUE(load(fixture("v43_locked.vnx")).ok);
    // Masking leaves the other program flags out of the comparison.
    EXPECT_EQ(dir_home_dir()->programs[0].flags & PROG_FLAG_LOCKED, PROG_FLAG_LOCKED);
    release_all();
    ASSERT_TRUE(load(fixture("v42_unlocked.vnx")).ok);
    EXPECT_EQ(dir_home_dir()->programs[0].flags & PROG_FLAG_LOCKED, 0);
    release_all();

    ASSERT_TRUE(load(fixture("v10_labelref.vnx")).ok);
    EXPECT_EQ(key_pending().arg.kind, AK_LABEL_REF);
    EXPECT_EQ(key_pending().arg.payload.num, 4);
    EXPECT_EQ(key_pending().arg.target, 2);
    release_all();

    ASSERT_TRUE(load(fixture("v43_caret.vnx")).ok);
    // The caret is the middle of three characters, so the length has to hold before index 1 means
    // anything.
    ASSERT_EQ(alpha_register().length, 3);
    EXPECT_EQ(alpha_register().text[1], 30);   // the old caret code
    release_all();
    ASSERT_TRUE(load(fixture("v44_caret.vnx")).ok);
    ASSERT_EQ(alpha_register().length, 3);
    EXPECT_EQ(alpha_register().text[1], '^');   // from 44 on the stored code stays
    release_all();

    ASSERT_TRUE(load(fixture("v8_old_home.vnx")).ok);
    EXPECT_EQ(dir_home_dir()->program_count, 1);
    EXPECT_EQ(prog_state().pos.dir, 2);
}

// One file holds binary numbers and the other decimal ones, so whichever kind the build uses, one
// of the two loads needs converting. The last x must read as zero in both.
TEST_F(StateTest, NumbersOfTheOtherBuildAreConverted) {
    ASSERT_TRUE(load(fixture("v47_empty.vnx")).ok);
    EXPECT_FALSE(state_session().file_decimal);
    // Asserted because the next line reads through the pointer.
    ASSERT_NE(stack_lastx_value(), nullptr);
    EXPECT_TRUE(real_iszero(val_as_real(stack_lastx_value())->x));
    release_all();
    ASSERT_TRUE(load(fixture("v47_empty_dec.vnx")).ok);
    EXPECT_TRUE(state_session().file_decimal);
    EXPECT_TRUE(real_iszero(val_as_real(stack_lastx_value())->x));
}
