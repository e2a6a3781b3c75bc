// State file: a rich memory survives a save and a load byte for byte; bad
// files (cut short, mutated fields, wrong framing) fail cleanly.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "core/keys.h"
#include "core/key_state_own.h"
#include "core/program.h"
#include "core/program_fixture.h"
#include "core/rtn.h"
#include "core/run_loop.h"
#include "core/run_state_own.h"
#include "core/command_table.h"
#include "display/disp_geometry_commands.h"
#include "core/state_fixture.h"
#include "memory/alpha.h"
#include "numbers/random_hms.h"
#include "numbers/real.h"
#include "memory/variables.h"
#include "display/disp_own.h"

namespace {

CalcReal R(int n) { return real_from_int(n); }

Value *text_matrix() {
    RealMatrixValue *m = val_new_real_matrix(5, 1);
    val_matrix_set_number(m, 0, R(3));
    val_matrix_set_text(m, 1, "ABCDEFG", 7);
    val_matrix_set_text(m, 2, "ABCDEFGH", 8);
    val_matrix_set_text(m, 3, "ABCDEFGHIJKLMNO", 15);
    val_matrix_set_text(m, 4, "ABCDEFGHIJKLMNOPQRST", 20);
    return m;
}

void push(Value *v) { ASSERT_EQ(stack_push_quiet(v), E_NONE); }

void store_step(int command, const CommandArg &arg, const char *text = nullptr) {
    ProgramEntry *p = prog_current();
    ASSERT_NE(p, nullptr);
    int offset = prog_state().pos.offset;
    CommandArg a = arg;
    ASSERT_TRUE(prog_insert_step_after(&offset, command, &a, text));
    prog_set_offset(offset);
}

// Every value kind, shared bodies, nested directories with programs, locals,
// a return stack with a marker, custom and programmable menus, ALPHA, flags.
void build_rich_state() {
    prog_set_loading(true);
    flag_set(80);   // the dynamic stack keeps every level
    ASSERT_EQ(stack_init(), E_NONE);
    Value *m = text_matrix();
    push(m);
    push(val_duplicate(m));   // one body, two levels
    push(val_new_complex(R(1), R(-2)));
    ComplexMatrixValue *cm = val_new_complex_matrix(2, 2);
    for (int i = 0; i < 8; i++) cm->body->cells[i] = R(i);
    push(cm);
    ListValue *inner = val_new_list(2);
    inner->body->items[0] = val_new_real(R(7));
    inner->body->items[1] = val_new_string("a long string of text", 21);
    ListValue *outer = val_new_list(3);
    outer->body->items[0] = inner;
    outer->body->items[1] = val_duplicate(inner);
    outer->body->items[2] = val_new_string("xy", 2);
    push(outer);
    push(val_duplicate(outer));
    push(val_new_unit(R(5), "m/s", 3));
    push(val_new_dir_ref(2));
    push(val_new_program_ref(2, 0));
    push(val_new_var_ref(2, "ABC", 3));
    int error_pos = 0;
    push(val_new_equation("A+B", 3, false, &error_pos));
    stack_set_lastx(val_new_real(R(42)));

    // HOME: a variable, two programs, a subdirectory with its own program
    ASSERT_EQ(var_store("V", 1, val_new_real(R(9)), false, false), E_NONE);
    prog_set_position(ProgramPosition{2, 0, -1});
    store_step(CMD_LBL, arg_name("MAIN"));
    store_step(CMD_NUMBER, [] { CommandArg a; a.kind = AK_LITERAL; a.number = R(12); return a; }(), "12");
    ASSERT_TRUE(prog_goto_new_program(true));
    store_step(CMD_LBL, arg_name("TWO"));
    dir_home_dir()->programs[0].flags = PROG_FLAG_LOCKED;
    Directory *sub = dir_new_record(dir_new_id());
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(dir_register_id(sub->id, sub));
    dir_home_dir()->subdirs = static_cast<SubdirEntry *>(mem_alloc(sizeof(SubdirEntry) * 10));
    dir_home_dir()->subdir_capacity = 10;
    dir_home_dir()->subdirs[0] = SubdirEntry{3, {'S', 'U', 'B'}, sub};
    dir_home_dir()->subdir_count = 1;
    sub->parent = dir_home_dir();
    dir_set_current(sub);
    ASSERT_TRUE(prog_goto_new_program(true));
    store_step(CMD_LBL, arg_name("INSUB"));
    ASSERT_EQ(var_store("W", 1, val_new_string("in sub", 6), false, false), E_NONE);
    dir_set_current(dir_home_dir());
    prog_rebuild_labels();

    // a frame into HOME's first program and a solver marker, with a local
    prog_set_position(ProgramPosition{2, 0, -1});
    ASSERT_EQ(rtn_push(2, 0, 0), E_NONE);
    ASSERT_EQ(rtn_push(0, RTN_MARKER_SOLVER, 0), E_NONE);
    ASSERT_EQ(var_store("L", 1, val_new_real(R(3)), true, false), E_NONE);
    prog_set_position(ProgramPosition{2, 1, -1});

    menu_assign_custom_key(1, "SIN", 3);
    CommandArg key = arg_name("MAIN");
    menu_set_prog_key(2, true, key);
    alpha_set_text("HELLO", 5);
    flag_set(5);
    arg_entry_own().length = 3;
    std::memcpy(arg_entry_own().text, "abc", 3);
    random_set_seed(RandomState{12345678, 1234567});
    prog_set_loading(false);
}

}  // namespace

TEST_F(StateTest, RichStateSavesLoadsAndSavesAgainByteForByte) {
    build_rich_state();
    const std::vector<uint8_t> first = save();
    ASSERT_GT(first.size(), 100u);
    release_all();
    const LoadResult r = load(first);
    ASSERT_TRUE(r.ok);
    const std::vector<uint8_t> second = save();
    EXPECT_EQ(first, second);

    // sharing came back: the two matrix levels and the two list levels share bodies
    RealMatrixValue *a = val_as_real_matrix(stack_item(0));
    RealMatrixValue *b = val_as_real_matrix(stack_item(1));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->body, b->body);
    EXPECT_EQ(a->body->refcount, 2);
    // 7, 8, 15 and 20 characters: a cell holds 15 in itself (7 in the binary build)
    EXPECT_EQ(a->body->kinds[1], CK_SHORT_TEXT);
#if VORNAK_BINARY
    EXPECT_EQ(a->body->kinds[2], CK_LONG_TEXT);
    EXPECT_EQ(a->body->kinds[3], CK_LONG_TEXT);
#else
    EXPECT_EQ(a->body->kinds[2], CK_SHORT_TEXT);
    EXPECT_EQ(a->body->kinds[3], CK_SHORT_TEXT);
#endif
    EXPECT_EQ(a->body->kinds[4], CK_LONG_TEXT);
    ListValue *l = val_as_list(stack_item(4));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->body, val_as_list(stack_item(5))->body);
    EXPECT_EQ(val_as_list(l->body->items[0])->body, val_as_list(l->body->items[1])->body);
    EXPECT_EQ(dir_home_dir()->subdir_count, 1);
    EXPECT_EQ(dir_home_dir()->programs[0].flags & PROG_FLAG_LOCKED, PROG_FLAG_LOCKED);
    EXPECT_EQ(rtn_state().return_stack_depth, 2);
    EXPECT_EQ(local_var_count(), 1);
    EXPECT_EQ(alpha_register().length, 5);
    EXPECT_EQ(std::string(user_menu().custom_labels[0][0], user_menu().custom_lens[0][0]), "SIN");
}

TEST_F(StateTest, EveryCutOfAGoodFileFailsCleanly) {
    build_rich_state();
    const std::vector<uint8_t> good = save();
    release_all();
    for (size_t n = 0; n < good.size(); n++) {
        const LoadResult r = load(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)));
        ASSERT_FALSE(r.ok) << "cut at " << n;
        EXPECT_FALSE(r.too_new);
        // one to three bytes of the version make a damaged file, not a new one
        EXPECT_EQ(r.only_magic, n == 4) << "cut at " << n;
    }
}

// An allocation that fails anywhere in a load fails it as a want of memory,
// which start-up tells apart from a damaged file; a damaged file is not one.
TEST_F(StateTest, ALoadThatRunsOutOfMemorySaysSo) {
    build_rich_state();
    const std::vector<uint8_t> good = save();
    release_all();
    auto load_failing_at = [&](const std::vector<uint8_t> &bytes, long n, bool *out_of_memory) {
        std::FILE *f = std::tmpfile();
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::rewind(f);
        state_set_stream(f);
        bool only_magic, too_new;
        mem_fail_at(n);
        const bool ok = state_load_file(&only_magic, &too_new, out_of_memory);
        mem_fail_at(0);
        std::fclose(f);
        state_set_stream(nullptr);
        return ok;
    };
    long failed = 0;
    for (long n = 1;; n++) {
        bool out_of_memory = false;
        const bool ok = load_failing_at(good, n, &out_of_memory);
        const long calls = mem_alloc_calls();
        release_all();
        if (ok) {
            EXPECT_FALSE(out_of_memory);
            if (calls < n) break;   // no allocation failed: the whole file came in
            continue;
        }
        EXPECT_TRUE(out_of_memory) << "allocation " << n;
        failed++;
        ASSERT_LT(n, 100000);
    }
    EXPECT_GT(failed, 0);
    std::vector<uint8_t> damaged = good;
    damaged.resize(good.size() - 3);
    bool out_of_memory = true;
    EXPECT_FALSE(load_failing_at(damaged, 0, &out_of_memory));
    EXPECT_FALSE(out_of_memory);
    release_all();
}

TEST_F(StateTest, FramingFailures) {
    const std::vector<uint8_t> good = save();
    auto with_int = [&](size_t at, int32_t v) {
        std::vector<uint8_t> b = good;
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        bool only_magic, too_new;
    } cases[] = {
        {"magic only", std::vector<uint8_t>(good.begin(), good.begin() + 4), true, false},
        {"magic and 3 bytes of a version", std::vector<uint8_t>(good.begin(), good.begin() + 7), false, false},
        {"bad magic", with_int(0, 0x12345678), false, false},
        {"version 6", with_int(4, 6), false, false},
        {"version 48", with_int(4, 48), false, true},
        {"trailer version 46", with_int(good.size() - 4, 46), false, false},
        {"trailer magic", with_int(good.size() - 8, 0), false, false},
    };
    for (const Case &c : cases) {
        const LoadResult r = load(c.bytes);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.only_magic, c.only_magic) << c.name;
        EXPECT_EQ(r.too_new, c.too_new) << c.name;
    }
    EXPECT_TRUE(load(good).ok);
}

// Fields whose mutation must be refused: each offset is found from the file
// written for a known memory.
TEST_F(StateTest, CorruptCountsAndIdsAreRefused) {
    build_rich_state();
    const std::vector<uint8_t> good = save();
    release_all();
    // Every 4-byte window set to each bad value is refused, or makes a state
    // that saves (the fields whose range is checked are tried one by one
    // below and in the tests after this one).
    const int32_t bad[] = {-1, -2, 0x7FFFFFFF, static_cast<int32_t>(0x80000000), 1000000000};
    for (size_t at = 0; at + 4 <= good.size(); at += 1) {
        for (int32_t v : bad) {
            std::vector<uint8_t> b = good;
            std::memcpy(&b[at], &v, 4);
            if (load(b).ok) {
                EXPECT_FALSE(save().empty()) << "offset " << at << ", " << v;
            }
            release_all();
        }
    }
    EXPECT_TRUE(load(good).ok);
}

// Where the four ints sit in the file, or npos.
static size_t find_ints(const std::vector<uint8_t> &bytes, std::initializer_list<int32_t> ints) {
    std::vector<uint8_t> pattern;
    for (int32_t v : ints) {
        const uint8_t *b = reinterpret_cast<const uint8_t *>(&v);
        pattern.insert(pattern.end(), b, b + 4);
    }
    auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    return at == bytes.end() ? std::string::npos : static_cast<size_t>(at - bytes.begin());
}

// Values whose framing is out of range are refused: a matrix with rows and
// no columns, a list whose marker is neither -1 (a list of its own) nor -2
// (the first of a shared body).
TEST_F(StateTest, MatrixAndListFramingOutOfRangeIsRefused) {
    flag_set(80);
    ASSERT_EQ(stack_init(), E_NONE);
    push(val_new_real_matrix(3, 5));
    push(val_new_complex_matrix(3, 6));
    ListValue *list = val_new_list(2);
    list->body->items[0] = val_new_real(real_from_int(7));
    list->body->items[1] = val_new_real(real_from_int(8));
    push(list);
    const std::vector<uint8_t> good = save();
    release_all();
    const struct {
        uint8_t kind;
        int32_t first, second;   // the two ints after the kind byte in the file
        int32_t damaged;         // what the second becomes
    } cases[] = {
        {VK_REAL_MATRIX, 3, 5, 0},
        {VK_COMPLEX_MATRIX, 3, 6, 0},
        {VK_LIST, 2, -1, -3},
        {VK_LIST, 2, -1, INT32_MIN},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> pattern(9, c.kind);
        std::memcpy(&pattern[1], &c.first, 4);
        std::memcpy(&pattern[5], &c.second, 4);
        const auto found = std::search(good.begin(), good.end(), pattern.begin(), pattern.end());
        ASSERT_NE(found, good.end()) << int{c.kind};
        const size_t at = static_cast<size_t>(found - good.begin()) + 1;
        std::vector<uint8_t> b = good;
        std::memcpy(&b[at + 4], &c.damaged, 4);
        EXPECT_FALSE(load(b).ok) << "kind " << int{c.kind} << ", " << c.damaged;
        release_all();
    }
    EXPECT_TRUE(load(good).ok);
}

// Values at the edges of what a field may hold load; one step past fails
// the file (the requested display size) or empties the key queue (a key
// code no key sends).
TEST_F(StateTest, FieldsWithinTheirLimitsLoadAndOnePastIsRefused) {
    build_rich_state();
    disp_screen_own().req_rows = 77;
    disp_screen_own().req_cols = 777;
    const std::vector<uint8_t> good = save();
    release_all();
    const size_t size_at = find_ints(good, {2, 22, 77, 777});
    ASSERT_NE(size_at, std::string::npos);
    struct { int32_t rows, cols; bool ok; int want_rows, want_cols; } sizes[] = {
        {2, 22, true, 2, 22},      {99, 999, true, 99, 999}, {0, 0, true, 2, 22},
        {100, 22, false, 0, 0},    {2, 1000, false, 0, 0},   {-1, 22, false, 0, 0},
        {2, -1, false, 0, 0},      {1 << 30, 22, false, 0, 0},
    };
    for (const auto &c : sizes) {
        std::vector<uint8_t> b = good;
        std::memcpy(&b[size_at + 8], &c.rows, 4);
        std::memcpy(&b[size_at + 12], &c.cols, 4);
        const LoadResult r = load(b);
        EXPECT_EQ(r.ok, c.ok) << c.rows << "x" << c.cols;
        if (r.ok) {
            EXPECT_EQ(disp_screen().req_rows, c.want_rows);
            EXPECT_EQ(disp_screen().req_cols, c.want_cols);
        }
        release_all();
    }
    disp_screen_own().req_rows = DISP_DEFAULT_ROWS;
    disp_screen_own().req_cols = DISP_DEFAULT_COLS;
}

// A load that fails on a field leaves nothing of it behind for the next
// save: the prompt text is written with its length.
TEST_F(StateTest, ASaveAfterALoadThatFailedOnTheArgumentLengthWritesNoMore) {
    build_rich_state();
    arg_entry_own().length = 3;
    arg_entry_own().max_digits = 0x1234567;
    arg_entry_own().type = 0;
    arg_entry_own().number = 0x7654321;
    const std::vector<uint8_t> good = save();
    release_all();
    const size_t at = find_ints(good, {3, 0x1234567, 0, 0x7654321});
    ASSERT_NE(at, std::string::npos);
    for (int32_t length : {51, 1000, 678581870, -1}) {
        std::vector<uint8_t> b = good;
        std::memcpy(&b[at], &length, 4);
        ASSERT_FALSE(load(b).ok) << length;
        EXPECT_EQ(arg_entry().length, 0) << length;
        EXPECT_FALSE(save().empty()) << length;
        release_all();
    }
}

TEST_F(StateTest, QueuedKeysANoKeyCouldSendEmptyTheQueue) {
    build_rich_state();
    run_state_own().key_queue = KeyQueue{{}, 3, 5};
    run_state_own().key_queue.keys[3] = 0x5A5A5A5A;
    run_state_own().key_queue.keys[4] = -10;
    const std::vector<uint8_t> good = save();
    release_all();
    const size_t queue_at = find_ints(good, {5, 3});
    ASSERT_NE(queue_at, std::string::npos);
    const size_t key_at = queue_at + 8 + 3 * 4;
    int32_t marker;
    std::memcpy(&marker, &good[key_at], 4);
    ASSERT_EQ(marker, 0x5A5A5A5A);
    struct { int32_t key; bool kept; } cases[] = {
        {1, true},           {37, true},           {-37, true},          {1024, true},
        {1024 + 255, true},  {2048, true},         {2048 + CMD_COUNT - 1, true}, {-(2048 + 12), true},
        {0, false},          {38, false},          {1023, false},        {1024 + 256, false},
        {2047, false},       {2048 + CMD_COUNT, false}, {INT32_MIN, false}, {INT32_MAX, false},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> b = good;
        std::memcpy(&b[key_at], &c.key, 4);
        ASSERT_TRUE(load(b).ok) << c.key;
        EXPECT_EQ(key_queue_empty(), !c.kept) << c.key;
        if (c.kept) {
            int k = 0;
            ASSERT_TRUE(key_queue_pop(&k));
            EXPECT_EQ(k, c.key);
        }
        key_queue_clear();
        release_all();
    }
}

// Bits right of the last pixel column are never drawn; a file's are cleared.
TEST_F(StateTest, PaddingBitsOfALoadedDisplayAreCleared) {
    ASSERT_EQ(disp_screen().width, 131);   // 17 bytes a row, 5 bits spare
    std::memset(disp_screen().bitmap, 0xFF, static_cast<size_t>(disp_screen().height * disp_screen().bytes_per_line));
    const std::vector<uint8_t> good = save();
    std::memset(disp_screen().bitmap, 0, static_cast<size_t>(disp_screen().height * disp_screen().bytes_per_line));
    ASSERT_TRUE(load(good).ok);
    for (int y = 0; y < disp_screen().height; y++) {
        EXPECT_EQ(disp_screen().bitmap[y * disp_screen().bytes_per_line + 16], 0x07) << y;
        EXPECT_EQ(disp_screen().bitmap[y * disp_screen().bytes_per_line], 0xFF) << y;
    }
}

TEST_F(StateTest, ShortWriteFailsTheSave) {
    build_rich_state();
    std::FILE *f = std::fopen("/dev/full", "wb");
    if (f == nullptr) GTEST_SKIP() << "no /dev/full";
    std::setvbuf(f, nullptr, _IONBF, 0);
    state_set_stream(f);
    EXPECT_FALSE(state_save_file());
    EXPECT_FALSE(state_session().saving);
    std::fclose(f);
    state_set_stream(nullptr);
}
