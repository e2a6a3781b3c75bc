// The mode commands: display format (FIX, SCI, ENG, ALL), angle mode (DEG,
// RAD, GRAD), complex form (RECT, POLAR), the beeper (QUIET), complex
// results (CPXRES, REALRES), what the custom menu shows (KEYASN, LCLBL), the
// radix mark (RDX., RDX,) and NULL.  Every mode lives in the flags: these
// only write them, tell the front end about the angle annunciators, and
// trace-print X so that a TRACE print-out shows X in the new format.
#pragma once

#include "core/command_table.h"
#include "numbers/errors.h"

// FIX, SCI and ENG take n, 0 to 11 (more only through IND): 5 for a stack
// register or above 11, 1 for a name, the resolution errors of IND forms.
// QUIET is flag 26 inverted.  NULL is what a held key's command becomes when
// the hold cancels it.
