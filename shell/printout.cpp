#include "printout.h"

#include <algorithm>

std::vector<uint8_t> printout_ring;
int printout_ring_head = 0, printout_ring_tail = 0;
std::vector<uint8_t> printout_history;
int printout_history_head = 0, printout_history_tail = 0, printout_history_rows = 0;

void printout_init() {
    printout_ring.assign(static_cast<size_t>(PRINTOUT_RING_ROWS) * PRINTOUT_ROW_BYTES, 0);
    printout_history.assign(PRINTOUT_HISTORY_BYTES, 0);
    printout_ring_head = printout_ring_tail = 0;
    printout_history_head = printout_history_tail = printout_history_rows = 0;
}

int printout_ring_count() {
    return (printout_ring_tail - printout_ring_head + PRINTOUT_RING_ROWS) % PRINTOUT_RING_ROWS;
}

int printout_history_count() {
    return (printout_history_tail - printout_history_head + PRINTOUT_HISTORY_BYTES) % PRINTOUT_HISTORY_BYTES;
}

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

// Drops the oldest record; false when the history is empty.
static bool history_drop_oldest() {
    int count = printout_history_count();
    if (count == 0) return false;
    uint8_t first = history_at(0);
    int bytes, rows;
    if (first == 254) {
        bytes = 3;
        rows = count >= 3 ? (history_at(1) << 8) | history_at(2) : 0;
    } else if (first == 255) {
        bytes = 1;
        rows = 16;
    } else {
        bytes = 1 + first;
        rows = 9;
    }
    bytes = std::min(bytes, count);
    printout_history_head = (printout_history_head + bytes) % PRINTOUT_HISTORY_BYTES;
    printout_history_rows = std::max(0, printout_history_rows - rows);
    return true;
}

void printout_add(const char *text, int length, const uint8_t *bits, int bytes_per_row, int x, int y,
                  int width, int height) {
    if (printout_ring.empty()) printout_init();
    if (height < 0) height = 0;
    if (text != nullptr) height = 9;
    for (int i = 0; i < height; i++) {
        int r = (printout_ring_tail + 2 * i) % PRINTOUT_RING_ROWS;
        const uint8_t *row = bits != nullptr ? bits + static_cast<size_t>(y + i) * bytes_per_row : nullptr;
        for (int j = 0; j < PRINTOUT_DOTS; j++) {
            bool on = row != nullptr && j < width && ((row[(x + j) / 8] >> ((x + j) % 8)) & 1);
            for (int dr = 0; dr < 2; dr++) {
                set_pixel((r + dr) % PRINTOUT_RING_ROWS, 2 * j, on);
                set_pixel((r + dr) % PRINTOUT_RING_ROWS, 2 * j + 1, on);
            }
        }
    }
    int before = printout_ring_count();
    printout_ring_tail = (printout_ring_tail + 2 * height) % PRINTOUT_RING_ROWS;
    if (before + 2 * height >= PRINTOUT_RING_ROWS)
        printout_ring_head = (printout_ring_tail + 2) % PRINTOUT_RING_ROWS;

    // A record needs room in the history: make it by dropping old records.
    int record = text != nullptr ? 1 + std::min(std::max(length, 0), 253) : 3;
    while (PRINTOUT_HISTORY_BYTES - 1 - printout_history_count() < record && history_drop_oldest()) {
    }
    if (text != nullptr) {
        int n = record - 1;
        history_put(static_cast<uint8_t>(n));
        for (int i = 0; i < n; i++) history_put(static_cast<uint8_t>(text[i]));
        printout_history_rows += 9;
    } else {
        history_put(254);
        history_put(static_cast<uint8_t>((height >> 8) & 0xFF));
        history_put(static_cast<uint8_t>(height & 0xFF));
        printout_history_rows += height;
    }
    while (printout_history_rows > PRINTOUT_HISTORY_ROWS_MAX && history_drop_oldest()) {
    }
}
