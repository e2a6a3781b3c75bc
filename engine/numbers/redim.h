// Changing the dimensions of a real matrix, a complex matrix or a list in
// place (DIM, SIZE, the matrix editor's growing, SIMQ).  Cells keep their
// flat order: cell i stays cell i for every i both sizes hold; new cells are
// 0 (a list gets new real zeros).  A shared body is copied first, so other
// holders of it see no change.
#pragma once

#include "numbers/errors.h"

struct Value;

// 0 on success (also when nothing changes); 34 when memory runs out or the
// size is one no matrix may have (below 1, or a body beyond the constructors'
// limit), the value then unchanged; 7 for a list with columns other than 1;
// 4 for a value of another kind.  A list takes its new length as rows.
ErrorCode val_redimension(Value *v, int rows, int columns);
