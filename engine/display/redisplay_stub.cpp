// A small redisplay until the full one joins: the messages stay, the bottom
// row shows X (or the number being typed), and the display is flushed.
#include "display/redisplay.h"

#include "core/entry.h"
#include "display/disp_bitmap.h"
#include "numbers/flags.h"
#include "numbers/real_format.h"
#include "numbers/stack.h"
#include "numbers/value.h"

static int display_format() {
    bool f40 = flag_is_set(40), f41 = flag_is_set(41);
    if (f40 && f41) return FMT_ENG;
    if (f40) return FMT_FIX;
    if (f41) return FMT_SCI;
    return FMT_ALL;
}

void disp_redisplay() {
    if (!disp_is_ready()) return;
    for (int row = disp_message_rows; row < disp_rows; row++) disp_clear_row(row);
    int row = disp_rows - 1;
    if (row >= disp_message_rows) {
        char text[128];
        int n = 0;
        if (number_entry != 0) {
            for (int i = 0; i < entry_length && n < disp_cols; i++) text[n++] = entry_buffer[i];
        } else if (stack_top >= 0 && stack_items[stack_top]->kind == VK_REAL) {
            const CalcReal &x = static_cast<const RealValue *>(stack_items[stack_top])->x;
            int digits = flag_bytes[36] * 8 + flag_bytes[37] * 4 + flag_bytes[38] * 2 + flag_bytes[39];
            n = real_format(x, text, disp_cols, 1, digits, display_format(), flag_is_set(29), 34, nullptr);
        }
        disp_draw_text(0, row, text, n);
    }
    disp_flush();
}
