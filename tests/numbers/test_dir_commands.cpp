// The directory commands through their handlers, on a small tree built with
// CRDIR itself.
#include <string>

#include "core/continuation.h"
#include "matrix/mat_index_own.h"
#include "core/program.h"
#include "matrix/mat_index.h"
#include "memory/alpha.h"
#include "commands/dir_commands.h"
#include "memory/variables.h"
#include "value_fixture.h"

namespace {

// The name is copied without a terminator, so length alone marks its end, and s has to fit in
// payload.text.
CommandArg name_arg(const char *s) {
    CommandArg a;
    a.kind = AK_NAME;
    a.length = static_cast<uint16_t>(std::strlen(s));
    std::memcpy(a.payload.text, s, a.length);
    return a;
}

// Each test starts in HOME with an empty program 0, a dynamic stack and no pending continuation.
// Commands are called through run(), or through dir_move_or_copy_refs with the references pushed
// to X first. The tree is then read back as text by subdirs(), vars() and programs(), so one
// string comparison checks both content and order.
class DirCmdTest : public StorageTest {
protected:
    Directory *home = nullptr;
    void SetUp() override {
        StorageTest::SetUp();
        // The flag has to be set before stack_init, because the tests rely on a stack that can be
        // empty: after a lone reference is consumed they expect a top index of -1.
        flag_set(FLAG_DYNAMIC_STACK);
        ASSERT_EQ(stack_init(), E_NONE);
        ASSERT_TRUE(dir_make_roots());
        home = dir_home_dir();
        ASSERT_TRUE(prog_goto_new_program(true));
        ASSERT_EQ(prog_state().pos.program, 0);
        continuation_end();
    }
    void TearDown() override {
        continuation_end();
        StorageTest::TearDown();
    }
    // Without a name the handler gets a default argument, which suits commands that take none or
    // work on X.
    static ErrorCode run(ErrorCode (*cmd)(CommandArg *), const char *name = nullptr) {
        CommandArg a = name ? name_arg(name) : CommandArg{};
        return cmd(&a);
    }
    // Looks only at the direct children of d. It returns the child pointer and not the entry, so
    // the result stays usable when the entries are reordered or the array grows.
    static Directory *sub(Directory *d, const char *name) {
        for (int i = 0; i < d->subdir_count; i++)
            if (alpha_text_equal(d->subdirs[i].name, d->subdirs[i].length, name, static_cast<int>(std::strlen(name))))
                return d->subdirs[i].child;
        return nullptr;
    }
    // Each name is followed by a space, so two entries read "B A " and an empty directory gives
    // "". The order is that of the array, which many tests depend on.
    static std::string subdirs(const Directory *d) {
        std::string s;
        for (int i = 0; i < d->subdir_count; i++) s += std::string(d->subdirs[i].name, d->subdirs[i].length) + " ";
        return s;
    }
    static std::string vars(const Directory *d) {
        std::string s;
        for (int i = 0; i < d->variable_count; i++) s += std::string(d->variables[i].name, d->variables[i].length) + " ";
        return s;
    }
    // The first command of each program, "END" for an empty one.
    static std::string programs(const Directory *d) {
        std::string s;
        for (int i = 0; i < d->program_count; i++) {
            const ProgramEntry &e = d->programs[i];
            // The low eight bits of the command number are in code[0] and the upper three in bits
            // 4 to 6 of code[1]. Command 368 is 1 * 256 + 112, so code[0] holds 112 and those bits
            // hold 1. Code shorter than two bytes shows as -1.
            int c = e.code_length >= 2 ? (((e.code[1] >> 4) & 7) << 8 | e.code[0]) : -1;
            s += c == CMD_END ? "END " : std::to_string(c) + " ";
        }
        return s;
    }
    // var_store takes no directory, so d is made current for the call and the previous directory
    // is put back afterwards.
    static void put(Directory *d, const char *name, int n) {
        Directory *saved = dir_current();
        dir_set_current(d);
        EXPECT_EQ(var_store(name, static_cast<int>(std::strlen(name)), val_new_real(R(n)), false, true), E_NONE);
        dir_set_current(saved);
    }
    // Stores one step (command with no argument) at the top of a new program of d.
    static int add_program(Directory *d, int command) {
        // Making a new program moves the position, so it is saved here and restored once the step
        // is stored. Callers can then add programs without losing the place they set up.
        ProgramPosition saved = prog_state().pos;
        Directory *saved_dir = dir_current();
        dir_set_current(d);
        EXPECT_TRUE(prog_goto_new_program(true));
        dir_set_current(saved_dir);
        // This is the index within d. A directory made by CRDIR already has an empty program 0, so
        // the first program added to it gets index 1.
        const int index = prog_state().pos.program;
        CommandArg none;
        EXPECT_TRUE(prog_store_step(0, command, &none, nullptr));
        prog_set_position(saved);
        prog_rebuild_labels_of(d);
        return index;
    }
    // ASSERT_EQ in a helper returns from the helper only: a failed push is reported, but the
    // calling test goes on.
    static void push(Value *v) { ASSERT_EQ(stack_push(v), E_NONE); }
    static std::string x_text() {
        StringValue *s = val_as_string(stack_x());
        if (s == nullptr) return "?";
        // Strings of up to VAL_STRING_INLINE bytes are held in the value itself and longer ones on
        // the heap, so the length decides which member may be read.
        return std::string(s->length <= VAL_STRING_INLINE ? s->text : s->heap, s->length);
    }
};

TEST_F(DirCmdTest, CommandNumbersMatchTheTableNames) {
    struct { int command; const char *name; } cases[] = {
        {CMD_CRDIR, "CRDIR"}, {CMD_PGDIR, "PGDIR"}, {CMD_RENAME, "RENAME"}, {CMD_CHDIR, "CHDIR"},
        {CMD_UPDIR, "UPDIR"}, {CMD_HOME, "HOME"}, {CMD_PATH, "PATH"}, {CMD_REFMOVE, "REFMOVE"},
        {CMD_REFCOPY, "REFCOPY"}, {CMD_REFFIND, "REFFIND"}, {CMD_PRALL, "PRALL"},
    };
    // The table name goes through the fold byte by byte before it is compared, so the expected
    // names can be written as plain capitals.
    for (const auto &c : cases) {
        const CommandEntry &e = command_table[c.command];
        std::string folded;
        for (int i = 0; i < e.name_length; i++)
            folded += static_cast<char>(command_fold_name_byte(static_cast<unsigned char>(e.name[i])));
        EXPECT_EQ(folded, c.name) << c.command;
        // The REF commands are hidden from lookup by name; the others are found.
        if ((e.flags & CMD_HIDDEN) == 0) {
            EXPECT_EQ(key_find_command_by_name(c.name, static_cast<int>(std::strlen(c.name))), c.command);
        }
    }
    // Handlers are bound just for this call and reset afterwards. UPDIR is a convenient one to
    // try, since with HOME current it succeeds and changes nothing.
    command_bind_all_handlers();
    CommandArg a;
    EXPECT_EQ(command_table[CMD_UPDIR].handler(&a), E_NONE);
    command_reset_handlers();
}

TEST_F(DirCmdTest, CreateWalkAndDelete) {
    EXPECT_EQ(run(cmd_crdir, "A"), E_NONE);
    EXPECT_EQ(run(cmd_crdir, "B"), E_NONE);
    EXPECT_EQ(run(cmd_crdir, "A"), E_NONE);   // exists: nothing happens
    EXPECT_EQ(subdirs(home), "B A ");         // the newest first
    EXPECT_EQ(dir_current(), home);
    Directory *a = sub(home, "A");
    EXPECT_EQ(programs(a), "END ");
    EXPECT_EQ(a->parent, home);
    EXPECT_EQ(run(cmd_path), E_NONE);
    EXPECT_EQ(x_text(), "HOME");
    EXPECT_EQ(run(cmd_chdir, "Z"), E_NONEXISTENT);
    EXPECT_EQ(run(cmd_chdir, "A"), E_NONE);
    EXPECT_EQ(run(cmd_crdir, "C"), E_NONE);
    EXPECT_EQ(run(cmd_chdir, "C"), E_NONE);
    EXPECT_EQ(run(cmd_path), E_NONE);
    // The path runs from HOME down to the current directory, with the names joined by colons.
    EXPECT_EQ(x_text(), "HOME:A:C");
    EXPECT_EQ(run(cmd_updir), E_NONE);
    EXPECT_EQ(dir_current(), a);
    EXPECT_EQ(run(cmd_home), E_NONE);
    EXPECT_EQ(dir_current(), home);
    // UPDIR in HOME is not an error; HOME simply stays current.
    EXPECT_EQ(run(cmd_updir), E_NONE);
    EXPECT_EQ(dir_current(), home);
    // Purging a name that does not exist succeeds, whereas CHDIR reports E_NONEXISTENT for one.
    EXPECT_EQ(run(cmd_pgdir, "Q"), E_NONE);
    // A still holds C at this point, so a directory need not be empty to be purged.
    EXPECT_EQ(run(cmd_pgdir, "A"), E_NONE);
    EXPECT_EQ(subdirs(home), "B ");
    CommandArg bad;
    bad.kind = AK_NUMBER;
    EXPECT_EQ(cmd_chdir(&bad), E_INVALID_TYPE);
}

// A running program may create directories: its callers and its position stay.
TEST_F(DirCmdTest, CrdirKeepsTheReturnStackAndThePosition) {
    add_program(home, 24);
    flag_set(FLAG_PROGRAM_MODE);
    // The position is in program 1 and the return frame names program 0. CRDIR has to give A a
    // first program of its own, and doing so must not disturb either of them.
    prog_set_position(ProgramPosition{home->id, 1, 0});
    ASSERT_EQ(rtn_push(home->id, 0, -1), E_NONE);
    EXPECT_EQ(run(cmd_crdir, "A"), E_NONE);
    EXPECT_EQ(rtn_state().return_stack_depth, 1);
    EXPECT_EQ(prog_state().pos.dir, home->id);
    EXPECT_EQ(prog_state().pos.program, 1);
    EXPECT_EQ(prog_state().pos.offset, 0);
    EXPECT_EQ(dir_current(), home);
    Directory *a = sub(home, "A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(programs(a), "END ");
    EXPECT_EQ(a->label_count, 1);   // its END
}

TEST_F(DirCmdTest, CrdirFailingAllocationsChangeNothing) {
    // Makes the nth allocation fail, for n = 1, 2, 3 and so on, until the command gets through.
    // This covers every allocation CRDIR makes without the test knowing how many there are.
    for (long n = 1;; n++) {
        const long live = mem_live_blocks();
        mem_fail_at(n);
        ErrorCode err = run(cmd_crdir, "A");
        // Failure is switched off before the checks, so that nothing the checks allocate can fail.
        mem_fail_at(0);
        if (err == E_NONE) break;
        ASSERT_EQ(err, E_INSUFFICIENT_MEMORY) << n;
        EXPECT_EQ(subdirs(home), "") << n;
        EXPECT_EQ(prog_state().pos.dir, home->id) << n;
        // The subdirectory array may have grown; nothing else stays.
        EXPECT_LE(mem_live_blocks(), live + (home->subdir_capacity > 0 ? 1 : 0)) << n;
        // The limit ends the test if the command keeps failing, since the loop has no other end
        // than success.
        ASSERT_LT(n, 50);
    }
    EXPECT_EQ(subdirs(home), "A ");
    EXPECT_EQ(programs(sub(home, "A")), "END ");
}

TEST_F(DirCmdTest, PgdirStopsAProgramRunningInside) {
    run(cmd_crdir, "A");
    Directory *a = sub(home, "A");
    // The position is put inside A with the engine running, so PGDIR deletes the very program
    // being run. It reports E_INTERRUPTED and not E_NONE, and the position moves to HOME.
    prog_set_position(ProgramPosition{a->id, 0, -1});
    eng_set_running(true);
    EXPECT_EQ(run(cmd_pgdir, "A"), E_INTERRUPTED);
    EXPECT_FALSE(exec_program_running());
    EXPECT_EQ(prog_state().pos.dir, home->id);
}

TEST_F(DirCmdTest, Rename) {
    run(cmd_crdir, "A");
    run(cmd_crdir, "B");
    // The rows run in order on one tree. An empty name, eight characters and the name of a sibling
    // are refused with the tree unchanged; renaming A to A is allowed, and the last row really
    // changes the name.
    struct { const char *alpha; ErrorCode result; const char *after; } cases[] = {
        {"", E_RESTRICTED_OPERATION, "B A "}, {"ABCDEFGH", E_NAME_TOO_LONG, "B A "},
        {"B", E_DIRECTORY_EXISTS, "B A "},    {"A", E_NONE, "B A "},
        {"NEW", E_NONE, "B NEW "},
    };
    for (const auto &c : cases) {
        alpha_set_text(c.alpha, static_cast<int>(std::strlen(c.alpha)));
        // The argument names the directory to rename, while the new name comes from the alpha
        // register set just above.
        EXPECT_EQ(run(cmd_rename, subdirs(home) == "B A " ? "A" : "NEW"), c.result) << c.alpha;
        EXPECT_EQ(subdirs(home), c.after) << c.alpha;
    }
    EXPECT_EQ(run(cmd_rename, "Z"), E_NONEXISTENT);
}

TEST_F(DirCmdTest, ReffindByKind) {
    run(cmd_crdir, "A");
    Directory *a = sub(home, "A");
    put(a, "V", 1);
    const int p = add_program(a, 368);
    push(val_new_dir_ref(a->id));
    EXPECT_EQ(run(cmd_reffind), E_NONE);
    EXPECT_EQ(dir_current(), a);
    // Going back to HOME first makes the next check meaningful: the program reference itself has
    // to make A current.
    dir_set_current(home);
    push(val_new_program_ref(a->id, p));
    EXPECT_EQ(run(cmd_reffind), E_NONE);
    EXPECT_EQ(dir_current(), a);
    EXPECT_EQ(prog_state().pos.dir, a->id);
    EXPECT_EQ(prog_state().pos.program, p);
    EXPECT_EQ(prog_state().pos.offset, 0);
    EXPECT_TRUE(flag_is_set(FLAG_PROGRAM_MODE));
    // A has only programs 0 and 1, so index 9 is refused. The unknown variable W and the unknown
    // directory id 77 below get the same error; a value that is no reference at all gets
    // E_INVALID_TYPE.
    push(val_new_program_ref(a->id, 9));
    EXPECT_EQ(run(cmd_reffind), E_INVALID_DATA);
    push(val_new_var_ref(a->id, "W", 1));
    EXPECT_EQ(run(cmd_reffind), E_INVALID_DATA);
    push(val_new_dir_ref(77));
    EXPECT_EQ(run(cmd_reffind), E_INVALID_DATA);
    push(val_new_real(R(1)));
    EXPECT_EQ(run(cmd_reffind), E_INVALID_TYPE);
}

// ---- REFMOVE and REFCOPY ----------------------------------------------------------------

TEST_F(DirCmdTest, RefmoveOfTheCurrentChainIsRefused) {
    run(cmd_crdir, "A");
    Directory *a = sub(home, "A");
    dir_set_current(a);
    // With A current, both A and HOME lie on the path to the current directory, and moving either
    // would place it inside itself. Id 77 belongs to no directory and is refused with the same
    // code.
    for (int id : {a->id, home->id, 77}) {
        push(val_new_dir_ref(id));
        EXPECT_EQ(dir_move_or_copy_refs(false), E_INVALID_DATA) << id;
        EXPECT_EQ(subdirs(home), "A ");
        EXPECT_EQ(a->parent, home);
    }
    push(val_new_real(R(1)));
    EXPECT_EQ(dir_move_or_copy_refs(false), E_INVALID_TYPE);
    // A plain number in X is a wrong type, but a list with a number in it is wrong data, so the
    // two cases give different errors.
    ListValue *list = val_new_list(1);
    list->body->items[0] = val_new_real(R(1));
    push(list);
    EXPECT_EQ(dir_move_or_copy_refs(true), E_INVALID_DATA);
}

TEST_F(DirCmdTest, RefcopyOfOwnSubdirectoryMovesItToTheFront) {
    run(cmd_crdir, "A");
    run(cmd_crdir, "B");
    Directory *a = sub(home, "A");
    push(val_new_dir_ref(a->id));
    EXPECT_EQ(dir_move_or_copy_refs(true), E_NONE);
    // The list was "B A ". Copying A into the directory that already holds it makes no duplicate:
    // the same Directory is put in front.
    EXPECT_EQ(subdirs(home), "A B ");
    EXPECT_EQ(sub(home, "A"), a);
    // On success the reference leaves the stack and is kept in LASTX.
    EXPECT_EQ(stack_top_index(), -1);
    EXPECT_EQ(stack_lastx_value()->kind, VK_DIR_REF);
}

TEST_F(DirCmdTest, MoveAndCopyDirectoriesBetweenLevels) {
    run(cmd_crdir, "A");
    run(cmd_crdir, "B");
    Directory *a = sub(home, "A"), *b = sub(home, "B");
    dir_set_current(a);
    run(cmd_crdir, "C");
    Directory *c = sub(a, "C");
    // The variable gives C some content, so the test can see that the copy is deep and not just a
    // new name.
    put(c, "X", 5);
    dir_set_current(b);
    push(val_new_dir_ref(c->id));
    EXPECT_EQ(dir_move_or_copy_refs(true), E_NONE);   // a copy with a new id
    Directory *copy = sub(b, "C");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->id, c->id);
    EXPECT_EQ(copy->parent, b);
    EXPECT_EQ(vars(copy), "X ");
    EXPECT_EQ(subdirs(a), "C ");
    push(val_new_dir_ref(c->id));
    EXPECT_EQ(dir_move_or_copy_refs(false), E_DIRECTORY_EXISTS);   // b has a C already
    EXPECT_EQ(subdirs(a), "C ");
    dir_set_current(home);
    push(val_new_dir_ref(c->id));
    EXPECT_EQ(dir_move_or_copy_refs(false), E_NONE);   // moved: same id
    // C keeps its identity and goes in front of the existing B and A, and its parent link changes
    // to HOME.
    EXPECT_EQ(subdirs(home), "C B A ");
    EXPECT_EQ(subdirs(a), "");
    EXPECT_EQ(c->parent, home);
}

TEST_F(DirCmdTest, RefcopyOfOwnProgramAddsACopyAtTheEnd) {
    add_program(home, 368);   // program 1; program 0 is empty
    add_program(home, 24);    // program 2
    EXPECT_EQ(programs(home), "END 368 24 ");
    push(val_new_program_ref(home->id, 1));
    EXPECT_EQ(dir_move_or_copy_refs(true), E_NONE);
    // Programs differ from subdirectories and variables here: copying one within its own directory
    // really adds a second 368.
    EXPECT_EQ(programs(home), "END 368 24 368 ");
}

TEST_F(DirCmdTest, ProgramsOrderKeptThenCollectedReversed) {
    run(cmd_crdir, "A");
    Directory *a = sub(home, "A");
    add_program(a, 24);    // a: END 24
    add_program(a, 19);    // a: END 24 19
    // The list names 24 first and 19 second, but they arrive in HOME as "19 24 ": the references
    // are collected from the end of the list.
    ListValue *list = val_new_list(2);
    list->body->items[0] = val_new_program_ref(a->id, 1);
    list->body->items[1] = val_new_program_ref(a->id, 2);
    push(list);
    prog_set_position(ProgramPosition{a->id, 2, 0});   // editing the 19 program
    // HOME's only program is empty and last: it is dropped.
    EXPECT_EQ(dir_move_or_copy_refs(false), E_NONE);
    EXPECT_EQ(programs(home), "19 24 ");
    EXPECT_EQ(programs(a), "END ");
    // The position follows the program being edited from index 2 in A to index 0 in HOME, and its
    // offset is kept.
    EXPECT_EQ(prog_state().pos.dir, home->id);
    EXPECT_EQ(prog_state().pos.program, 0);
    EXPECT_EQ(prog_state().pos.offset, 0);
}

TEST_F(DirCmdTest, MovingEveryProgramLeavesTheSourceAnEmptyOne) {
    run(cmd_crdir, "A");
    Directory *a = sub(home, "A");
    // This is the only program A has. A directory must keep at least one, so A gets a new empty
    // program when this one leaves.
    push(val_new_program_ref(a->id, 0));
    prog_set_position(ProgramPosition{a->id, 0, -1});
    EXPECT_EQ(dir_move_or_copy_refs(false), E_NONE);
    EXPECT_EQ(programs(a), "END ");
    // HOME's own empty last program is dropped; the moved one takes its place.
    EXPECT_EQ(programs(home), "END ");
    EXPECT_EQ(prog_state().pos.dir, home->id);
    EXPECT_EQ(prog_state().pos.program, 0);
}

TEST_F(DirCmdTest, VariablesOrderAndConflicts) {
    run(cmd_crdir, "A");
    Directory *a = sub(home, "A");
    put(home, "P", 1);
    put(home, "Q", 2);
    put(a, "P", 3);
    put(a, "R", 4);
    push(val_new_var_ref(home->id, "P", 1));
    EXPECT_EQ(dir_move_or_copy_refs(true), E_NONE);   // own variable: only its place changes
    // P goes from the front of "P Q " to the end, even though a copy was asked for.
    EXPECT_EQ(vars(home), "Q P ");
    push(val_new_var_ref(a->id, "P", 1));
    EXPECT_EQ(dir_move_or_copy_refs(false), E_VARIABLE_EXISTS);
    EXPECT_EQ(vars(home), "Q P ");
    EXPECT_EQ(vars(a), "P R ");
    EXPECT_EQ(stack_top_index(), 0);   // nothing changed, X included
    // The refused reference is still in X, so the test removes it before pushing the next one.
    stack_drop_to_lastx();
    // Mixes a variable from A with one HOME already owns. Q moves behind P, then R follows it,
    // which gives "P Q R " and again reverses the order of the list.
    ListValue *list = val_new_list(2);
    list->body->items[0] = val_new_var_ref(a->id, "R", 1);
    list->body->items[1] = val_new_var_ref(home->id, "Q", 1);
    push(list);
    EXPECT_EQ(dir_move_or_copy_refs(false), E_NONE);
    EXPECT_EQ(vars(home), "P Q R ");
    EXPECT_EQ(vars(a), "P ");
}

// INDEX and EDITN name their matrix by directory: a moved matrix takes them along.
TEST_F(DirCmdTest, RefmoveOfTheIndexedMatrixKeepsTheIndex) {
    run(cmd_crdir, "A");
    Directory *a = sub(home, "A");
    for (int mode : {1, 3}) {
        put(a, "M", 1);
        // The index state is filled in by hand. M is only a real number, which is enough here
        // because the target is identified by name and directory id.
        mat_index_own().index_target_mode = mode;
        std::memcpy(mat_index_own().index_target_name, "M", 1);
        mat_index_own().index_target_length = 1;
        mat_index_own().index_target_dir = a->id;
        push(val_new_var_ref(a->id, "M", 1));
        EXPECT_EQ(dir_move_or_copy_refs(false), E_NONE) << mode;
        EXPECT_EQ(mat_index().index_target_dir, home->id) << mode;
        EXPECT_EQ(mat_index().index_target_mode, mode);
        // A copy leaves the original where the index names it.
        dir_set_current(a);
        push(val_new_var_ref(home->id, "M", 1));
        EXPECT_EQ(dir_move_or_copy_refs(true), E_NONE) << mode;
        EXPECT_EQ(mat_index().index_target_dir, home->id) << mode;
        dir_set_current(home);
        // Clears up for the next mode. An M left in HOME would make the next move fail with
        // E_VARIABLE_EXISTS, so it is purged from both directories once the index is off.
        mat_index_own().index_target_mode = 0;
        ASSERT_EQ(var_purge("M", 1, false, true, false), 1);
        dir_set_current(a);
        ASSERT_EQ(var_purge("M", 1, false, true, false), 1);
        dir_set_current(home);
    }
}

TEST_F(DirCmdTest, FourLevelStackRefillsT) {
    // SetUp built a dynamic stack, so it is freed and built again with the flag clear to get the
    // four-level one.
    flag_clear(FLAG_DYNAMIC_STACK);
    stack_free_all();
    ASSERT_EQ(stack_init(), E_NONE);
    put(home, "P", 1);
    for (int i = 1; i <= 3; i++) stack_push(val_new_real(R(i)));
    stack_push(val_new_var_ref(home->id, "P", 1));
    EXPECT_EQ(dir_move_or_copy_refs(true), E_NONE);
    // Before the call T, Z, Y and X hold 1, 2, 3 and the reference. Dropping X moves 3 to X, 2 to
    // Y and 1 to Z, and T keeps its 1. Item 3 is X and item 0 is T.
    EXPECT_TRUE(real_eq(num_of(stack_item(3)), R(3)));
    EXPECT_TRUE(real_eq(num_of(stack_item(1)), R(1)));
    EXPECT_TRUE(real_eq(num_of(stack_item(0)), R(1)));
    EXPECT_EQ(stack_lastx_value()->kind, VK_VAR_REF);
}

// Every allocation of a mixed REFCOPY fails in turn: nothing changes and
// nothing leaks, until the one that succeeds.
TEST_F(DirCmdTest, RefcopyFailingAllocationsChangeNothing) {
    run(cmd_crdir, "A");
    Directory *a = sub(home, "A");
    run(cmd_crdir, "B");
    Directory *b = sub(home, "B");
    put(b, "V", 1);
    add_program(b, 24);
    dir_set_current(a);
    for (long n = 1;; n++) {
        ListValue *list = val_new_list(3);
        list->body->items[0] = val_new_dir_ref(b->id);
        list->body->items[1] = val_new_program_ref(b->id, 1);
        list->body->items[2] = val_new_var_ref(b->id, "V", 1);
        push(list);
        // Counted after the list is pushed, so the list itself does not look like a leak.
        const long live = mem_live_blocks();
        mem_fail_at(n);
        ErrorCode err = dir_move_or_copy_refs(true);
        mem_fail_at(0);
        if (err == E_NONE) break;
        ASSERT_EQ(err, E_INSUFFICIENT_MEMORY) << n;
        EXPECT_EQ(mem_live_blocks(), live) << n;
        EXPECT_EQ(subdirs(a), "");
        EXPECT_EQ(vars(a), "");
        EXPECT_EQ(programs(a), "END ");
        // A failed call leaves the list in X. It is dropped so that each pass starts with a single
        // fresh list.
        stack_drop_to_lastx();
        ASSERT_LT(n, 200);
    }
    EXPECT_EQ(subdirs(a), "B ");
    EXPECT_EQ(vars(a), "V ");
    // The empty program of A gives way to the copy, while B keeps both of its programs.
    EXPECT_EQ(programs(a), "24 ");
    EXPECT_EQ(programs(b), "END 24 ");
}

TEST_F(DirCmdTest, RefmoveClearsReturnFramesIntoShiftedPrograms) {
    run(cmd_crdir, "A");
    Directory *a = sub(home, "A");
    add_program(a, 24);
    add_program(a, 19);
    // Moving program 1 shifts program 2 down to index 1. The frame would then name the wrong
    // place, so the return stack is cleared.
    ASSERT_EQ(rtn_push(a->id, 2, 0), E_NONE);   // a frame into the last program of A
    push(val_new_program_ref(a->id, 1));
    EXPECT_EQ(dir_move_or_copy_refs(false), E_NONE);
    EXPECT_EQ(rtn_state().return_stack_depth, 0);
    // A frame that no move touches stays.
    ASSERT_EQ(rtn_push(a->id, 0, 0), E_NONE);
    push(val_new_program_ref(a->id, 1));
    EXPECT_EQ(dir_move_or_copy_refs(false), E_NONE);
    EXPECT_EQ(rtn_state().return_stack_depth, 1);
}

TEST_F(DirCmdTest, ReturnToAMissingProgramStopsSafely) {
    ASSERT_EQ(rtn_push(home->id, 5, 0), E_NONE);   // no program 5
    // The return must fail with an error and leave the current program number as it was.
    const ProgramPosition before = prog_state().pos;
    EXPECT_EQ(rtn_return(E_NONE), E_INTERNAL_ERROR);
    EXPECT_EQ(prog_state().pos.program, before.program);
}

// ---- PRALL -------------------------------------------------------------------------------

TEST_F(DirCmdTest, PrallWalksTheTreeOneLineAtATime) {
    EXPECT_EQ(run(cmd_prall), E_PRINTING_IS_DISABLED);
    flag_set(FLAG_PRINTER);
    run(cmd_crdir, "A");
    Directory *a = sub(home, "A");
    put(a, "M", 1);
    put(home, "X", 2);
    add_program(home, 24);
    // The command only starts the job: it installs dir_print_all_step as the continuation, and the
    // test then calls that step by hand until it stops returning E_INTERRUPTIBLE.
    EXPECT_EQ(run(cmd_prall), E_INTERRUPTIBLE);
    ASSERT_EQ(continuation_job(), &dir_print_all_step);
    int calls = 0;
    while (dir_print_all_step(false) == E_INTERRUPTIBLE) ASSERT_LT(++calls, 100);
    ASSERT_GE(host_double_printed.size(), 4u);
    // Each level is indented by two more spaces. The content of A comes before the programs and
    // variables of HOME, and within a directory programs come before variables.
    EXPECT_EQ(host_double_printed[2], "  A: Dir");
    EXPECT_EQ(host_double_printed[3], "    .END. (0)");
    EXPECT_EQ(host_double_printed[4], "    M: Real");
    EXPECT_EQ(host_double_printed[5], "  END (0)");
    EXPECT_EQ(host_double_printed[6], "  .END. (1)");   // 1/X: one byte of raw code
    EXPECT_EQ(host_double_printed[7], "  X: Real");
    EXPECT_EQ(host_double_printed.size(), 8u);
    // Interrupted: stop.
    run(cmd_prall);
    EXPECT_EQ(dir_print_all_step(true), E_STOP);
}

}  // namespace
