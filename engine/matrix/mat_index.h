// INDEX and matrix-editor state read by storage (the editor itself joins here).
#pragma once

#include <cstdint>

// 0 none; 1 INDEX of a named matrix; 2 EDIT of a held object; 3 EDITN of a named matrix.
extern int32_t index_target_mode;
