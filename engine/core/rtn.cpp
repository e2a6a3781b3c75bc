#include "core/rtn.h"

#include "numbers/variables.h"

static constexpr int RTN_STAND_IN_ROOM = 64;
static int rtn_frame_dirs[RTN_STAND_IN_ROOM];
static int rtn_frames = 0;
static int pos_dir = -1, pos_program = 0, pos_offset = -1;

bool rtn_solver_active() { return false; }
bool rtn_integrator_active() { return false; }
void rtn_forget_equation_program(int) {}

int rtn_depth() { return rtn_frames; }

bool rtn_names_dir(int dir) {
    for (int i = 0; i < rtn_frames; i++)
        if (rtn_frame_dirs[i] == dir) return true;
    return false;
}

void rtn_saved_stack_mode(int *) {}

void rtn_pop() {
    var_drop_level_locals(rtn_frames);
    if (rtn_frames > 0) rtn_frames--;
}

bool rtn_stand_in_push(int dir) {
    if (rtn_frames == RTN_STAND_IN_ROOM) return false;
    rtn_frame_dirs[rtn_frames++] = dir;
    return true;
}

int rtn_position_dir() { return pos_dir; }

void rtn_set_position(int dir, int program, int offset) {
    pos_dir = dir;
    pos_program = program;
    pos_offset = offset;
}

void rtn_get_position(int *dir, int *program, int *offset) {
    *dir = pos_dir;
    *program = pos_program;
    *offset = pos_offset;
}
