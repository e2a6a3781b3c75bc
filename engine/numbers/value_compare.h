// Equality of any two values and the ordered comparison of numbers and unit
// values: the tests X=Y?, X<Y? and their kin, the relations of equations,
// POS on lists and the matrix editor's search.
#pragma once

#include "numbers/errors.h"

struct Value;

// 12 when a stands in relation op to b, 13 when not; op 'E' =, 'G' >,
// 'L' <, 'g' >=, 'l' <=, any other letter 36.  a and b are reals or unit
// values (others give 4).  A real 0 on either side is compared with the
// other's number whatever its unit; otherwise unit_compare decides and its
// errors are returned.
ErrorCode val_compare_op(const Value *a, const Value *b, char op);

// Equality of values of every kind.  Reals and unit values in any mix are
// equal when val_compare_op gives 12 for 'E' (an error counts as unequal);
// other values must be of one kind and equal in content (shared bodies at
// once).  None is equal to nothing.
bool val_equal(const Value *a, const Value *b);
