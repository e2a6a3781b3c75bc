// Keys of the catalogue (menu 52): its top rows open sections; function
// lists run commands; program lists run programs; unit lists apply units
// to X; the directory browser changes directory, runs, recalls or (shifted)
// collects references.  Also the two operations other menus share: applying
// a unit and collecting references.
//
// Map of this file:
//   shared steps
//   applying a unit
//   collecting references
//   top rows and sections
//   DIRS
//   rows, EXIT and key_catalog_keydown
#include "vornak_keys.h"
#include "core/command_numbers.h"
#include "display/disp_show.h"
#include "vornak_engine.h"
#include <cstring>
#include <string>

#include "core/key_menus.h"
#include "core/keys.h"
#include "core/key_state_own.h"
#include "core/program.h"
#include "core/run_loop.h"
#include "display/catalog.h"
#include "display/disp_bitmap.h"
#include "display/disp_error.h"
#include "display/disp_toggles.h"
#include "display/menu_levels.h"
#include "display/print_commands.h"
#include "display/redisplay.h"
#include "core/key_screens.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/unit_expr.h"
#include "numbers/value.h"
#include "numbers/value_compare.h"
#include "memory/variables.h"


static bool program_mode() { return flag_is_set(FLAG_PROGRAM_MODE); }

// ---- shared steps ----------------------------------------------------------------------------
static void pend_null() {
    // The argument is reset together with the command, so an argument left by an earlier key does
    // not stay beside the null command.
    key_pending_own().command = CMD_NULL;
    key_pending_own().arg = CommandArg{};
}

// The catalogue leaves its level after a choice when it is transient.
static void drop_catalog(int level) {
    // A catalogue on MENU_LEVEL_CATALOG goes whatever the flag says. On another level it stays
    // while keep_row is set.
    if (level == MENU_LEVEL_CATALOG || !menu_state().keep_row) menu_set(level, -1);
}

static void show_and_flush(ErrorCode err) {
    disp_show_error(err);
    disp_flush();
}

// ---- applying a unit -------------------------------------------------------------------------------
// The unit text after applying u to a value whose unit is `base` (none for
// a plain number): normalised, false when it does not normalise.
static bool combined_unit(const char *base, int base_length, const char *u, int length, bool shift,
                          std::string *out) {
    // A null base means a plain number. The pointer, not the length, makes that distinction in the
    // branches below.
    std::string text(base ? base : "", base ? static_cast<size_t>(base_length) : 0);
    std::string name(u, static_cast<size_t>(length));
    // With base "m" and u "s" this gives "m*s", or "m/(s)" when shifted; without a base it gives
    // "s" or "1/(s)". The brackets keep a compound u such as "m/s" whole in the denominator.
    if (shift) text += (base ? "/(" : "1/(") + name + ")";
    else text += (base ? "*" : "") + name;
    // A single unit on a plain number is taken as it stands, without normalising, so this case
    // cannot fail.
    if (base == nullptr && !shift) {
        *out = text;
        return true;
    }
    return unit_normalize_text(text.data(), static_cast<int32_t>(text.size()), out);
}

static void apply_unit_to_line(const char *u, int length, bool shift) {
    // The line can be edited only while the program position belongs to the current directory, a
    // program is current and the position is on a step (offset not negative). Otherwise the key
    // beeps and changes nothing.
    if (dir_current() == nullptr || prog_state().pos.dir != dir_current()->id || prog_current() == nullptr ||
        prog_state().pos.offset < 0)
        return disp_beep_error();
    // prog_fetch_step gets the address of this copy. The store and delete below read the position
    // from prog_state() again and do not use it.
    int offset = prog_state().pos.offset, command;
    CommandArg arg;
    const char *literal = nullptr;
    prog_fetch_step(&offset, &command, &arg, false, &literal);
    // The line must already be a number, with or without a unit. Any other step is refused before
    // anything is written.
    if (command != CMD_NUMBER && command != CMD_N_PLUS_U) return disp_beep_error();
    std::string unit;
    // A CMD_NUMBER step has no unit to combine with; a CMD_N_PLUS_U step carries its unit text in
    // the argument.
    bool ok = command == CMD_NUMBER
                  ? combined_unit(nullptr, 0, u, length, shift, &unit)
                  : combined_unit(arg.payload.long_text, arg.length, u, length, shift, &unit);
    if (!ok) return disp_beep_error();
    // The line is rebuilt as text from the digits as they were typed: literal "5" with unit "m"
    // becomes "5_m". When the units cancel to an empty text, the "_" is left out too and a plain
    // number remains.
    std::string text = literal ? literal : "";
    if (!unit.empty()) text += "_" + unit;
    CommandArg number;
    number.kind = AK_LITERAL;
    number.number = arg.number;
    // The new step is stored first and pushes the old one behind it, so a failed store leaves the
    // old line in place. If the position is 10 and the new step is 4 long, the old one is deleted
    // at 14.
    if (prog_store_step(prog_state().pos.offset, CMD_NUMBER, &number, text.c_str())) {
        int stored = prog_step_length(prog_state().pos.dir, prog_state().pos.program, prog_state().pos.offset);
        prog_delete_step(prog_state().pos.offset + stored);
    }
    disp_redisplay();
}

// In program mode the unit goes to the current program line; otherwise it goes to X, which must be
// a real or a number with a unit. Both paths build the combined unit with combined_unit and beep
// without a change when it fails.
void key_apply_unit(const char *u, int length, bool shift) {
    if (program_mode()) return apply_unit_to_line(u, length, shift);
    // X is read only after the stack is known to hold something, so an empty stack ends in the
    // same beep as an X of the wrong kind.
    Value *x = stack_top_index() >= 0 ? stack_x() : nullptr;
    if (x == nullptr || (x->kind != VK_REAL && x->kind != VK_UNIT)) return disp_beep_error();
    std::string unit;
    CalcReal number;
    bool ok;
    if (x->kind == VK_REAL) {
        number = val_real(x)->x;
        ok = combined_unit(nullptr, 0, u, length, shift, &unit);
    } else {
        UnitValue *xu = val_unit(x);
        number = xu->x;
        ok = combined_unit(xu->text, xu->length, u, length, shift, &unit);
    }
    if (!ok) return disp_beep_error();
    // The result is complete before X is released, so running out of memory here leaves X as it
    // was. number and unit are copies, so they outlive xu, which points into X.
    Value *result = val_new_unit(number, unit.data(), static_cast<int>(unit.size()));
    if (result == nullptr) return disp_beep_error();
    val_free(x);
    stack_put_x(result);
    flag_clear(FLAG_LIFT_DISABLED);
    disp_redisplay();
    key_pending_own().command = PENDING_CANCELLED;
    // The pending trace is cancelled before X is printed here, so the number is printed once, with
    // its new unit.
    if (print_tracing()) {
        key_flags_own().trace_number_pending = false;
        cmd_prx(nullptr);
    }
}

// ---- collecting references --------------------------------------------------------------------------
static bool list_of_references(ListValue *l) {
    // An empty list passes this test, so a reference collected onto it produces a list of one.
    for (int i = 0; i < l->count; i++)
        if (!key_is_reference(l->body->items[i])) return false;
    return true;
}

// A new list of the items of l without item `skip` (-1 none), then `extra`
// (none: nothing), or none when memory ran out.  The items are shared
// copies, so the old list is left as it was.
static ListValue *rebuilt_list(ListValue *l, int skip, Value *extra) {
    // For a list of three, leaving one out gives 2 and adding an extra gives 4. The loop below
    // must fill exactly this many slots.
    int count = l->count - (skip >= 0 ? 1 : 0) + (extra ? 1 : 0);
    ListValue *out = val_new_list(count);
    if (out == nullptr) return nullptr;
    int n = 0;
    bool ok = true;
    for (int i = 0; i < l->count; i++) {
        if (i == skip) continue;
        Value *item = val_duplicate(l->body->items[i]);
        // The loop goes on after a failed copy, storing null in that slot, so all slots have been
        // set by the time the list is released.
        ok = ok && item != nullptr;
        out->body->items[n++] = item;
    }
    if (extra) out->body->items[n] = extra;
    if (!ok) {
        // The extra item is taken out again before the list is released. On failure it still
        // belongs to the caller, which frees it itself.
        if (extra) out->body->items[n] = nullptr;
        val_free(out);
        return nullptr;
    }
    return out;
}

// Toggles ref in X's list of references; false when memory ran out (ref
// is then released, X unchanged).  Takes ref.
static bool toggle_in_list(ListValue *list, Value *ref) {
    int found = -1;
    // The search stops at the first equal item, so one press removes at most one entry.
    for (int i = 0; i < list->count && found < 0; i++)
        if (val_equal(list->body->items[i], ref)) found = i;
    Value *result;
    if (found < 0) {
        result = rebuilt_list(list, -1, ref);
        if (result == nullptr) val_free(ref);
    } else {
        // ref was needed just for the comparison. The new list is made from the items already in
        // X.
        val_free(ref);
        // A list of two that loses one item becomes the remaining reference itself, not a list of
        // one: with found 0 item 1 stays, with found 1 item 0.
        result = list->count == 2 ? val_duplicate(list->body->items[1 - found])
                                  : rebuilt_list(list, found, nullptr);
    }
    if (result == nullptr) return false;
    // The old list can be released now because the result holds its own duplicates of the items.
    val_free(list);
    stack_put_x(result);
    return true;
}

// Takes ref. What happens depends on X: a single reference grows into a pair, a list made up of
// references has ref toggled in it, and with anything else ref is pushed as a new X.
void key_collect_reference(Value *ref) {
    Value *x = stack_top_index() >= 0 ? stack_x() : nullptr;
    ListValue *list = x != nullptr && x->kind == VK_LIST ? val_list(x) : nullptr;
    bool ok = true;
    if (key_is_reference(x)) {
        // Collecting the reference that already stands alone in X leaves X as it is; ref is the
        // duplicate and is freed.
        if (val_equal(x, ref)) {
            val_free(ref);
        } else if (ListValue *pair = val_new_list(2)) {
            // x moves into the pair and is not freed, unlike in toggle_in_list, where the old X is
            // replaced by copies. Freeing it here would leave the list with a dead item.
            pair->body->items[0] = x;
            pair->body->items[1] = ref;
            stack_put_x(pair);
        } else {
            val_free(ref);
            ok = false;
        }
    } else if (list != nullptr && list_of_references(list)) {
        ok = toggle_in_list(list, ref);
    } else {
        // An empty stack or any other X: the reference is pushed.
        if (stack_push(ref) != E_NONE) return disp_show_error(E_INSUFFICIENT_MEMORY);
        flag_clear(FLAG_LIFT_DISABLED);
        return disp_redisplay();
    }
    if (!ok) return disp_show_error(E_INSUFFICIENT_MEMORY);
    flag_clear(FLAG_LIFT_DISABLED);
    disp_redisplay();
    stack_trace_print();
}

// ---- top rows and sections ------------------------------------------------------------------------
static void open_section(const char *name, int section) {
    key_trace_name(name);
    catalog_set_section(section);
    // A section opens at its first row, since the row shown in the previous section may not exist
    // in this one.
    menu_set_row(0);
    disp_redisplay();
}

static void open_variable_section(const char *name, int section, ErrorCode empty) {
    // An empty category shows its message and leaves the present section open, so the user never
    // lands in an empty list.
    if (!var_any_in_category(section)) return show_and_flush(empty);
    open_section(name, section);
}

// The memory display as a timed message.
static void show_memory() {
    disp_show_memory();
    // The pending state marks the message as held, and the timeout requested next goes with it.
    key_pending_own().command = PENDING_MSG_HELD;
    host_request_timeout3(2000);
}

static void top_row_key(int section, int k) {
    // Bit 0 swaps the places of DIRS and FCN (first key of the first row, fifth of the second);
    // bit 1 swaps UNITS and the memory display on the sixth keys. key_catalog_exit_target reads
    // the same bits, so the two must change together or EXIT leads to the wrong row.
    bool swap_dirs = (disp_modes().skin_flags & 1) != 0, swap_units = (disp_modes().skin_flags & 2) != 0;
    if (section == CATSECT_TOP) {
        switch (k) {
        case 0: return swap_dirs ? open_section("FCN", CATSECT_FCN) : open_section("DIRS", CATSECT_DIRS);
        case 1: return open_section("PGM", CATSECT_PGM);
        case 2: return open_variable_section("REAL", CATSECT_REAL, E_NO_REAL_VARIABLES);
        case 3: return open_variable_section("CPX", CATSECT_CPX, E_NO_COMPLEX_VARIABLES);
        case 4: return open_variable_section("MAT", CATSECT_MAT, E_NO_MATRIX_VARIABLES);
        default: return swap_units ? show_memory() : open_section("UNITS", CATSECT_UNITS_1);
        }
    }
    switch (k) {
    case 0: return open_variable_section("LIST", CATSECT_LIST, E_NO_LIST_VARIABLES);
    case 1: return open_variable_section("EQN", CATSECT_EQN, E_NO_EQUATION_VARIABLES);
    case 2:
        // Named equations are a subset of the equations, so they have a test of their own: EQN can
        // have entries while this section has none.
        if (!var_any_named_eqn()) return show_and_flush(E_NO_NAMED_EQUATIONS);
        return open_section("EQN:", CATSECT_EQN_NAMED);
    case 3: return open_variable_section("OTHER", CATSECT_OTHER, E_NO_OTHER_VARIABLES);
    case 4: return swap_dirs ? open_section("DIRS", CATSECT_DIRS) : open_section("FCN", CATSECT_FCN);
    default: return swap_units ? open_section("UNITS", CATSECT_UNITS_1) : show_memory();
    }
}

static void sub_row_key(int section, int k) {
    static const char *const ext1[6] = {"TIME", "XFCN", "BASE", "PRGM", "STR", "STK"};
    static const char *const ext2[6] = {"EQNS", "UNIT", "STAT", "DIR", "DISP", "MISC"};
    // The sections are reached by adding k, so the six constants after CATSECT_EXT_TIME and
    // CATSECT_EXT_EQN must stay consecutive and in the order of the names: k = 2 opens "BASE" at
    // CATSECT_EXT_TIME + 2.
    if (section == CATSECT_EXT_1) open_section(ext1[k], CATSECT_EXT_TIME + k);
    else open_section(ext2[k], CATSECT_EXT_EQN + k);
}

static void function_key(int level, bool has_item, int item) {
    // Negative items are not commands but doors to the two comparison sections: -2 opens
    // CATSECT_EXT_0_CMP, any other negative value CATSECT_EXT_X_CMP. Neither closes the catalogue.
    if (has_item && item < 0) {
        catalog_set_section(item == -2 ? CATSECT_EXT_0_CMP : CATSECT_EXT_X_CMP);
        menu_set_row(0);
        disp_redisplay();
        return pend_null();
    }
    int command = has_item ? item : CMD_NULL;
    // A blank key does nothing while a program is edited, and the catalogue stays open. Outside
    // program mode the null command goes through the normal path below.
    if (command == CMD_NULL && program_mode()) return pend_null();
    // The catalogue goes before the command runs. In the other order, a menu that the command puts
    // on this level would be cleared again.
    drop_catalog(level);
    key_invoke_command(command);
}

static const LabelEntry *label_of(int dir, int index) {
    // The directory is looked up by id at the time of the key press, and an id that no longer
    // resolves gives null, which the callers turn into a null command.
    Directory *d = dir_by_id(dir);
    return d != nullptr ? prog_label_at(d, index) : nullptr;
}

static void program_key(int level, int dir, int item) {
    const LabelEntry *label = label_of(dir, item);
    if (label == nullptr) return pend_null();
    // A label without a name cannot be written into a program line, so it is refused here; outside
    // program mode it can still be run, because the label is pended by directory and index.
    if (program_mode() && label->length == 0) {
        show_and_flush(E_RESTRICTED_OPERATION);
        key_pending_own().command = PENDING_NONE;
        return;
    }
    keys_set_pending_label(CMD_XEQ, dir, item, true);
    if (!program_mode() && (level == MENU_LEVEL_CATALOG || !menu_state().keep_row)) {
        if (level == MENU_LEVEL_MAIN) {
            // Shown on level 2 while the key is held, so that the pending
            // XEQ keeps the catalogue, and removed on key up.
            int section = catalog_state().section[level], row = menu_state().row[level], rows = menu_state().row_count[level];
            // Section, row and key table are read out before the level is cleared, because they
            // are stored per level and the same view has to be set up on the other level.
            int dirs[6], items[6];
            std::memcpy(dirs, catalog_state().key_dirs[level], sizeof dirs);
            std::memcpy(items, catalog_state().key_items[level], sizeof items);
            menu_set(MENU_LEVEL_MAIN, -1);
            menu_set(MENU_LEVEL_CATALOG, MENUID_CATALOG);
            // These follow menu_set so that they apply to the catalogue just opened there, which
            // then shows the same section, row and keys as the one it replaces.
            catalog_set_level_section(MENU_LEVEL_CATALOG, section);
            menu_set_level_row(MENU_LEVEL_CATALOG, row);
            menu_set_level_row_count(MENU_LEVEL_CATALOG, rows);
            catalog_set_level_keys(MENU_LEVEL_CATALOG, dirs, items);
        }
        // Set whether or not the catalogue had to move: a transient catalogue stays up while the
        // key is held and closes on release.
        key_pending_own().catalog_close_on_keyup = true;
    }
    key_record_chosen_command();
}

// Opens the equation list at the k-th named equation of the row shown.
static void named_equation_key(int level, int k) {
    std::vector<int> indices;
    // Filling the vector can throw when memory runs out; the key then ends as a null command and
    // no exception leaves the key handler.
    try {
        var_collect_named_eqn_indices(&indices);
    } catch (...) {
        return pend_null();
    }
    // Six equations fit on a row, so key index 3 on row 2 means equation 15. A blank key past the
    // last equation is caught by the test below.
    const size_t i = static_cast<size_t>(menu_state().row[level] * 6 + k);
    if (i >= indices.size()) return pend_null();
    const EquationListDoor *list = key_equation_list();
    if (list == nullptr) return pend_null();
    // The equation is selected before the list opens, so the list comes up at it.
    list->select(indices[i]);
    ErrorCode err = list->open(CATSECT_EQN_NAMED);
    if (err != E_NONE) show_and_flush(err);
}

static void program_choice_key(int section, int dir, int item) {
    // Item -2 stands for the equation list, not a program. If no list is available the key has no
    // effect.
    if (item == -2) {
        const EquationListDoor *list = key_equation_list();
        ErrorCode err = list ? list->open(section) : E_NONE;
        if (err != E_NONE) show_and_flush(err);
        return;
    }
    const LabelEntry *label = label_of(dir, item);
    if (label == nullptr) return pend_null();
    // The section decides the command. For solving and integrating, a program line gets the plain
    // command, while outside program mode the _MENU variant is pended. The remaining sections use
    // CMD_EQN_PUSH in both modes.
    int command = CMD_EQN_PUSH;
    if (section == CATSECT_PGM_SOLVE) command = program_mode() ? CMD_PGMSLV : CMD_PGMSLV_MENU;
    else if (section == CATSECT_PGM_INTEG) command = program_mode() ? CMD_PGMINT : CMD_PGMINT_MENU;
    key_pend_name(command, label->name, label->length);
    key_record_chosen_command();
}

static void unit_category_key(int section, int k) {
    // The third row of unit categories has four entries, so its last two keys beep.
    if (section == CATSECT_UNITS_3 && k >= 4) return disp_beep_error();
    // Six categories per row: the key with index 3 on CATSECT_UNITS_2 opens CATSECT_UNIT_FIRST +
    // 9. The unit sections must therefore stay consecutive, in the order of the rows.
    catalog_set_section(CATSECT_UNIT_FIRST + 6 * (section - CATSECT_UNITS_1) + k);
    menu_set_row(0);
    disp_redisplay();
    pend_null();
}

static void unit_list_key(int section, bool shift, int k) {
    char labels[6][8];
    int lengths[6], row = menu_get_row(), rows;
    // The labels are fetched again for the row now shown, so the key applies the unit the user
    // sees. Their lengths are passed along with them, and length 0 marks a blank key.
    catalog_get_unit_row(section, labels, lengths, &row, &rows);
    if (stack_top_index() < 0 || lengths[k] == 0) return disp_beep_error();
    key_apply_unit(labels[k], lengths[k], shift);
}

static void variable_key(int level, int dir, int item) {
    const VarEntry *v = nullptr;
    // Directory 0 stands for the local variables; any other value is a directory id. In both cases
    // the index is checked against the present count before use, since it comes from the drawn
    // row.
    if (dir == 0) {
        if (item >= 0 && item < local_var_count()) v = &local_var(item);
    } else if (Directory *d = dir_by_id(dir)) {
        if (item >= 0 && item < d->variable_count) v = &d->variables[item];
    }
    if (v == nullptr) return pend_null();
    // The name is pended while v is still at hand, before the catalogue level is dropped.
    key_pend_name(CMD_RCL, v->name, v->length);
    drop_catalog(level);
    key_record_chosen_command();
}

// ---- DIRS ---------------------------------------------------------------------------------------
// The key's entry comes from the same list the row was drawn from.
static void dirs_key(bool shift, int k) {
    Directory *d = dir_current();
    if (d == nullptr) return disp_beep_error();
    CatalogDirsEntry e;
    // The list position is the row times six plus the key: row 1, key index 2 is entry 8. A
    // position past the end beeps.
    if (!catalog_dirs_entry_at(d, menu_get_row() * 6 + k, &e)) return disp_beep_error();
    Value *ref = nullptr;
    switch (e.kind) {
    case CATDIRS_UP:
        // The void casts let both assignments stand in one return of a void function.
        if (!shift) return void(key_pending_own().command = CMD_UPDIR), void(key_pending_own().arg = CommandArg{});
        // Shifted, this key collects the directory being shown, not its parent.
        ref = val_new_dir_ref(d->id);
        break;
    case CATDIRS_SUBDIR: {
        const SubdirEntry &s = d->subdirs[e.index];
        // The unshifted key changes directory by name, while a reference holds the id of the child
        // directory.
        if (!shift) return key_pend_name(CMD_CHDIR, s.name, s.length);
        ref = val_new_dir_ref(s.child->id);
        break;
    }
    case CATDIRS_LABEL: {
        const LabelEntry &label = d->labels[e.index];
        if (shift) {
            // The reference is to the program that contains the label, so two labels of one
            // program give the same reference.
            ref = val_new_program_ref(d->id, label.program);
            break;
        }
        if (program_mode()) {
            // A program line calls by name, so a label without one is refused.
            if (label.length == 0) return disp_beep_error();
            key_pend_name(CMD_XEQ, label.name, label.length);
        } else {
            key_pending_own().command = CMD_XEQ;
            key_pending_own().arg = CommandArg{};
            // Outside program mode the label is given by directory id and index, not by name,
            // which also works for a label without a name.
            key_pending_own().arg.kind = AK_LABEL_REF;
            key_pending_own().arg.target = d->id;
            key_pending_own().arg.payload.num = e.index;
        }
        return key_record_chosen_command();
    }
    // What is neither the way up, a subdirectory nor a label is a variable.
    default: {
        const VarEntry &v = d->variables[e.index];
        if (!shift) {
            key_pend_name(CMD_RCL, v.name, v.length);
            return key_record_chosen_command();
        }
        ref = val_new_var_ref(d->id, v.name, v.length);
        break;
    }
    }
    // The unshifted paths have all returned by now, so a null ref here means that creating it
    // failed.
    if (ref == nullptr) return disp_show_error(E_INSUFFICIENT_MEMORY);
    key_collect_reference(ref);
}

// ---- rows, EXIT and key_catalog_keydown -----------------------------------------------------------
int key_catalog_exit_target(int section) {
    // The same two bits as in top_row_key. With bit 0 set, for example, DIRS is on the second top
    // row, so EXIT from it goes to CATSECT_TOP_2.
    bool bit0 = (disp_modes().skin_flags & 1) != 0, bit1 = (disp_modes().skin_flags & 2) != 0;
    if (section >= CATSECT_PGM && section <= CATSECT_MAT) return CATSECT_TOP;
    if (section == CATSECT_DIRS) return bit0 ? CATSECT_TOP_2 : CATSECT_TOP;
    if (section >= CATSECT_UNITS_1 && section <= CATSECT_UNITS_3) return bit1 ? CATSECT_TOP_2 : CATSECT_TOP;
    if (section == CATSECT_LIST || section == CATSECT_EQN || section == CATSECT_EQN_NAMED || section == CATSECT_OTHER) return CATSECT_TOP_2;
    if (section == CATSECT_FCN) return bit0 ? CATSECT_TOP : CATSECT_TOP_2;
    if (section >= CATSECT_EXT_TIME && section <= CATSECT_EXT_STK) return CATSECT_EXT_1;
    if (section >= CATSECT_EXT_EQN && section <= CATSECT_EXT_MISC) return CATSECT_EXT_2;
    if (section == CATSECT_EXT_0_CMP || section == CATSECT_EXT_X_CMP) return CATSECT_EXT_PRGM;
    // A unit list returns to the category row it was opened from; the three ranges mirror the
    // steps of six in unit_category_key.
    if (section >= CATSECT_UNITS_1_FIRST && section <= CATSECT_UNITS_1_LAST) return CATSECT_UNITS_1;
    if (section >= CATSECT_UNITS_2_FIRST && section <= CATSECT_UNITS_2_LAST) return CATSECT_UNITS_2;
    if (section >= CATSECT_UNITS_3_FIRST && section <= CATSECT_UNITS_3_LAST) return CATSECT_UNITS_3;
    // No parent section: exit_catalog then closes the catalogue instead of moving up.
    return -1;
}

static void exit_catalog(int level) {
    key_trace_name("EXIT");
    int section = catalog_get_section(), to = key_catalog_exit_target(section);
    if (to < 0) {
        menu_set(level, -1);
    } else {
        catalog_set_section(to);
        // Leaving a comparison section returns to row index 3 of CATSECT_EXT_PRGM; the other
        // sections return to the first row of their parent.
        menu_set_row(section == CATSECT_EXT_0_CMP || section == CATSECT_EXT_X_CMP ? 3 : 0);
    }
    key_pending_own().command = PENDING_CANCELLED;
}

// Returns false for a key the catalogue does not use, leaving it to the caller. Unshifted up and
// down step through the rows, EXIT goes up one section or closes, and the six menu keys act
// according to the section.
bool key_catalog_keydown(int level, bool shift, int key) {
    int section = catalog_get_section(), k = key_menu_index(key);
    if (k < 0) {
        if (!shift && (key == KEY_UP || key == KEY_DOWN)) {
            menu_step_row(key == KEY_UP ? -1 : 1);
            disp_redisplay();
            return true;
        }
        if (key != KEY_EXIT) return false;
        exit_catalog(level);
        return true;
    }
    int dir = 0, item = -1;
    // Looks up what the drawn row put on this key. Without an item, the list sections below end in
    // a null command.
    bool has_item = catalog_get_key_item(k, &dir, &item);
    if (section == CATSECT_TOP || section == CATSECT_TOP_2) top_row_key(section, k);
    else if (section == CATSECT_EXT_1 || section == CATSECT_EXT_2) sub_row_key(section, k);
    else if (section == CATSECT_FCN || (section >= CATSECT_EXT_TIME && section <= CATSECT_EXT_X_CMP))
        function_key(level, has_item, item);
    else if (section == CATSECT_PGM || section == CATSECT_PGM_ARG)
        has_item ? program_key(level, dir, item) : pend_null();
    else if (section >= CATSECT_PGM_SOLVE && section <= CATSECT_PGM_MENU)
        has_item ? program_choice_key(section, dir, item) : pend_null();
    else if (section == CATSECT_EQN_NAMED)
        named_equation_key(level, k);
    else if (section >= CATSECT_UNITS_1 && section <= CATSECT_UNITS_3) unit_category_key(section, k);
    else if (section >= CATSECT_UNIT_FIRST && section <= CATSECT_UNIT_LAST) unit_list_key(section, shift, k);
    else if (section == CATSECT_DIRS) dirs_key(shift, k);
    else has_item ? variable_key(level, dir, item) : pend_null();
    // A menu key counts as handled even when it was blank or only beeped.
    return true;
}
