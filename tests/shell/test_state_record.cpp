// The front end's settings record: its bytes, its versions and its defaults.
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "shell_test_support.h"
#include "state_record.h"

namespace {

// Not the defaults, so that a load that gives the engine nothing shows.
constexpr ShellEngineSettings NOT_DEFAULTS = {true, true, false, false};

// The record in shell_state and the engine's settings are global to the process, so both are set
// to known values before each test, and the engine's are put back afterwards.
class StateRecord : public ::testing::Test {
protected:
    // Filled when the fixture is constructed, which comes before SetUp overwrites the engine's
    // settings. Reading them inside SetUp after the set would keep the wrong ones.
    ShellEngineSettings kept = prefs_engine_settings();
    ScratchFolder folder;
    void SetUp() override {
        // Zeroes are not the defaults for fields such as the GIF height (256) or the state name,
        // so a load that fills in nothing is noticed.
        std::memset(&shell_state, 0, sizeof shell_state);
        prefs_set_engine_settings(NOT_DEFAULTS);
    }
    void TearDown() override { prefs_set_engine_settings(kept); }
    // The settings as the engine has them now.
    static ShellEngineSettings engine() { return prefs_engine_settings(); }

    // A file of header (length, version) and the given record bytes.
    std::string write_record(int32_t length, int32_t version, const std::string &record,
                             int32_t magic = SHELL_STATE_MAGIC) {
        std::string bytes;
        // Four header words of 4 bytes each, lowest byte first: a length of 1072 (0x430) becomes
        // 30 04 00 00. The cast to unsigned keeps the shift well defined for negative values such
        // as version -1.
        for (int32_t v : {magic, 27, length, version})
            for (int i = 0; i < 4; i++) bytes.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 255));
        bytes += record;
        // Each call overwrites the same file, so a path returned earlier then leads to the new
        // bytes.
        folder.write("state", bytes);
        return folder.file("state");
    }

    // The record's own bytes, whatever the engine has.
    std::string full_record() {
        // A local record, so building the bytes leaves shell_state as the test set it. The braces
        // zero the fields not assigned below.
        ShellState s{};
        s.print_to_text = 1;
        // 999 is 0x3E7: both low bytes are nonzero and differ, so a wrong byte order shows.
        s.gif_max_height = 999;
        std::snprintf(s.text_file_name, sizeof s.text_file_name, "%s", "/tmp/out.txt");
        std::snprintf(s.skin_name, sizeof s.skin_name, "%s", "Compact");
        std::snprintf(s.state_name, sizeof s.state_name, "%s", "Work");
        s.singular_matrix_error = false;
        // True here and false for localized_copy_paste below are the opposite of the defaults,
        // which lets the version tests tell a stored value from a filled-in one.
        s.matrix_out_of_range_error = true;
        s.auto_repeat = true;
        s.localized_copy_paste = false;
        s.main_width = 400;
        s.main_height = 660;
        s.main_x = -12;
        s.main_origin_known = true;
        uint8_t bytes[16 + SHELL_STATE_LENGTH];
        prefs_encode(s, bytes);
        // The 16 header bytes are cut off so that write_record can put a header of the test's
        // choice in front.
        return std::string(reinterpret_cast<char *>(bytes) + 16, SHELL_STATE_LENGTH);
    }
};

// A missing file is told apart from a bad one by the result, but the defaults are applied all the
// same. SetUp gave the engine the opposite of all four settings, so the last four checks show that
// the load passed them on.
TEST_F(StateRecord, NoFileGivesTheDefaults) {
    EXPECT_EQ(prefs_load(folder.file("missing")), PREFS_NONE);
    EXPECT_EQ(shell_state.gif_max_height, 256);
    EXPECT_STREQ(shell_state.state_name, "Untitled");
    EXPECT_EQ(shell_state.print_to_text, 0);
    EXPECT_EQ(shell_state.print_to_gif, 0);
    EXPECT_EQ(shell_state.main_width, 0);
    EXPECT_EQ(shell_state.main_height, 0);
    EXPECT_FALSE(engine().singular_matrix_error);
    EXPECT_FALSE(engine().matrix_out_of_range_error);
    EXPECT_TRUE(engine().auto_repeat);
    EXPECT_TRUE(engine().localized_copy_paste);
}

// Pins the layout on disk, which existing files depend on: moving a field in the encoder breaks
// this test even if the decoder moves with it.
TEST_F(StateRecord, FieldsSitAtTheirOffsets) {
    std::string r = full_record();
    EXPECT_EQ(r.size(), 1072u);
    EXPECT_EQ(r[0], 1);                                   // print_to_text
    EXPECT_EQ(r.substr(8, 12), "/tmp/out.txt");           // text_file_name
    // The cast matters where char is signed: the low byte of 999 is 231, which would otherwise
    // read as -25.
    EXPECT_EQ(static_cast<uint8_t>(r[520]), 999 & 255);   // gif_max_height
    EXPECT_EQ(static_cast<uint8_t>(r[521]), 999 >> 8);
    EXPECT_EQ(r[524], 1);                                 // main_origin_known
    EXPECT_EQ(static_cast<uint8_t>(r[528]), 0xF4);        // main_x -12, little-endian
    EXPECT_EQ(static_cast<uint8_t>(r[531]), 0xFF);
    EXPECT_EQ(r.substr(548, 7), "Compact");
    EXPECT_EQ(r.substr(804, 4), "Work");
    EXPECT_EQ(r[1061], 1);
    EXPECT_EQ(r[1062], 1);
    // Only the low bytes are compared: 144 for 400 and 148 for 660.
    EXPECT_EQ(static_cast<uint8_t>(r[1064]), 400 & 255);
    EXPECT_EQ(static_cast<uint8_t>(r[1068]), 660 & 255);
}

TEST_F(StateRecord, WriteThenReadGivesTheSameRecord) {
    std::string path = write_record(SHELL_STATE_LENGTH, 5, full_record());
    ASSERT_EQ(prefs_load(path), PREFS_READ);
    ASSERT_TRUE(prefs_save(folder.file("again")));
    std::string first = read_file(path), second = read_file(folder.file("again"));
    EXPECT_EQ(second.size(), 16u + 1072u);
    // The first header was made by hand and the second by prefs_save, so equality also shows that
    // a save writes version 5 and the full length.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(shell_state.state_name, "Work");
    EXPECT_EQ(shell_state.main_width, 400);
    EXPECT_FALSE(engine().singular_matrix_error);
    EXPECT_TRUE(engine().matrix_out_of_range_error);
    EXPECT_FALSE(engine().localized_copy_paste);
}

// The engine owns the settings: what it has when the record is written is
// what the file keeps, even after the record's own copy was read; reading
// a record file alone leaves the engine alone.
TEST_F(StateRecord, SaveStoresTheEnginesSettingsAndAReadAloneLeavesThem) {
    ASSERT_EQ(prefs_load(write_record(SHELL_STATE_LENGTH, 5, full_record())), PREFS_READ);
    prefs_set_engine_settings({true, false, false, true});
    ASSERT_TRUE(prefs_save(folder.file("again")));
    const std::string saved = read_file(folder.file("again"));
    ASSERT_EQ(saved.size(), 16u + SHELL_STATE_LENGTH);
    // The explicit length 4 is needed because the text holds zero bytes and would otherwise end
    // after the first one. The four bytes are the settings in the order they are given to the
    // engine.
    EXPECT_EQ(saved.substr(16 + 1060, 4), std::string("\x01\x00\x00\x01", 4));
    // The load had left this field false, so the save must have copied the engine's value into the
    // record before writing.
    EXPECT_TRUE(shell_state.singular_matrix_error) << "the record holds what it stored";

    // The file now says false for matrix_out_of_range_error and the engine says true, so the
    // checks below can tell which of the two a read changed.
    prefs_set_engine_settings(NOT_DEFAULTS);
    std::FILE *file = std::fopen(folder.file("again").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(prefs_read_state_file(file));
    // The stream stays the caller's: prefs_read_state_file reads from it and leaves the closing to
    // whoever opened it.
    std::fclose(file);
    EXPECT_FALSE(shell_state.matrix_out_of_range_error);
    EXPECT_TRUE(engine().matrix_out_of_range_error);
    EXPECT_FALSE(engine().localized_copy_paste);
}

// Each older version keeps what it had and takes the defaults for the rest.
TEST_F(StateRecord, OlderVersionsAreCompleted) {
    struct Case {
        int version;
        const char *state_name;
        bool out_of_range, localized;
        int width;
    };
    // The record bytes are the same in each case, and only the version in the header decides which
    // are believed. The state name counts from version 1, matrix_out_of_range_error from 2,
    // localized_copy_paste from 4 and the window size from 5. Version 3 changes none of the fields
    // checked here.
    const Case cases[] = {
        {0, "Untitled", false, true, 0}, {1, "Work", false, true, 0}, {2, "Work", true, true, 0},
        {3, "Work", true, true, 0},      {4, "Work", true, false, 0}, {5, "Work", true, false, 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        prefs_set_engine_settings(NOT_DEFAULTS);
        // Without this reset, "Work" or a width of 400 from an earlier case could pass for a value
        // just read.
        std::memset(&shell_state, 0, sizeof shell_state);
        std::string record = full_record();
        ASSERT_EQ(prefs_load(write_record(SHELL_STATE_LENGTH, c.version, record)), PREFS_READ);
        EXPECT_STREQ(shell_state.state_name, c.state_name);
        EXPECT_EQ(engine().matrix_out_of_range_error, c.out_of_range);
        EXPECT_EQ(engine().localized_copy_paste, c.localized);
        EXPECT_EQ(shell_state.main_width, c.width);
        EXPECT_STREQ(shell_state.skin_name, "Compact");
    }
}

TEST_F(StateRecord, BadHeadersGiveTheDefaults) {
    std::string record = full_record();
    struct Case {
        const char *what;
        int32_t magic, length, version;
        size_t bytes;
    };
    const Case cases[] = {
        {"foreign magic", 0x12345678, 1072, 5, 1072},
        {"too new", SHELL_STATE_MAGIC, 1072, 6, 1072},
        {"negative version", SHELL_STATE_MAGIC, 1072, -1, 1072},
        {"short record", SHELL_STATE_MAGIC, 1072, 5, 1000},
        {"header only", SHELL_STATE_MAGIC, 1072, 5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(&shell_state, 0, sizeof shell_state);
        // The file is cut while its header still promises 1072 bytes, so the short cases fail on
        // the missing data and not on the stated length.
        EXPECT_EQ(prefs_load(write_record(c.length, c.version, record.substr(0, c.bytes), c.magic)), PREFS_BAD);
        EXPECT_STREQ(shell_state.state_name, "Untitled");
        EXPECT_EQ(shell_state.gif_max_height, 256);
    }
}

TEST_F(StateRecord, LengthDecidesHowMuchIsRead) {
    std::string record = full_record();
    // A longer record than ours: only the first 1072 bytes are needed.
    EXPECT_EQ(prefs_load(write_record(2000, 5, record)), PREFS_READ);
    // The header claims 2000 bytes but only 1072 follow, and the load still succeeds. Asking for
    // the full stated length would turn this file away.
    EXPECT_EQ(shell_state.main_width, 400);
    // A record of 10 bytes: the rest keeps what it held, then the version's defaults.
    std::memset(&shell_state, 0, sizeof shell_state);
    // Planted after the reset and at offset 548, far beyond the 10 bytes read, so it survives only
    // if the load leaves the unread part alone.
    std::snprintf(shell_state.skin_name, sizeof shell_state.skin_name, "%s", "Kept");
    // Ten bytes cover print_to_text at offset 0 and the first two characters of the text file name
    // at offset 8.
    EXPECT_EQ(prefs_load(write_record(10, 5, record.substr(0, 10))), PREFS_READ);
    EXPECT_EQ(shell_state.print_to_text, 1);
    EXPECT_STREQ(shell_state.skin_name, "Kept");
}

TEST_F(StateRecord, TextFieldsWithoutTerminatorAreCut) {
    std::string record = full_record();
    // The four text fields, 256 bytes each. Those at 8 and 264 are neighbours, so with no
    // terminator the first would read on through the second, giving 512 characters or more.
    for (size_t at : {8u, 264u, 548u, 804u}) record.replace(at, 256, std::string(256, 'x'));
    ASSERT_EQ(prefs_load(write_record(SHELL_STATE_LENGTH, 5, record)), PREFS_READ);
    for (const char *field : {shell_state.text_file_name, shell_state.gif_file_name, shell_state.skin_name})
        EXPECT_EQ(std::strlen(field), 255u);
    EXPECT_STREQ(shell_state.state_name, "Untitled") << "255 bytes leave no room for the file suffixes";
}

// The state name becomes a file name in the support folder: a record cannot
// make it reach outside, or make every save fail for a name too long.
TEST_F(StateRecord, AStateNameThatIsNotOneFileNameFallsBackToTheDefault) {
    // With the usual limit of 255 bytes for a file name, 228 leaves 27 for the suffixes. One more
    // "n" is refused.
    const std::string longest(228, 'n');
    struct { std::string name; const char *expected; } cases[] = {
        {"Work", "Work"},
        {longest, nullptr},   // kept as it is
        {longest + "n", "Untitled"},
        {std::string(250, 'n'), "Untitled"},
        {"../../.ssh/keys", "Untitled"},
        {"a/b", "Untitled"},
        {"..", "Untitled"},
        {"a\\b", "Untitled"},
        {".hidden", "Untitled"},
        {"tab\there", "Untitled"},
        {"", "Untitled"},
    };
    for (const auto &c : cases) {
        std::string record = full_record();
        std::string field = c.name;
        // Padding to the full 256 bytes keeps the record's length and the offsets behind the name
        // unchanged.
        field.resize(256, '\0');
        record.replace(804, 256, field);
        ASSERT_EQ(prefs_load(write_record(SHELL_STATE_LENGTH, 5, record)), PREFS_READ) << c.name;
        EXPECT_EQ(std::string(shell_state.state_name), c.expected ? c.expected : c.name) << c.name;
        // The path function must refuse exactly the names that the load replaced, and does so with
        // an empty path. The null test comes first because a std::string cannot be built from a
        // null pointer.
        EXPECT_EQ(app_state_file_path("/data/Vornak", c.name.c_str()).empty(), c.expected != nullptr &&
                                                                                 std::string(c.expected) != c.name)
            << c.name;
    }
}

TEST_F(StateRecord, FailedWriteLeavesTheOldRecord) {
    std::string old = full_record();
    std::string path = write_record(SHELL_STATE_LENGTH, 5, old);
    const std::string before = read_file(path);
    std::snprintf(shell_state.state_name, sizeof shell_state.state_name, "%s", "Changed");

    // The temporary file cannot be made.
    ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0755), 0);
    EXPECT_FALSE(prefs_save(path));
    EXPECT_EQ(read_file(path), before);
    // Left in place, the folder would make the later saves fail for this reason instead of their
    // own.
    rmdir((path + ".tmp").c_str());

    // The disk fills up in the middle of the record: a child process whose
    // files may not grow past 100 bytes.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal kills a process that passes the size limit. Ignored, it lets the
        // write fail with an error that prefs_save can report.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {100, 100};
        // Set in the child only, since a process cannot in general raise a lowered hard limit
        // again. 100 bytes let the 16-byte header and part of the record through before writing
        // fails.
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit skips the exit handlers and output buffers inherited from the test program. Status
        // 0 means the save reported its failure, which is the wanted outcome.
        _exit(prefs_save(path) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the short write was reported as success";
    EXPECT_EQ(read_file(path), before);
    struct stat info;
    EXPECT_NE(stat((path + ".tmp").c_str(), &info), 0) << "the partial record is left behind";

    // And a write that works replaces it whole.
    ASSERT_TRUE(prefs_save(path));
    // The bytes must differ because shell_state now holds the name "Changed", while the old file
    // says "Work".
    EXPECT_NE(read_file(path), before);
    EXPECT_EQ(read_file(path).size(), 16u + SHELL_STATE_LENGTH);
}

// An existing state file gives 1 whatever became of the record. Without one the result decides: 1
// for read, 0 for none, 2 for bad.
TEST_F(StateRecord, StartCode) {
    EXPECT_EQ(prefs_start_code(PREFS_READ, false), 1);
    EXPECT_EQ(prefs_start_code(PREFS_NONE, false), 0);
    EXPECT_EQ(prefs_start_code(PREFS_BAD, false), 2);
    EXPECT_EQ(prefs_start_code(PREFS_BAD, true), 1);   // the state file exists
    EXPECT_EQ(prefs_start_code(PREFS_NONE, true), 1);
}

// An empty path stands for "no usable path", and a save to it fails, so callers can pass it on
// without a check of their own.
TEST_F(StateRecord, PathsNeedAFolder) {
    EXPECT_EQ(app_state_file_path("", "Work"), "");
    EXPECT_EQ(app_state_file_path("/data/Vornak", "Work"), "/data/Vornak/Work.vnx");
    std::string long_name(300, 'n');
    EXPECT_EQ(app_state_file_path("/data/Vornak", long_name.c_str()), "") << "no file name fits";
    EXPECT_FALSE(prefs_save(""));
}

}  // namespace

// Heights are held between 16 and 32767, and a value outside moves to the nearer bound while the
// load still succeeds: 15 becomes 16 and 32768 becomes 32767.
TEST_F(StateRecord, GifHeightFromTheFileIsBounded) {
    struct { int32_t stored, used; } cases[] = {
        {-5, 16}, {0, 16}, {8, 16}, {15, 16}, {16, 16}, {256, 256}, {32767, 32767}, {32768, 32767}, {INT32_MAX, 32767},
    };
    for (const auto &c : cases) {
        std::string record = full_record();
        // Overwrites the four bytes of gif_max_height at offset 520, lowest first: 32768 is stored
        // as 00 80 00 00 and -5 as FB FF FF FF.
        for (int i = 0; i < 4; i++) record[520 + i] = static_cast<char>((static_cast<uint32_t>(c.stored) >> (8 * i)) & 255);
        ASSERT_EQ(prefs_load(write_record(SHELL_STATE_LENGTH, 5, record)), PREFS_READ) << c.stored;
        EXPECT_EQ(shell_state.gif_max_height, c.used) << c.stored;
    }
}
