/*
 * Moves the preferences between the window's plain values and their two homes, the engine settings
 * and shell_state. The four engine switches are read from the engine but written to both. When
 * values are applied, each print file name is completed and measured, compared with the stored one
 * to decide whether an open file must close, and only then stored; the height text is parsed and
 * clamped.
 */
#include "prefs_apply.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "print_files.h"
#include "state_record.h"

PrefsDialogValues prefs_dialog_values() {
    PrefsDialogValues v;
    const ShellEngineSettings live = prefs_engine_settings();
    v.singular_matrix_error = live.singular_matrix_error;
    v.matrix_out_of_range_error = live.matrix_out_of_range_error;
    v.auto_repeat = live.auto_repeat;
    v.localized_copy_paste = live.localized_copy_paste;
    v.print_to_text = shell_state.print_to_text != 0;
    v.text_file_name = shell_state.text_file_name;
    v.print_to_gif = shell_state.print_to_gif != 0;
    v.gif_file_name = shell_state.gif_file_name;
    char height[16];
    std::snprintf(height, sizeof height, "%d", shell_state.gif_max_height);
    v.gif_max_height = height;
    return v;
}

// On failure *fixed is left untouched.
bool prefs_fix_file_name(const std::string &typed, const char *extension, std::string *fixed) {
    // The field is a C string: anything after a NUL would never be seen.
    std::string name(typed.c_str());
    const size_t n = std::strlen(extension);
    // The size test comes first because the subtraction would wrap for a name shorter than the
    // extension. "log" becomes "log.txt", while "LOG.TXT" stays.
    if (!name.empty() && (name.size() < n || strcasecmp(name.c_str() + name.size() - n, extension) != 0))
        name += extension;
    // Cutting the name to fit would print into some other file.
    if (name.size() > SHELL_STATE_NAME_SIZE - 1) return false;
    *fixed = name;
    return true;
}

int prefs_parse_max_height(const std::string &text) {
    std::string field = text.substr(0, 50);
    const char *p = field.c_str();
    while (std::isspace(static_cast<unsigned char>(*p))) p++;
    bool negative = false;
    // Compares the sign and steps past it in one go.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // An empty field, a lone sign or leading letters end here.
    if (!std::isdigit(static_cast<unsigned char>(*p))) return 256;
    // Growth stops once the value reaches 1000000, so it peaks at 9999999 (from 999999 and another
    // 9) and the cast to 32 bits below loses nothing.
    long long value = 0;
    // Saturates: a field of fifty digits is simply very large.
    for (; std::isdigit(static_cast<unsigned char>(*p)); p++)
        if (value < 1000000) value = value * 10 + (*p - '0');
    // "-5" stays negative here and is raised to the lower limit by the clamp.
    if (negative) value = -value;
    return prefs_clamp_gif_max_height(static_cast<int32_t>(value));
}

// One print file's name: fixed up (or, too long, the old one kept: false),
// and its open file closed when printing stops or the name changes other
// than in case.
static bool apply_print_file(bool on, const std::string &typed, const char *extension, char *field, bool (*is_open)(),
                             void (*close)()) {
    std::string name;
    const bool fits = prefs_fix_file_name(typed, extension, &name);
    // With the old name put back the comparison below finds no change, so a refused name closes
    // the file only if printing was also switched off.
    if (!fits) name = field;
    // Must run before the field is overwritten, as it needs the old name.
    if (is_open() && (!on || strcasecmp(name.c_str(), field) != 0)) close();
    // Stored even when only the case changed, though the file then stays open.
    std::snprintf(field, SHELL_STATE_NAME_SIZE, "%s", name.c_str());
    return fits;
}

PrefsApplyResult prefs_apply_values(const PrefsDialogValues &v) {
    PrefsApplyResult result;
    // Matched by position, so the order must follow the fields of ShellEngineSettings.
    prefs_set_engine_settings(
        {v.singular_matrix_error, v.matrix_out_of_range_error, v.auto_repeat, v.localized_copy_paste});
    shell_state.singular_matrix_error = v.singular_matrix_error;
    shell_state.matrix_out_of_range_error = v.matrix_out_of_range_error;
    shell_state.auto_repeat = v.auto_repeat;
    shell_state.localized_copy_paste = v.localized_copy_paste;

    shell_state.print_to_text = v.print_to_text;
    result.text_name_refused = !apply_print_file(v.print_to_text, v.text_file_name, ".txt", shell_state.text_file_name,
                                                 print_text_file_is_open, print_text_file_close);
    shell_state.print_to_gif = v.print_to_gif;
    // A GIF is closed through the restart function, which also resets the numbering.
    result.gif_name_refused = !apply_print_file(v.print_to_gif, v.gif_file_name, ".gif", shell_state.gif_file_name,
                                                print_gif_file_is_open, print_gif_restart);
    shell_state.gif_max_height = prefs_parse_max_height(v.gif_max_height);
    return result;
}
