// Stand-in for the state file's content until its reader and writer join:
// nothing is read (a file reads like one that holds only its magic, so it is
// renamed back untouched) and nothing is written.
#include "core/state_file.h"


bool state_load_file(bool *only_magic, bool *too_new) {
    *only_magic = true;
    *too_new = false;
    return false;
}

bool state_save_file() { return state_stream != nullptr; }
