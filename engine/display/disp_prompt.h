// The prompt of a command whose argument is being typed, and the pending
// command shown while its key is held or it waits for key-up.
//
// STAND-IN: the full prompts come with argument entry; until then the
// pending command shows its name alone and the argument prompt nothing.
#pragma once

// Argument entry (a command's argument being typed); the key handling owns
// the real state.
extern bool arg_entry_active;
extern int arg_entry_type;  // the ArgType of the command being completed

// Each draws ending on bottom_row (0: top-aligned from row 0) in at most
// max_rows rows and returns the rows used.
int disp_draw_assign_prompt(int bottom_row, int max_rows);
int disp_draw_pending_command(int bottom_row, int max_rows);
