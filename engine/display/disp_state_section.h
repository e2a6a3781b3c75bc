// The display's section of the state file: catalogue state of the menu
// levels, the custom and programmable menus, the geometry and bitmap, the
// skin flags, the menu-key kinds, the message rows and the pixel cursor.
#pragma once

// The size the user asked for with ROW+, COL+ or SETDS (kept with the file).
struct DispStateRecord {
    int req_rows;
    int req_cols;
};
extern DispStateRecord disp_state_record;

bool disp_write_state();
bool disp_read_state(int version);
