// Keys in normal mode.  Stand-in until the keys outside menus, the menu keys
// and the catalogue keys join: an entry key starts a number, up and down step
// a shown menu's rows, and any other key makes the command the keypad
// carries pending (ENTER, backspace and the stack mode as printed on them).
#include "core/keys.h"

#include "display/menu_levels.h"
#include "display/redisplay.h"
#include "numbers/flags.h"

bool base_keys_active = false;

bool key_base_arith_active() { return false; }

void key_normal_keydown(bool shift, int key) {
    bool disabled;
    if (key_base_digit_ok(shift, key, &disabled)) {
        if (!disabled) key_entry_start(shift, key);
        return;
    }
    if (key >= 2048) return key_invoke_command(key - 2048);
    bool dynamic = flag_is_set(FLAG_DYNAMIC_STACK);
    if (!shift && key == 13) return key_invoke_command(dynamic ? CMD_DUP : CMD_ENTER);
    if (!shift && key == 17) return key_invoke_command(dynamic ? CMD_DROP : CMD_CLX);
    if ((key == 18 || key == 23) && !shift && menu_top_id() >= 0) {
        menu_step_row(key == 18 ? -1 : 1);
        disp_redisplay();
        return;
    }
    int command = key_table_command(shift, key);
    if (command >= 0) key_invoke_command(command);
}
