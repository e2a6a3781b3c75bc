// The Preferences window's logic without the window: the values it shows,
// and what closing it does with them (there is no OK or Cancel: every change
// counts).
#pragma once

#include <string>

struct PrefsDialogValues {
    bool singular_matrix_error = false;
    bool matrix_out_of_range_error = false;
    bool auto_repeat = true;
    bool localized_copy_paste = true;
    bool print_to_text = false;
    std::string text_file_name;     // UTF-8, as typed
    bool print_to_gif = false;
    std::string gif_file_name;
    std::string gif_max_height;     // the field's text
};

// The controls' contents from the engine settings and shell_state.
PrefsDialogValues prefs_dialog_values();

// A print file name as typed, with `extension` (".txt", ".gif") appended
// unless it already ends in it (in any case); an empty name stays empty.
// False when the name with its extension would not fit the record's field
// (255 bytes): the name is then not used.
bool prefs_fix_file_name(const std::string &typed, const char *extension, std::string *fixed);

// The maximum-height field: its first 50 bytes read as a decimal number,
// 256 when there is none, kept within 16..32767.
int prefs_parse_max_height(const std::string &text);

// What closing the window does: the four engine settings, the two print
// switches and names (an open print file is closed when its printing is
// switched off or its name changes other than in case; a GIF file's
// numbering then starts again), and the maximum height.  A name too long
// for the record keeps the previous one, and the result says so.
struct PrefsApplyResult {
    bool text_name_refused = false;
    bool gif_name_refused = false;
};
PrefsApplyResult prefs_apply_values(const PrefsDialogValues &values);
