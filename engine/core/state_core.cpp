// The core section of the state file: ALPHA, flags and modes, the equations'
// programs, the stack, the program position, the directory tree with its
// variables and programs (in the raw program code), the locals, the display
// toggles, the variable menu and the return stack.
#include <cstring>

#include "file_io.h"

#include "commands/finance_own.h"
#include "core/eng.h"
#include "core/program_state_own.h"
#include "core/exec.h"
#include "core/program.h"
#include "core/rawprog.h"
#include "core/rtn.h"
#include "core/exec_state_own.h"
#include "core/rtn_state_own.h"
#include "core/state.h"
#include "core/state_session_own.h"
#include "core/state_fields.h"
#include "core/state_try.h"
#include "display/disp_bitmap.h"
#include "display/disp_toggles.h"
#include "display/menu_user.h"
#include "display/plot.h"
#include "equations/eqn_data.h"
#include "memory/alpha.h"
#include "numbers/base.h"
#include "memory/directory.h"
#include "memory/directory_own.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "memory/reg_access.h"
#include "memory/stack.h"
#include "memory/stack_own.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "memory/variables_own.h"
#include "display/disp_own.h"
#include "display/menus_own.h"

namespace {

// Highest directory id a file may name: the id table grows to id + 11.
constexpr int32_t MAX_DIR_ID = 1 << 16;
// Highest slot of directory 1 a file may name.
constexpr int32_t MAX_EQN_SLOT = 1 << 16;

// The raw importer reads ahead in blocks; in the state file the next field
// follows the last END, so its source hands out one byte at a time.
int stream_read_one(void *, uint8_t *bytes, int n) {
    // However many bytes are asked for, at most one is handed out: a request for 64 moves the
    // stream by 1. A result of 0 means that nothing was asked for or that the read failed.
    return n >= 1 && state_read_bytes(bytes, 1) ? 1 : 0;
}
bool stream_error(void *) { return state_session().stream != nullptr && io_ferror(state_session().stream) != 0; }

// Reads count programs to the end of the current directory; false unless
// every one of them came in whole.
bool import_programs(int count) {
    // Both the count before and the count after are taken from this one directory, which the
    // caller has made current and restores afterwards.
    Directory *d = dir_current();
    const int before = d->program_count;
    RawSource source{stream_read_one, stream_error, nullptr};
    // The running flag is remembered here and put back after the import, whether or not the import
    // succeeded.
    const bool running = exec_state_own().exec_running;
    const bool ok = rawprog_import_from(&source, count, state_session().version < STATE_VERSION_CARET_SWAP);
    exec_set_running_flag(running);
    // The importer's own result is not enough: the directory must have grown by exactly count.
    // With 2 programs before and a count of 3 it must now hold 5. A read past the end of the file
    // also fails the import.
    return ok && d->program_count == before + count && !state_stream_ended();
}

// Writes one program in raw code. The export call takes a program index but no directory, so dir
// is made current for its duration; the current directory and the program position are put back
// even when the export fails.
bool export_program(Directory *dir, int program) {
    Directory *saved = dir_current();
    const ProgramPosition pos = prog_state_own().pos;
    dir_set_current(dir);
    const bool ok = rawprog_export(1, &program, nullptr);
    dir_set_current(saved);
    prog_state_own().pos = pos;
    return ok;
}

// A name is one length byte and then just that many characters, with no padding or terminator.
// read_name accepts lengths 1 to 7 only, so a name outside that range would make the file
// unreadable.
bool write_name(const char *name, int length) {
    return state_write_byte(static_cast<char>(length)) && state_write_bytes(name, length);
}
bool read_name(char *name, uint8_t *length) {
    char n;
    W(state_read_byte(&n));
    // This check comes before the characters are read, so no more than 7 bytes ever go into name.
    // A length byte of 200 arrives as -56 where char is signed and as 200 where it is not; both
    // are refused.
    if (n < 1 || n > 7) return false;
    W(state_read_bytes(name, n));
    if (state_session().version < STATE_VERSION_CARET_SWAP) alpha_swap_caret_chars(name, n);
    *length = static_cast<uint8_t>(n);
    return true;
}

// True only for a program that exists now, so it is of use only after the directories and their
// programs are in. Negative indexes, which the return stack uses for its markers, give false.
bool valid_program(int dir, int program) {
    Directory *d = dir_by_id(dir);
    return d != nullptr && program >= 0 && program < d->program_count;
}

// ---- writing ------------------------------------------------------------------------------
bool write_equation_programs() {
    Directory *d = dir_equations_dir();
    // Only slots that hold an equation are written, so their number has to be counted first. With
    // slots 0 and 3 filled out of 4, the file gets the count 2 and two records that name slots 0
    // and 3.
    int32_t n = 0;
    for (int i = 0; i < d->program_count; i++)
        if (d->programs[i].equation != nullptr) n++;
    W(state_write_int(n));
    for (int i = 0; i < d->program_count; i++) {
        const EqnRecord *r = d->programs[i].equation;
        if (r == nullptr) continue;
        // The program goes first and its slot number after it, the order in which
        // state_read_equation_program takes them. Walking i upwards gives the increasing slots
        // that read_equation_programs insists on.
        W(export_program(d, i));
        W(state_write_int(i) && state_write_int(r->text_length) && state_write_bytes(r->text, r->text_length));
        // A missing map and an empty one are both written as length 0, for which the reader
        // allocates no map.
        const int map_length = r->line_map ? eqn_get_codemap_length(r->line_map) : 0;
        W(state_write_int(map_length > 0 ? map_length : 0));
        if (map_length > 0) W(state_write_bytes(r->line_map->data, map_length));
        // bit 1: an isolated form, whose program is not its text's (readers
        // that know only bit 0 take the compatibility flag from it as before)
        W(state_write_byte(static_cast<char>((r->compat_mode ? 1 : 0) | (r->isolated ? 2 : 0))));
    }
    return true;
}

bool write_frames() {
    // The position is saved around the offset conversions and put back at the end, also when a
    // write fails.
    const ProgramPosition saved = prog_state_own().pos;
    bool ok = true;
    // Frames are written from the top of the return stack down: with a depth of 3 the order is 2,
    // 1, 0. read_frames fills its table in the same order.
    for (int i = rtn_state_own().return_stack_depth - 1; ok && i >= 0; i--) {
        const ReturnFrame &f = rtn_state_own().return_stack[i];
        const int program = rtn_frame_program_index(f);
        int32_t where = f.offset;
        // A frame inside a real program is stored as a line number. A marker frame has a negative
        // program index and no program to count lines in, so its offset is written as it is.
        if (program >= 0) where = prog_offset_to_line_in(f.dir, program, f.offset);
        ok = state_write_int(f.dir) && state_write_int(static_cast<int32_t>(f.word)) && state_write_int(where);
    }
    prog_state_own().pos = saved;
    return ok;
}

// ---- reading ------------------------------------------------------------------------------
bool read_variables(Directory *d, bool old_layout) {
    int32_t n;
    // Each variable takes at least 3 bytes: the length byte, one character of name and one byte of
    // value. With 100 bytes left in the file, a count above 33 is refused before anything is
    // allocated.
    W(state_read_count(&n, STATE_MAX_ITEMS) && state_room_for(n, 3));
    Directory *saved = dir_current();
    // var_reserve takes no directory and works on the current one, so d is selected just for that
    // call. With all n entries reserved, the loop below can append without growing the table.
    dir_set_current(d);
    const bool room = var_reserve(n);
    dir_set_current(saved);
    W(room);
    for (int i = 0; i < n; i++) {
        VarEntry e{};
        W(read_name(e.name, &e.length));
        // The old layout has a level and flags between name and value. The two low flag bits are
        // dropped, so 7 becomes 4. Level -1 marks a true home variable, which take_old_locals
        // later separates from the locals.
        if (old_layout) {
            W(state_read_short(&e.level) && state_read_short(&e.flags));
            e.flags = static_cast<int16_t>(e.flags & ~3);
            if (e.level < -1 || e.level > STATE_MAX_RETURN_DEPTH) return false;
        }
        W(state_read_value(&e.value));
        // A record of kind 0 reads successfully but yields no value, which a variable may not
        // have.
        if (e.value == nullptr) return false;
        // The entry joins the directory only once it is complete, so variable_count covers
        // finished variables alone.
        d->variables[d->variable_count++] = e;
    }
    return true;
}

// Reads what follows the variables in a directory record: programs, their locks, then
// subdirectories. d must be freshly made, without programs or subdirectories.
bool read_directory(Directory *d, int depth) {
    int32_t m;
    W(state_read_count(&m, STATE_MAX_ITEMS) && state_room_for(m, 1));
    if (m > 0) {
        Directory *saved = dir_current();
        const ProgramPosition pos = prog_state_own().pos;
        // The programs are imported into the current directory, so d stands in for it. The old
        // directory and position are restored before the result is tested, so a failed import
        // leaves neither changed.
        dir_set_current(d);
        const bool ok = import_programs(m);
        dir_set_current(saved);
        prog_state_own().pos = pos;
        W(ok);
    }
    // The locks form a block of their own after all the programs, present from version 43 on.
    // Indexes 0 to m - 1 exist because d started empty and import_programs accepts only exactly m
    // new programs.
    if (state_session().version >= 43) {
        for (int i = 0; i < m; i++) {
            bool locked;
            W(state_read_bool(&locked));
            d->programs[i].flags = static_cast<uint8_t>(locked ? PROG_FLAG_LOCKED : 0);
        }
    }
    int32_t k;
    // The least a subdirectory can take is 6 bytes: the length byte, one character of name and the
    // 4-byte id.
    W(state_read_count(&k, STATE_MAX_ITEMS) && state_room_for(k, 6));
    if (k > 0) {
        // The table gets its full size now because state_read_directory appends each child to it
        // without checking the capacity.
        d->subdirs = static_cast<SubdirEntry *>(mem_alloc(sizeof(SubdirEntry) * k));
        if (d->subdirs == nullptr) return false;
        d->subdir_capacity = k;
    }
    for (int i = 0; i < k; i++) {
        SubdirEntry e{};
        W(read_name(e.name, &e.length));
        Directory *child = nullptr;
        // HOME is read at depth 0 and each level below it adds one. A depth of 65 is refused,
        // which bounds the recursion.
        W(state_read_directory(&child, d, depth + 1));
        (void)child;
        // the child was linked in by state_read_directory; its name follows
        std::memcpy(d->subdirs[d->subdir_count - 1].name, e.name, 7);
        d->subdirs[d->subdir_count - 1].length = e.length;
    }
    return true;
}

bool read_equation_programs() {
    int32_t n;
    W(state_read_count(&n, MAX_EQN_SLOT));
    int32_t last = -1;
    for (int i = 0; i < n; i++) {
        // A record that was read already belongs to its slot in directory 1, so the failure
        // returns here have nothing to free.
        EqnRecord *r = state_read_equation_program();
        if (r == nullptr) return false;
        // slots come in increasing order: a repeat would replace a live record
        if (r->slot <= last) return false;
        // Slots 0, 3, 5 pass and 0, 3, 3 do not. Since each record extends the directory to its
        // slot, the next valid slot is never below the end of the table.
        last = r->slot;
    }
    return true;
}

bool read_stack() {
    int32_t t;
    W(state_read_int(&t));
    // The file holds the index of the top, not a count: -1 is an empty stack and 3 means four
    // values. The sum is made in 64 bits and each value is taken to need at least one byte.
    if (t < -1 || t >= STATE_MAX_ITEMS || !state_room_for(static_cast<int64_t>(t) + 1, 1)) return false;
    stack_free_all();
    // Even an empty or small stack gets 4 slots: t = 1 gives a capacity of 4, t = 9 gives 10.
    const int capacity = t + 1 > 4 ? t + 1 : 4;
    stack_own().items = static_cast<Value **>(mem_alloc(sizeof(Value *) * capacity));
    if (stack_own().items == nullptr) return false;
    for (int i = 0; i < capacity; i++) stack_own().items[i] = nullptr;
    stack_own().capacity = capacity;
    // The top stays at -1 until every value is in, so an unfinished stack counts as empty.
    stack_own().top = -1;
    for (int i = 0; i <= t; i++) {
        Value *v;
        if (!state_read_value(&v) || v == nullptr) {
            // Because the top does not cover the values read so far, they are freed here one by
            // one. Clearing the slots afterwards leaves no pointer to a freed value.
            for (int j = 0; j < i; j++) val_free(stack_item(j));
            for (int j = 0; j < capacity; j++) stack_own().items[j] = nullptr;
            return false;
        }
        stack_own().items[i] = v;
    }
    stack_own().top = t;
    // The last x is emptied before the read writes straight into its pointer. Unlike a stack item
    // it may be none, so a record of kind 0 is accepted here.
    stack_set_lastx(nullptr);
    return state_read_value(&stack_own().lastx);
}

bool read_locals() {
    int32_t n;
    // The length byte, one character of name and the two 16-bit fields already make 6 bytes per
    // local, before its value is counted.
    W(state_read_count(&n, STATE_MAX_ITEMS) && state_room_for(n, 6));
    if (n == 0) return true;
    // The table pointer is replaced without freeing what it held, so the locals must be empty on
    // entry.
    local_vars_own().vars = static_cast<LocalVar *>(mem_alloc(sizeof(LocalVar) * n));
    if (local_vars_own().vars == nullptr) return false;
    local_vars_own().capacity = n;
    for (int i = 0; i < n; i++) {
        LocalVar e{};
        W(read_name(e.name, &e.length));
        W(state_read_short(&e.level) && state_read_short(&e.flags));
        // Only the general limit can be checked here, since the depth of the return stack comes
        // later in the file. state_read_core then compares each level with the real depth.
        if (e.level < 0 || e.level > STATE_MAX_RETURN_DEPTH) return false;
        W(state_read_value(&e.value));
        if (e.value == nullptr) return false;
        local_vars_own().vars[local_vars_own().count++] = e;
    }
    return true;
}

// Pre-9 files keep the locals among the home variables.
bool take_old_locals() {
    Directory *h = dir_home_dir();
    if (h->variable_count == 0) return true;
    // Room for every home variable is the upper limit: it is filled completely only if none of
    // them has level -1.
    local_vars_own().vars = static_cast<LocalVar *>(mem_alloc(sizeof(LocalVar) * h->variable_count));
    if (local_vars_own().vars == nullptr) return false;
    local_vars_own().capacity = h->variable_count;
    int kept = 0;
    for (int i = 0; i < h->variable_count; i++) {
        VarEntry &e = h->variables[i];
        // Entries move with their values, none is copied twice. With levels -1, 2, -1 the second
        // entry becomes a local and the first and third end up at home indexes 0 and 1, so kept is
        // 2.
        if (e.level != -1) {
            local_vars_own().vars[local_vars_own().count++] = e;
        } else {
            // The -1 was only the mark of a home variable in the old layout; the level is set to 0
            // once the choice is made.
            e.level = 0;
            // kept is never ahead of i, so closing the gaps in place overwrites no entry that is
            // still to be looked at.
            h->variables[kept++] = e;
        }
    }
    h->variable_count = kept;
    return true;
}

// The caller must have allocated a table of at least depth frames and read all the programs,
// because lines are turned into offsets here.
bool read_frames(int32_t depth) {
    const ProgramPosition saved = prog_state_own().pos;
    for (int i = depth - 1; i >= 0; i--) {
        ReturnFrame &f = rtn_state_own().return_stack[i];
        int32_t word, where;
        W(state_read_int(&f.dir) && state_read_int(&word) && state_read_int(&where));
        f.word = static_cast<uint32_t>(word);
        // The program index is derived from the frame's word, so the word must be stored before
        // this call.
        const int program = rtn_frame_program_index(f);
        if (program >= 0) {
            // The program is checked before its line is converted: the conversion needs a
            // directory and a program that exist.
            W(valid_program(f.dir, program) && where >= 0);
            f.offset = prog_line_to_offset_in(f.dir, program, where);
        } else {
            // A negative index has to be one of the known markers. Anything below the plot marker
            // is refused, and so is the end marker.
            if (program < RTN_MARKER_PLOT || program == RTN_MARKER_END) return false;
            f.offset = where;
        }
    }
    // The depth is set only when every frame is in. Until then it remains at the 0 that
    // state_read_core gave it, so a partly filled table is not taken for a return stack.
    rtn_state_own().return_stack_depth = depth;
    prog_state_own().pos = saved;
    return true;
}

// ---- the section's tables --------------------------------------------------------------
// Its digits pick the status rows' labels: anything but an order of 1, 2
// and 3 from a damaged or foreign file falls back to the default.
bool settle_amort_label_order(const StateField &) {
    if (!fin_amort_label_order_valid(amort_state().label_order)) amort_state_own().label_order = 0;
    return true;
}
bool settle_old_flags(const StateField &) {
    // Files before version 21 get this flag set whatever their flag bytes say. The step therefore
    // stands after flag_bytes in the table; ahead of it, the bytes read would overwrite the flag.
    if (state_session().version < 21) flag_set(FLAG_DIRECT_SOLVE);
    return true;
}
// Files before 13 keep the message rows in two flags.
bool write_message_rows(const StateField &) { return state_write_int(disp_detail::screen.message_rows); }
// The number is in the file for every version, but before 13 it is read only to move past it and
// the two flags decide. If both are set the result is 2. The flags must have been read already,
// and they are cleared once used.
bool read_message_rows(const StateField &) {
    int32_t rows;
    W(state_read_int(&rows));
    if (state_session().version < 13) {
        rows = flag_is_set(FLAG_OLD_MESSAGE_2) ? 2 : flag_is_set(FLAG_OLD_MESSAGE_1) ? 1 : 0;
        flag_clear(FLAG_OLD_MESSAGE_1); flag_clear(FLAG_OLD_MESSAGE_2);
    }
    // A state saved over a plot or other graphics holds the graphics mark.
    if (rows < 0 || (rows > DISP_MAX_ROWS && rows != MESSAGE_ROWS_GRAPHICS)) return false;
    disp_detail::screen.message_rows = rows;
    return true;
}

// ALPHA, the modes and the flags, ahead of the memory.
constexpr StateField CORE_MODE_FIELDS[] = {
    sf_int("alpha_length", &alpha_detail::reg.length).range(0, ALPHA_SIZE),
    sf_bytes("alpha_buffer", alpha_detail::reg.text, ALPHA_SIZE).carets_swapped(&alpha_detail::reg.length),
    // the summation block starts at a register
    sf_int("sigma_reg_start", &reg_access_detail::sigma.start).range(0, INT32_MAX),
    sf_int("disp_run_col", &disp_detail::screen.run_col),
    sf_bool("reserved_flag", &state_detail::held.reserved_flag),
    sf_bool("clock_24h", &disp_detail::modes.clock_24h),
    sf_int("base_word_size", &base_detail::state.word_size).range(1, 64),
    sf_bool("header_on", &disp_detail::modes.header_on).since_version(13, true),
    sf_int("amort_label_order", &finance_detail::amort.label_order).since_version(18, 0),
    sf_step("amort_label_order_check", settle_amort_label_order),
    sf_reserved("reserved_4", SF_BOOL).before_version(12),
    sf_bytes("flag_bytes", flags_detail::reg.bytes, FLAG_COUNT),
    sf_step("old_flags", settle_old_flags),
    sf_custom("disp_message_rows", write_message_rows, read_message_rows),
};

// The plot screen and the display toggles, after the memory (defaults those
// of plot_reset and memory clear).
constexpr StateField CORE_DISPLAY_FIELDS[] = {
    sf_bool("plot_screen_active", &plot_detail::screen.active).since_version(20, false),
    sf_int("plot_repeat_key", &plot_detail::screen.repeat_key).since_version(20, 0),
    sf_int("plot_saved_depth", &plot_detail::screen.saved_depth).since_version(20, 0),
    sf_value("plot_isolated_eqn", &plot_detail::screen.isolated_eqn).since_version(20),
    sf_int("plot_label_width", &plot_detail::screen.label_width).since_version(21, 0),
    sf_bool("stack_multiline", &disp_detail::modes.stack_multiline).since_version(27, true),
    sf_bool("ltop_on", &disp_detail::modes.ltop_on).since_version(29, false),
    sf_bool("atop_on", &disp_detail::modes.atop_on).since_version(30, false),
    sf_bool("header_flags_on", &disp_detail::modes.header_flags_on).since_version(31, false),
    sf_bool("header_polar_on", &disp_detail::modes.header_polar_on).since_version(31, false),
    sf_bool("stk_in_editor", &disp_detail::modes.stk_in_editor).since_version(38, false),
};

// With rows at 0 any row from 0 up passes; with 3 rows only 0, 1 and 2 do. The check uses the
// count just read, so varmenu_rows has to stand before varmenu_row in the table.
bool varmenu_row_ok(int64_t row) { return row >= 0 && (menu_detail::varmenu.rows == 0 || row < menu_detail::varmenu.rows); }

// Builds two fields for each of the six keys, the length at 2i and the label at 2i + 1: key 2
// takes entries 4 and 5. The length goes first because the label's field refers to it.
constexpr std::array<StateField, 12> varmenu_key_fields() {
    std::array<StateField, 12> r{};
    for (int i = 0; i < 6; i++) {
        r[2 * i] = sf_byte("varmenu_key_length", &menu_detail::varmenu.key_lengths[i]).range(0, VARMENU_NAME_MAX);
        r[2 * i + 1] = sf_text("varmenu_key_label", menu_detail::varmenu.key_labels[i], &menu_detail::varmenu.key_lengths[i], VARMENU_NAME_MAX)
                           .carets_swapped();
    }
    return r;
}

// The variable menu: its source, its rows and the row drawn, its role.
constexpr auto CORE_VARMENU_FIELDS = sf_join(
    std::array<StateField, 5>{
        sf_value("varmenu_equation", &menu_detail::varmenu.equation),
        sf_int("varmenu_label_length", &menu_detail::varmenu.label_length).range(0, VARMENU_NAME_MAX),
        sf_bytes("varmenu_label", menu_detail::varmenu.label, VARMENU_NAME_MAX).carets_swapped(&menu_detail::varmenu.label_length),
        sf_int("varmenu_rows", &menu_detail::varmenu.rows).range(0, INT32_MAX),
        sf_int("varmenu_row", &menu_detail::varmenu.row).checked(varmenu_row_ok),
    },
    varmenu_key_fields(), std::array<StateField, 1>{sf_int("varmenu_role", &menu_detail::varmenu.role)});

// Which of the solver, the integrator and the plot have a marker on the
// return stack.
constexpr StateField CORE_MARKER_FIELDS[] = {
    sf_bool("solver_marker_active", &rtn_detail::state.solver_marker_active),
    sf_bool("integ_marker_active", &rtn_detail::state.integ_marker_active),
    sf_bool("plot_marker_active", &rtn_detail::state.plot_marker_active).since_version(20, false),
};

}  // namespace

// ---- the directory record -------------------------------------------------------------------
bool state_write_directory(Directory *dir) {
    // Writes the directory and, through its subdirectories, everything below it, so one call on
    // HOME covers the whole tree. The level and flags of a variable are not written; they belong
    // to the old layout only.
    W(state_write_int(dir->id) && state_write_int(dir->variable_count));
    for (int i = 0; i < dir->variable_count; i++) {
        const VarEntry &e = dir->variables[i];
        W(write_name(e.name, e.length) && state_write_value(e.value));
    }
    W(state_write_int(dir->program_count));
    for (int i = 0; i < dir->program_count; i++) W(export_program(dir, i));
    // The locks follow in a second pass, after the last program, because the reader imports all
    // the programs in one go before it looks for them.
    for (int i = 0; i < dir->program_count; i++)
        W(state_write_bool((dir->programs[i].flags & PROG_FLAG_LOCKED) != 0));
    W(state_write_int(dir->subdir_count));
    for (int i = 0; i < dir->subdir_count; i++) {
        const SubdirEntry &e = dir->subdirs[i];
        // The name goes ahead of the child's record, so the reader has to hold on to it until the
        // child is linked into its parent.
        W(write_name(e.name, e.length) && state_write_directory(e.child));
    }
    return true;
}

// Makes and links the record first and then fills it. *out is therefore set even when reading the
// contents fails; only the return value tells whether the directory is whole.
bool state_read_directory(Directory **out, Directory *parent, int depth) {
    *out = nullptr;
    if (depth > STATE_MAX_NESTING) return false;
    int32_t id;
    W(state_read_int(&id));
    // HOME is 2; every other directory a fresh id above it
    if (parent == nullptr ? id != DIR_HOME_ID : (id <= DIR_HOME_ID || id > MAX_DIR_ID)) return false;
    // Positions, return frames and the current directory all name a directory by id, so an id
    // already in use is refused.
    if (dir_by_id(id) != nullptr) return false;
    Directory *d = dir_new_record(id);
    if (d == nullptr) return false;
    // If the id cannot be registered, nothing points to the record yet, so it has to be freed
    // here.
    if (!dir_register_id(id, d)) {
        mem_free(d);
        return false;
    }
    // linked at once, so that a failure leaves everything reachable for memory clear
    if (parent == nullptr) {
        dir_state_own().home = d;
    } else {
        // The child is appended with an empty name, which read_directory fills in after this call
        // returns. That caller has also allocated the room for it.
        parent->subdirs[parent->subdir_count++] = SubdirEntry{0, {}, d};
        d->parent = parent;
    }
    *out = d;
    // HOME and its descendants in this record form always use the new layout, without level and
    // flags.
    return read_variables(d, false) && read_directory(d, depth);
}

EqnRecord *state_read_equation_program() {
    Directory *d = dir_equations_dir();
    Directory *saved = dir_current();
    const ProgramPosition pos = prog_state_own().pos;
    dir_set_current(d);
    // The import works on directory 1 while it is current. Directory and position are both
    // restored before the result is tested.
    prog_state_own().pos = ProgramPosition{DIR_EQUATIONS_ID, 0, -1};
    const bool imported = import_programs(1);
    dir_set_current(saved);
    prog_state_own().pos = pos;
    if (!imported) return nullptr;
    // The import adds exactly one program, so the new one is the last. Its slot number comes only
    // after it in the file, which is why it may have to be moved.
    const int p = d->program_count - 1;
    int32_t s;
    if (!state_read_int(&s) || s < 0 || s > MAX_EQN_SLOT) return nullptr;
    if (s != p) {
        if (s < p) {
            ProgramEntry &target = d->programs[s];
            // Moving down is allowed only into an empty slot, one with neither code nor an
            // equation, so that nothing live is overwritten.
            if (target.code != nullptr || target.equation != nullptr) return nullptr;
        } else {
            if (d->program_capacity < s + 1) {
                const int capacity = s + DIR_TABLE_EXTRA;
                void *block = mem_realloc(d->programs, sizeof(ProgramEntry) * capacity);
                if (block == nullptr) return nullptr;
                d->programs = static_cast<ProgramEntry *>(block);
                // teardown walks the whole capacity: every new entry starts empty
                for (int i = d->program_capacity; i < capacity; i++)
                    d->programs[i] = dir_program_fresh();
                d->program_capacity = capacity;
            }
            // Slots skipped on the way up to s are made empty rather than left with whatever the
            // table held.
            for (int i = d->program_count; i <= s; i++) d->programs[i] = dir_program_fresh();
        }
        // With the new program at p = 4 and s = 2, it moves to slot 2, slot 4 is emptied and the
        // count drops back to 4. With s = 7, slots 5 and 6 stay empty, slot 4 is emptied too and
        // the count becomes 8.
        d->programs[s] = d->programs[p];
        d->programs[p] = dir_program_fresh();
        d->program_count = s < p ? p : s + 1;
    }
    EqnRecord *r = static_cast<EqnRecord *>(mem_alloc(sizeof(EqnRecord)));
    if (r == nullptr) return nullptr;
    eqn_init_equation_data(r);
    r->slot = s;
    d->programs[s].equation = r;   // owned by the slot from here on
    // From here on a failure simply returns none: the unfinished record stays attached to its slot
    // and is not freed here.
    int32_t length;
    if (!state_read_count(&length, STATE_MAX_ITEMS) || !state_room_for(length, 1)) return nullptr;
    r->text = static_cast<char *>(mem_alloc(length));
    if (r->text == nullptr || !state_read_bytes(r->text, length)) return nullptr;
    r->text_length = length;
    // The swap has to come before the text is parsed below, or the parser would see the old codes.
    if (state_session().version < STATE_VERSION_CARET_SWAP) alpha_swap_caret_chars(r->text, length);
    int32_t map_length;
    if (!state_read_count(&map_length, STATE_MAX_ITEMS) || !state_room_for(map_length, 1)) return nullptr;
    if (map_length > 0) {
        r->line_map = static_cast<EqnLineMap *>(mem_alloc(sizeof(EqnLineMap)));
        if (r->line_map == nullptr) return nullptr;
        eqn_init_codemap(r->line_map);
        r->line_map->data = static_cast<uint8_t *>(mem_alloc(map_length));
        if (r->line_map->data == nullptr) return nullptr;
        r->line_map->capacity = map_length;
        if (!state_read_bytes(r->line_map->data, map_length)) return nullptr;
        // The used length is set only after all the bytes have arrived.
        r->line_map->used = map_length;
    }
    char flags;
    if (!state_read_byte(&flags)) return nullptr;
    // The two bits are independent: a flag byte of 3 means compatibility mode and an isolated
    // form.
    r->compat_mode = (flags & 1) != 0;
    // No ordinary equation has an empty text: such a record is an isolated form.
    r->isolated = (flags & 2) != 0 || length == 0;
    // The tree is not stored in the file; it is rebuilt from the text. An isolated form is
    // skipped, since its program does not come from its text. The result of the parse does not
    // decide whether the record loads.
    if (!r->isolated) {
        int error_pos;
        r->tree = parse_equation_text(r->text, length, &r->compat_mode, &r->mode_given, &error_pos);
    }
    return r;
}

// Walks the tree depth first, the subdirectories before the directory's own programs, and passes
// add on unchanged. A directory of none is accepted and does nothing.
void state_adjust_tree_equation_refs(Directory *dir, bool add) {
    if (dir == nullptr) return;
    for (int i = 0; i < dir->subdir_count; i++) state_adjust_tree_equation_refs(dir->subdirs[i].child, add);
    for (int i = 0; i < dir->program_count; i++) dir_adjust_equation_refs(dir, i, add);
}

// ---- the section ----------------------------------------------------------------------------
bool state_write_core() {
    // The order of the parts from here down is the format itself: there are no tags, so
    // state_read_core must take them in exactly this order.
    W(state_write_fields(CORE_MODE_FIELDS));
    // The equation programs go ahead of the stack and the variables because values may refer to
    // them by slot during a save.
    W(write_equation_programs());
    // The top index is written, -1 for an empty stack, and then the values from the bottom up. The
    // last x always follows, even when it is none.
    W(state_write_int(stack_top_index()));
    for (int i = 0; i <= stack_top_index(); i++) W(state_write_value(stack_item(i)));
    W(state_write_value(stack_lastx_value()));
    // Inside a program the position is written as a line. With a negative program index there is
    // none to count in, and the offset goes out as it is.
    const int line = prog_state_own().pos.program >= 0 ? prog_offset_to_line(prog_state_own().pos.offset) : prog_state_own().pos.offset;
    W(state_write_int(prog_state_own().pos.dir) && state_write_int(prog_state_own().pos.program) && state_write_int(line));
    W(state_write_int(disp_screen_own().prgm_row));
    W(state_write_directory(dir_home_dir()));
    W(state_write_int(local_vars_own().count));
    for (int i = 0; i < local_vars_own().count; i++) {
        const LocalVar &e = local_vars_own().vars[i];
        W(write_name(e.name, e.length) && state_write_short(e.level) && state_write_short(e.flags));
        W(state_write_value(e.value));
    }
    W(state_write_fields(CORE_DISPLAY_FIELDS));
    W(state_write_fields(CORE_VARMENU_FIELDS));
    // The depth stands ahead of the flags and the resume position, while the frames come after
    // them. The resume position keeps its raw offset, unlike the frames, which are written as
    // lines.
    W(state_write_int(rtn_state_own().return_stack_depth) && state_write_bool(rtn_state_own().level0_mat_flag) && state_write_bool(rtn_state_own().level0_stk_flag));
    W(state_write_int(rtn_state_own().resume_position.dir) && state_write_int(rtn_state_own().resume_position.program) &&
      state_write_int(rtn_state_own().resume_position.offset));
    W(write_frames());
    W(state_write_fields(CORE_MARKER_FIELDS));
    return state_write_int(dir_current() ? dir_current()->id : DIR_HOME_ID);
}

void state_release_for_load() {
    // Values go before the equation records they may share.
    stack_free_all();
    val_free(varmenu_state_own().equation);
    // The pointer is cleared along with the value, so that a later load or clear does not free it
    // a second time.
    varmenu_state_own().equation = nullptr;
    plot_reset();
    dir_free_all();
}

bool state_read_core() {
    const int v = state_session().version;
    W(state_read_fields(CORE_MODE_FIELDS));

    Directory *old_home = nullptr;
    if (v < 9) {
        int32_t n;
        W(state_read_count(&n, STATE_MAX_ITEMS) && state_room_for(n, 1));
        // Before version 9 the programs come ahead of the variables and belong to no directory
        // record. This temporary one, with id 0, holds them until HOME can be made.
        old_home = dir_new_record(0);
        if (old_home == nullptr) return false;
        // registered for the time of the import: program memory finds directories by id
        if (!dir_register_id(0, old_home)) {
            mem_free(old_home);
            return false;
        }
        dir_set_current(old_home);
        const bool ok = n == 0 || import_programs(n);
        dir_set_current(nullptr);
        if (!ok) {
            dir_destroy(old_home);
            mem_free(old_home);
            return false;
        }
    }
    // Starting the id table afresh drops the temporary id 0. Directory 1 is registered again at
    // once, because programs and positions are looked up by directory id; old_home is still held
    // by its pointer.
    dir_free_id_table();
    bool ok = dir_register_id(DIR_EQUATIONS_ID, dir_equations_dir());
    // These must be in before the stack is read, since its values may refer to equations by slot.
    if (ok && v >= 46) ok = read_equation_programs();
    ok = ok && read_stack();
    // The position is held in local variables until the programs it refers to have been read. A
    // file before version 9 names no directory and keeps the HOME default.
    int32_t pos_dir = DIR_HOME_ID, pos_program = 0, pos_line = 0, listing_row = 0;
    if (ok && v >= 9) ok = state_read_int(&pos_dir);
    ok = ok && state_read_int(&pos_program) && state_read_int(&pos_line) && state_read_int(&listing_row);
    if (ok && v >= 9) {
        Directory *home = nullptr;
        ok = state_read_directory(&home, nullptr, 0);
    } else if (ok) {
        // the old home: variables only; the programs come from the record made above
        Directory *home = dir_new_record(DIR_HOME_ID);
        ok = home != nullptr && dir_register_id(DIR_HOME_ID, home);
        if (!ok) mem_free(home);
        if (ok) {
            dir_state_own().home = home;
            ok = read_variables(home, true);
            // The program table changes owner instead of being copied. Emptying the old record's
            // fields keeps dir_destroy below from freeing a table that HOME now uses.
            home->programs = old_home->programs;
            home->program_count = old_home->program_count;
            home->program_capacity = old_home->program_capacity;
            old_home->programs = nullptr;
            old_home->program_count = old_home->program_capacity = 0;
        }
    }
    // The temporary record goes on success and on failure alike. If the load failed before the
    // handover, its programs go with it.
    if (old_home != nullptr) {
        dir_destroy(old_home);
        mem_free(old_home);
    }
    if (!ok) return false;
    dir_set_current(dir_home_dir());
    if (v < 9) {
        const int home_count = dir_home_dir()->program_count;
        // Old files number the programs of HOME first and those of directory 1 straight after.
        // With 5 programs in HOME, index 7 means program 2 of directory 1.
        if (pos_program >= home_count) {
            pos_dir = DIR_EQUATIONS_ID;
            pos_program -= home_count;
        }
        W(take_old_locals());
    } else {
        W(read_locals());
    }
    // Only now are all programs in, so only now can the position be checked.
    W(valid_program(pos_dir, pos_program) && pos_line >= 0);

    disp_screen_own().prgm_row = listing_row;
    // The reset goes ahead of the fields; after them it would wipe what the file has just
    // supplied.
    plot_reset();
    W(state_read_fields(CORE_DISPLAY_FIELDS));
    val_free(menu_detail::varmenu.equation);
    menu_detail::varmenu.equation = nullptr;
    // A failure part way may leave an equation and a label behind. Both are dropped, so the menu
    // does not keep half of a file's state.
    if (!state_read_fields(CORE_VARMENU_FIELDS)) {
        val_free(menu_detail::varmenu.equation);
        menu_detail::varmenu.equation = nullptr;
        menu_detail::varmenu.label_length = 0;
        return false;
    }
    int32_t unused;
    // Older files have one more number here. It is read and ignored so that the fields after it
    // line up.
    if (v < 9) W(state_read_int(&unused));

    int32_t depth;
    // Each frame is three 4-byte numbers, 12 bytes in all.
    W(state_read_count(&depth, STATE_MAX_RETURN_DEPTH) && state_room_for(depth, 12));
    W(state_read_bool(&rtn_state_own().level0_mat_flag) && state_read_bool(&rtn_state_own().level0_stk_flag));
    int32_t rdir = dir_current()->id;
    if (v >= 9) W(state_read_int(&rdir));
    int32_t rprogram, roffset;
    W(state_read_int(&rprogram) && state_read_int(&roffset));
    // A resume program of -1 means none and skips the checks. Otherwise the offset must lie from
    // -1 to just below the code length: for 20 bytes of code, -1 to 19.
    if (rprogram != -1) {
        W(valid_program(rdir, rprogram));
        const ProgramEntry *e = prog_entry(rdir, rprogram);
        if (roffset < -1 || roffset >= e->code_length) return false;
    }
    rtn_state_own().resume_position = ProgramPosition{rdir, rprogram, roffset};
    if (v < 9 && depth > 0) return false;   // old frames are not read back
    // The capacity starts at RTN_GROWTH and doubles until the depth fits: a depth of three times
    // RTN_GROWTH ends at four times.
    int capacity = RTN_GROWTH;
    while (capacity < depth) capacity *= 2;
    mem_free(rtn_state_own().return_stack);
    rtn_state_own().return_stack = static_cast<ReturnFrame *>(mem_alloc(sizeof(ReturnFrame) * capacity));
    // Depth and capacity are set to match the new block at once, with a capacity of 0 if the
    // allocation failed, so they never describe the table just freed.
    rtn_state_own().return_stack_depth = 0;
    rtn_state_own().return_stack_capacity = rtn_state_own().return_stack ? capacity : 0;
    if (rtn_state_own().return_stack == nullptr) return false;
    W(read_frames(depth));
    // The locals were read before the depth was known, so their levels are compared with it here.
    // A depth of 2 allows levels 0, 1 and 2.
    for (int i = 0; i < local_vars_own().count; i++)
        if (local_vars_own().vars[i].level > depth) return false;

    W(state_read_fields(CORE_MARKER_FIELDS));
    int32_t current = DIR_HOME_ID;
    if (v >= 9) W(state_read_int(&current));
    // Ids below HOME are refused, so the equation directory cannot become the current one. An id
    // with no directory fails the load as well.
    Directory *c = current >= DIR_HOME_ID ? dir_by_id(current) : nullptr;
    if (c == nullptr) return false;
    dir_set_current(c);
    // The offset stays at -1 for now. The line is handed to the session, from which the end of the
    // load works out the real offset.
    prog_state_own().pos = ProgramPosition{pos_dir, pos_program, -1};
    state_session_own().loaded_position_line = pos_line;
    return true;
}

// Lists the four tables in the order the section uses them. They are not adjacent in the file: the
// programs, the stack, the directories and the return stack lie between them. The array is static,
// so the pointer stays valid.
const StateFieldTable *state_core_tables(int *n) {
    static const StateFieldTable tables[] = {
        {"core modes", CORE_MODE_FIELDS, static_cast<int>(std::size(CORE_MODE_FIELDS))},
        {"core display", CORE_DISPLAY_FIELDS, static_cast<int>(std::size(CORE_DISPLAY_FIELDS))},
        {"core variable menu", CORE_VARMENU_FIELDS.data(), static_cast<int>(CORE_VARMENU_FIELDS.size())},
        {"core markers", CORE_MARKER_FIELDS, static_cast<int>(std::size(CORE_MARKER_FIELDS))},
    };
    *n = static_cast<int>(std::size(tables));
    return tables;
}
