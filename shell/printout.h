// The print-out kept in memory: the paper as pixels (every printer dot is
// 2 by 2 pixels) and a log of what was printed, fed by host_print.
#pragma once

#include <cstdint>
#include <vector>

constexpr int PRINTOUT_RING_ROWS = 9000;      // pixel rows; holds at most 8998
constexpr int PRINTOUT_ROW_BYTES = 36;        // 286 pixels used
constexpr int PRINTOUT_DOTS = 143;            // printer dots a row
constexpr int PRINTOUT_HISTORY_BYTES = 12551;
constexpr int PRINTOUT_HISTORY_ROWS_MAX = 4499;

extern std::vector<uint8_t> printout_ring;     // PRINTOUT_RING_ROWS * PRINTOUT_ROW_BYTES
extern int printout_ring_head, printout_ring_tail;
extern std::vector<uint8_t> printout_history;  // PRINTOUT_HISTORY_BYTES, circular
extern int printout_history_head, printout_history_tail, printout_history_rows;

// Allocates both buffers, empty.
void printout_init();
// Pixel rows in the ring.
int printout_ring_count();
// Bytes in the history.
int printout_history_count();

// What host_print does with a line: plots text == null (a graphic) or a
// text line's rendering into the ring and logs it in the history.
// bits: height printer rows of bytes_per_row bytes, dot j = bit j % 8 of
// byte j / 8; (x, y) the rectangle's origin, width at most 143 dots.
void printout_add(const char *text, int length, const uint8_t *bits, int bytes_per_row, int x, int y,
                  int width, int height);
