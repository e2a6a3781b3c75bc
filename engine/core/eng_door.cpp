// The door's names for services whose engine-side names the engine's own
// modules call: each door function only forwards, so the front end sees one
// name per service and the engine keeps its module prefixes.
#include "vornak_engine.h"

#include "core/clipboard.h"
#include "core/entry.h"
#include "core/exec.h"
#include "core/rawprog.h"
#include "display/disp_bitmap.h"
#include "display/redisplay.h"
#include "matrix/linalg.h"

bool eng_program_running() { return exec_program_running(); }

// ---- preferences: the variables stay with the modules that read them -------------
bool eng_get_localized_copy_paste() { return clip_prefs().localized_copy_paste; }
void eng_set_localized_copy_paste(bool on) { clip_set_localized_copy_paste(on); }
bool eng_get_singular_matrix_error() { return mat_error_prefs().singular_is_error; }
void eng_set_singular_matrix_error(bool on) { mat_set_singular_is_error(on); }
bool eng_get_matrix_out_of_range_error() { return mat_error_prefs().out_of_range_is_error; }
void eng_set_matrix_out_of_range_error(bool on) { mat_set_out_of_range_is_error(on); }
bool eng_get_auto_repeat() { return entry_prefs().auto_repeat_enabled; }
void eng_set_auto_repeat(bool on) { entry_set_auto_repeat(on); }

void eng_beep_error() { disp_beep_error(); }
void eng_redisplay(int mode) { disp_redisplay(mode); }

// ---- raw program files ---------------------------------------------------------------
void eng_import_programs(int count, const char *path) { rawprog_import(count, path); }
bool eng_export_programs(int count, const int *indexes, const char *path) {
    return rawprog_export(count, indexes, path);
}
char *eng_program_names() { return rawprog_list_names(); }
void eng_free_program_names(char *names) { rawprog_free_names(names); }

// ---- clipboard -----------------------------------------------------------------------
char *eng_copy() { return clip_copy(); }
void eng_free_text(char *text) { clip_free_text(text); }
void eng_paste(const char *utf8) { clip_paste(utf8); }
