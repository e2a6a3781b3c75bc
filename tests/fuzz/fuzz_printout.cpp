// Arbitrary bytes as the print-out file, read as at start-up: what it keeps
// must hold together (counts within the buffers, a log whose records are all
// on the paper), copy as text without reading past it, take new lines, and
// write and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_files.h"
#include "printout.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string folder = fuzz_scratch_folder();
    const std::string in = folder + "/print", out = folder + "/saved";
    fuzz_write_file(in, data, size);

    printout_file_read(in);
    int ring = printout_ring_count(), rows = printout_history_rows;
    if (ring > PRINTOUT_RING_ROWS - 2 || ring % 2 != 0) __builtin_trap();
    if (rows < 0 || rows > PRINTOUT_HISTORY_ROWS_MAX || 2 * rows > ring) __builtin_trap();
    std::string text = printout_copy_text();

    if (!printout_file_write(out)) std::abort();
    printout_file_read(out);
    if (printout_ring_count() != ring || printout_history_rows != rows || printout_copy_text() != text)
        __builtin_trap();

    static const uint8_t dots[9 * 18] = {0xAA, 0x55};
    printout_add("X", 1, dots, 18, 0, 0, 143, 9);
    if (printout_copy_text().size() < 2) __builtin_trap();
    return 0;
}
