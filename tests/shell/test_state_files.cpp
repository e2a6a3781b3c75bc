// The named states' files: listing, names, duplicates, copies, and names
// compared without regard to case on a disk that does not.
#include <climits>
#include <unistd.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "shell_test_support.h"
#include "state_files.h"
#include "state_record.h"

namespace {

using Names = std::vector<std::string>;

// Eight entries go in and three names come back: ".vnx" has no name before the suffix, "notes.txt"
// and "state" lack it, and "b.vnx.tmp" does not end in it. In plain byte order "Old" would come
// before "alpha", since capitals sort first.
TEST(StateFiles, ListKeepsStateFilesInAnyCaseSortedIgnoringCase) {
    ScratchFolder f;
    for (const char *file : {"work.vnx", "Old.VNX", "alpha.Vnx", ".vnx", "notes.txt", "state", "b.vnx.tmp"})
        f.write(file, "knVr");
    // A folder with the right suffix is no state, so the suffix alone must not decide.
    mkdir(f.file("dir.vnx").c_str(), 0755);
    EXPECT_EQ(states_list(f.path), (Names{"alpha", "Old", "work"}));
    EXPECT_TRUE(states_exists(f.path, "OLD"));
    EXPECT_TRUE(states_exists(f.path, "Work"));
    EXPECT_FALSE(states_exists(f.path, "notes"));
    // A folder that is not there gives an empty list, the same as an empty folder.
    EXPECT_EQ(states_list(f.file("missing")), Names{});
}

TEST(StateFiles, StateWithCapitalSuffixIsFoundSwitchedToAndRemoved) {
    ScratchFolder f;
    f.write("Old.VNX", "knVr old");
    EXPECT_EQ(app_state_file_path(f.path, "Old"), f.file("Old.VNX"));
    // The path comes back with the case found on disk, whatever case was asked for. "New" has no
    // file, so it gets the lower-case suffix.
    EXPECT_EQ(app_state_file_path(f.path, "old"), f.file("Old.VNX"));
    EXPECT_EQ(app_state_file_path(f.path, "New"), f.file("New.vnx"));
    EXPECT_EQ(states_duplicate_name(f.path, "Old"), "Old copy");
    // Source and copy end up with different suffixes, "Old.VNX" and "Old copy.vnx", because only
    // the source is already on disk.
    ASSERT_TRUE(states_copy_file(app_state_file_path(f.path, "Old"), app_state_file_path(f.path, "Old copy")));
    EXPECT_EQ(read_file(f.file("Old copy.vnx")), "knVr old");
    EXPECT_TRUE(states_remove(f.path, "Old"));
    EXPECT_FALSE(path_exists(f.file("Old.VNX")));
    EXPECT_EQ(states_list(f.path), Names{"Old copy"});
}

TEST(StateFiles, NamesTypedForNewOrRename) {
    ScratchFolder f;
    // The folder stays empty, so a name can be in use here only through this list.
    const Names existing = {"Work", "Old"};
    struct Case {
        // A std::string, not a C string: "nul\0x" must arrive with all 5 characters. Cut at its
        // zero byte it would be the harmless name "nul".
        std::string name;
        StateNameCheck expected;
    } cases[] = {
        {"Fresh", STATE_NAME_OK},
        {"two words", STATE_NAME_OK},
        {"", STATE_NAME_INVALID},
        {"a/b", STATE_NAME_INVALID},
        {"/", STATE_NAME_INVALID},
        {"..", STATE_NAME_INVALID},
        {".hidden", STATE_NAME_INVALID},
        {"tab\there", STATE_NAME_INVALID},
        {std::string("nul\0x", 5), STATE_NAME_INVALID},
        {std::string(255, 'n'), STATE_NAME_INVALID},   // no room for ".vnx" and the engine's crash name
        {"work", STATE_NAME_IN_USE},                    // case alone
        {"OLD", STATE_NAME_IN_USE},
    };
    for (const Case &c : cases) EXPECT_EQ(states_check_name(f.path, c.name, existing), c.expected) << c.name;
    // A name that fits a file name but not the folder's path.
    const std::string deep = "/" + std::string(PATH_MAX - 60, 'd');
    // With a slash and ".vnx" the path has PATH_MAX - 14 characters (PATH_MAX - 59, 1, 40 and 4)
    // and would still fit. The refusal depends on room being kept for more than ".vnx".
    EXPECT_EQ(states_check_name(deep, std::string(40, 'x'), {}), STATE_NAME_INVALID);
}

// A trailing " copy" or " copy N", in any case, is taken off, and counting goes on from N until a
// name is free: "Work copy 7" tries 8, and gives 9 when 8 exists. Without a space before "copy",
// or with a number as long as 123456789012, the ending counts as part of the name.
TEST(StateFiles, DuplicateNamesCountOn) {
    ScratchFolder f;
    struct Case {
        Names present;
        std::string name, expected;
    } cases[] = {
        {{"Work"}, "Work", "Work copy"},
        {{"Work", "Work copy"}, "Work", "Work copy 2"},
        {{"Work", "Work copy", "Work copy 2"}, "Work", "Work copy 3"},
        {{"Work", "Work copy"}, "Work copy", "Work copy 2"},
        {{"Work copy 7"}, "Work copy 7", "Work copy 8"},
        {{"Work copy 7", "Work copy 8"}, "Work copy 7", "Work copy 9"},
        {{"Work COPY 7"}, "Work COPY 7", "Work copy 8"},
        {{"Work", "WORK COPY"}, "Work", "Work copy 2"},   // the copy exists in another case
        {{"copy"}, "copy", "copy copy"},
        {{"x copy 123456789012"}, "x copy 123456789012", "x copy 123456789012 copy"},
        {{"Work copy0"}, "Work copy0", "Work copy0 copy"},
    };
    for (const Case &c : cases) {
        // Each case needs its own folder, or the files of earlier cases would push the number up.
        ScratchFolder g;
        for (const std::string &n : c.present) g.write(n + ".vnx", "knVr");
        EXPECT_EQ(states_duplicate_name(g.path, c.name), c.expected) << c.name;
    }
}

// ".vnx" stays whole, since dropping the suffix would leave an empty name.
TEST(StateFiles, ImportNameDropsTheSuffixInAnyCase) {
    struct Case {
        const char *path, *expected;
    } cases[] = {
        {"/home/u/Old.VNX", "Old"}, {"/x/a.vnx", "a"}, {"plain", "plain"}, {"/x/.vnx", ".vnx"},
        {"/x/b.vnx.bak", "b.vnx.bak"},
    };
    for (const Case &c : cases) EXPECT_EQ(states_import_name(c.path), c.expected) << c.path;
}

TEST(StateFiles, NewStateHoldsOnlyTheMagicAndNeverReplacesAFile) {
    ScratchFolder f;
    EXPECT_TRUE(states_create_empty(f.file("A.vnx")));
    EXPECT_EQ(read_file(f.file("A.vnx")), "knVr");
    f.write("B.vnx", "knVr and a whole state");
    EXPECT_FALSE(states_create_empty(f.file("B.vnx")));
    EXPECT_EQ(read_file(f.file("B.vnx")), "knVr and a whole state");
    EXPECT_FALSE(states_create_empty(f.file("none/C.vnx")));
}

// Opening the target for writing would empty the source before it was read. Comparing the path
// texts does not catch this: "/./" and a symbolic link reach the same file under other spellings.
TEST(StateFiles, CopyOntoItselfIsRefusedAndTheFileKept) {
    ScratchFolder f;
    const std::string body(5000, 's');
    f.write("Work.vnx", body);
    EXPECT_FALSE(states_copy_file(f.file("Work.vnx"), f.file("Work.vnx")));
    EXPECT_FALSE(states_copy_file(f.file("Work.vnx"), f.path + "/./Work.vnx"));
    ASSERT_EQ(symlink(f.file("Work.vnx").c_str(), f.file("link.vnx").c_str()), 0);
    EXPECT_FALSE(states_copy_file(f.file("link.vnx"), f.file("Work.vnx")));
    EXPECT_EQ(read_file(f.file("Work.vnx")), body);
    EXPECT_TRUE(states_same_file(f.file("Work.vnx"), f.file("link.vnx")));
}

TEST(StateFiles, CopyIsWholeOrNothing) {
    ScratchFolder f;
    std::string body;
    // Since 7 is odd, the steps run through all 256 byte values, zero and newline among them, so a
    // copy that treats the file as text would show.
    for (int i = 0; i < 3000; i++) body.push_back(static_cast<char>(i * 7));
    f.write("from.vnx", body);
    f.write("to.vnx", "old");
    ASSERT_TRUE(states_copy_file(f.file("from.vnx"), f.file("to.vnx")));
    EXPECT_EQ(read_file(f.file("to.vnx")), body);
    struct stat st;
    ASSERT_EQ(stat(f.file("to.vnx").c_str(), &st), 0);
    // The permissions are checked too, because a temporary file made with mkstemp, for one, starts
    // out as 0600.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // A missing source or an unwritable folder leaves no file behind.
    EXPECT_FALSE(states_copy_file(f.file("none.vnx"), f.file("to.vnx")));
    EXPECT_EQ(read_file(f.file("to.vnx")), body);
    EXPECT_FALSE(states_copy_file(f.file("from.vnx"), f.file("no/folder.vnx")));
    EXPECT_EQ(folder_files(f.path), (Names{"from.vnx", "to.vnx"})) << "no temporary file is left";
}

TEST(StateFiles, RenameRefusesAnExistingName) {
    ScratchFolder f;
    f.write("a.vnx", "A");
    f.write("b.vnx", "B");
    // "B" differs from the existing b.vnx in case alone. On a disk that tells case apart, a bare
    // rename() would succeed and leave two states whose names count as equal.
    EXPECT_FALSE(states_rename(f.path, "a", "B"));
    EXPECT_TRUE(states_rename(f.path, "a", "c"));
    EXPECT_EQ(read_file(f.file("c.vnx")), "A");
    EXPECT_EQ(states_list(f.path), (Names{"b", "c"}));
}

}  // namespace
