/*
 * Saves and restores the display's state through one table, DISP_FIELDS, which serves both
 * directions and is also handed out by disp_state_tables. Plain fields point straight at the live
 * menu, catalogue and screen variables, while fields that need checks or a variable length go
 * through write and read pairs. The order of the table is the order in the file, and some entries
 * build on earlier ones: the bitmap needs the size, and the copied sixth level needs the fifth.
 * Readers ask state_session() for the file's version and give defaults for what an older file
 * lacks.
 */
#include "display/disp_state_section.h"

#include <cstring>

#include "core/state.h"
#include "core/state_fields.h"
#include "core/state_try.h"
#include "display/catalog.h"
#include "display/disp_bitmap.h"
#include "display/disp_geometry_commands.h"
#include "display/disp_toggles.h"
#include "display/menu_keys.h"
#include "display/menu_user.h"
#include "display/menus.h"
#include "memory/variables.h"
#include "display/disp_own.h"

namespace {

// A size beyond what the layout commands can ask for is refused: the bitmap
// is read whole.  A message row is never longer than the display is wide.
constexpr int MAX_MESSAGE = 4096;

// Zero passes here; read_size then raises the requested size to the minimum. The upper limits
// bound the number of bitmap bytes that read_bitmap takes from the file.
bool size_in_bounds(int32_t rows, int32_t cols) {
    return rows >= 0 && rows <= DISP_MAX_ROWS && cols >= 0 && cols <= DISP_MAX_COLS;
}

// The bits right of the last pixel column of each row are never drawn:
// whatever a file holds there is cleared.
void mask_row_padding() {
    // For a width of 131 pixels in 17 bytes, 136 - 131 leaves 5 spare bits, and 0xFF >> 5 keeps
    // the low 3 bits of each row's last byte.
    const int spare = disp_screen_own().bytes_per_line * 8 - disp_screen_own().width;
    if (spare <= 0) return;
    const uint8_t keep = static_cast<uint8_t>(0xFF >> spare);
    for (int y = 0; y < disp_screen_own().height; y++) disp_screen_own().bitmap[y * disp_screen_own().bytes_per_line + disp_screen_own().bytes_per_line - 1] &= keep;
}

// ---- fields that need code ------------------------------------------------------------
// The size in use and the size asked for; older files hold less.
bool write_size(const StateField &) {
    // The order must match read_size: the size in use first, then the size asked for.
    return state_write_int(disp_detail::screen.rows) && state_write_int(disp_detail::screen.cols) && state_write_int(disp_detail::screen.req_rows) &&
           state_write_int(disp_detail::screen.req_cols);
}
bool read_size(const StateField &) {
    const int version = state_session().version;
    // Files up to version 12 hold no size and get 2 rows of 22 columns.
    int32_t rows = 2, cols = 22;
    if (version > 12) W(state_read_int(&rows) && state_read_int(&cols));
    // Files of versions 13 to 16 hold only the size in use, which then also counts as the size
    // asked for.
    int32_t req_rows = rows, req_cols = cols;
    if (version > 16) W(state_read_int(&req_rows) && state_read_int(&req_cols));
    // Both sizes are checked before either is stored, so a refused size leaves the screen's
    // geometry as it was.
    if (!size_in_bounds(rows, cols) || !size_in_bounds(req_rows, req_cols)) return false;
    // Older files may hold less than the least size the display takes.
    disp_screen_own().req_rows = req_rows < DISP_MIN_ROWS ? DISP_MIN_ROWS : req_rows;
    disp_screen_own().req_cols = req_cols < DISP_MIN_COLS ? DISP_MIN_COLS : req_cols;
    disp_set_size(rows, cols);
    // Without a bitmap the next field would have nowhere to read to, so the read fails here.
    return disp_detail::screen.bitmap != nullptr;
}

// The bitmap of the size just read, whole.
bool write_bitmap(const StateField &) {
    if (disp_detail::screen.bitmap != nullptr) return state_write_bytes(disp_detail::screen.bitmap, disp_detail::screen.height * disp_detail::screen.bytes_per_line);
    // Zeros stand in for a missing bitmap, so that the file still holds the byte count a reader
    // derives from the saved size.
    for (int i = 0; i < disp_detail::screen.height * disp_detail::screen.bytes_per_line; i++) W(state_write_byte(0));
    return true;
}
bool read_bitmap(const StateField &) {
    // The byte count comes from the geometry that read_size has just set up, not from the file.
    W(state_read_bytes(disp_detail::screen.bitmap, disp_detail::screen.height * disp_detail::screen.bytes_per_line));
    mask_row_padding();
    return true;
}

// Taken only when the front end has not set the skin's flags itself.
bool write_skin_flags(const StateField &) { return state_write_int(disp_detail::modes.skin_flags); }
bool read_skin_flags(const StateField &) {
    if (state_session().version <= 14) return true;
    int32_t skin;
    // The value is read even if it is then ignored, because the fields after it depend on the file
    // position.
    W(state_read_int(&skin));
    if (disp_detail::modes.skin_flags == -1) disp_detail::modes.skin_flags = skin;
    return true;
}

bool write_messages(const StateField &) {
    // The row count goes first, then each row as a 16-bit length and its bytes, without a
    // terminator.
    W(state_write_int(static_cast<int32_t>(disp_detail::screen.messages.size())));
    for (const std::string &m : disp_detail::screen.messages)
        W(state_write_short(static_cast<int16_t>(m.size())) && state_write_bytes(m.data(), static_cast<int>(m.size())));
    return true;
}
bool read_messages(const StateField &) {
    // Cleared before the version check, so an old file leaves no messages behind from the running
    // session.
    disp_detail::screen.messages.clear();
    if (state_session().version <= 12) return true;
    int32_t n;
    W(state_read_count(&n, DISP_MAX_ROWS));
    for (int i = 0; i < n; i++) {
        int16_t length;
        W(state_read_short(&length));
        // Checked before the string is made: a negative length would turn into a huge size_t.
        if (length < 0 || length > MAX_MESSAGE) return false;
        std::string text(static_cast<size_t>(length), '\0');
        W(state_read_bytes(&text[0], length));
        disp_detail::screen.messages.push_back(text);
    }
    return true;
}

// Files before 16 have five levels: the sixth starts as the fifth.
bool copy_fifth_level(const StateField &) {
    // Has to come after all_levels() in the table, when level 4 has been read. Newer files bring
    // their own level 5, which must not be overwritten.
    if (state_session().version >= 16) return true;
    catalog_detail::state.section[5] = catalog_detail::state.section[4];
    menu_detail::state.row_count[5] = menu_detail::state.row_count[4];
    menu_detail::state.row[5] = menu_detail::state.row[4];
    std::memcpy(catalog_detail::state.key_dirs[5], catalog_detail::state.key_dirs[4], sizeof catalog_detail::state.key_dirs[5]);
    std::memcpy(catalog_detail::state.key_items[5], catalog_detail::state.key_items[4], sizeof catalog_detail::state.key_items[5]);
    return true;
}

// ---- the table ---------------------------------------------------------------------------
constexpr int LEVEL_FIELDS = 3 + 2 * 6;

// A menu level's catalogue state: its section and rows, then each key's
// directory (2, HOME, in files before 11) and item.
constexpr std::array<StateField, LEVEL_FIELDS> level_fields(int level) {
    // Slots 0 to 2 hold the section and rows; key k then takes slots 3 + 2k and 4 + 2k, so key 5
    // ends at slot 14, the last of the 15.
    std::array<StateField, LEVEL_FIELDS> r{};
    r[0] = sf_int("catalog_section", &catalog_detail::state.section[level]);
    r[1] = sf_int("menu_row_count", &menu_detail::state.row_count[level]).range(0, INT32_MAX);
    r[2] = sf_int("menu_row", &menu_detail::state.row[level]).range(0, INT32_MAX);
    for (int k = 0; k < 6; k++) {
        r[3 + 2 * k] = sf_int("catalog_key_dir", &catalog_detail::state.key_dirs[level][k]).since_version(11, 2);
        r[4 + 2 * k] = sf_int("catalog_key_item", &catalog_detail::state.key_items[level][k]);
    }
    // the sixth level came with 16: older files leave it to copy_fifth_level
    if (level == 5)
        for (StateField &f : r) f = f.since_version(16, f.older).untouched_below(16);
    return r;
}
constexpr auto all_levels() {
    return sf_join(level_fields(0), level_fields(1), level_fields(2), level_fields(3), level_fields(4),
                   level_fields(5));
}

// A label: its length, then 7 bytes.
template <size_t N>
constexpr std::array<StateField, 2 * N> label_fields(const char *name, const char *length_name, char (*labels)[7],
                                                     int *lengths) {
    // Each length stands before its label, since the caret swap on the label uses that length. Six
    // labels make 12 fields, alternating.
    std::array<StateField, 2 * N> r{};
    for (size_t i = 0; i < N; i++) {
        r[2 * i] = sf_int(length_name, &lengths[i]).range(0, 7);
        r[2 * i + 1] = sf_bytes(name, labels[i], 7).carets_swapped(&lengths[i]);
    }
    return r;
}

constexpr std::array<StateField, 9> prog_key_arg_fields() {
    std::array<StateField, 9> r{};
    for (int i = 0; i < 9; i++) r[i] = sf_arg("prog_key_arg", &menu_detail::user.prog_args[i]);
    return r;
}

// Moving, adding or removing an entry changes the file layout; an added one needs since_version
// with a default so that older files still read.
constexpr auto DISP_FIELDS = sf_join(
    all_levels(),
    std::array<StateField, 3>{
        sf_step("catalog_fifth_level", copy_fifth_level),
        sf_bool("catalog_section_chosen", &catalog_detail::state.section_chosen).since_version(14, false),
        sf_int("catalog_return_section", &catalog_detail::state.return_section).since_version(42, -1),
    },
    label_fields<6>("custom_key_label", "custom_key_len", menu_detail::user.custom_labels[0], menu_detail::user.custom_lens[0]),
    label_fields<6>("custom_key_label", "custom_key_len", menu_detail::user.custom_labels[1], menu_detail::user.custom_lens[1]),
    label_fields<6>("custom_key_label", "custom_key_len", menu_detail::user.custom_labels[2], menu_detail::user.custom_lens[2]),
    prog_key_arg_fields(),
    std::array<StateField, 1>{sf_bool("prog_key_is_gto", &menu_detail::user.prog_is_gto[0]).array(9)},
    label_fields<6>("prog_label", "prog_label_len", menu_detail::user.prog_labels, menu_detail::user.prog_label_lens),
    std::array<StateField, 10>{
        sf_custom("display_size", write_size, read_size),
        sf_custom("display_bitmap", write_bitmap, read_bitmap),
        sf_custom("skin_flags", write_skin_flags, read_skin_flags),
        sf_int("menu_exit_kind", &menu_detail::state.exit_kind).range(0, MENU_EXIT_KINDS - 1),
        sf_bytes("menu_key_kinds", menu_detail::state.key_kinds, 6),
        sf_custom("message_rows", write_messages, read_messages),
        sf_short("pixel_cursor_x", &disp_detail::screen.pixel_cursor.x).since_version(20, -1),
        sf_short("pixel_cursor_y", &disp_detail::screen.pixel_cursor.y).since_version(20, -1),
        sf_short("pixel_cursor_saved", &disp_detail::screen.pixel_cursor.saved).since_version(20, 0),
        sf_bool("pixel_cursor_shown", &disp_detail::screen.pixel_cursor.shown).since_version(20, false),
    });

}  // namespace

bool disp_write_state() { return state_write_fields(DISP_FIELDS); }

bool disp_read_state(int version) {
    // Makes the version available to the custom readers through state_session(), so it must live
    // until state_read_fields has returned.
    const StateVersionScope scope(version);
    return state_read_fields(DISP_FIELDS);
}

const StateFieldTable *disp_state_tables(int *n) {
    // Static, so the pointer returned stays valid and the caller has nothing to free.
    static const StateFieldTable table = {"display", DISP_FIELDS.data(), static_cast<int>(DISP_FIELDS.size())};
    *n = 1;
    return &table;
}
