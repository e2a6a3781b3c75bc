// The state file's framing: primitives, header, the engine's globals, the
// order of the sections, the trailer and what a load does after them.
#include "core/state.h"
#include "core/state_try.h"

#include <cstring>
#include <new>

#include "core/command_numbers.h"
#include "core/command_table.h"
#include "core/entry.h"
#include "core/eng.h"
#include "core/exec.h"
#include "core/key_menus.h"
#include "core/keys.h"
#include "core/program.h"
#include "core/program_code.h"
#include "core/rtn.h"
#include "core/run_loop.h"
#include "core/run_loop_links.h"
#include "display/disp_prompt.h"
#include "display/disp_state_section.h"
#include "display/menus.h"
#include "display/menus_own.h"
#include "equations/eqn_data.h"
#include "equations/eqn_list.h"
#include "equations/eqn_state.h"
#include "equations/eqn_own.h"
#include "matrix/mat_index.h"
#include "matrix/solve_state.h"
#include "numbers/directory.h"
#include "numbers/flags.h"
#include "numbers/mem.h"
#include "numbers/random_hms.h"
#include "numbers/real_parse.h"
#include "numbers/value.h"
#include "vornak_engine.h"
#if VORNAK_BINARY
#include "binary/bin_backend.h"
#endif

FILE *state_stream = nullptr;
bool state_saving = false;
int state_version = STATE_VERSION_CURRENT;
bool state_file_decimal = false;
StateHeldFields state_held = {};

void state_held_reset() { state_held = StateHeldFields{}; }

// ---- primitives ----------------------------------------------------------------------
bool state_write_bytes(const void *bytes, int n) {
    if (n <= 0) return n == 0;
    return state_stream != nullptr &&
           std::fwrite(bytes, 1, static_cast<size_t>(n), state_stream) == static_cast<size_t>(n);
}
bool state_read_bytes(void *bytes, int n) {
    if (n <= 0) return n == 0;
    return state_stream != nullptr &&
           std::fread(bytes, 1, static_cast<size_t>(n), state_stream) == static_cast<size_t>(n);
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

bool state_read_real(CalcReal *x) {
#if VORNAK_BINARY
    if (!state_file_decimal) return state_read_bytes(x, 8);
    uint8_t bytes[16];
    if (!state_read_bytes(bytes, 16)) return false;
    x->v = bin_decimal128_to_double(bytes);
    // A decimal number beyond the doubles would come in as an infinity, which
    // no binary computation leaves behind: it becomes the largest double.
    if (bin_is_inf(x->v)) *x = x->v < 0 ? REAL_NEG_HUGE : REAL_POS_HUGE;
    return true;
#else
    if (state_file_decimal) return state_read_bytes(x, 16);
    double d;
    if (!state_read_bytes(&d, 8)) return false;
    real_from_double_exact(x, d);
    return true;
#endif
}

namespace {
long state_stream_end = -1;   // -1: unknown
}

void state_measure_stream() {
    state_stream_end = -1;
    if (state_stream == nullptr) return;
    const long here = std::ftell(state_stream);
    if (here < 0 || std::fseek(state_stream, 0, SEEK_END) != 0) return;
    const long end = std::ftell(state_stream);
    if (std::fseek(state_stream, here, SEEK_SET) != 0) {
        std::clearerr(state_stream);
        return;
    }
    state_stream_end = end;
}

bool state_room_for(int64_t count, int bytes_each) {
    if (count < 0) return false;
    if (state_stream_end < 0 || state_stream == nullptr) return true;
    const long here = std::ftell(state_stream);
    if (here < 0) return true;
    return count * bytes_each <= static_cast<int64_t>(state_stream_end - here);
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

bool write_globals() {
    W(state_write_bool(false) && state_write_bool(false) && state_write_bool(auto_repeat_enabled));
    W(state_write_bool(confirm_clear_all) && state_write_bool(arg_entry_active));
    W(state_write_byte(static_cast<char>(number_entry)) && state_write_bool(alpha_entry_active));
    W(state_write_bool(shift_state));
    W(state_write_int(menu_state_own().levels[5]) && state_write_int(menu_state_own().levels[4]) && state_write_int(menu_state_own().levels[3]));
    W(state_write_bool(menu_state_own().keep_row));
    W(state_write_int(menu_state_own().levels[2]) && state_write_int(menu_state_own().levels[1]) && state_write_int(menu_state_own().levels[0]));
    W(state_write_bool(exec_running) && state_write_bool(lift_flag_level0));
    W(state_write_bool(var_menu_last_key) && state_write_int(eqn_list_context_own()));
    W(state_write_bool(menu_state_own().more_rows) && state_write_bool(getkey_waiting));
    W(state_write_real(entry_value));
    W(state_write_int(prgm_text_length) && state_write_bytes(prgm_text, TEXT_LINE_MAX));
    W(state_write_int(pending_command) && state_write_arg(pending_arg));
    W(state_write_int(xeq_from_catalog ? 1 : 0) && state_write_int(arg_entry_command));
    W(state_write_bool(arg_entry_ind) && state_write_bool(arg_entry_name_mode));
    W(state_write_int(arg_entry_length) && state_write_int(arg_entry_max_digits));
    W(state_write_int(arg_entry_type) && state_write_int(arg_entry_number));
    W(state_write_bytes(arg_entry_text, arg_entry_length));
    // The saved offset travels as a line of the current program.
    const int32_t saved_line =
        pending_saved_offset < 0 ? pending_saved_offset : prog_offset_to_line(pending_saved_offset);
    W(state_write_int(saved_line) && state_write_int(pending_saved_row));
    W(state_write_bytes(entry_buffer, ENTRY_BUFFER_SIZE));
    W(state_write_int(entry_length) && state_write_int(entry_unit_pos));
    W(state_write_int(index_target_mode) && state_write_int(index_target_dir));
    W(state_write_bytes(index_target_name, 7) && state_write_int(index_target_length));
    W(state_write_value(index_held_value));
    W(state_write_int(index_row) && state_write_int(index_column));
    W(state_write_int(index_return_menu));
    W(state_write_int(index_list_path_count));
    for (int i = 0; i < index_list_path_count; i++) {
        const uint64_t pair = static_cast<uint32_t>(index_list_path[i].position) |
                              static_cast<uint64_t>(static_cast<uint32_t>(index_list_path[i].top_row)) << 32;
        W(state_write_int64(static_cast<int64_t>(pair)));
    }
    W(state_write_bool(edit_element_shown));
    W(state_write_int(list_view_top) && state_write_int(index_view_left_column));
    // The field holds the prompt's first 11 characters.
    char prompt[INPUT_PROMPT_MAX] = {};
    const int prompt_length = input_prompt_len < 0 ? 0 : input_prompt_len < INPUT_PROMPT_MAX ? input_prompt_len : INPUT_PROMPT_MAX;
    std::memcpy(prompt, input_prompt_text, static_cast<size_t>(prompt_length));
    W(state_write_bytes(prompt, INPUT_PROMPT_MAX) && state_write_int(prompt_length));
    W(state_write_int(input_active) && state_write_arg(input_arg));
    W(state_write_int(last_error));
    W(state_write_int(custom_error_length) && state_write_bytes(custom_error_text, EXEC_CUSTOM_TEXT_MAX));
    W(state_write_int(base_keys_active ? 1 : 0));
    W(state_write_int64(RanSeed.low) && state_write_int64(RanSeed.high));
    W(state_write_int(trace_number_pending ? 1 : 0));
    W(state_write_int(key_queue.write) && state_write_int(key_queue.read));
    for (int i = 0; i < KEY_QUEUE_SLOTS; i++) W(state_write_int(key_queue.keys[i]));
    return true;
}

bool menu_id_ok(int32_t id) { return id >= -1 && id < MENU_COUNT; }

void renumber_menus() {
    for (int i = 0; i < MENU_LEVELS; i++) {
        int &id = menu_state_own().levels[i];
        if (state_version < 21 && id >= 30 && id <= 85) id++;
        if (state_version < 26 && id >= 76 && id <= 86) id++;
        if (state_version < 30 && id >= 31 && id <= 87) id++;
        if (state_version < 45 && id >= 18 && id <= 88) id++;
    }
}

bool command_ok(int32_t n) {
    return n >= 0 && n < CMD_COUNT && exec_command_number_is_invocable(n);
}

bool read_globals() {
    const int v = state_version;
    bool ignored;
    for (int i = 0; i < 3; i++) W(state_read_bool(&ignored));
    W(state_read_bool(&confirm_clear_all) && state_read_bool(&arg_entry_active));
    char ne;
    W(state_read_byte(&ne));
    if (ne < 0 || ne > 2) return false;
    number_entry = static_cast<uint8_t>(ne);
    W(state_read_bool(&alpha_entry_active) && state_read_bool(&shift_state));
    int32_t levels[6];
    W(state_read_int(&levels[5]));
    levels[4] = -1;
    if (v >= 16) W(state_read_int(&levels[4]));
    W(state_read_int(&levels[3]) && state_read_bool(&menu_state_own().keep_row));
    W(state_read_int(&levels[2]) && state_read_int(&levels[1]) && state_read_int(&levels[0]));
    for (int i = 0; i < MENU_LEVELS; i++) {
        if (!menu_id_ok(levels[i])) return false;
        menu_state_own().levels[i] = levels[i];
    }
    renumber_menus();
    for (int i = 0; i < MENU_LEVELS; i++)
        if (!menu_id_ok(menu_state_own().levels[i])) return false;
    W(state_read_bool(&exec_running));
    lift_flag_level0 = false;
    if (v >= 28) W(state_read_bool(&lift_flag_level0));
    W(state_read_bool(&var_menu_last_key));
    eqn_list_context_own() = 0;
    if (v >= 19) W(state_read_int(&eqn_list_context_own()));
    W(state_read_bool(&menu_state_own().more_rows) && state_read_bool(&getkey_waiting));
    W(state_read_real(&entry_value));
    int32_t text_length;
    W(state_read_int(&text_length) && state_read_bytes(prgm_text, TEXT_LINE_MAX));
    if (text_length < 0 || text_length > TEXT_LINE_MAX) return false;
    prgm_text_length = text_length;
    int32_t pending;
    W(state_read_int(&pending));
    // A stored command must be one a key-up can run; the negative codes are
    // the runner's own, 10 and 43 power off and NULL.
    if (!(pending >= -4 && pending <= -1) && !command_ok(pending)) return false;
    pending_command = pending;
    W(state_read_arg(&pending_arg));
    int32_t from_catalog;
    W(state_read_int(&from_catalog) && state_read_int(&arg_entry_command));
    xeq_from_catalog = from_catalog != 0;
    if (arg_entry_command != -1 && !(arg_entry_command >= 0 && arg_entry_command < CMD_COUNT)) return false;
    W(state_read_bool(&arg_entry_ind) && state_read_bool(&arg_entry_name_mode));
    int32_t arg_length;
    W(state_read_int(&arg_length) && state_read_int(&arg_entry_max_digits));
    int32_t type;
    W(state_read_int(&type) && state_read_int(&arg_entry_number));
    if (type < 0 || type > ARG_TYPE_MAX) return false;
    arg_entry_type = type;
    // Taken only once checked: the next save writes this many bytes.
    if (arg_length < 0 || arg_length > ARG_ENTRY_TEXT_MAX) return false;
    arg_entry_length = arg_length;
    std::memset(arg_entry_text, 0, sizeof arg_entry_text);
    if (v < 23) {
        W(state_read_bytes(arg_entry_text, 22));
        if (arg_entry_length > 22) return false;
    } else {
        W(state_read_bytes(arg_entry_text, arg_entry_length));
    }
    int32_t saved_line, saved_row;
    W(state_read_int(&saved_line) && state_read_int(&saved_row));
    pending_saved_offset = saved_line;   // a line until every program is in
    pending_saved_row = saved_row;
    W(state_read_bytes(entry_buffer, ENTRY_BUFFER_SIZE));
    int32_t length, unit_pos;
    W(state_read_int(&length) && state_read_int(&unit_pos));
    if (length < 0 || length > ENTRY_BUFFER_SIZE || unit_pos < -1 || unit_pos > length) return false;
    entry_length = length;
    entry_unit_pos = unit_pos;
    int32_t unused;
    if (v < 13) W(state_read_int(&unused));
    W(state_read_int(&index_target_mode));
    if (v < 12) index_target_mode = 0;
    if (index_target_mode < 0 || index_target_mode > 3) return false;
    W(state_read_int(&index_target_dir));
    W(state_read_bytes(index_target_name, 7) && state_read_int(&index_target_length));
    if (index_target_length < 0 || index_target_length > 7) return false;
    val_free(index_held_value);
    index_held_value = nullptr;
    W(state_read_value(&index_held_value));
    W(state_read_int(&index_row) && state_read_int(&index_column));
    W(state_read_int(&index_return_menu));
    mem_free(index_list_path);
    index_list_path = nullptr;
    index_list_path_count = 0;
    edit_element_shown = false;
    if (v >= 33) {
        int32_t n;
        W(state_read_count(&n, STATE_MAX_NESTING));
        if (n > 0) {
            index_list_path = static_cast<IndexPathStep *>(mem_alloc(sizeof(IndexPathStep) * n));
            if (index_list_path == nullptr) return false;
            index_list_path_count = n;
            for (int i = 0; i < n; i++) {
                if (v >= 36) {
                    int64_t pair;
                    W(state_read_int64(&pair));
                    index_list_path[i].position = static_cast<int32_t>(static_cast<uint64_t>(pair) & 0xFFFFFFFFu);
                    index_list_path[i].top_row = static_cast<int32_t>(static_cast<uint64_t>(pair) >> 32);
                } else {
                    W(state_read_int(&index_list_path[i].position));
                    index_list_path[i].top_row = -1;
                }
            }
        }
        W(state_read_bool(&edit_element_shown));
        list_view_top = index_view_left_column = -1;
        if (v >= 37) W(state_read_int(&list_view_top) && state_read_int(&index_view_left_column));
    }
    int32_t prompt_length;
    std::memset(input_prompt_text, 0, sizeof input_prompt_text);
    W(state_read_bytes(input_prompt_text, INPUT_PROMPT_MAX) && state_read_int(&prompt_length));
    if (prompt_length < 0 || prompt_length > INPUT_PROMPT_MAX) return false;
    input_prompt_len = prompt_length;
    W(state_read_int(&input_active) && state_read_arg(&input_arg));
    int32_t error;
    W(state_read_int(&error));
    last_error = static_cast<ErrorCode>(error);
    int32_t custom_length;
    W(state_read_int(&custom_length) && state_read_bytes(custom_error_text, EXEC_CUSTOM_TEXT_MAX));
    if (custom_length < 0 || custom_length > EXEC_CUSTOM_TEXT_MAX) return false;
    custom_error_length = custom_length;
    int32_t base_keys;
    W(state_read_int(&base_keys));
    base_keys_active = base_keys != 0;
    W(state_read_int64(&RanSeed.low) && state_read_int64(&RanSeed.high));
    int32_t trace_pending;
    W(state_read_int(&trace_pending));
    trace_number_pending = trace_pending != 0;
    int32_t write, read;
    W(state_read_int(&write) && state_read_int(&read));
    if (write < 0 || write >= KEY_QUEUE_SLOTS || read < 0 || read >= KEY_QUEUE_SLOTS) return false;
    key_queue.write = write;
    key_queue.read = read;
    for (int i = 0; i < KEY_QUEUE_SLOTS; i++) W(state_read_int(&key_queue.keys[i]));
    // Waiting keys are replayed as key events (a shifted one negated): a
    // code no key could send empties the queue rather than reach them.
    for (int i = read; i != write; i = (i + 1) % KEY_QUEUE_SLOTS) {
        const int32_t k = key_queue.keys[i];
        if (k == INT32_MIN || !key_code_is_valid(key_queue_entry_key(k))) {
            key_queue_clear();
            break;
        }
    }
    return true;
}

}  // namespace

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
    state_saving = true;
#if VORNAK_BINARY
    state_file_decimal = false;
#else
    state_file_decimal = true;
#endif
    bool written = false;
    state_save(&written);
    state_saving = false;
    state_shared_reset();
    // A buffered write error shows only in the stream's error flag.
    return written && state_stream != nullptr && std::ferror(state_stream) == 0;
}

// ---- load ---------------------------------------------------------------------------------
namespace {

// A step of an equation's program that names no equation after all (the
// file never held it) becomes the text the decoder gives a missing one.
void settle_equation_steps() {
    static const char missing[] = "<Missing Equation>";
    Directory *d = dir_equations;
    const ProgramPosition saved = prog_pos;
    for (int i = 0; i < d->program_count; i++) {
        for (int at = 0; d->programs[i].code != nullptr && at + 2 <= d->programs[i].code_length;) {
            const uint8_t *step = d->programs[i].code + at;
            if (prog_code_is_end(step)) break;
            const int slot = prog_code_command(step) == CMD_EMBEDDED_EQN ? prog_code_number(step) : 0;
            if (prog_code_command(step) == CMD_EMBEDDED_EQN &&
                (slot < 0 || slot >= d->program_count || d->programs[slot].equation == nullptr)) {
                prog_pos = ProgramPosition{DIR_EQUATIONS_ID, i, at};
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
    prog_pos = saved;
}

// Adds the references of every program of directory 1.
void add_equation_program_refs() {
    Directory *d = dir_equations;
    for (int i = 0; i < d->program_count; i++)
        if (d->programs[i].code != nullptr) dir_adjust_equation_refs(d, i, true);
}

// Runs once every holder was counted, those in directory 1 included: an
// equation that only another equation's program names is held.  A record
// dropped lets go of what its own program holds, which may drop that too.
void drop_unreferenced_equations() {
    Directory *d = dir_equations;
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
    const int after_magic = std::fgetc(state_stream);
    if (after_magic == EOF) {
        *only_magic = !std::ferror(state_stream);
        return false;
    }
    if (std::ungetc(after_magic, state_stream) == EOF || !state_read_int(&version)) return false;
    if (version < STATE_VERSION_OLDEST) return false;
    if (version > STATE_VERSION_CURRENT) {
        *too_new = true;
        return false;
    }
    state_version = version;
    for (int i = 0;; i++) {
        char c;
        if (!state_read_byte(&c)) return false;
        if (c == 0) break;
        if (i > 256) return false;
    }
    W(state_read_bool(&state_file_decimal));
    state_release_for_load();
    W(read_globals());
    W(disp_read_state(version));
    W(state_read_core());
    W(eqn_read_state(version));
    W(solve_read_state(version));

    // Lines back into byte offsets, now that every program is in.
    prog_pos.offset = prog_line_to_offset(state_loaded_position_line);
    if (pending_saved_offset >= 0) pending_saved_offset = prog_line_to_offset(pending_saved_offset);
    prog_rebuild_labels();

    int32_t trailer_magic, trailer_version;
    if (!state_read_int(&trailer_magic) || trailer_magic != STATE_MAGIC) return false;
    if (!state_read_int(&trailer_version) || trailer_version != state_version) return false;

    if (version < 41) {
        eng_set_running(false);
        dir_clear_return_stack();
        prog_pos.offset = -1;
        val_reparse_equations();
        // The stored bitmap of an equation's program predates the reparse.
        if (flag_bytes[FLAG_PROGRAM_MODE] && prog_pos.dir == DIR_EQUATIONS_ID) redisplay_needed = true;
    }
    settle_equation_steps();
    state_adjust_tree_equation_refs(dir_home, true);
    add_equation_program_refs();
    drop_unreferenced_equations();
    return true;
}

bool state_load_file(bool *only_magic, bool *too_new, bool *out_of_memory) {
    state_shared_reset();
    state_measure_stream();
    const bool was_loading = prog_loading;
    prog_loading = true;
    const long failures = mem_failures();
    bool ok = false, thrown = false;
    try {
        ok = state_load(only_magic, too_new);
    } catch (const std::bad_alloc &) {   // a library container of a reader
        thrown = true;
    }
    prog_loading = was_loading;
    state_shared_reset();
    // Every count is checked against what the rest of the file can hold
    // before it is allocated, so a failed allocation is a want of memory,
    // not a sign of damage.
    if (out_of_memory != nullptr) *out_of_memory = !ok && (thrown || mem_failures() != failures);
    return ok;
}

bool state_load_file(bool *only_magic, bool *too_new) { return state_load_file(only_magic, too_new, nullptr); }
