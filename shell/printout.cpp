/*
 * Keeps the recent print-out in two circular buffers, the paper as rows of pixels and a log of
 * records, and turns them into text or a file. printout_add appends to both at the tail and moves
 * the heads on to drop what is oldest. Head equal to tail means empty, so neither buffer may be
 * filled completely. The log holds only a row count for a graphic; printout_copy_text finds its
 * dots on the paper by counting back from the ring's tail. That needs the log to stand for no more
 * rows than the paper holds, which printout_add maintains and printout_file_read checks.
 */
#include "printout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "file_io.h"
#include "vornak_engine.h"

std::vector<uint8_t> printout_ring;
int printout_ring_head = 0, printout_ring_tail = 0;
std::vector<uint8_t> printout_history;
int printout_history_head = 0, printout_history_tail = 0, printout_history_rows = 0;

void printout_init() {
    printout_ring.assign(static_cast<size_t>(PRINTOUT_RING_ROWS) * PRINTOUT_ROW_BYTES, 0);
    printout_history.assign(PRINTOUT_HISTORY_BYTES, 0);
    printout_clear();
}

void printout_clear() {
    // Resetting the indexes is enough: the old bytes stay, but new rows and records overwrite them
    // before they are counted.
    printout_ring_head = printout_ring_tail = 0;
    printout_history_head = printout_history_tail = printout_history_rows = 0;
}

int printout_ring_count() {
    // The capacity is added so that a wrapped tail does not give a negative count: tail 10 and
    // head 12 give 8998, not -2.
    return (printout_ring_tail - printout_ring_head + PRINTOUT_RING_ROWS) % PRINTOUT_RING_ROWS;
}

int printout_history_count() {
    return (printout_history_tail - printout_history_head + PRINTOUT_HISTORY_BYTES) % PRINTOUT_HISTORY_BYTES;
}

bool printout_pixel(int row, int pixel) {
    return (printout_ring[static_cast<size_t>(row) * PRINTOUT_ROW_BYTES + pixel / 8] >> (pixel % 8)) & 1;
}

// Clears as well as sets, because a row used again after a wrap still has its old pixels.
static void set_pixel(int row, int pixel, bool on) {
    uint8_t &byte = printout_ring[static_cast<size_t>(row) * PRINTOUT_ROW_BYTES + pixel / 8];
    uint8_t bit = static_cast<uint8_t>(1 << (pixel % 8));
    byte = on ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

static uint8_t history_at(int offset) {
    return printout_history[static_cast<size_t>((printout_history_head + offset) % PRINTOUT_HISTORY_BYTES)];
}

static void history_put(uint8_t byte) {
    printout_history[static_cast<size_t>(printout_history_tail)] = byte;
    printout_history_tail = (printout_history_tail + 1) % PRINTOUT_HISTORY_BYTES;
}

// The bytes and printer rows of the record at `offset` bytes past the head;
// false when it does not fit in the `count` bytes there are.
static bool history_record(int offset, int count, int *bytes, int *rows) {
    // A first byte of 0 to 253 is the length of the text that follows, a line of 9 rows. 254 marks
    // a graphic with its row count in two bytes, high byte first: 254, 1, 4 is 260 rows. 255
    // stands alone for 16 rows; printout_add does not write it.
    uint8_t first = history_at(offset);
    if (first == 254) {
        *bytes = 3;
        // Tested before the row count is read, since bytes past the count are leftovers and not
        // part of a record.
        if (offset + 3 > count) return false;
        *rows = (history_at(offset + 1) << 8) | history_at(offset + 2);
    } else if (first == 255) {
        *bytes = 1;
        *rows = 16;
    } else {
        *bytes = 1 + first;
        *rows = 9;
    }
    return offset + *bytes <= count;
}

// Drops the oldest record; false when the history is empty.
static bool history_drop_oldest() {
    int count = printout_history_count();
    if (count == 0) return false;
    int bytes = 0, rows = 0;
    if (!history_record(0, count, &bytes, &rows)) {
        // Without a whole record there is no telling where the next one starts, so everything goes
        // and both counts reach zero.
        bytes = count;
        rows = printout_history_rows;
    }
    printout_history_head = (printout_history_head + bytes) % PRINTOUT_HISTORY_BYTES;
    printout_history_rows = std::max(0, printout_history_rows - rows);
    return true;
}

PrintoutUpdate printout_add(const char *text, int length, const uint8_t *bits, int bytes_per_row, int x, int y,
                            int width, int height) {
    if (printout_ring.empty()) printout_init();
    if (height < 0) height = 0;
    // At most the ring's capacity a call: more would overwrite itself.
    height = std::min(height, (PRINTOUT_RING_ROWS - 2) / 2);
    for (int i = 0; i < height; i++) {
        // Dot row i fills two ring rows, each wrapped on its own: with the tail at 8998, row 0
        // goes to 8998 and 8999 and row 1 to 0 and 1.
        int r = (printout_ring_tail + 2 * i) % PRINTOUT_RING_ROWS;
        const uint8_t *row = bits != nullptr ? bits + static_cast<size_t>(y + i) * bytes_per_row : nullptr;
        for (int j = 0; j < PRINTOUT_DOTS; j++) {
            // Dots past width are plotted white without reading bits there, so a narrow graphic
            // also wipes the rest of its rows.
            bool on = row != nullptr && j < width && ((row[(x + j) / 8] >> ((x + j) % 8)) & 1);
            for (int dr = 0; dr < 2; dr++) {
                set_pixel((r + dr) % PRINTOUT_RING_ROWS, 2 * j, on);
                set_pixel((r + dr) % PRINTOUT_RING_ROWS, 2 * j + 1, on);
            }
        }
    }
    int before = printout_ring_count();
    PrintoutUpdate update{before, before + 2 * height, height};
    printout_ring_tail = (printout_ring_tail + 2 * height) % PRINTOUT_RING_ROWS;
    // A sum of exactly 9000 would put the tail on the head and look empty. Setting the head two
    // rows past the tail leaves 8998: from 8998 rows, a line of 18 more makes 9016, and the oldest
    // 18 are given up.
    if (before + 2 * height >= PRINTOUT_RING_ROWS)
        printout_ring_head = (printout_ring_tail + 2) % PRINTOUT_RING_ROWS;

    // Many short graphics would fill the buffer before the row limit does:
    // room for the record is made by dropping old ones.
    int record = text != nullptr ? 1 + std::min(std::max(length, 0), 253) : 3;
    // One byte is kept free so that a full log does not look empty.
    while (PRINTOUT_HISTORY_BYTES - 1 - printout_history_count() < record && history_drop_oldest()) {
    }
    if (text != nullptr) {
        // Longer text is cut to 253 characters in the log, as 254 and 255 mark other records.
        int n = record - 1;
        history_put(static_cast<uint8_t>(n));
        for (int i = 0; i < n; i++) history_put(static_cast<uint8_t>(text[i]));
        // Counts 9 whatever the height passed in, so text has to come with 9 rows for the log and
        // the paper to stay in step.
        printout_history_rows += 9;
    } else {
        history_put(254);
        history_put(static_cast<uint8_t>((height >> 8) & 0xFF));
        history_put(static_cast<uint8_t>(height & 0xFF));
        printout_history_rows += height;
    }
    // The limit of 4499 printer rows is 8998 pixel rows, the most the ring holds, so the rows in
    // the log are still on the paper.
    while (printout_history_rows > PRINTOUT_HISTORY_ROWS_MAX && history_drop_oldest()) {
    }
    return update;
}

void printout_write_text(const char *text, int length, const PrintTextSink &sink) {
    char buffer[1000];
    // 5 UTF-8 bytes at most per character: 200 characters a piece.
    for (int done = 0; done < length; done += 200) {
        int n = host_chars_to_utf8(buffer, text + done, std::min(200, length - done));
        sink.write(sink.context, buffer, n);
    }
    // Comes after the loop, so a text of length 0 still gives an empty line.
    sink.newline(sink.context);
}

void printout_write_bitmap_text(const uint8_t *bits, int bytes_per_row, int x, int y, int width, int height,
                                const PrintTextSink &sink) {
    static const char *const blocks[16] = {
        "\xC2\xA0",     "\xE2\x96\x98", "\xE2\x96\x9D", "\xE2\x96\x80", "\xE2\x96\x96", "\xE2\x96\x8C",
        "\xE2\x96\x9E", "\xE2\x96\x9B", "\xE2\x96\x97", "\xE2\x96\x9A", "\xE2\x96\x90", "\xE2\x96\x9C",
        "\xE2\x96\x84", "\xE2\x96\x99", "\xE2\x96\x9F", "\xE2\x96\x88"};
    auto dot = [&](int column, int row) {
        return (bits[static_cast<size_t>(row) * bytes_per_row + column / 8] >> (column % 8)) & 1;
    };
    for (int i = 0; i < height; i += 2) {
        for (int j = 0; j < width; j += 2) {
            int value = 0;
            // Bit 0 is the upper left dot, bit 1 the upper right, bit 2 the lower left and bit 3
            // the lower right. Both left dots set give 1 + 4 = 5, the index into blocks.
            for (int k = 0; k < 2; k++)
                for (int l = 0; l < 2; l++)
                    if (i + k < height && j + l < width && dot(x + j + l, y + i + k)) value |= 1 << (l + 2 * k);
            sink.write(sink.context, blocks[value], static_cast<int>(std::strlen(blocks[value])));
        }
        sink.newline(sink.context);
    }
}

std::string printout_copy_text() {
    std::string out;
    PrintTextSink sink{&out, [](void *c, const char *b, int n) { static_cast<std::string *>(c)->append(b, n); },
                       [](void *c) { static_cast<std::string *>(c)->push_back('\n'); }};
    if (printout_ring.empty()) return out;
    int count = printout_history_count();
    // The ring row of the oldest logged row. A remainder in C++ can be negative, hence the
    // addition and second modulo: with the tail at 100 and 100 logged rows, 100 - 200 = -100
    // becomes 8900.
    int start = ((printout_ring_tail - 2 * printout_history_rows) % PRINTOUT_RING_ROWS + PRINTOUT_RING_ROWS) %
                PRINTOUT_RING_ROWS;
    int r = 0;
    char line[256];
    uint8_t dots[2 * 18];
    for (int offset = 0; offset < count;) {
        int bytes = 0, rows = 0;
        if (!history_record(offset, count, &bytes, &rows)) break;
        uint8_t first = history_at(offset);
        if (first < 254) {
            for (int i = 0; i < first; i++) line[i] = static_cast<char>(history_at(offset + 1 + i));
            printout_write_text(line, first, sink);
        } else {
            // Goes by pairs of rows, as one line of block characters covers two; an odd last row
            // is passed alone with n = 1.
            for (int k = 0; k < rows; k += 2) {
                int n = k + 1 < rows ? 2 : 1;
                std::memset(dots, 0, sizeof dots);
                for (int i = 0; i < n; i++) {
                    int ring_row = (start + 2 * (r + k + i)) % PRINTOUT_RING_ROWS;
                    // One pixel tells the whole dot, since printout_add gives the four pixels of a
                    // dot the same value.
                    for (int d = 0; d < PRINTOUT_DOTS; d++)
                        if (printout_pixel(ring_row, 2 * d + 1)) dots[i * 18 + d / 8] |= uint8_t(1 << (d % 8));
                }
                printout_write_bitmap_text(dots, 18, 0, 0, PRINTOUT_DOTS, n, sink);
            }
        }
        // Advances for text records too, or the graphics after them would be taken from the wrong
        // place on the paper.
        r += rows;
        offset += bytes;
    }
    return out;
}

// Puts the number together byte by byte, lowest first, so the file does not depend on the byte
// order of the machine.
static bool read_int32(FILE *file, int32_t *value) {
    uint8_t b[4];
    if (io_fread(b, 1, 4, file) != 4) return false;
    *value = static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
}

static bool write_int32(FILE *file, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return io_fwrite(b, 1, 4, file) == 4;
}

// Whether the history just read walks in whole records to its end and its
// records stand for exactly the rows it claims, all of them on the paper.
static bool history_is_consistent() {
    // A printer row takes two pixel rows, so 1000 logged rows need at least 2000 on the paper.
    if (printout_history_rows < 0 || printout_history_rows > PRINTOUT_HISTORY_ROWS_MAX ||
        2 * printout_history_rows > printout_ring_count())
        return false;
    int count = printout_history_count();
    long rows = 0;
    for (int offset = 0; offset < count;) {
        int bytes = 0, r = 0;
        if (!history_record(offset, count, &bytes, &r)) return false;
        rows += r;
        offset += bytes;
    }
    return rows == printout_history_rows;
}

void printout_file_read(const std::string &path) {
    printout_init();
    FILE *file = path.empty() ? nullptr : io_fopen(path.c_str(), "rb");
    if (file == nullptr) return;
    int32_t n = 0, m = 0, rows = 0;
    // The count is checked before it sets the size of the read into the ring. It has to be even
    // because dots are two rows high.
    if (!read_int32(file, &n) || n < 0 || n > PRINTOUT_RING_ROWS - 2 || n % 2 != 0 ||
        io_fread(printout_ring.data(), PRINTOUT_ROW_BYTES, static_cast<size_t>(n), file) != static_cast<size_t>(n)) {
        io_fclose(file);
        printout_init();
        return;
    }
    // The file holds the rows oldest first, so they start at row 0 and the head stays where
    // printout_init put it.
    printout_ring_tail = n;
    if (read_int32(file, &m) && read_int32(file, &rows) && m >= 0 && m < PRINTOUT_HISTORY_BYTES &&
        io_fread(printout_history.data(), 1, static_cast<size_t>(m), file) == static_cast<size_t>(m)) {
        printout_history_tail = m;
        printout_history_rows = rows;
        // Gives up only the log; the paper read before it stays.
        if (!history_is_consistent()) printout_history_tail = printout_history_rows = 0;
    }
    io_fclose(file);
}

// Writes `count` items of `size` from a circular buffer of `capacity` items.
static bool write_circular(FILE *file, const uint8_t *data, size_t size, int capacity, int head, int count) {
    // The part up to the buffer's end goes first, then the wrapped part from its start: with head
    // 8000 and 8998 rows, 1000 and then 7998.
    int first = std::min(count, capacity - head);
    return io_fwrite(data + static_cast<size_t>(head) * size, size, static_cast<size_t>(first), file) ==
               static_cast<size_t>(first) &&
           io_fwrite(data, size, static_cast<size_t>(count - first), file) == static_cast<size_t>(count - first);
}

bool printout_file_write(const std::string &path) {
    if (path.empty() || printout_ring.empty()) return false;
    std::string temp = path + ".tmp";
    FILE *file = io_fopen(temp.c_str(), "wb");
    if (file == nullptr) return false;
    int n = printout_ring_count(), m = printout_history_count();
    bool ok = write_int32(file, n) &&
              write_circular(file, printout_ring.data(), PRINTOUT_ROW_BYTES, PRINTOUT_RING_ROWS, printout_ring_head, n) &&
              write_int32(file, m) && write_int32(file, printout_history_rows) &&
              write_circular(file, printout_history.data(), 1, PRINTOUT_HISTORY_BYTES, printout_history_head, m);
    // The data is synced to disk before the rename, so that the final name does not come to stand
    // for contents that are not there yet.
    ok = ok && io_fflush(file) == 0 && io_fsync(fileno(file)) == 0;
    // The close stands before ok so that it runs even when an earlier step has failed.
    ok = io_fclose(file) == 0 && ok;
    if (ok && io_rename(temp.c_str(), path.c_str()) == 0) return true;
    io_remove(temp.c_str());
    return false;
}
