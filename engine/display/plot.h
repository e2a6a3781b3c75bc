// Plotting a user's function y = f(x) over the whole display.
//
// Everything a plot needs lives in the ordinary list variable "PPAR"; every
// routine starts by reading (and, when needed, repairing) it into a
// PlotParams record and writes every change back through the setters, so
// that nothing but "PPAR" and the globals below survives between the
// evaluations of the function.
//
// Map of this header:
//   "PPAR" elements, modes and result kinds
//   the working record, the read and the setters      (plot_params.cpp)
//   set-up commands, menus and their displays          (plot_params.cpp)
//   renderer, axes and labels                          (plot_render.cpp)
//   the plot screen                                    (plot_screen.cpp)
#pragma once

#include <cstdint>

#include "core/command_arg.h"
#include "core/command_handlers.h"
#include "core/command_table.h"
#include "numbers/errors.h"
#include "numbers/real.h"
#include "vornak_engine.h"

struct Value;
struct ListValue;

// ---- "PPAR" elements, modes and result kinds ---------------------------------------------
enum PparIndex : int {
    PPAR_FUNCTION = 0,     // string (a global label) or equation
    PPAR_X_NAME = 1,       // variable that receives x; empty: x goes on the stack
    PPAR_X_ITEM = 2,       // x unit template: a unit value of number 0, or a real
    PPAR_X_MIN = 3,
    PPAR_X_MAX = 4,
    PPAR_Y_NAME = 5,       // variable solved for at each x; empty: the result is y
    PPAR_Y_ITEM = 6,
    PPAR_Y_MIN = 7,
    PPAR_Y_MAX = 8,
    PPAR_MODE = 9,         // PlotMode
    PPAR_COLUMN = 10,      // pixel column being evaluated
    PPAR_LAST_Y = 11,      // y of the previous column; NaN: start a new line
    PPAR_MARK1_X = 12,
    PPAR_MARK1_Y = 13,
    PPAR_MARK2_X = 14,
    PPAR_MARK2_Y = 15,
    PPAR_RESULT = 16,
    PPAR_RESULT_KIND = 17, // PlotResultKind
    PPAR_COUNT = 18,
};

enum PlotMode : int {
    PLOT_MODE_SCAN = 1,
    PLOT_MODE_DRAW = 2,
    PLOT_MODE_MARK1 = 3,
    PLOT_MODE_MARK2 = 4,
    PLOT_MODE_ROOT = 5,
    PLOT_MODE_INTEGRAL = 6,
};

enum PlotResultKind : int {
    PLOT_RESULT_NONE = 0,
    PLOT_RESULT_Y = 1,
    PLOT_RESULT_ROOT = 2,
    PLOT_RESULT_ROOT_NOTE = 3,
    PLOT_RESULT_SIGN_REVERSAL = 4,
    PLOT_RESULT_EXTREMUM = 5,
    PLOT_RESULT_SOLVER_FAILED = 6,
    PLOT_RESULT_INTEGRAL = 7,
};

constexpr int PLOT_NAME_MAX = 7;

// ---- the working record -------------------------------------------------------------------
struct PlotAxis {
    char name[PLOT_NAME_MAX];  // the variable's name
    uint8_t length;            // 0: no variable
    Value *unit;               // the template of element 2 or 6 (borrowed from the list)
    CalcReal min;
    CalcReal max;
};

// Filled by plot_read_ppar at the start of a routine, dropped at its end.
// The borrowed pointers follow the setters: a setter that replaces
// element 0, 2 or 6 points the record at the new element.
struct PlotParams {
    ListValue *list = nullptr;   // "PPAR" (owned by the variable)
    ErrorCode err = E_NONE;      // 0 when the record is valid
    Value *function = nullptr;   // element 0 when a string or an equation (borrowed)
    PlotAxis x{};
    PlotAxis y{};
    int mode = 0;
    int column = 0;
    CalcReal last_y = real_from_int(0);
    CalcReal mark1_x = real_from_int(0);
    CalcReal mark1_y = real_from_int(0);
    CalcReal mark2_x = real_from_int(0);
    CalcReal mark2_y = real_from_int(0);
    CalcReal result = real_from_int(0);
    int result_kind = 0;
};

// ---- the read and the setters ---------------------------------------------------------------
// Reads, repairs or creates "PPAR"; p->err tells the outcome (34 on memory).
void plot_read_ppar(PlotParams *p);
inline void plot_load_params(PlotParams *p) { plot_read_ppar(p); }

// Each false when memory runs out; the element and the record's field change
// together.
bool plot_set_ppar_object(PlotParams *p, int index, Value *value);   // takes the value; none: real 0
bool plot_set_ppar_int(PlotParams *p, int index, int n);
bool plot_set_ppar_real(PlotParams *p, int index, const CalcReal &x);
bool plot_set_ppar_unit(PlotParams *p, int index, const Value *value);  // a copy of number 0
bool plot_set_ppar_name(PlotParams *p, int index, const char *text, int length);

Value *plot_get_ppar_element(const PlotParams *p, int index);
Value *plot_get_ppar_function(const PlotParams *p);
int plot_get_ppar_axis_name(const PlotParams *p, int index, char *out);   // length, 0..7
CalcReal plot_get_ppar_real(const PlotParams *p, int index, const CalcReal &otherwise);
int plot_get_ppar_int(const PlotParams *p, int index, int otherwise);

// The function names the variable (an MVAR of the program, or a variable
// of the equation).
bool plot_function_uses(const PlotParams *p, const char *name, int length);
// A value of the axis's kind: a unit value in the axis unit, or a real.
Value *plot_axis_value(const PlotAxis &axis, const CalcReal &x);
// Appends "_" and the unit text when the axis template is a unit value.
void plot_append_unit(char *buffer, int size, int *pos, const Value *unit);

// ---- set-up commands, menus and their displays -------------------------------------------------

ErrorCode plot_open_param_menu(PlotParams *p);
// Kinds 4 (choose x), 5 (choose y), 7 (CONST); the exit kind is recorded.
ErrorCode plot_open_varmenu(int kind, int exit_kind);
ErrorCode plot_exit_to_param(int new_id, bool exit_all);
ErrorCode plot_exit_to_plot_menu(int new_id, bool exit_all);

// The plot menu's displays: -1 function and axes, 0 and 1 the function
// (a copy pushed), 2 the axes, 3 print the function's variables, 4 the
// parameter view.  Errors are shown where they arise; the result is 0.
ErrorCode plot_show_function(int kind);
ErrorCode plot_show_limit(int k);   // 0 XMIN ... 3 YMAX shown and pushed; 4 the view
void plot_show_axes(int row, PlotParams *p);
void plot_append_axis_label(char *buffer, int size, int *pos, const PlotParams *p, int axis);
void plot_validate_axes(PlotParams *p);
void plot_show_params();
// The function as the menus show it: "LABEL" or 'equation'.
int plot_function_text(const PlotParams *p, char *buffer, int size);

// ---- renderer, axes and labels ---------------------------------------------------------------------
// The renderer's record, kept in the state file and written by the plot
// files only (plot_*.cpp through display/plot_own.h); plot_reset gives each
// field its memory-clear value.
struct PlotScreenState {
    bool active = false;          // the finished plot takes the keys
    int repeat_key = 0;           // the cursor key being repeated
    int saved_depth = 0;          // top stack index after the function frame; -2 four levels
    Value *isolated_eqn = nullptr;  // owned: the solver's isolated y equation for this plot
    int label_width = 0;          // pixels of the corner label last drawn
};
namespace plot_detail { extern PlotScreenState screen; }  // written by the plot files only
inline const PlotScreenState &plot_screen() { return plot_detail::screen; }
void plot_reset();

ErrorCode plot_start(bool clear_marks);
ErrorCode plot_begin_evaluation(PlotParams *p);
ErrorCode plot_evaluate_column(PlotParams *p);
ErrorCode plot_evaluate_at(PlotParams *p, const CalcReal &x);
ErrorCode plot_render(bool failed, bool stop);
// A run of the plot's evaluations that ends before its chain does: the
// function frame that plot_begin_evaluation opened at return-stack depth
// level closes and gives the caller its stack back.  From the keyboard
// (level 0) the run's locals go and the running flag is cleared; a calling
// program's return frame goes, and with back_to_caller the position returns
// to the program's PLOT line.  Nothing when the depth is no longer level:
// the frame was closed on the way.
void plot_close_function_frame(int level, bool back_to_caller);
// The run stopped with an error inside a plot's evaluation: the frames of
// the plot's chain go and the function frame closes as above.  Nothing when
// no plot's chain is on the return stack.
void plot_abandon_after_error();

int plot_x_to_column(const PlotParams *p, const CalcReal &x);
int plot_y_to_row(const PlotParams *p, const CalcReal &y);
CalcReal plot_column_to_x(const PlotParams *p, int column);
CalcReal plot_row_to_y(const PlotParams *p, int row);
Value *plot_integral_unit(const PlotParams *p);

// Draws one axis's ticks; the texts of its first and last label are
// allocated (the caller frees them; none when out of memory).
void plot_draw_ticks(bool horizontal, int axis, const CalcReal &low, const CalcReal &high, int *first_pos,
                     int *last_pos, char **first_text, int *first_len, char **last_text, int *last_len);
// The text of n x 10^e in buf (at least 32 bytes); its length.
int plot_format_tick_text(int64_t n, int e, char *buf);
char *plot_format_tick_label(int64_t n, int e, int *length);
int plot_format_label_number(const CalcReal &x, char *buffer, int size);
// The result label of the last cursor operation (at most size bytes); draws
// the root's mark for the root kinds.
int plot_result_label_text(PlotParams *p, char *text, int size);
// Replaces the top-left corner label.
void plot_draw_corner_label(const char *text, int length);

// ---- the plot screen -------------------------------------------------------------------------------
bool plot_handle_key(int key, int *repeat);
RepeatKind plot_repeat_cursor_key();
// Registers the plot screen's keys (core/key_screens.h), the plot menus'
// exits and the renderer behind the plot marker (its re-entry and its
// abandon, core/rtn.h).  Called by the engine's registration step.
void plot_register();
int plot_move_cursor(int key, bool fast);
void plot_show_cursor_coords();
bool plot_zoom(bool in);
bool plot_replot(bool clear_marks);
bool plot_solve_between_marks();
bool plot_integrate_between_marks();
