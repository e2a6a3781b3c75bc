// Stand-in for the beginning of a program-mode text line until the command
// keys provide it (with key_prgm_text_end, which then stores the line).
#include "core/keys.h"

#include "core/program.h"
#include "core/program_code.h"
#include "display/disp_bitmap.h"
#include "numbers/directory.h"

char prgm_text[PRGM_TEXT_SIZE];
int prgm_text_length = 0;

bool key_prgm_text_begin() {
    ProgramEntry *e = prog_current();
    if (e == nullptr || dir_current == nullptr || prog_pos.dir != dir_current->id ||
        (e->flags & PROG_FLAG_LOCKED))
        return false;
    pending_saved_offset = prog_pos.offset;
    pending_saved_row = disp_prgm_row;
    if (prog_pos.offset < 0) prog_pos.offset = 0;
    else if (!prog_code_is_end(e->code + prog_pos.offset))
        prog_pos.offset += prog_step_length(prog_pos.dir, prog_pos.program, prog_pos.offset);
    disp_prgm_row++;
    prgm_text_length = 0;
    alpha_entry_active = true;
    return true;
}
