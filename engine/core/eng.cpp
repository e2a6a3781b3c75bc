#include "core/eng.h"
#include "core/exec.h"

#include "display/menu_levels.h"

int input_active = 0;

bool eng_alpha_menu_active() {
    int id = menu_top_id();
    return id >= 0 && id <= 20;
}

void eng_set_running(bool running) { exec_running = running; }
