// The equation list's prompts: recall from and store to X, a program line or
// ALPHA, and the save and delete questions.
#include <cstring>

#include "core/command_arg.h"
#include "core/command_numbers.h"
#include "core/keys.h"
#include "core/program.h"
#include "core/program_edit.h"
#include "equations/eqn_data.h"
#include "equations/eqn_editor.h"
#include "equations/eqn_list.h"
#include "equations/eqn_list_internal.h"
#include "memory/alpha.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "memory/stack.h"
#include "numbers/value.h"

using namespace eqn_list_detail;

namespace {

// A reference, not a copy: what one key handler changes in the prompt, selection or edit buffer is
// what the next key press finds.
EqnCatalogState &E = eqn_detail::catalog;
// The largest length that fits the 16-bit cast of arg.length in store_to_program.
constexpr int MAX_LONG_TEXT = 65535;

// ---- prompts ------------------------------------------------------------------------------
void close_prompt() { set_prompt(EQN_PROMPT_NONE); }

// Recalls a text as a new entry, saved at once.
void recall_text(const char *text, int length) {
    // An empty source, such as an empty ALPHA register, ends here with a beep and leaves the
    // prompt open for another choice.
    if (length <= 0) {
        beep();
        return;
    }
    // The new block is obtained before the old buffer is freed, so when memory runs out the
    // existing buffer, length and cursor stay as they were.
    char *b = static_cast<char *>(mem_alloc(length));
    if (b == nullptr) {
        eqn_show_message(E_INSUFFICIENT_MEMORY);
        return;
    }
    std::memcpy(b, text, length);
    mem_free(E.buffer);
    E.buffer = b;
    // The buffer is exactly as long as the text, with no terminating zero and no spare room, so
    // the text must always be read together with E.length.
    E.length = E.capacity = length;
    E.is_new = true;
    E.cursor = length;
    // On failure the copy is freed and the edit fields are reset, with -1 for the cursor, while
    // the prompt stays open.
    if (eqn_save_edit()) {
        close_prompt();
    } else {
        mem_free(E.buffer);
        E.buffer = nullptr;
        E.length = E.capacity = 0;
        E.cursor = -1;
    }
}

// The text of the current program line when it is an XSTR or equation step.
bool program_line_text(const char **text, int *length) {
    // The offset is a local copy because prog_fetch_step takes its address; the program's own
    // position is not touched by looking at the step.
    int offset = prog_state().pos.offset, command;
    CommandArg arg{};
    prog_fetch_step(&offset, &command, &arg, false, nullptr);
    // The text is handed on as a pointer and a length without being copied, so the caller has to
    // use it before the program changes.
    if (command == CMD_XSTR && arg.kind == AK_LONG_TEXT) {
        *text = arg.payload.long_text;
        *length = arg.length;
        return true;
    }
    if (command == CMD_EMBEDDED_EQN && (arg.kind == AK_NUMBER || arg.kind == AK_IND_NUMBER)) {
        Directory *d = dir_equations_dir();
        int slot = arg.payload.num;
        // The step names its equation by slot number, which may no longer be filled. With
        // program_count 3, slots 0 to 2 pass the range test, and one of them without an equation
        // still counts as no text.
        if (slot >= 0 && slot < d->program_count && d->programs[slot].equation != nullptr) {
            *text = d->programs[slot].equation->text;
            *length = d->programs[slot].equation->text_length;
            return true;
        }
    }
    return false;
}

EqnKeyAnswer key_recall(int key) {
    if (key == KEY_MENU5 || key == KEY_EXIT) {
        close_prompt();
        return EQN_KEY_HANDLED;
    }
    const char *text = nullptr;
    int length = 0;
    if (key == KEY_MENU1) {
        // stack_x is asked for only when the stack has a level; an empty stack then takes the same
        // path as an X of the wrong type.
        Value *x = stack_top_index() >= 0 ? stack_x() : nullptr;
        if (x == nullptr || (x->kind != VK_STRING && x->kind != VK_EQUATION)) {
            beep();
            return EQN_KEY_HANDLED;
        }
        eqn_entry_text(x, &text, &length);
    } else if (key == KEY_MENU2) {
        if (!program_line_text(&text, &length)) {
            beep();
            return EQN_KEY_HANDLED;
        }
    } else if (key == KEY_MENU3) {
        text = alpha_register().text;
        length = alpha_register().length;
    } else {
        return EQN_KEY_HANDLED;
    }
    recall_text(text, length);
    return EQN_KEY_HANDLED;
}

void store_to_x(bool over) {
    // The stack gets its own duplicate, so the list entry and X do not share one value.
    Value *d = val_duplicate(entry(E.selected));
    if (d == nullptr) {
        eqn_show_message(E_INSUFFICIENT_MEMORY);
        return;
    }
    // Overwriting needs an X to replace; with an empty stack even OVER becomes a push.
    if (over && stack_top_index() >= 0) {
        stack_replace_x(d);
    } else {
        // Stack lift is enabled for the push, so that X moves up instead of being replaced. If the
        // push fails the old flag value is put back; after success the flag stays clear.
        const uint8_t lift = flag_byte(FLAG_LIFT_DISABLED);
        flag_clear(FLAG_LIFT_DISABLED);
        if (stack_push(d) != E_NONE) {
            flag_put(FLAG_LIFT_DISABLED, lift);
            eqn_show_message(E_INSUFFICIENT_MEMORY);
            return;
        }
    }
    close_prompt();
}

void store_to_alpha(bool over) {
    const char *text;
    int length;
    eqn_entry_text(entry(E.selected), &text, &length);
    // A text that is too long keeps its end: one 3 characters over ALPHA_SIZE loses its first 3.
    if (length > ALPHA_SIZE) {
        text += length - ALPHA_SIZE;
        length = ALPHA_SIZE;
    }
    if (over) alpha_clear();
    alpha_append_text(text, length, false);
    close_prompt();
}

// A string entry is stored as its text, an equation as a reference to its slot. The eval choice
// matters for equations alone, where it selects the indirect argument kind.
void store_to_program(bool over, bool eval) {
    Value *v = entry(E.selected);
    CommandArg arg{};
    int command;
    if (StringValue *s = val_as_string(v)) {
        command = CMD_XSTR;
        arg.kind = AK_LONG_TEXT;
        // Capped before the cast, since 70000 would otherwise wrap to 4464; with the cap it is
        // stored as 65535.
        arg.length = static_cast<uint16_t>(s->length > MAX_LONG_TEXT ? MAX_LONG_TEXT : s->length);
        arg.payload.long_text = val_get_string_chars(s);
    } else {
        command = CMD_EMBEDDED_EQN;
        arg.kind = eval ? AK_IND_NUMBER : AK_NUMBER;
        arg.payload.num = val_as_equation(v)->eqn->slot;
    }
    bool ok;
    if (over) {
        // The offset is read before the deletion, so the new step goes exactly where the old one
        // stood.
        int offset = prog_state().pos.offset;
        prog_delete_step(offset);
        ok = prog_store_step(offset, command, &arg, nullptr);
    } else {
        ok = prog_insert_step_here(command, &arg, nullptr);
    }
    if (!ok) {
        eqn_show_message(E_INSUFFICIENT_MEMORY);
        return;
    }
    close_prompt();
}

// Tells key_store whether the current line could be overwritten, which decides if the INSR/OVER
// question is asked.
bool line_is_text_step() {
    const char *t;
    int n;
    return program_line_text(&t, &n);
}

EqnKeyAnswer key_store(int key) {
    if (key == KEY_MENU5 || key == KEY_EXIT) {
        close_prompt();
        return EQN_KEY_HANDLED;
    }
    if (key == KEY_MENU1) {
        Value *x = stack_top_index() >= 0 ? stack_x() : nullptr;
        // Only a string in X raises the INSR/OVER question; with anything else there, or an empty
        // stack, the entry is pushed at once.
        if (x != nullptr && x->kind == VK_STRING) set_prompt(EQN_PROMPT_STORE_X);
        else store_to_x(false);
    } else if (key == KEY_MENU2) {
        DirSlot p{prog_state().pos.dir, prog_state().pos.program};
        if (!dir_slot_in_current(p)) {
            // The prompt is cleared before the message because eqn_show_message redraws, and that
            // redraw must already see the prompt gone.
            E.prompt = 0;
            eqn_show_message(E_RESTRICTED_OPERATION);
        } else if (dir_program_is_locked(p)) {
            E.prompt = 0;
            eqn_show_message(E_PROGRAM_LOCKED);
        } else if (line_is_text_step()) {
            set_prompt(EQN_PROMPT_STORE_PRGM);
        } else if (entry(E.selected)->kind == VK_STRING) {
            store_to_program(false, false);
        } else {
            // An equation still needs the PLAIN/EVAL answer, whereas a string was inserted
            // directly above.
            set_prompt(EQN_PROMPT_PLAIN_INSERT);
        }
    } else if (key == KEY_MENU3) {
        if (alpha_register().length > 0) set_prompt(EQN_PROMPT_STORE_ALPHA);
        else store_to_alpha(false);
    } else {
        beep();
    }
    return EQN_KEY_HANDLED;
}

// Prompts 6-10 offer two choices on keys 1 and 3 (INSR/OVER, PLAIN/EVAL)
// and CNCL on key 5.
EqnKeyAnswer key_two_choices(int key) {
    if (key == KEY_MENU5 || key == KEY_EXIT) {
        close_prompt();
        return EQN_KEY_HANDLED;
    }
    if (key != KEY_MENU1 && key != KEY_MENU3) {
        beep();
        return EQN_KEY_HANDLED;
    }
    const bool second = key == KEY_MENU3;
    switch (E.prompt) {
    case EQN_PROMPT_STORE_X: store_to_x(second); break;
    case EQN_PROMPT_STORE_PRGM:
        // For an equation the INSR/OVER answer is carried forward by the choice of the next
        // prompt, which then asks PLAIN/EVAL.
        if (entry(E.selected)->kind == VK_STRING) store_to_program(second, false);
        else set_prompt(second ? EQN_PROMPT_PLAIN_OVER : EQN_PROMPT_PLAIN_INSERT);
        break;
    case EQN_PROMPT_STORE_ALPHA: store_to_alpha(second); break;
    // Here the prompt itself says insert or overwrite, and the key says plain (1) or eval (3).
    default: store_to_program(E.prompt == EQN_PROMPT_PLAIN_OVER, second); break;
    }
    return EQN_KEY_HANDLED;
}

}  // namespace

EqnKeyAnswer eqn_list_detail::key_prompt(int key, bool shifted) {
    // Shifted EXIT turns off from most prompts, but at the store prompt it beeps and at the recall
    // prompt it is ignored.
    if (shifted && key == KEY_EXIT && E.prompt != EQN_PROMPT_RECALL && E.prompt != EQN_PROMPT_STORE) {
        turn_off();
        return EQN_KEY_HANDLED;
    }
    if (shifted) {
        if (E.prompt != EQN_PROMPT_RECALL) beep();
        return EQN_KEY_HANDLED;
    }
    switch (E.prompt) {
    case EQN_PROMPT_SAVE:
        if (key == KEY_MENU1) {
            // An empty edit cannot be saved; a failed save keeps the question open so the text is
            // not lost.
            if (E.length == 0) beep();
            else if (eqn_save_edit()) {
                E.prompt = 0;
                eqn_redraw();
            }
        } else if (key == KEY_MENU5) {
            // Returns to editing, so the cursor blink timer has to be started again.
            E.prompt = 0;
            eqn_restart_cursor_blink();
            eqn_redraw();
        } else if (key == KEY_MENU3 || key == KEY_EXIT) {
            E.prompt = 0;
            eqn_end_edit();
            eqn_redraw();
        } else {
            beep();
        }
        return EQN_KEY_HANDLED;
    case EQN_PROMPT_DELETE:
        if (key == KEY_MENU2) {
            if (eqn_delete_selected()) close_prompt();
        } else if (key == KEY_MENU6 || key == KEY_EXIT) {
            close_prompt();
        } else {
            beep();
        }
        return EQN_KEY_HANDLED;
    case EQN_PROMPT_DELETE_VARS:
        if (key == KEY_MENU1) {
            // The variables are handled first, while the entry is still in the list. If deleting
            // the entry then fails, the prompt stays open although the variables have been dealt
            // with.
            eqn_delete_variables();
            if (eqn_delete_selected()) close_prompt();
        } else if (key == KEY_MENU2) {
            if (eqn_delete_selected()) close_prompt();
        } else if (key == KEY_MENU4) {
            eqn_delete_variables();
            close_prompt();
        } else if (key == KEY_MENU6 || key == KEY_EXIT) {
            close_prompt();
        } else {
            beep();
        }
        return EQN_KEY_HANDLED;
    case EQN_PROMPT_RECALL: return key <= KEY_EXIT ? key_recall(key) : EQN_KEY_HANDLED;
    case EQN_PROMPT_STORE: return key_store(key);
    default: return key_two_choices(key);
    }
}
