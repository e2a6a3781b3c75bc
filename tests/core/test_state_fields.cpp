// The state file's field tables: every plain field of every table survives a
// save and a load, and every bound a table declares refuses a file's value
// without taking it.
#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/state_fields.h"
#include "core/state_fixture.h"
#include "core/command_numbers.h"
#include "core/entry.h"
#include "numbers/errors.h"
#include "core/exec.h"
#include "core/run_loop.h"
#include "core/run_state_own.h"
#include "display/menus.h"
#include "display/menu_keys.h"
#include "memory/alpha.h"
#include "matrix/solve_state.h"
#include "matrix/solve_state_own.h"
#include "equations/eqn_own.h"
#include "numbers/mem.h"
#include "numbers/real.h"

namespace {

// The fields a test can set to a chosen number: integer and bool kinds that
// live in a variable and are taken on loading.
bool is_plain_integer(const StateField &f) {
    return f.at != nullptr && f.loaded && f.in_file(STATE_VERSION_CURRENT) &&
           (f.kind == SF_BOOL || f.kind == SF_BYTE || f.kind == SF_SHORT || f.kind == SF_INT32 ||
            f.kind == SF_INT64);
}

// The range of a kind's value in the file.
void file_range(StateFieldKind k, int64_t *lo, int64_t *hi) {
    switch (k) {
    case SF_BOOL: *lo = 0; *hi = 1; return;
    case SF_BYTE: *lo = -128; *hi = 127; return;
    case SF_SHORT: *lo = INT16_MIN; *hi = INT16_MAX; return;
    case SF_INT32: *lo = INT32_MIN; *hi = INT32_MAX; return;
    default: *lo = INT64_MIN; *hi = INT64_MAX; return;
    }
}

std::vector<const StateField *> all_fields() {
    std::vector<const StateField *> out;
    int n = 0;
    const StateFieldTable *tables = state_field_tables(&n);
    for (int t = 0; t < n; t++)
        for (int i = 0; i < tables[t].count; i++) out.push_back(&tables[t].fields[i]);
    return out;
}

// Where a field's variable lies, to put it back after a case.
struct Snapshot {
    const StateField *field;
    std::vector<char> bytes;
    explicit Snapshot(const StateField *f, size_t size) : field(f), bytes(size) {
        std::memcpy(bytes.data(), f->at, size);
    }
    void restore() const { std::memcpy(field->at, bytes.data(), bytes.size()); }
};

size_t cell_size(const StateField &f) { return static_cast<size_t>(state_cell_bytes(f.cell)); }

class StateFieldsTest : public StateTest {
protected:
    // Loads without the memory clear a failed start-up does.
    static bool load_raw(const std::vector<uint8_t> &bytes) {
        std::FILE *f = std::tmpfile();
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::rewind(f);
        state_set_stream(f);
        bool only_magic, too_new;
        const bool ok = state_load_file(&only_magic, &too_new);
        std::fclose(f);
        state_set_stream(nullptr);
        return ok;
    }
};

TEST_F(StateFieldsTest, EveryTableIsListedWithItsFields) {
    int n = 0;
    const StateFieldTable *tables = state_field_tables(&n);
    std::set<std::string> sections;
    for (int t = 0; t < n; t++) {
        EXPECT_GT(tables[t].count, 0) << tables[t].section;
        sections.insert(tables[t].section);
        for (int i = 0; i < tables[t].count; i++) {
            const StateField &f = tables[t].fields[i];
            ASSERT_NE(f.name, nullptr) << tables[t].section << " #" << i;
            const bool needs_read = f.kind == SF_CUSTOM || f.kind == SF_STEP;
            EXPECT_TRUE(!needs_read || f.read != nullptr) << f.name;
            EXPECT_TRUE(f.kind != SF_CUSTOM || f.write != nullptr) << f.name;
            EXPECT_TRUE(f.kind != SF_TEXT || f.length != nullptr) << f.name;
        }
    }
    EXPECT_EQ(sections, (std::set<std::string>{"globals", "display", "core modes", "core display",
                                               "core variable menu", "core markers", "equation catalogue",
                                               "solver", "integrator"}));
}

// Each plain field in turn takes a value other than its own that its checks
// accept, goes through a save and a load, and must come back.  A field the
// reader took from the wrong place, or a width that differs between writer
// and reader, fails the load or brings back another number.
TEST_F(StateFieldsTest, EveryPlainFieldRoundTrips) {
    // Cross-field checks need room: the integrator's points bound its done points.
    integ_state_own().points = 100;
    // Valid queued keys, so that a queue made non-empty is kept.
    for (int32_t &k : run_state_own().key_queue.keys) k = 1;
    // A text for the equation editor's cursor and scroll to point into.
    eqn_catalog_own().buffer = static_cast<char *>(mem_alloc(5));
    std::memcpy(eqn_catalog_own().buffer, "A+B=C", 5);
    eqn_catalog_own().length = eqn_catalog_own().capacity = 5;
    // Fields a load settles after reading: a value the settling keeps.
    const struct { const char *name; int64_t value; } hints[] = {{"amort_label_order", 231}};
    // Kept only while directory 1 holds an equation in that slot: its own test.
    const std::set<std::string> settled = {"eqn_error_equation"};
    std::vector<std::string> failed;
    int tried = 0;
    for (const StateField *f : all_fields()) {
        if (f->kind == SF_REAL || f->kind == SF_BYTES) {
            const size_t size = f->kind == SF_REAL ? sizeof(CalcReal) * static_cast<size_t>(f->count)
                                                   : static_cast<size_t>(f->size);
            if (f->at == nullptr || !f->in_file(STATE_VERSION_CURRENT)) continue;
            const Snapshot before(f, size);
            if (f->kind == SF_REAL) {
                for (int i = 0; i < f->count; i++) static_cast<CalcReal *>(f->at)[i] = real_from_int(1234 + i);
            } else {
                for (size_t i = 0; i < size; i++) static_cast<char *>(f->at)[i] = static_cast<char>('A' + i % 26);
            }
            const Snapshot want(f, size);
            const std::vector<uint8_t> file = save();
            before.restore();
            tried++;
            if (file.empty() || !load_raw(file) || std::memcmp(f->at, want.bytes.data(), size) != 0)
                failed.push_back(f->name);
            before.restore();
            continue;
        }
        if (!is_plain_integer(*f) || settled.count(f->name) != 0) continue;
        const Snapshot before(f, cell_size(*f) * static_cast<size_t>(f->count));
        const int64_t current = state_field_get(*f, 0);
        int64_t lo, hi;
        file_range(f->kind, &lo, &hi);
        if (f->cell == SC_U8 || f->cell == SC_U16) lo = 0;
        if (f->bounded) {
            lo = std::max(lo, f->lo);
            hi = std::min(hi, f->hi);
        }
        std::vector<int64_t> candidates = {current + 1, current - 1, hi, lo, 1, 0};
        for (const auto &h : hints)
            if (f->name == std::string(h.name)) candidates.insert(candidates.begin(), h.value);
        // a value from a set (a command, a context) is found by trying
        for (int64_t v = -5, found = 0; f->check != nullptr && v < 5000 && found < 3; v++)
            if (v != current && v >= lo && v <= hi && state_field_accepts(*f, v)) {
                candidates.push_back(v);
                found++;
            }
        bool ok = false;
        for (int64_t candidate : candidates) {
            if (candidate == current || candidate < lo || candidate > hi || !state_field_accepts(*f, candidate))
                continue;
            for (int i = 0; i < f->count; i++) state_field_set(*f, i, candidate);
            const std::vector<uint8_t> file = save();
            before.restore();
            if (!file.empty() && load_raw(file)) {
                ok = true;
                for (int i = 0; i < f->count; i++) ok &= state_field_get(*f, i) == candidate;
            }
            before.restore();
            if (ok) break;
        }
        tried++;
        if (!ok) failed.push_back(f->name);
    }
    EXPECT_GT(tried, 200);
    EXPECT_TRUE(failed.empty()) << [&] {
        std::string s;
        for (const std::string &n : failed) s += n + " ";
        return s;
    }();
}

// A value outside a field's bounds, or failing its check, fails the load and
// is not taken: the variable keeps what it held before the load.
TEST_F(StateFieldsTest, AValueOutOfBoundsFailsTheLoadAndIsNotTaken) {
    std::vector<std::string> not_refused, unsaved;
    int tried = 0;
    for (const StateField *f : all_fields()) {
        if (!is_plain_integer(*f) || (!f->bounded && f->check == nullptr)) continue;
        int64_t lo, hi;
        file_range(f->kind, &lo, &hi);
        int64_t bad = 0;
        bool found = false;
        const int64_t cases[] = {f->lo - 1, f->hi + 1, lo, hi, -1, 1 << 20};
        for (int64_t c : cases) {
            if (c >= lo && c <= hi && !state_field_accepts(*f, c)) {
                bad = c;
                found = true;
                break;
            }
        }
        if (!found) continue;
        const Snapshot before(f, cell_size(*f) * static_cast<size_t>(f->count));
        for (int i = 0; i < f->count; i++) state_field_set(*f, i, bad);
        const std::vector<uint8_t> file = save();
        before.restore();
        if (file.empty()) {
            unsaved.push_back(f->name);   // the writer itself refuses such a value
            continue;
        }
        tried++;
        const int64_t sentinel = state_field_get(*f, 0);
        const bool loaded = load_raw(file);
        if (loaded || state_field_get(*f, 0) != sentinel) not_refused.push_back(f->name);
        state_memory_clear(1);
        before.restore();
    }
    EXPECT_GT(tried, 60);
    auto joined = [](const std::vector<std::string> &v) {
        std::string s;
        for (const std::string &n : v) s += n + " ";
        return s;
    };
    EXPECT_TRUE(not_refused.empty()) << joined(not_refused);
    // Lengths of texts written by their length: the save fails rather than
    // write past the text (the reader's bound is tested by patching a file).
    EXPECT_EQ(joined(unsaved), "arg_entry_length varmenu_key_length varmenu_key_length varmenu_key_length "
                               "varmenu_key_length varmenu_key_length varmenu_key_length ");
}

}  // namespace

namespace {

const StateField *field_named(const char *name) {
    for (const StateField *f : all_fields())
        if (std::strcmp(f->name, name) == 0) return f;
    return nullptr;
}

// The checks a load needs, by field: each value must be refused by the
// field's entry (the loop above shows an entry's refusal holds on loading).
TEST_F(StateFieldsTest, TheLoadersChecksStandInTheTables) {
    const struct {
        const char *name;
        int64_t refused, taken;
    } cases[] = {
        {"number_entry", 3, 2},
        {"menu_level_0", MENU_COUNT, MENU_COUNT - 1},
        {"menu_level_5", -2, -1},
        {"prgm_text_length", 16, 15},
        {"pending_command", CMD_COUNT, -4},
        {"arg_entry_command", -2, -1},
        {"arg_entry_length", 51, 50},
        {"arg_entry_type", 21, 20},
        {"entry_length", ENTRY_BUFFER_SIZE + 1, ENTRY_BUFFER_SIZE},
        {"entry_unit_pos", -2, -1},
        {"index_target_mode", 4, 3},
        {"index_target_length", 8, 7},
        {"custom_error_length", EXEC_CUSTOM_TEXT_MAX + 1, EXEC_CUSTOM_TEXT_MAX},
        {"key_queue_write", KEY_QUEUE_SLOTS, KEY_QUEUE_SLOTS - 1},
        {"key_queue_read", -1, 0},
        {"alpha_length", ALPHA_SIZE + 1, ALPHA_SIZE},
        {"sigma_reg_start", -1, 0},
        {"base_word_size", 65, 64},
        {"base_word_size", 0, 1},
        {"varmenu_label_length", VARMENU_NAME_MAX + 1, VARMENU_NAME_MAX},
        {"varmenu_key_length", -1, 0},
        {"varmenu_rows", -1, 0},
        {"menu_row_count", -1, 0},
        {"menu_row", -1, 0},
        {"custom_key_len", 8, 7},
        {"prog_label_len", -1, 0},
        {"menu_exit_kind", MENU_EXIT_KINDS, MENU_EXIT_KINDS - 1},
        {"eqn_context", 1, 17},
        {"eqn_selection_command", 0, CMD_EQN_PUSH},
        {"eqn_selected", -2, -1},
        {"eqn_prompt", 12, 11},
        {"eqn_entry_digits", 5, 4},
        {"eqn_entry_command", 1, CMD_FIX},
        {"eqn_menu", 1025, 1024},
        {"eqn_catalog_items", -3, -2},
        {"eqn_message", E_TABLE_SIZE, E_TABLE_SIZE - 1},
        {"eqn_error_position", -2, -1},
        {"solver_state", SOLVE_STATE_DIRECT + 1, SOLVE_STATE_DIRECT},
        {"solver_which", SOLVE_POINT_X3 + 1, SOLVE_POINT_X3},
        {"solver_restart_window", 11, 10},
        {"solver_stall_count", -1, 0},
        {"solver_start_depth", SOLVE_FOUR_LEVELS - 1, SOLVE_FOUR_LEVELS},
        {"memo_len", 8, 7},
        {"integ_phase", 3, 2},
        {"integ_level", 21, 20},
        {"integ_estimates", 6, 5},
        {"integ_points", (1 << 19) + 1, 1 << 19},
        {"integ_start_depth", SOLVE_FOUR_LEVELS - 1, SOLVE_FOUR_LEVELS},
    };
    for (const auto &c : cases) {
        const StateField *f = field_named(c.name);
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_FALSE(state_field_accepts(*f, c.refused)) << c.name << " " << c.refused;
        EXPECT_TRUE(state_field_accepts(*f, c.taken)) << c.name << " " << c.taken;
    }
}

}  // namespace
