// The variables an equation names, as the variable menu shows them: the
// names its tree reads as global variables, header parameters first.
#pragma once

#include <string>
#include <vector>

struct EquationValue;

constexpr int EQN_MENU_NAME_MAX = 7;

// The names the equation reads as global variables, header parameters first;
// none when memory ran out.
std::vector<std::string> eqn_get_variables(const EquationValue *eqn);

// The equation names at least one variable.
bool eqn_has_variables(const EquationValue *eqn);
// The equation is an equality (its text holds "=").
bool eqn_has_equals(const EquationValue *eqn);
// *parameters: the names of a NAME(P1:...): header, or the variable count
// without one; *variables: the variable count.
void eqn_count_variables(const EquationValue *eqn, int *parameters, int *variables);
// One row of the equation's variable menu.  mode 1: "EVAL" first on row 0,
// mode 2: "STK" first, 0: names only.  *row is clamped to the last row; the
// six labels (cut to 7 bytes) and lengths are filled, 0 after the last.
// Gives the row count (at least 1).
int eqn_fill_variable_menu_row(const EquationValue *eqn, int mode, int *row,
                               char labels[6][EQN_MENU_NAME_MAX], int lengths[6]);
