// ALPHA-mode keys.  Stand-in until they join: keys under an ALPHA menu are
// dropped.
#include "core/keys.h"

void key_alpha_keydown(bool, int) {}
