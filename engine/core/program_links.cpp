// Stand-ins for the display and the equation references behind the
// declarations of program_links.h; the real modules replace the bodies.
#include "core/program_links.h"

#include "display/disp_error.h"

#include "equations/eqn_data.h"
#include "numbers/directory.h"
#include "numbers/value.h"

void prog_show_error(ErrorCode code) { disp_show_error(code); }
void prog_refresh_varmenu() {}

void prog_equation_ref_add(int slot) {
    Directory *d = dir_equations;
    if (slot < 0 || slot >= d->program_capacity) return;
    if (EqnRecord *r = d->programs[slot].equation) r->refcount++;
}

void prog_equation_ref_drop(int slot) { val_release_equation_slot(slot); }
