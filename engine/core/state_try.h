// W(field): inside a function that returns bool, gives up with false when a
// field of the state file failed to be written or read.  The state file's
// writers and readers use it, so that a sequence of fields reads as a list.
#pragma once

#define W(x) \
    if (!(x)) return false
