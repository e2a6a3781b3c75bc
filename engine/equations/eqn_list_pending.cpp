// The catalogue's services the editor calls, in their least form until the
// catalogue itself lands (this file then goes).
#include "equations/eqn_data.h"
#include "equations/eqn_list.h"
#include "equations/eqn_state.h"
#include "numbers/value.h"
#include "vornak_engine.h"

void eqn_show_message(int code) {
    eqn_catalog.message = code;
    eqn_redraw();
}

void eqn_restart_cursor_blink() {
    eqn_catalog.timer_action = EQN_TIMER_BLINK;
    eqn_catalog.cursor_shown = true;
    host_request_timeout3(500);
}

bool eqn_save_edit() { return false; }

void eqn_entry_text(const Value *entry, const char **text, int *length) {
    Value *v = const_cast<Value *>(entry);
    if (StringValue *s = val_as_string(v)) {
        *text = val_get_string_chars(s);
        *length = s->length;
    } else if (EquationValue *q = val_as_equation(v)) {
        *text = q->eqn->text;
        *length = q->eqn->text_length;
    } else {
        *text = "<Invalid>";
        *length = 9;
    }
}

void eqn_draw_print_menu1() {}
void eqn_draw_print_menu2() {}
