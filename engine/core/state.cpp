// The state file's framing: primitives, header, the engine's globals, the
// order of the sections, the trailer and what a load does after them.
#include "core/state.h"
#include "core/state_session_own.h"
#include "core/program_state_own.h"
#include "core/state_try.h"
#include "core/state_fields.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "file_io.h"

#include "core/command_numbers.h"
#include "core/command_table.h"
#include "core/entry.h"
#include "core/eng.h"
#include "core/exec.h"
#include "core/key_menus.h"
#include "core/keys.h"
#include "core/key_state_own.h"  // the reader restores the key and entry records in place
#include "core/program.h"
#include "core/program_code.h"
#include "core/rtn.h"
#include "core/run_loop.h"
#include "display/disp_prompt.h"
#include "display/disp_state_section.h"
#include "display/menus.h"
#include "display/menus_own.h"
#include "equations/eqn_data.h"
#include "equations/eqn_list.h"
#include "equations/eqn_state.h"
#include "matrix/mat_index.h"
#include "matrix/solve_state.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "numbers/random_hms.h"
#include "numbers/real_parse.h"
#include "numbers/value.h"
#include "vornak_engine.h"
#if VORNAK_BINARY
#include "binary/bin_backend.h"
#endif

namespace state_detail {
StateSession session;
StateHeldFields held;
}

void state_held_reset() { state_detail::held = StateHeldFields{}; }
void state_set_stream(FILE *f) { state_detail::session.stream = f; }
void state_set_file_decimal(bool decimal) { state_detail::session.file_decimal = decimal; }

// ---- primitives ----------------------------------------------------------------------
namespace {

// A whole load reads the file a block at a time: the small fields of its
// records (a list's items, a program's bytes, the counts and names) then
// cost a copy each instead of a call on the stream.  A read longer than the
// block goes from the stream straight to its destination.  Sections read
// alone, and saves, use the stream directly.
struct ReadAhead {
    bool on = false;
    bool came_short = false;   // a read wanted more than the file held
    size_t at = 0, end = 0;    // the unread bytes: block[at, end)
    uint8_t block[1 << 16];
};
ReadAhead ahead;

bool refill() {
    ahead.at = 0;
    ahead.end = io_fread(ahead.block, 1, sizeof ahead.block, state_detail::session.stream);
    return ahead.end > 0;
}

bool read_ahead(uint8_t *out, size_t want) {
    for (;;) {
        const size_t have = ahead.end - ahead.at;
        if (have >= want) {
            std::memcpy(out, ahead.block + ahead.at, want);
            ahead.at += want;
            return true;
        }
        std::memcpy(out, ahead.block + ahead.at, have);
        out += have;
        want -= have;
        ahead.at = ahead.end = 0;
        if (want >= sizeof ahead.block) {
            if (io_fread(out, 1, want, state_detail::session.stream) == want) return true;
            ahead.came_short = true;
            return false;
        }
        if (!refill()) {
            ahead.came_short = true;
            return false;
        }
    }
}

// The next byte without taking it; EOF at the end of the file or on an
// error, PUT_BACK_FAILED when the byte read could not be put back.
constexpr int PUT_BACK_FAILED = EOF - 1;
int peek_byte() {
    FILE *f = state_detail::session.stream;
    if (!ahead.on) {
        const int c = io_fgetc(f);
        return c == EOF || io_ungetc(c, f) != EOF ? c : PUT_BACK_FAILED;
    }
    if (ahead.at == ahead.end && !refill()) return EOF;
    return ahead.block[ahead.at];
}

void read_ahead_begin() {
    ahead.on = true;
    ahead.came_short = false;
    ahead.at = ahead.end = 0;
}

// The stream is left where the reader stopped, as if read field by field.
void read_ahead_end() {
    const size_t unread = ahead.end - ahead.at;
    ahead.on = false;
    ahead.at = ahead.end = 0;
    if (unread > 0 && state_detail::session.stream != nullptr)
        io_fseek(state_detail::session.stream, -static_cast<long>(unread), SEEK_CUR);
}

}  // namespace

bool state_write_bytes(const void *bytes, int n) {
    if (n <= 0) return n == 0;
    return state_detail::session.stream != nullptr &&
           io_fwrite(bytes, 1, static_cast<size_t>(n), state_detail::session.stream) == static_cast<size_t>(n);
}
bool state_read_bytes(void *bytes, int n) {
    if (n <= 0) return n == 0;
    if (state_detail::session.stream == nullptr) return false;
    if (ahead.on) return read_ahead(static_cast<uint8_t *>(bytes), static_cast<size_t>(n));
    return io_fread(bytes, 1, static_cast<size_t>(n), state_detail::session.stream) == static_cast<size_t>(n);
}
bool state_stream_ended() {
    if (ahead.on) return ahead.came_short;
    return state_detail::session.stream != nullptr && io_feof(state_detail::session.stream) != 0;
}
bool state_write_bool(bool b) {
    const uint8_t c = b ? 1 : 0;
    return state_write_bytes(&c, 1);
}
bool state_write_byte(char c) { return state_write_bytes(&c, 1); }
bool state_write_short(int16_t s) { return state_write_bytes(&s, 2); }
bool state_write_int(int32_t n) { return state_write_bytes(&n, 4); }
bool state_write_int32(int32_t n) { return state_write_bytes(&n, 4); }
bool state_write_int64(int64_t n) { return state_write_bytes(&n, 8); }
bool state_write_real(const CalcReal &x) { return state_write_bytes(&x, sizeof x); }

bool state_read_bool(bool *b) {
    uint8_t c;
    if (!state_read_bytes(&c, 1)) return false;
    *b = (c & 1) != 0;
    return true;
}
bool state_read_byte(char *c) { return state_read_bytes(c, 1); }
bool state_read_short(int16_t *s) { return state_read_bytes(s, 2); }
bool state_read_int(int32_t *n) { return state_read_bytes(n, 4); }
bool state_read_int32(int32_t *n) { return state_read_bytes(n, 4); }
bool state_read_int64(int64_t *n) { return state_read_bytes(n, 8); }

namespace {

// A number of the file that is not in this build's format, from its bytes.
#if VORNAK_BINARY
constexpr size_t FOREIGN_REAL_BYTES = 16;
void real_from_foreign(CalcReal *x, const uint8_t *bytes) {
    x->v = bin_decimal128_to_double(bytes);
    // A decimal number beyond the doubles would come in as an infinity, which
    // no binary computation leaves behind: it becomes the largest double.
    if (bin_is_inf(x->v)) *x = x->v < 0 ? REAL_NEG_HUGE : REAL_POS_HUGE;
}
bool file_is_native() { return !state_detail::session.file_decimal; }
#else
constexpr size_t FOREIGN_REAL_BYTES = 8;
void real_from_foreign(CalcReal *x, const uint8_t *bytes) {
    double d;
    std::memcpy(&d, bytes, sizeof d);
    real_from_double_exact(x, d);
}
bool file_is_native() { return state_detail::session.file_decimal; }
#endif

// n numbers in a row into cells that start every `stride` bytes from `at`.
// The file's bytes of a run are read in one call when they are this build's
// own and the cells lie end to end; otherwise a block at a time, converted.
bool read_reals(void *at, size_t stride, int n) {
    if (n <= 0) return n == 0;
    if (file_is_native() && stride == sizeof(CalcReal))
        return state_read_bytes(at, static_cast<int>(static_cast<size_t>(n) * sizeof(CalcReal)));
    constexpr int BLOCK = 256;
    const size_t each = file_is_native() ? sizeof(CalcReal) : FOREIGN_REAL_BYTES;
    alignas(16) uint8_t block[BLOCK * 16];
    for (int done = 0; done < n;) {
        const int k = n - done < BLOCK ? n - done : BLOCK;
        if (!state_read_bytes(block, static_cast<int>(k * each))) return false;
        for (int j = 0; j < k; j++) {
            CalcReal x;
            if (file_is_native()) {
                std::memcpy(&x, block + j * each, sizeof x);
            } else {
                real_from_foreign(&x, block + j * each);
            }
            std::memcpy(static_cast<uint8_t *>(at) + static_cast<size_t>(done + j) * stride, &x, sizeof x);
        }
        done += k;
    }
    return true;
}

}  // namespace

bool state_read_real(CalcReal *x) { return read_reals(x, sizeof *x, 1); }
bool state_read_reals(CalcReal *x, int n) { return read_reals(x, sizeof *x, n); }
bool state_read_real_cells(MatrixCell *cells, int n) {
    static_assert(offsetof(MatrixCell, number) == 0, "a cell's number starts the cell");
    return read_reals(cells, sizeof *cells, n);
}
bool state_write_reals(const CalcReal *x, int n) {
    return n >= 0 && state_write_bytes(x, static_cast<int>(static_cast<size_t>(n) * sizeof *x));
}
bool state_write_real_cells(const MatrixCell *cells, int n) {
    static_assert(sizeof(MatrixCell) == sizeof(CalcReal), "the cells' numbers lie end to end");
    return n >= 0 && state_write_bytes(cells, static_cast<int>(static_cast<size_t>(n) * sizeof *cells));
}

void state_measure_stream() {
    state_detail::session.stream_end = -1;
    if (state_detail::session.stream == nullptr) return;
    const long here = io_ftell(state_detail::session.stream);
    if (here < 0 || io_fseek(state_detail::session.stream, 0, SEEK_END) != 0) return;
    const long end = io_ftell(state_detail::session.stream);
    if (io_fseek(state_detail::session.stream, here, SEEK_SET) != 0) {
        io_clearerr(state_detail::session.stream);
        return;
    }
    state_detail::session.stream_end = end;
}

bool state_room_for(int64_t count, int bytes_each) {
    if (count < 0) return false;
    if (state_detail::session.stream_end < 0 || state_detail::session.stream == nullptr) return true;
    long here = io_ftell(state_detail::session.stream);
    if (here < 0) return true;
    if (ahead.on) here -= static_cast<long>(ahead.end - ahead.at);
    return count * bytes_each <= static_cast<int64_t>(state_detail::session.stream_end - here);
}

bool state_read_count(int32_t *n, int32_t max) {
    return state_read_int(n) && *n >= 0 && *n <= max;
}

// ---- the engine's globals ----------------------------------------------------------------
namespace {

constexpr int TEXT_LINE_MAX = 15;
static_assert(TEXT_LINE_MAX == PRGM_TEXT_CAPACITY, "the text line is saved whole");
constexpr int ARG_ENTRY_TEXT_MAX = 50;
constexpr int INPUT_PROMPT_MAX = 11;
constexpr int ARG_TYPE_MAX = 20;

bool menu_id_ok(int64_t id) { return id >= -1 && id < MENU_COUNT; }

// Files of older versions number the menus from before menus were added.
bool renumber_menus(const StateField &) {
    for (int i = 0; i < MENU_LEVELS; i++) {
        int &id = menu_state_own().levels[i];
        if (state_detail::session.version < 21 && id >= 30 && id <= 85) id++;
        if (state_detail::session.version < 26 && id >= 76 && id <= 86) id++;
        if (state_detail::session.version < 30 && id >= 31 && id <= 87) id++;
        if (state_detail::session.version < 45 && id >= 18 && id <= 88) id++;
    }
    for (int i = 0; i < MENU_LEVELS; i++)
        if (!menu_id_ok(menu_detail::state.levels[i])) return false;
    return true;
}

bool command_ok(int64_t n) {
    return n >= 0 && n < CMD_COUNT && exec_command_number_is_invocable(static_cast<int>(n));
}
// A stored command must be one a key-up can run; the negative codes are
// the runner's own, 10 and 43 power off and NULL.
bool pending_command_ok(int64_t n) { return (n >= -4 && n <= -1) || command_ok(n); }
bool arg_entry_command_ok(int64_t n) { return n == -1 || (n >= 0 && n < CMD_COUNT); }
// Older files keep the argument text in 22 bytes.
bool arg_entry_length_ok(int64_t n) { return state_detail::session.version >= 23 || n <= 22; }
bool entry_unit_pos_ok(int64_t n) { return n >= -1 && n <= entry_detail::number.length; }

// The saved offset travels as a line of the current program; it is a line
// until every program is in.
bool write_saved_line(const StateField &) {
    return state_write_int(keys_detail::pending.saved_offset < 0 ? keys_detail::pending.saved_offset
                                                    : prog_offset_to_line(keys_detail::pending.saved_offset));
}
bool read_saved_line(const StateField &) { return state_read_int(&keys_detail::pending.saved_offset); }

// The list path: a count, then each step's position and top row as one
// 64-bit pair (files before 36 hold the position alone; before 33 no path).
bool write_list_path(const StateField &) {
    W(state_write_int(mat_index_detail::state.index_list_path_count));
    for (int i = 0; i < mat_index_detail::state.index_list_path_count; i++) {
        const uint64_t pair = static_cast<uint32_t>(mat_index_detail::state.index_list_path[i].position) |
                              static_cast<uint64_t>(static_cast<uint32_t>(mat_index_detail::state.index_list_path[i].top_row)) << 32;
        W(state_write_int64(static_cast<int64_t>(pair)));
    }
    return true;
}
bool read_list_path(const StateField &) {
    mem_free(mat_index_detail::state.index_list_path);
    mat_index_detail::state.index_list_path = nullptr;
    mat_index_detail::state.index_list_path_count = 0;
    if (state_detail::session.version < 33) return true;
    int32_t n;
    W(state_read_count(&n, STATE_MAX_NESTING));
    if (n == 0) return true;
    mat_index_detail::state.index_list_path = static_cast<IndexPathStep *>(mem_alloc(sizeof(IndexPathStep) * n));
    if (mat_index_detail::state.index_list_path == nullptr) return false;
    mat_index_detail::state.index_list_path_count = n;
    for (int i = 0; i < n; i++) {
        if (state_detail::session.version >= 36) {
            int64_t pair;
            W(state_read_int64(&pair));
            mat_index_detail::state.index_list_path[i].position = static_cast<int32_t>(static_cast<uint64_t>(pair) & 0xFFFFFFFFu);
            mat_index_detail::state.index_list_path[i].top_row = static_cast<int32_t>(static_cast<uint64_t>(pair) >> 32);
        } else {
            W(state_read_int(&mat_index_detail::state.index_list_path[i].position));
            mat_index_detail::state.index_list_path[i].top_row = -1;
        }
    }
    return true;
}

// The field holds the prompt's first 11 characters, then their count.
bool write_prompt(const StateField &) {
    char prompt[INPUT_PROMPT_MAX] = {};
    const int prompt_length = input_prompt().length < 0 ? 0 : input_prompt().length < INPUT_PROMPT_MAX ? input_prompt().length : INPUT_PROMPT_MAX;
    std::memcpy(prompt, input_prompt().text, static_cast<size_t>(prompt_length));
    return state_write_bytes(prompt, INPUT_PROMPT_MAX) && state_write_int(prompt_length);
}
bool read_prompt(const StateField &) {
    int32_t prompt_length;
    std::memset(input_prompt_own().text, 0, sizeof input_prompt_own().text);
    W(state_read_bytes(input_prompt_own().text, INPUT_PROMPT_MAX) && state_read_int(&prompt_length));
    if (prompt_length < 0 || prompt_length > INPUT_PROMPT_MAX) return false;
    input_prompt_own().length = prompt_length;
    return true;
}

// Waiting keys are replayed as key events (a shifted one negated): a code no
// key could send empties the queue rather than reach them.
bool settle_key_queue(const StateField &) {
    for (int i = run_detail::state.key_queue.read; i != run_detail::state.key_queue.write; i = (i + 1) % KEY_QUEUE_SLOTS) {
        const int32_t k = run_detail::state.key_queue.keys[i];
        if (k == INT32_MIN || !key_code_is_valid(key_queue_entry_key(k))) {
            key_queue_clear();
            break;
        }
    }
    return true;
}

constexpr StateField sf_menu_level(const char *name, int level) {
    return sf_int(name, &menu_detail::state.levels[level]).range(-1, MENU_COUNT - 1);
}

// The engine's globals: keys and entry, menus, the matrix editor, INPUT, the
// last error, the random seed and the key queue.
constexpr StateField GLOBAL_FIELDS[] = {
    sf_reserved("reserved_1", SF_BOOL),
    sf_reserved("reserved_2", SF_BOOL),
    sf_bool("auto_repeat_enabled", &entry_detail::prefs.auto_repeat_enabled).not_loaded(),   // the front end keeps its own
    sf_bool("confirm_clear_all", &keys_detail::flags.confirm_clear_all),
    sf_bool("arg_entry_active", &keys_detail::arg_entry.active),
    sf_byte("number_entry", &entry_detail::number.mode).range(0, 2),
    sf_bool("alpha_entry_active", &keys_detail::flags.alpha_entry_active),
    sf_bool("shift_state", &keys_detail::flags.shift),
    sf_menu_level("menu_level_5", 5),
    sf_menu_level("menu_level_4", 4).since_version(16, -1),
    sf_menu_level("menu_level_3", 3),
    sf_bool("menu_keep_row", &menu_detail::state.keep_row),
    sf_menu_level("menu_level_2", 2),
    sf_menu_level("menu_level_1", 1),
    sf_menu_level("menu_level_0", 0),
    sf_step("menu_renumbering", renumber_menus),
    sf_bool("exec_running", &exec_detail::state.exec_running),
    sf_bool("lift_flag_level0", &rtn_detail::state.lift_flag_level0).since_version(28, false),
    sf_bool("var_menu_last_key", &keys_detail::flags.var_menu_last_key),
    sf_int("eqn_list_context", &eqn_detail::list_context).since_version(19, 0),
    sf_bool("menu_more_rows", &menu_detail::state.more_rows),
    sf_bool("getkey_waiting", &run_detail::state.getkey_waiting),
    sf_real("entry_value", &entry_detail::number.value),
    sf_int("prgm_text_length", &keys_detail::prgm_text.length).range(0, TEXT_LINE_MAX),
    sf_bytes("prgm_text", keys_detail::prgm_text.text, TEXT_LINE_MAX),
    sf_int("pending_command", &keys_detail::pending.command).checked(pending_command_ok),
    sf_arg("pending_arg", &keys_detail::pending.arg),
    sf_int("xeq_from_catalog", &keys_detail::pending.xeq_from_catalog),
    sf_int("arg_entry_command", &keys_detail::arg_entry.command).checked(arg_entry_command_ok),
    sf_bool("arg_entry_ind", &keys_detail::arg_entry.ind),
    sf_bool("arg_entry_name_mode", &keys_detail::arg_entry.name_mode),
    // taken only once checked: the next save writes this many bytes
    sf_int("arg_entry_length", &keys_detail::arg_entry.length).range(0, ARG_ENTRY_TEXT_MAX).checked(arg_entry_length_ok),
    sf_int("arg_entry_max_digits", &keys_detail::arg_entry.max_digits),
    sf_int("arg_entry_type", &keys_detail::arg_entry.type).range(0, ARG_TYPE_MAX),
    sf_int("arg_entry_number", &keys_detail::arg_entry.number),
    sf_text("arg_entry_text", keys_detail::arg_entry.text, &keys_detail::arg_entry.length, ARG_ENTRY_TEXT_MAX)
        .clears(sizeof keys_detail::arg_entry.text)
        .since_version(23),
    sf_bytes("arg_entry_text_22", keys_detail::arg_entry.text, 22).before_version(23),
    sf_custom("pending_saved_line", write_saved_line, read_saved_line),
    sf_int("pending_saved_row", &keys_detail::pending.saved_row),
    sf_bytes("entry_buffer", entry_detail::number.buffer, ENTRY_BUFFER_SIZE),
    sf_int("entry_length", &entry_detail::number.length).range(0, ENTRY_BUFFER_SIZE),
    sf_int("entry_unit_pos", &entry_detail::number.unit_pos).checked(entry_unit_pos_ok),
    sf_reserved("reserved_3", SF_INT32).before_version(13),
    sf_reserved("index_target_mode_11", SF_INT32).before_version(12),   // not kept from such files
    sf_int("index_target_mode", &mat_index_detail::state.index_target_mode).since_version(12, 0).range(0, 3),
    sf_int("index_target_dir", &mat_index_detail::state.index_target_dir),
    sf_bytes("index_target_name", mat_index_detail::state.index_target_name, 7),
    sf_int("index_target_length", &mat_index_detail::state.index_target_length).range(0, 7),
    sf_value("index_held_value", &mat_index_detail::state.index_held_value),
    sf_int("index_row", &mat_index_detail::state.index_row),
    sf_int("index_column", &mat_index_detail::state.index_column),
    sf_int("index_return_menu", &mat_index_detail::state.index_return_menu),
    sf_custom("mat_index_detail::state.index_list_path", write_list_path, read_list_path),
    sf_bool("edit_element_shown", &mat_index_detail::state.edit_element_shown).since_version(33, false),
    sf_int("list_view_top", &mat_index_detail::state.list_view_top).since_version(37, -1).untouched_below(33),
    sf_int("index_view_left_column", &mat_index_detail::state.index_view_left_column).since_version(37, -1).untouched_below(33),
    sf_custom("input_prompt", write_prompt, read_prompt),
    sf_int("input_active", &eng_detail::input.active),
    sf_arg("input_arg", &eng_detail::input.arg),
    sf_int("last_error", &exec_detail::state.last_error),
    sf_int("custom_error_length", &exec_detail::state.custom_error_length).range(0, EXEC_CUSTOM_TEXT_MAX),
    sf_bytes("custom_error_text", exec_detail::state.custom_error_text, EXEC_CUSTOM_TEXT_MAX),
    sf_int("base_keys_active", &keys_detail::flags.base_keys_active),
    sf_int64("random_seed_low", &random_detail::seed.low),
    sf_int64("random_seed_high", &random_detail::seed.high),
    sf_int("trace_number_pending", &keys_detail::flags.trace_number_pending),
    sf_int("key_queue_write", &run_detail::state.key_queue.write).range(0, KEY_QUEUE_SLOTS - 1),
    sf_int("key_queue_read", &run_detail::state.key_queue.read).range(0, KEY_QUEUE_SLOTS - 1),
    sf_int("key_queue_keys", &run_detail::state.key_queue.keys[0]).array(KEY_QUEUE_SLOTS),
    sf_step("key_queue_check", settle_key_queue),
};

bool write_globals() { return state_write_fields(GLOBAL_FIELDS); }
bool read_globals() { return state_read_fields(GLOBAL_FIELDS); }

// Every table of the file, gathered once.
struct AllTables {
    StateFieldTable tables[16];
    int count = 0;
    void add(const StateFieldTable *(*section)(int *n)) {
        int n = 0;
        const StateFieldTable *t = section(&n);
        for (int i = 0; i < n; i++) tables[count++] = t[i];
    }
    AllTables() {
        tables[count++] = {"globals", GLOBAL_FIELDS, static_cast<int>(std::size(GLOBAL_FIELDS))};
        add(disp_state_tables);
        add(state_core_tables);
        add(eqn_state_tables);
        add(solve_state_tables);
    }
};

}  // namespace

const StateFieldTable *state_field_tables(int *n) {
    static const AllTables all;
    *n = all.count;
    return all.tables;
}

// ---- save ---------------------------------------------------------------------------------
bool state_save(bool *written) {
    *written = false;
    W(state_write_int(STATE_MAGIC) && state_write_int(STATE_VERSION_CURRENT));
    const char *text = host_version_string();
    if (text == nullptr) text = "";
    const int n = static_cast<int>(strnlen(text, 15));
    W(state_write_bytes(text, n) && state_write_byte(0));
#if VORNAK_BINARY
    W(state_write_bool(false));
#else
    W(state_write_bool(true));
#endif
    W(write_globals());
    W(disp_write_state());
    W(state_write_core());
    W(eqn_write_state());
    W(solve_write_state());
    W(state_write_int(STATE_MAGIC) && state_write_int(STATE_VERSION_CURRENT));
    *written = true;
    return true;
}

bool state_save_file() {
    state_shared_reset();
    state_detail::session.saving = true;
#if VORNAK_BINARY
    state_detail::session.file_decimal = false;
#else
    state_detail::session.file_decimal = true;
#endif
    bool written = false;
    state_save(&written);
    state_detail::session.saving = false;
    state_shared_reset();
    // A buffered write error shows only in the stream's error flag.
    return written && state_detail::session.stream != nullptr && io_ferror(state_detail::session.stream) == 0;
}

// ---- load ---------------------------------------------------------------------------------
namespace {

// A step of an equation's program that names no equation after all (the
// file never held it) becomes the text the decoder gives a missing one.
void settle_equation_steps() {
    static const char missing[] = "<Missing Equation>";
    Directory *d = dir_equations_dir();
    const ProgramPosition saved = prog_state_own().pos;
    for (int i = 0; i < d->program_count; i++) {
        for (int at = 0; d->programs[i].code != nullptr && at + 2 <= d->programs[i].code_length;) {
            const uint8_t *step = d->programs[i].code + at;
            if (prog_code_is_end(step)) break;
            const int slot = prog_code_command(step) == CMD_EMBEDDED_EQN ? prog_code_number(step) : 0;
            if (prog_code_command(step) == CMD_EMBEDDED_EQN &&
                (slot < 0 || slot >= d->program_count || d->programs[slot].equation == nullptr)) {
                prog_state_own().pos = ProgramPosition{DIR_EQUATIONS_ID, i, at};
                CommandArg text;
                text.kind = AK_LONG_TEXT;
                text.length = sizeof missing - 1;
                text.payload.long_text = missing;
                prog_delete_step(at);
                if (!prog_store_step(at, CMD_XSTR, &text, nullptr)) break;
            }
            const int length = prog_code_line_length(d->programs[i].code + at);
            if (length <= 0) break;
            at += length;
        }
    }
    prog_state_own().pos = saved;
}

// Adds the references of every program of directory 1.
void add_equation_program_refs() {
    Directory *d = dir_equations_dir();
    for (int i = 0; i < d->program_count; i++)
        if (d->programs[i].code != nullptr) dir_adjust_equation_refs(d, i, true);
}

// Runs once every holder was counted, those in directory 1 included: an
// equation that only another equation's program names is held.  A record
// dropped lets go of what its own program holds, which may drop that too.
void drop_unreferenced_equations() {
    Directory *d = dir_equations_dir();
    for (int i = 0; i < d->program_count; i++) {
        ProgramEntry &p = d->programs[i];
        if (p.equation == nullptr || p.equation->refcount > 0) continue;
        EqnRecord *r = p.equation;
        p.equation = nullptr;   // detached first: a step naming itself must not drop it twice
        dir_adjust_equation_refs(d, i, false);
        val_eqndata_destroy(r);
        mem_free(d->programs[i].code);
        d->programs[i] = dir_program_fresh();
    }
}

}  // namespace

bool state_load(bool *only_magic, bool *too_new) {
    *only_magic = *too_new = false;
    int32_t magic, version;
    if (!state_read_int(&magic) || magic != STATE_MAGIC) return false;
    // Only a file that ends right after the magic is a state never saved; one
    // to three bytes of a version are a damaged file.
    const int after_magic = peek_byte();
    if (after_magic == EOF) {
        *only_magic = !io_ferror(state_detail::session.stream);
        return false;
    }
    if (after_magic == PUT_BACK_FAILED || !state_read_int(&version)) return false;
    if (version < STATE_VERSION_OLDEST) return false;
    if (version > STATE_VERSION_CURRENT) {
        *too_new = true;
        return false;
    }
    state_detail::session.version = version;
    for (int i = 0;; i++) {
        char c;
        if (!state_read_byte(&c)) return false;
        if (c == 0) break;
        if (i > 256) return false;
    }
    W(state_read_bool(&state_detail::session.file_decimal));
    state_release_for_load();
    W(read_globals());
    W(disp_read_state(version));
    W(state_read_core());
    W(eqn_read_state(version));
    W(solve_read_state(version));

    // Lines back into byte offsets, now that every program is in.
    prog_state_own().pos.offset = prog_line_to_offset(state_detail::session.loaded_position_line);
    if (key_pending_own().saved_offset >= 0) key_pending_own().saved_offset = prog_line_to_offset(key_pending_own().saved_offset);
    prog_rebuild_labels();

    int32_t trailer_magic, trailer_version;
    if (!state_read_int(&trailer_magic) || trailer_magic != STATE_MAGIC) return false;
    if (!state_read_int(&trailer_version) || trailer_version != state_detail::session.version) return false;

    if (version < 41) {
        eng_set_running(false);
        dir_clear_return_stack();
        prog_state_own().pos.offset = -1;
        val_reparse_equations();
        // The stored bitmap of an equation's program predates the reparse.
        if (flag_is_set(FLAG_PROGRAM_MODE) && prog_state_own().pos.dir == DIR_EQUATIONS_ID) eng_request_redisplay();
    }
    settle_equation_steps();
    state_adjust_tree_equation_refs(dir_home_dir(), true);
    add_equation_program_refs();
    drop_unreferenced_equations();
    return true;
}

bool state_load_file(bool *only_magic, bool *too_new, bool *out_of_memory) {
    state_shared_reset();
    state_measure_stream();
    const bool was_loading = prog_state_own().loading;
    prog_state_own().loading = true;
    const long failures = mem_failures();
    bool ok = false, thrown = false;
    read_ahead_begin();
    try {
        ok = state_load(only_magic, too_new);
    } catch (const std::bad_alloc &) {   // a library container of a reader
        thrown = true;
    }
    read_ahead_end();
    prog_state_own().loading = was_loading;
    state_shared_reset();
    // Every count is checked against what the rest of the file can hold
    // before it is allocated, so a failed allocation is a want of memory,
    // not a sign of damage.
    if (out_of_memory != nullptr) *out_of_memory = !ok && (thrown || mem_failures() != failures);
    return ok;
}

bool state_load_file(bool *only_magic, bool *too_new) { return state_load_file(only_magic, too_new, nullptr); }
