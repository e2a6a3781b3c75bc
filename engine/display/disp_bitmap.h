// The display bitmap and everything that draws into it.
//
// One bit per pixel, pixel rows top to bottom; pixel (x, y) is the value
// 1 << (x % 8) of byte y * disp_screen().bytes_per_line + x / 8 (least significant bit
// leftmost), 1 a dark pixel.  Drawing only touches memory and grows the dirty
// rectangle; disp_flush hands that rectangle to the front end.
//
// Divisions: geometry; dirty rectangle and flush; pixels, lines and
// rectangles; large-font cells; small-font text; run indicator; message rows;
// sound gates; the pixel cursor, AGRAPH drawing and the game of life.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "numbers/real.h"
#include "vornak_chars.h"

constexpr int MESSAGE_ROWS_GRAPHICS = 9999;  // graphics own the whole display
constexpr int DISP_MIN_ROWS = 2;
constexpr int DISP_MIN_COLS = 22;
constexpr int DISP_DEFAULT_ROWS = 8;
constexpr int DISP_DEFAULT_COLS = 22;
constexpr int DISP_MAX_ROWS = 99;    // the most the layout commands ask for
constexpr int DISP_MAX_COLS = 999;

// Calculator characters the drawing code itself names.

// ---- geometry ------------------------------------------------------------------
// The geometry lives in the display's record (DisplayScreen, below).

// Points the number formatter's SHOW view at the display's rows and columns
// (numbers/real_format.h): the display's part of the registration step.
void disp_bind_numbers();

// Sets the geometry and makes a new, cleared bitmap; false when the size is
// unchanged (the bitmap and its contents are kept).  Rows and columns are
// raised to the minimum and cut to the maximum.
bool disp_set_size(int rows, int columns);
bool disp_is_ready();
// Gives the bitmap back: no display until the next disp_set_size.
void disp_release();
// All pixels clear; the whole display dirty; the pixel cursor hidden.
void disp_clear();

// ---- dirty rectangle and flush ---------------------------------------------------
struct DirtyRect {
    bool valid;  // false: the four numbers mean nothing
    int left;    // pixels; right and bottom exclusive
    int top;
    int right;
    int bottom;
};

// The front end's blit.  disp_flush and disp_repaint_all call through this
// pointer, which is host_display_blit unless a test watches the display.
using DispBlitFn = void (*)(const uint8_t *bits, int bytes_per_row, int x, int y, int width,
                            int height);
extern DispBlitFn disp_blit_fn;
// The clock and the tones, likewise host_time_ms and host_play_tone by default.
using DispClockFn = int64_t (*)();
using DispToneFn = void (*)(int n);
extern DispClockFn disp_clock_fn;
extern DispToneFn disp_tone_fn;

void disp_mark_dirty(int top, int left, int bottom, int right);
void disp_flush();
void disp_repaint_all();

// ---- pixels, lines and rectangles ------------------------------------------------
void disp_set_pixel(int x, int y);
void disp_draw_line(int x1, int y1, int x2, int y2);
void disp_fill_rect(int x, int y, int width, int height, bool set);
void disp_clear_row(int row);
// No dirty marking: the callers (the pixel cursor, LIFE) cover what they touch.
void disp_put_pixel(int x, int y, bool on);
int disp_get_pixel(int x, int y);  // 0 outside the bitmap

// ---- large font: 5 x 8 glyphs in 6 x 8 cells -----------------------------------------
const uint8_t *disp_large_glyph(int code);  // 5 column bytes, bit 0 the top row
void disp_draw_char(int column, int row, int code);
void disp_draw_text(int column, int row, const char *text, int length);
void disp_draw_block_cursor(int column, int row);

// ---- small font: variable width --------------------------------------------------
// The glyph of a code (138 and above folded with & 127) and its width.
const uint8_t *disp_small_glyph(int code, int *width);
int disp_small_text_width(const char *text, int length);
// Draws within width pixels, cut with the ellipsis; marks nothing dirty.
// Returns the pixels used.
int disp_draw_small_text(int x, int y, const char *text, int length, int width, bool right_align,
                         bool keep_end, bool clear);

// ---- run indicator ---------------------------------------------------------------
void disp_tick_run_indicator();

// ---- message rows ----------------------------------------------------------------
void disp_show_message(int row, const char *text, int length, bool flush);
void disp_clear_messages();

// ---- sound gates (flag 26) ---------------------------------------------------------
void disp_beep_error();
void disp_play_tone(int n);

// ---- the pixel cursor --------------------------------------------------------------
struct PixelCursor {
    int16_t x;       // bitmap coordinates of the centre
    int16_t y;
    uint16_t saved;  // the nine covered pixels: bit 8 the centre ... bit 0 (x, y + 2)
    bool shown;
};

// ---- the display's record ------------------------------------------------------------
// Written by the display module only (engine/display/disp_*.cpp and the
// redisplay, through display/disp_own.h); everyone else reads it here and
// changes it through the functions of this header.
struct DisplayScreen {
    int rows = 0;             // text rows, >= 2 once sized
    int cols = 0;             // text columns, >= 22; also the pixel width of a menu key
    int width = 0;            // 6 * cols - 1 pixels
    int height = 0;           // 8 * rows pixels
    int bytes_per_line = 0;   // (width + 7) / 8
    uint8_t *bitmap = nullptr;  // height * bytes_per_line bytes; null before the first size
    DirtyRect dirty = {false, 0, 0, 0, 0};  // what disp_flush hands to the front end next
    int run_col = -1;             // run indicator: -n clear row 0 first, then start at n mod cols
    uint32_t run_last_tick = 0;   // host_time_ms of the run indicator's last step
    int message_rows = 0;         // rows from the top holding messages
    std::vector<std::string> messages;  // the text last shown on each message row
    int prgm_row = 0;             // program mode's current-line row
    int prgm_current_rows = 1;    // rows the current program line took when last drawn
    PixelCursor pixel_cursor = {0, 0, 0, false};
    int req_rows = DISP_DEFAULT_ROWS;  // size asked of the front end: 2 to 99; saved
    int req_cols = DISP_DEFAULT_COLS;  // 22 to 999
};
namespace disp_detail { extern DisplayScreen screen; }  // written by the display module only
inline const DisplayScreen &disp_screen() { return disp_detail::screen; }

// Program mode's current-line row (disp_screen().prgm_row) set directly, the
// rows between the header and the menu not checked: the program editor puts
// the line where its own layout wants it.
void disp_set_prgm_row(int row);
// The message rows as the caller's screen has laid them out
// (MESSAGE_ROWS_GRAPHICS: a plot or graphics own the display); the message
// texts are kept.
void disp_set_message_rows(int rows);
// The run indicator's column (DisplayScreen::run_col: -n restarts it, ~col
// pauses and resumes it).
void disp_set_run_col(int col);
void disp_move_pixel_cursor(int x, int y, bool show);
void disp_hide_pixel_cursor();
bool disp_get_pixel_cursor(int *x, int *y);

// ---- user graphics -----------------------------------------------------------------
// A pixel coordinate from a real: rounded half away from zero, then held to
// -limit ... limit (NaN counts as limit), so that a huge value lands off the
// display on its own side instead of overflowing an int.
int disp_round_coordinate(const CalcReal &v, int limit);
// AGRAPH: the bytes as columns of 8 pixels with the top left at (column, row),
// counted from 1; combined with the display by flags 34 and 35.
void disp_agraph(const CalcReal &column, const CalcReal &row, const char *bytes, int count);
// One generation of the game of life over the whole bitmap; false (display
// unchanged) when the copy cannot be allocated.  Repaints the whole display.
bool disp_life_generation();
