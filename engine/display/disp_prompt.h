// The prompt of a command whose argument is being typed, and the pending
// command shown while its key is held or it waits for key-up.
#pragma once

// Room a prompt or pending-command text needs.
constexpr int DISP_PROMPT_CAPACITY = 128;

// The prompt of the argument entry in progress into buffer (at least
// DISP_PROMPT_CAPACITY bytes); returns its length.
int disp_format_pending_assign(char *buffer);
// The pending command with its argument; returns its length.
int disp_format_pending_command(char *buffer);

// Each draws ending on bottom_row (0 for the pending command: top-aligned
// from row 0) in at most max_rows rows and returns the rows used.  A text
// longer than the rows keeps its end behind the ellipsis.
int disp_draw_assign_prompt(int bottom_row, int max_rows);
int disp_draw_pending_command(int bottom_row, int max_rows);
