// Going to a new program at the end of the current directory.
#include "core/program.h"
#include "core/program_state_own.h"
#include "core/program_code.h"
#include "core/display_calls.h"
#include "memory/directory.h"
#include "memory/flags.h"

// Moves the program position to an empty program at the end of the current directory, reusing the
// last one if it is already empty and force is not set. Unless a load is in progress, the return
// stack is cleared first, and in program mode a listing of another directory can end the call with
// just a change of directory. A new entry is counted and made current before prog_store_step
// writes its END; if that fails, count and position are put back.
bool prog_goto_new_program(bool force) {
    Directory *d = dir_current();
    if (d == nullptr) return false;
    if (!prog_state_own().loading) {
        dir_clear_return_stack();
        // In program mode the listing shows a program of another directory:
        // GTO .. first takes the user to that directory.
        Directory *shown = dir_by_id(prog_state_own().pos.dir);
        if (flag_is_set(FLAG_PROGRAM_MODE) && prog_state_own().pos.dir != 1 && shown != nullptr && shown != d &&
            prog_state_own().pos.program >= 0 && prog_state_own().pos.program < shown->program_count) {
            dir_set_current(shown);
            return true;
        }
    }
    if (!force && d->program_count > 0) {
        const ProgramEntry &last = d->programs[d->program_count - 1];
        // An END as the very first step means the program holds nothing else.
        if (last.code != nullptr && last.code_length >= 2 && prog_code_is_end(last.code)) {
            prog_state_own().pos = ProgramPosition{d->id, d->program_count - 1, -1};
            return true;
        }
    }
    if (!dir_grow_programs(d, 1)) {
        prog_show_error(E_INSUFFICIENT_MEMORY);
        return false;
    }
    const ProgramPosition saved = prog_state_own().pos;
    const int index = d->program_count++;
    d->programs[index] = dir_program_fresh();
    prog_state_own().pos = ProgramPosition{d->id, index, -1};
    CommandArg none;
    if (!prog_store_step(0, CMD_END, &none, nullptr)) {
        d->program_count--;
        prog_state_own().pos = saved;
        return false;
    }
    prog_state_own().pos.offset = -1;
    return true;
}
