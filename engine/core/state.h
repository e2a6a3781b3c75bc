// The state file's globals that the raw program coder shares.  Only what
// the coder needs for now; the file's reader and writer join here.
#pragma once

#include <cstdio>

// The one open stream of the state file; none when no file is open.
extern FILE *state_stream;
// Set for the whole of a save: embedded equations are then written by slot.
extern bool state_saving;
// The version of the file being read.
extern int state_version;

// The version this engine writes.
constexpr int STATE_VERSION_CURRENT = 47;
// Files before this version hold texts with the caret codes 30 and 94 swapped.
constexpr int STATE_VERSION_CARET_SWAP = 44;
