// Arbitrary bytes as typed number text and as free text (S->N, pasted
// text), under both radix marks and grouping, with the results formatted.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "memory/flags.h"
#include "numbers/number_text.h"
#include "numbers/real_format.h"
#include "numbers/real_parse.h"
#include "fuzz_target.h"

// Feeds the same bytes to real_parse and real_scan_number_in_text, once for each value of the
// decimal point flag, and sends the numbers they yield through the formatters. The first byte is
// both part of the text and the source of the format settings, so an input replays the same way.
static void format_all(const CalcReal &x, uint8_t selector) {
    char buf[64];
    // The size runs from 1 to 63, within buf's 64 bytes: selector 200 gives 12, as 200 % 63 is 11.
    real_format(x, buf, 1 + selector % 63, selector % 3, selector % 16, selector % 4,
                (selector & 0x40) != 0, 1 + selector % 34, nullptr);
    const char seps[] = {',', ' ', '3', '2'};
    real_format(x, buf, sizeof buf, 0, 15, selector % 4, false, 4, seps);
    char full[REAL_FULL_TEXT_SIZE];
    real_format_full(full, x, nullptr, false);
    const char *canonical = real_format_canonical(x);
    CalcReal back;
    real_parse(canonical, static_cast<int>(std::strlen(canonical)), &back);
    real_format_aip(x, buf, 44);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = false;
    if (!ready) {
        real_init_constants();
        ready = true;
    }
    const char *text = reinterpret_cast<const char *>(data);
    int length = size > 100000 ? 100000 : static_cast<int>(size);
    uint8_t selector = size > 0 ? data[0] : 0;
    for (int radix = 0; radix < 2; radix++) {
        flag_put(FLAG_DECIMAL_POINT, static_cast<uint8_t>(radix));
        flag_put(FLAG_GROUPING, static_cast<uint8_t>(selector & 1));
        CalcReal x;
        // Success is 0 here but nonzero from the scan below.
        if (real_parse(text, length, &x) == 0) format_all(x, selector);
        if (real_scan_number_in_text(text, length, &x)) format_all(x, selector);
    }
    return 0;
}
