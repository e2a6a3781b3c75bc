// The engine as the window layer sees it: the calls it makes and the
// constants it needs, under the shell's own names.  The window layer
// (shell/qt/) includes this and never an engine header, so the engine's
// door can change without the Qt classes noticing; calc_engine.cpp, which
// sees both, checks that every constant here equals the engine's.
#pragma once

// ---- life cycle -------------------------------------------------------------------------
// load_code 1 a state is expected, 0 first start, 2 the record was damaged
// and no state file exists; rows and columns get the display size the
// state asks for.
void calc_init(int *rows, int *columns, int load_code, const char *path);
void calc_save_state(const char *path);   // a failure is shown as a message
void calc_quit();
void calc_repaint(int rows, int columns, int skin_flags);   // skin_flags -1: unchanged
bool calc_power_cycle();   // true: a program runs (start the runner)

// ---- keys and timers ----------------------------------------------------------------------
constexpr int CALC_KEY_TICK = 0;   // the runner's key: go on running
// How a held key repeats, as calc_keydown's *repeat and calc_repeat's answer.
enum CalcRepeat : int {
    CALC_REPEAT_NONE = 0,
    CALC_REPEAT_MOVE = 1,        // a long first wait, then 200 ms
    CALC_REPEAT_TYPE = 2,        // 100 ms
    CALC_REPEAT_SLOW_MOVE = 3,   // 500 ms
};
// Each returns keep-running: the runner goes on with CALC_KEY_TICK while it is true.
bool calc_keydown(int key, bool *enqueued, int *repeat);
CalcRepeat calc_repeat();   // the kind to continue with, CALC_REPEAT_NONE to stop
void calc_timeout1();       // the key held 250 ms
void calc_timeout2();       // held 1.75 s more
bool calc_timeout3(int fired);

// ---- the display --------------------------------------------------------------------------
void calc_redisplay(int mode);   // mode 0: all of it

// ---- raw program files --------------------------------------------------------------------
void calc_import_programs(int count, const char *path);   // count 0: all; failures are shown
bool calc_export_programs(int count, const int *indexes, const char *path);
// A 4-byte count (high byte first), then one NUL-terminated UTF-8 entry a
// program; free with calc_free_program_names.
char *calc_program_names();
void calc_free_program_names(char *names);

// ---- clipboard ----------------------------------------------------------------------------
char *calc_copy();   // UTF-8, free with calc_free_text; null when nothing can be copied
void calc_free_text(char *text);
void calc_paste(const char *utf8);
