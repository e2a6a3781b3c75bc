// The display's size as asked for and the layout commands: WIDTH, HEIGHT,
// GETDS report the actual size; ROW+, ROW-, COL+, COL- and SETDS ask the
// front end for a new one (it answers by repainting at the size its skin
// settles on); HEADER, 1LINE, NLINE, LTOP, ATOP, HFLAGS, HPOLAR and STK
// switch what the redisplay shows.
#pragma once

#include "core/command_arg.h"
#include "core/command_table.h"
#include "numbers/errors.h"

// The requested size is disp_screen().req_rows / req_cols (display/disp_bitmap.h).

// The front end's resize; host_resize_display unless a test watches it.
using DispResizeFn = void (*)(int rows, int columns);
extern DispResizeFn disp_resize_fn;

// Steps the requested rows or columns, with the message on row 0 and the
// request; at a limit only the limit message.  Always 0.
ErrorCode disp_step_req_rows(int delta);
ErrorCode disp_step_req_cols(int delta);

// The layout switches as a memory clear leaves them: HEADER and NLINE on.
void disp_reset_layout();
// The size to ask of the front end, unchecked (a fresh start's default).
void disp_set_requested_size(int rows, int cols);
