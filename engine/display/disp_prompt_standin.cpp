// Stand-in for the prompts (see disp_prompt.h).
#include "core/command_table.h"
#include "core/run_loop_links.h"
#include "display/disp_bitmap.h"
#include "display/disp_prompt.h"

int arg_entry_type = 0;

int disp_draw_assign_prompt(int, int) { return 0; }

int disp_draw_pending_command(int bottom_row, int max_rows) {
    if (max_rows < 1 || !command_is_valid(pending_command)) return 0;
    const CommandEntry &e = command_table[pending_command];
    char name[16];
    int n = 0;
    // Droppable letters are drawn as the plain letters they stand for.
    for (int i = 0; i < e.name_length && n < 16; i++) {
        unsigned char c = static_cast<unsigned char>(e.name[i]);
        name[n++] = static_cast<char>(c >= 138 ? c - 128 : c);
    }
    int row = bottom_row == 0 ? 0 : bottom_row;
    disp_clear_row(row);
    disp_draw_text(0, row, name, n);
    return 1;
}
