// The settings record's file: fields at fixed little-endian offsets (never
// the struct's memory image, whose padding and bool size are the compiler's).
#include "state_record.h"

#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include "file_io.h"
#include "skin_paths.h"
#include "vornak_engine.h"

// Static storage starts out zeroed, so fields that a short first record does not reach read as
// zero or empty.
ShellState shell_state;

ShellEngineSettings prefs_engine_settings() {
    // The values fill ShellEngineSettings by position, so their order must follow its fields; four
    // bools in the wrong order would still compile.
    return {eng_get_singular_matrix_error(), eng_get_matrix_out_of_range_error(), eng_get_auto_repeat(),
            eng_get_localized_copy_paste()};
}

void prefs_set_engine_settings(const ShellEngineSettings &settings) {
    eng_set_singular_matrix_error(settings.singular_matrix_error);
    eng_set_matrix_out_of_range_error(settings.matrix_out_of_range_error);
    eng_set_auto_repeat(settings.auto_repeat);
    eng_set_localized_copy_paste(settings.localized_copy_paste);
}

namespace {

// These positions are the file format: moving one makes existing files read wrongly. Each name
// takes 256 bytes (548 + 256 = 804), byte 527 is unused, and the last field ends at 1068 + 4 =
// 1072, which is SHELL_STATE_LENGTH.
enum Offset {
    OFF_PRINT_TO_TEXT = 0,
    OFF_PRINT_TO_GIF = 4,
    OFF_TEXT_FILE = 8,
    OFF_GIF_FILE = 264,
    OFF_GIF_MAX_HEIGHT = 520,
    OFF_MAIN_ORIGIN_KNOWN = 524,
    OFF_PRINT_GEOMETRY_KNOWN = 525,
    OFF_PRINT_WINDOW_OPEN = 526,
    OFF_MAIN_X = 528,
    OFF_MAIN_Y = 532,
    OFF_PRINT_X = 536,
    OFF_PRINT_Y = 540,
    OFF_PRINT_HEIGHT = 544,
    OFF_SKIN_NAME = 548,
    OFF_STATE_NAME = 804,
    OFF_SINGULAR = 1060,
    OFF_OUT_OF_RANGE = 1061,
    OFF_AUTO_REPEAT = 1062,
    OFF_LOCALIZED = 1063,
    OFF_MAIN_WIDTH = 1064,
    OFF_MAIN_HEIGHT = 1068,
};

void put32(uint8_t *p, int32_t v) {
    // Shifting the unsigned value gives the same bytes on every machine: -2 is stored as FE FF FF
    // FF.
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t get32(const uint8_t *p) {
    uint32_t u = 0;
    // Each byte is widened to 32 bits unsigned before the shift; as a plain int, a byte of 0x80 or
    // more would be shifted into the sign bit.
    for (int i = 0; i < 4; i++) u |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

void encode_record(const ShellState &s, uint8_t *r) {
    // Clears the unused byte 527 too, so nothing left over in the caller's buffer reaches the
    // file.
    std::memset(r, 0, SHELL_STATE_LENGTH);
    put32(r + OFF_PRINT_TO_TEXT, s.print_to_text);
    put32(r + OFF_PRINT_TO_GIF, s.print_to_gif);
    std::memcpy(r + OFF_TEXT_FILE, s.text_file_name, SHELL_STATE_NAME_SIZE);
    std::memcpy(r + OFF_GIF_FILE, s.gif_file_name, SHELL_STATE_NAME_SIZE);
    put32(r + OFF_GIF_MAX_HEIGHT, s.gif_max_height);
    r[OFF_MAIN_ORIGIN_KNOWN] = s.main_origin_known;
    r[OFF_PRINT_GEOMETRY_KNOWN] = s.print_geometry_known;
    r[OFF_PRINT_WINDOW_OPEN] = s.print_window_open;
    put32(r + OFF_MAIN_X, s.main_x);
    put32(r + OFF_MAIN_Y, s.main_y);
    put32(r + OFF_PRINT_X, s.print_x);
    put32(r + OFF_PRINT_Y, s.print_y);
    put32(r + OFF_PRINT_HEIGHT, s.print_height);
    std::memcpy(r + OFF_SKIN_NAME, s.skin_name, SHELL_STATE_NAME_SIZE);
    std::memcpy(r + OFF_STATE_NAME, s.state_name, SHELL_STATE_NAME_SIZE);
    r[OFF_SINGULAR] = s.singular_matrix_error;
    r[OFF_OUT_OF_RANGE] = s.matrix_out_of_range_error;
    r[OFF_AUTO_REPEAT] = s.auto_repeat;
    r[OFF_LOCALIZED] = s.localized_copy_paste;
    put32(r + OFF_MAIN_WIDTH, s.main_width);
    put32(r + OFF_MAIN_HEIGHT, s.main_height);
}

void copy_name(char *dest, const uint8_t *src) {
    std::memcpy(dest, src, SHELL_STATE_NAME_SIZE);
    // The file's text fields need not end in NUL; they are used as C strings.
    dest[SHELL_STATE_NAME_SIZE - 1] = 0;
}

void decode_record(const uint8_t *r, ShellState *s) {
    s->print_to_text = get32(r + OFF_PRINT_TO_TEXT);
    s->print_to_gif = get32(r + OFF_PRINT_TO_GIF);
    copy_name(s->text_file_name, r + OFF_TEXT_FILE);
    copy_name(s->gif_file_name, r + OFF_GIF_FILE);
    s->gif_max_height = get32(r + OFF_GIF_MAX_HEIGHT);
    // Only the lowest bit of a flag byte counts, so a stored 2 reads as false.
    s->main_origin_known = r[OFF_MAIN_ORIGIN_KNOWN] & 1;
    s->print_geometry_known = r[OFF_PRINT_GEOMETRY_KNOWN] & 1;
    s->print_window_open = r[OFF_PRINT_WINDOW_OPEN] & 1;
    s->main_x = get32(r + OFF_MAIN_X);
    s->main_y = get32(r + OFF_MAIN_Y);
    s->print_x = get32(r + OFF_PRINT_X);
    s->print_y = get32(r + OFF_PRINT_Y);
    s->print_height = get32(r + OFF_PRINT_HEIGHT);
    copy_name(s->skin_name, r + OFF_SKIN_NAME);
    copy_name(s->state_name, r + OFF_STATE_NAME);
    s->singular_matrix_error = r[OFF_SINGULAR] & 1;
    s->matrix_out_of_range_error = r[OFF_OUT_OF_RANGE] & 1;
    s->auto_repeat = r[OFF_AUTO_REPEAT] & 1;
    s->localized_copy_paste = r[OFF_LOCALIZED] & 1;
    s->main_width = get32(r + OFF_MAIN_WIDTH);
    s->main_height = get32(r + OFF_MAIN_HEIGHT);
}

}  // namespace

// The caller must supply all 1088 bytes; the array size in the parameter is not enforced by the
// language.
void prefs_encode(const ShellState &state, uint8_t out[16 + SHELL_STATE_LENGTH]) {
    put32(out, SHELL_STATE_MAGIC);
    // prefs_read_state_file does not look at this word.
    put32(out + 4, 27);
    put32(out + 8, SHELL_STATE_LENGTH);
    put32(out + 12, SHELL_STATE_VERSION);
    encode_record(state, out + 16);
}

bool prefs_read_state_file(FILE *file) {
    uint8_t header[16];
    if (io_fread(header, 1, sizeof header, file) != sizeof header) return false;
    int32_t length = get32(header + 8);
    int32_t version = get32(header + 12);
    // Records newer than this program knows are refused. Negative versions are refused as well,
    // because -1 has its own meaning in prefs_apply_defaults.
    if (get32(header) != SHELL_STATE_MAGIC || version < 0 || version > SHELL_STATE_VERSION) return false;
    // The stored length is only a request: -5 reads nothing, 1064 reads up to the window size, and
    // 5000 is cut to 1072 so that the read cannot overrun record.
    size_t want = length < 0 ? 0 : length > SHELL_STATE_LENGTH ? SHELL_STATE_LENGTH : static_cast<size_t>(length);
    uint8_t record[SHELL_STATE_LENGTH];
    encode_record(shell_state, record);   // the bytes not read keep what they held
    if (io_fread(record, 1, want, file) != want) return false;
    // Decoding waits until the whole read has succeeded, so a truncated file leaves shell_state as
    // it was.
    decode_record(record, &shell_state);
    // Must follow the decoding, since it overwrites fields whose bytes an older record did not
    // define.
    prefs_apply_defaults(version);
    // A GIF shorter than one text line would make a file per printed line.
    shell_state.gif_max_height = prefs_clamp_gif_max_height(shell_state.gif_max_height);
    // The name becomes a file name in the support folder: one that could
    // lead elsewhere, or not fit with its suffix, is not used.
    if (!app_state_name_is_safe(shell_state.state_name))
        std::snprintf(shell_state.state_name, sizeof shell_state.state_name, "%s", "Untitled");
    return true;
}

int32_t prefs_clamp_gif_max_height(int32_t rows) {
    return rows < GIF_MAX_HEIGHT_MIN ? GIF_MAX_HEIGHT_MIN : rows > GIF_MAX_HEIGHT_MAX ? GIF_MAX_HEIGHT_MAX : rows;
}

void prefs_apply_defaults(int version) {
    ShellState &s = shell_state;
    // Each case sets what its version lacked and falls through to the later ones, so the order of
    // the cases matters. Version 3 gets localized_copy_paste and the main size, version 4 only the
    // size, version 5 nothing, and -1 runs through the whole ladder. A new field needs a new case
    // at the end and a higher SHELL_STATE_VERSION.
    switch (version) {
    case -1:
        s.print_to_text = 0;
        s.print_to_gif = 0;
        s.text_file_name[0] = 0;
        s.gif_file_name[0] = 0;
        s.gif_max_height = 256;
        s.main_origin_known = false;
        s.print_geometry_known = false;
        s.skin_name[0] = 0;
        [[fallthrough]];
    case 0:
        std::snprintf(s.state_name, sizeof s.state_name, "%s", "Untitled");
        [[fallthrough]];
    case 1:
        s.singular_matrix_error = false;
        s.matrix_out_of_range_error = false;
        s.auto_repeat = true;
        [[fallthrough]];
    case 2:
    case 3:
        s.localized_copy_paste = true;
        [[fallthrough]];
    case 4:
        s.main_width = 0;
        s.main_height = 0;
        break;
    default:
        break;
    }
}

bool prefs_write_state_file(FILE *file) {
    // Changes made while the program runs are in the engine only; without this copy the file would
    // get back the values of the last load.
    const ShellEngineSettings live = prefs_engine_settings();
    shell_state.singular_matrix_error = live.singular_matrix_error;
    shell_state.matrix_out_of_range_error = live.matrix_out_of_range_error;
    shell_state.auto_repeat = live.auto_repeat;
    shell_state.localized_copy_paste = live.localized_copy_paste;
    uint8_t bytes[16 + SHELL_STATE_LENGTH];
    prefs_encode(shell_state, bytes);
    if (io_fwrite(bytes, 1, 16, file) != 16) return false;
    return io_fwrite(bytes + 16, 1, SHELL_STATE_LENGTH, file) == SHELL_STATE_LENGTH;
}

static PrefsOutcome read_or_default(const std::string &path) {
    FILE *file = path.empty() ? nullptr : io_fopen(path.c_str(), "rb");
    // Any failure to open counts as no record, not just a missing file.
    if (file == nullptr) {
        prefs_apply_defaults(-1);
        return PREFS_NONE;
    }
    bool ok = prefs_read_state_file(file);
    io_fclose(file);
    if (ok) return PREFS_READ;
    // A refused file has changed nothing in shell_state, so the defaults are set here just as when
    // there is no file.
    prefs_apply_defaults(-1);
    return PREFS_BAD;
}

PrefsOutcome prefs_load(const std::string &path) {
    const PrefsOutcome outcome = read_or_default(path);
    const ShellState &s = shell_state;
    // Runs for every outcome, so the engine gets the defaults even when the record is missing or
    // bad.
    prefs_set_engine_settings(
        {s.singular_matrix_error, s.matrix_out_of_range_error, s.auto_repeat, s.localized_copy_paste});
    return outcome;
}

// The folder's entry of a renamed file reaches the disk only when the
// folder itself is synced.
static void sync_folder_of(const std::string &path) {
    size_t slash = path.rfind('/');
    // "/a/state" gives "/a", "/state" gives "/", and a bare "state" gives the current folder.
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = io_open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing here does not fail the save: the rename has already taken place.
    if (fd < 0) return;
    (void)io_fsync(fd);
    io_close(fd);
}

bool prefs_save(const std::string &path) {
    if (path.empty()) return false;
    // The temporary file shares the folder of path, so the rename does not cross file systems. The
    // name is fixed, and a file left by an interrupted save is simply overwritten.
    std::string temp = path + ".tmp";
    FILE *file = io_fopen(temp.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = prefs_write_state_file(file);
    // On the disk before the rename: a power cut must find the old record
    // or the whole new one.
    ok = ok && io_fflush(file) == 0 && io_fsync(fileno(file)) == 0;
    // Closing comes first in the condition, so the file is closed even when writing failed, and an
    // error reported only at the close still stops the rename.
    ok = io_fclose(file) == 0 && ok;
    if (ok && io_rename(temp.c_str(), path.c_str()) == 0) {
        sync_folder_of(path);
        return true;
    }
    io_remove(temp.c_str());
    return false;
}

int prefs_start_code(PrefsOutcome outcome, bool state_file_exists) {
    // An existing state file outweighs the record: PREFS_BAD gives 1 with one and 2 without,
    // PREFS_NONE gives 1 or 0.
    if (outcome == PREFS_READ || state_file_exists) return 1;
    return outcome == PREFS_BAD ? 2 : 0;
}

AppSupportPaths app_support_paths() {
    AppSupportPaths paths;
    std::string folder = app_support_folder_path();
    // Returns the paths still empty, which prefs_load takes as no file and prefs_save as a
    // failure.
    if (folder.empty() || !app_support_folder_ensure(folder)) return paths;
    paths.folder = folder;
    paths.state = app_support_file(folder, "state");
    paths.print = app_support_file(folder, "print");
    paths.keymap = app_support_file(folder, "keymap.txt");
    return paths;
}

// The engine saves through "<name>.vnx.<16 digits>.crash": all of it must
// fit one file name.
bool app_state_name_is_safe(const char *name) {
    return app_file_name_is_safe(name, ".vnx.0000000000000000.crash");
}

// Names are compared without regard to case, as on the disks the states
// were first kept on: "Old.VNX" is the file of the state Old (and of old).
std::string app_state_file_path(const std::string &folder, const char *name) {
    if (folder.empty() || !app_state_name_is_safe(name)) return std::string();
    const std::string file = std::string(name) + ".vnx";
    const std::string exact = folder + "/" + file;
    struct stat st;
    // An exact match wins over spellings that differ in case and saves the scan. lstat does not
    // follow links, so even a link whose target is gone counts as existing.
    if (lstat(exact.c_str(), &st) == 0) return exact;
    std::string found;
    if (DIR *dir = opendir(folder.c_str())) {
        while (struct dirent *entry = readdir(dir)) {
            // If several spellings match, the first one readdir returns is taken, and that order
            // is not defined.
            if (strcasecmp(entry->d_name, file.c_str()) == 0) {
                found = folder + "/" + entry->d_name;
                break;
            }
        }
        closedir(dir);
    }
    // With no file found, the result is the path a new state of this name would get, so a
    // non-empty result does not mean that the file exists.
    return found.empty() ? exact : found;
}
