#include "core/eng.h"

#include "display/menu_levels.h"

int input_active = 0;

bool eng_alpha_menu_active() {
    int id = menu_top_id();
    return id >= 0 && id <= 20;
}

static bool program_running = false;

void eng_set_running(bool running) { program_running = running; }
bool exec_program_running() { return program_running; }
