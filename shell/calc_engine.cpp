// The window layer's calls, forwarded to the engine's door one for one.
#include "calc_engine.h"

#include "vornak_engine.h"

// The tick key reaches eng_keydown unconverted, so a differing value must stop the build.
static_assert(CALC_KEY_TICK == KEY_TICK);
// calc_repeat passes the engine's kind through as it is.
static_assert(int{CALC_REPEAT_NONE} == int{REPEAT_NONE} && int{CALC_REPEAT_MOVE} == int{REPEAT_MOVE} &&
              int{CALC_REPEAT_TYPE} == int{REPEAT_TYPE} && int{CALC_REPEAT_SLOW_MOVE} == int{REPEAT_SLOW_MOVE});

void calc_init(int *rows, int *columns, int load_code, const char *path) { eng_init(rows, columns, load_code, path); }
void calc_save_state(const char *path) { eng_save_state(path); }
void calc_quit() { eng_quit(); }
void calc_repaint(int rows, int columns, int skin_flags) { eng_repaint(rows, columns, skin_flags); }
bool calc_power_cycle() { return eng_power_cycle(); }

// The engine writes its own repeat number through the pointer; callers can read it as a CalcRepeat
// only because the assertions above hold.
bool calc_keydown(int key, bool *enqueued, int *repeat) { return eng_keydown(key, enqueued, repeat); }
// The cast checks no range, so a new engine kind needs a matching enumerator and assertion.
CalcRepeat calc_repeat() { return static_cast<CalcRepeat>(eng_repeat()); }
void calc_timeout1() { eng_timeout1(); }
void calc_timeout2() { eng_timeout2(); }
bool calc_timeout3(int fired) { return eng_timeout3(fired); }

void calc_redisplay(int mode) { eng_redisplay(mode); }

void calc_import_programs(int count, const char *path) { eng_import_programs(count, path); }
bool calc_export_programs(int count, const int *indexes, const char *path) {
    return eng_export_programs(count, indexes, path);
}
// The engine's pointer is handed on without a copy, so it must go back through the call below,
// which returns it to the engine.
char *calc_program_names() { return eng_program_names(); }
void calc_free_program_names(char *names) { eng_free_program_names(names); }

// A null from the engine passes through unchanged, so callers test for it before using the text.
char *calc_copy() { return eng_copy(); }
void calc_free_text(char *text) { eng_free_text(text); }
void calc_paste(const char *utf8) { eng_paste(utf8); }
