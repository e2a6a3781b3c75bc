// Program memory's calls into the display and the equation records.
#include "core/program_links.h"

#include "display/disp_error.h"
#include "display/menu_user.h"

#include "equations/eqn_data.h"
#include "memory/directory.h"
#include "numbers/value.h"

void prog_show_error(ErrorCode code) { disp_show_error(code); }
// A stored or deleted step may add or remove the open menu's MVAR steps, or
// its label: the keys are drawn again (a menu left without variables closes).
void prog_refresh_varmenu() { menu_draw_varmenu(); }

void prog_equation_ref_add(int slot) {
    Directory *d = dir_equations_dir();
    if (slot < 0 || slot >= d->program_capacity) return;
    if (EqnRecord *r = d->programs[slot].equation) r->refcount++;
}

void prog_equation_ref_drop(int slot) { val_release_equation_slot(slot); }
