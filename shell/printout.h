// The print-out kept in memory: the paper as pixels (every printer dot is
// 2 by 2 pixels) and a log of what was printed, fed by host_print; its file
// in the support folder; its text rendering for Copy and the text print file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int PRINTOUT_RING_ROWS = 9000;      // pixel rows; holds at most 8998
constexpr int PRINTOUT_ROW_BYTES = 36;        // 286 pixels used
constexpr int PRINTOUT_PIXELS = 286;
constexpr int PRINTOUT_DOTS = 143;            // printer dots a row
constexpr int PRINTOUT_HISTORY_BYTES = 12551;
constexpr int PRINTOUT_HISTORY_ROWS_MAX = 4499;

extern std::vector<uint8_t> printout_ring;     // PRINTOUT_RING_ROWS * PRINTOUT_ROW_BYTES
extern int printout_ring_head, printout_ring_tail;
extern std::vector<uint8_t> printout_history;  // PRINTOUT_HISTORY_BYTES, circular
extern int printout_history_head, printout_history_tail, printout_history_rows;

// Allocates both buffers, empty.
void printout_init();
// Empties ring and history (Clear Print-Out).
void printout_clear();
// Pixel rows in the ring.
int printout_ring_count();
// Bytes in the history.
int printout_history_count();
// Whether pixel `pixel` (0..285) of ring row `row` (0..8999) is black.
bool printout_pixel(int row, int pixel);

// What the print-out window needs after a print: the pixel row where the new
// rows begin, the count after printing before any wrap, the printer rows added.
struct PrintoutUpdate {
    int first, count, added;
};

// Plots text == null (a graphic) or a text line's rendering into the ring
// and logs it in the history.  bits: height printer rows of bytes_per_row
// bytes, dot j = bit j % 8 of byte j / 8; (x, y) the rectangle's origin,
// width at most 143 dots.
PrintoutUpdate printout_add(const char *text, int length, const uint8_t *bits, int bytes_per_row, int x, int y,
                            int width, int height);

// Where a rendering to text goes: bytes, then the end of each line.
struct PrintTextSink {
    void *context;
    void (*write)(void *context, const char *bytes, int count);
    void (*newline)(void *context);
};
// One line in the calculator's character set, as UTF-8 and a newline.
void printout_write_text(const char *text, int length, const PrintTextSink &sink);
// Dots as block characters, one line per two dot rows.
void printout_write_bitmap_text(const uint8_t *bits, int bytes_per_row, int x, int y, int width, int height,
                                const PrintTextSink &sink);

// The history as text, lines ended by "\n" (Copy Print-Out as Text).
std::string printout_copy_text();

// Reads the print-out file at path: a missing file leaves everything empty;
// a file cut short or whose counts do not fit the buffers or agree with each
// other empties what it was reading (the paper and the log, or the log only).
void printout_file_read(const std::string &path);
// Writes it through a temporary file renamed over the old one, so a failed
// write keeps the previous file; false on failure.
bool printout_file_write(const std::string &path);
