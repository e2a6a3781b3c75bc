// What the ALPHA-mode keys need from the display and the solver and
// integrator selection.  key_alpha_links.cpp holds stand-ins until those
// modules provide them.
#pragma once

void alpha_show_register();                   // SHOW: ALPHA in full on the display
void alpha_select_solve_program(bool solve);  // the program selection of SOLVE or INTEG

// ---- stand-in controls (tests) -----------------------------------------------------------
extern int alpha_stub_solve_selections;   // calls of alpha_select_solve_program
