#include "core/state.h"

FILE *state_stream = nullptr;
bool state_saving = false;
int state_version = STATE_VERSION_CURRENT;
