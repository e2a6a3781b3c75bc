// The display's section of the state file: catalogue state of the menu
// levels, the custom and programmable menus, the geometry and bitmap, the
// skin flags, the menu-key kinds, the message rows and the pixel cursor.
#pragma once

// The size the user asked for with ROW+, COL+ or SETDS is disp_screen().req_rows and
// disp_screen().req_cols (disp_geometry_commands.h), kept with the file.
bool disp_write_state();
bool disp_read_state(int version);

struct StateFieldTable;
// The section's table of fields (*n gets 1).
const StateFieldTable *disp_state_tables(int *n);
