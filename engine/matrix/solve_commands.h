// The commands that choose the function the root solver and the integrator
// work on: PGMSLV and PGMINT take a global program label.
#pragma once

#include "core/command_table.h"

// EQNSLV and EQNINT take an equation (a variable or a stack level holding
// one): the function becomes a copy of it.
ErrorCode cmd_eqnslv(CommandArg *arg);
ErrorCode cmd_eqnint(CommandArg *arg);
// SOLVE name: the variable's value and X are the two guesses.
ErrorCode cmd_solve(CommandArg *arg);
// The solver menu's key for a variable: its value and the guess remembered
// for it by the menu's store.
ErrorCode cmd_solve_menu(CommandArg *arg);

// INTEG name: integrates over the variable between LLIM and ULIM.
ErrorCode cmd_integ(CommandArg *arg);
// The forms the solver's and integrator's program catalogues run: the
// program must declare MVAR variables (else 23); its variable menu opens.
ErrorCode cmd_pgmslv_menu(CommandArg *arg);
ErrorCode cmd_pgmint_menu(CommandArg *arg);
// The forms the equation list runs with the chosen equation (its program in
// directory 1): it must name a variable (else 23); its variable menu opens.
ErrorCode cmd_eqnslv_menu(CommandArg *arg);
ErrorCode cmd_eqnint_menu(CommandArg *arg);
// Leaving the solver's or integrator's variable menu (next -1 and not
// forced: back to the program catalogue or the equation list), and the
// integration limits menu (back to the integrator's variable menu).
ErrorCode solve_exit_var_menu(int next, bool forced);
ErrorCode integ_exit_var_menu(int next, bool forced);
ErrorCode integ_exit_limits_menu(int next, bool forced);
// Installs the three exits above, the solver and the integrator behind
// their markers and the solver's "program freed" notice (core/rtn.h): the
// engine's registration step.
void solve_register();

// The solver's (integrator's) function becomes the program label name (up to
// 7 bytes); a chosen equation is dropped.
void solve_set_program(const char *name, int length);
void integ_set_program(const char *name, int length);
