// Command keys: the few helpers the dispatcher and number entry share now,
// and a stand-in for the invocation of a command from a key until the full
// one (mode restrictions, argument entry, program-mode insertion) joins.
#include "core/keys.h"

#include "core/command_table.h"
#include "core/program.h"
#include "display/disp_bitmap.h"
#include "display/disp_toggles.h"
#include "display/menu_levels.h"
#include "display/redisplay.h"
#include "numbers/flags.h"

int key_menu_index(int key) { return key >= 1 && key <= 6 ? key - 1 : -1; }

// Stand-in: the command becomes pending with no argument and runs on key up.
void key_invoke_command(int command) {
    pending_command = command;
    pending_arg = CommandArg{};
}

// Stand-in: no text line is typed in program mode until ALPHA mode joins.
void key_prgm_text_end() { alpha_entry_active = false; }

void key_sst() {
    const ProgramEntry *p = prog_current();
    if (p == nullptr) return;
    if (prog_pos.offset < p->code_length - 2) {
        int offset = prog_pos.offset < 0 ? 0 : prog_pos.offset, command;
        CommandArg arg;
        if (prog_pos.offset >= 0) prog_fetch_step(&offset, &command, &arg, false, nullptr);
        prog_pos.offset = offset;
        disp_prgm_row++;
    } else {
        prog_pos.offset = -1;
        disp_prgm_row = 0;
    }
}

void key_bst() {
    const ProgramEntry *p = prog_current();
    if (p == nullptr) return;
    int line = prog_offset_to_line(prog_pos.offset);
    if (line > 0) {
        prog_pos.offset = prog_line_to_offset(line - 1);
        disp_prgm_row--;
        return;
    }
    prog_pos.offset = p->code_length - 2;
    int row = disp_rows;
    if (header_on && disp_rows > 3) row--;
    if (menu_top_id() >= 0) row--;
    disp_prgm_row = row - 1;
}

// The hold view: the normal redisplay, then the pending command's name on
// the bottom row.  The full redisplay's hold mode takes this over.
void key_redraw_pending_name() { disp_redisplay(2); }
