// The writable view of the table of directories: for directory.cpp and the
// state file's reader, which rebuilds the tree in place.  Everyone else
// reads dir_state(), dir_current(), dir_home_dir() and the like.
#pragma once

#include "memory/directory.h"

inline DirectoryTable &dir_state_own() { return dir_detail::table; }
