// The file panels' formats and suffixes, and the program export's list and
// proposed name.
#include <gtest/gtest.h>

#include "file_types.h"

namespace {

TEST(FileTypes, PairsOfLabelAndExtension) {
    std::vector<FileType> types = file_types_parse("Program Files;raw;All Files;*");
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0].label, "Program Files");
    EXPECT_EQ(types[0].extension, "raw");
    EXPECT_EQ(types[1].label, "All Files");
    EXPECT_EQ(types[1].extension, "*");
    EXPECT_EQ(file_types_parse("Text;txt;Lone").size(), 1u) << "a trailing label alone is ignored";
    EXPECT_TRUE(file_types_parse("").empty());
}

// The suffix matches without regard to case but needs its dot: progs.RAW stays as it is, while
// progsraw becomes progsraw.raw. A different suffix is kept and the new one added after it, so
// w.txt becomes w.txt.vnx.
TEST(FileTypes, SuffixIsAddedUnlessPresentOrAnyFile) {
    struct Case {
        const char *name, *extension, *expected;
    } cases[] = {
        {"/tmp/progs", "raw", "/tmp/progs.raw"},
        {"/tmp/progs.RAW", "raw", "/tmp/progs.RAW"},
        {"/tmp/progs.raw", "raw", "/tmp/progs.raw"},
        {"/tmp/progsraw", "raw", "/tmp/progsraw.raw"},
        {"/tmp/progs", "*", "/tmp/progs"},
        {"/tmp/w.vnx", "vnx", "/tmp/w.vnx"},
        {"/tmp/w.txt", "vnx", "/tmp/w.txt.vnx"},
    };
    for (const Case &c : cases) EXPECT_EQ(file_types_append_suffix(c.name, c.extension), c.expected) << c.name;
}

TEST(FileTypes, OverlongPathsAreRefused) {
    EXPECT_TRUE(file_path_fits("/tmp/a.raw"));
    // The slash makes this 1023 characters, the longest path accepted; the next line has one more
    // and is refused.
    EXPECT_TRUE(file_path_fits("/" + std::string(1022, 'a')));
    EXPECT_FALSE(file_path_fits("/" + std::string(1023, 'a')));
    EXPECT_FALSE(file_path_fits(""));
}

TEST(ProgramNames, ListEntriesAndTheProposedName) {
    // Four bytes come first, the last of them 3 for the three entries, then each entry ends in a
    // NUL. The literal's own NUL ends .END.
    const char list[] = "\0\0\0\3\"A/B:C\" \"X\"\0END\0.END.";
    std::vector<std::string> names = program_names_parse(list);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "\"A/B:C\" \"X\"");
    EXPECT_EQ(names[2], ".END.");
    EXPECT_TRUE(program_names_parse(nullptr).empty());

    // The name is the text inside the first pair of quotes, with slash, colon and newline turned
    // into underscores. No complete pair gives Untitled, but an empty pair gives an empty name.
    struct Case {
        std::string entry, expected;
    } cases[] = {
        {"\"A/B:C\" \"X\"", "A_B_C"},
        {"\"LINE\nFEED\"", "LINE_FEED"},
        {"END", "Untitled"},
        {".END.", "Untitled"},
        {"\"unclosed", "Untitled"},
        {"\"\"", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(program_export_default_name(c.entry), c.expected) << c.entry;
}

}  // namespace
