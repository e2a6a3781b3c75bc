// The catalogue menus: the function and unit lists, and the lists of
// variables, programs and directories built for one draw at a time.
//
// Map of this file:
//   the lists               function lists and unit lists by section
//   entries                 the list being built, its keys
//   collecting entries      variables, labels, programs, directories
//   drawing rows            a row of entries, a fixed row
//   the DIRS list           visiting and finding directory entries
//   function and unit rows  the rows a section shows
//   the catalogue screen    drawing the current level
//   sections and keys       choosing a section, the keys' items, refresh

#include "display/catalog.h"
#include "core/command_numbers.h"

#include <cstring>

#include "core/command_table.h"
#include "core/eng.h"
#include "core/program.h"
#include "display/disp_toggles.h"
#include "display/menu_keys.h"
#include "memory/directory.h"
#include "numbers/mem.h"
#include "numbers/value.h"
#include "display/disp_error.h"
#include "memory/variables.h"
#include "display/menus_own.h"

#include "display/catalog_lists.inc"

namespace catalog_detail { CatalogState state; }

namespace {

// ---- the lists ----------------------------------------------------------------------------------
struct FunctionList {
    // A list is drawn in rows of six and its row count is count / 6 rounded down, so the number of
    // entries has to be a multiple of six for the last ones to show.
    int section;
    const int16_t *entries;
    int count;
};

// Takes the count from the size of the array, which works because catalog_list_##name is an array
// in scope here; with a pointer the sizeof would give a wrong count.
#define VORNAK_LIST(s, name) {s, catalog_list_##name, static_cast<int>(sizeof catalog_list_##name / sizeof(int16_t))}
const FunctionList function_lists[] = {
    VORNAK_LIST(1, fcn),    VORNAK_LIST(19, time), VORNAK_LIST(20, xfcn), VORNAK_LIST(21, base),
    VORNAK_LIST(22, prgm),  VORNAK_LIST(23, str),  VORNAK_LIST(24, stk),  VORNAK_LIST(26, eqns),
    VORNAK_LIST(27, unit),  VORNAK_LIST(28, stat), VORNAK_LIST(29, dir),  VORNAK_LIST(30, disp),
    VORNAK_LIST(31, misc),  VORNAK_LIST(32, test0), VORNAK_LIST(33, testx),
};
#undef VORNAK_LIST

// The unit lists of sections 37 to 52, each name NUL-ended, the list ended
// by an empty name.  \036 is the small caret of powers.
const char *const unit_lists[16] = {
    "m\0cm\0mm\0yd\0ft\0in\0Mpc\0pc\0lyr\0au\0km\0mi\0nmi\0miUS\0chain\0rd\0fath\0ftUS\0mil\0"
    "\021\0\024\0fermi\0",
    "m\0362\0cm\0362\0b\0yd\0362\0ft\0362\0in\0362\0km\0362\0ha\0a\0mi\0362\0miUS\0362\0acre\0",
    "m\0363\0st\0cm\0363\0yd\0363\0ft\0363\0in\0363\0l\0galUK\0galC\0gal\0qt\0pt\0ml\0cu\0ozfl\0"
    "ozUK\0tbsp\0tsp\0bbl\0bu\0pk\0fbm\0",
    "yr\0d\0h\0min\0s\0Hz\0",
    "m/s\0cm/s\0ft/s\0kph\0mph\0knot\0c\0ga\0",
    "kg\0g\0lb\0oz\0slug\0lbt\0ton\0tonUK\0t\0ozt\0ct\0grain\0u\0mol\0",
    "N\0dyn\0gf\0kip\0lbf\0pdl\0",
    "J\0erg\0kcal\0cal\0Btu\0ft*lbf\0therm\0MeV\0eV\0",
    "W\0hp\0",
    "Pa\0atm\0bar\0psi\0torr\0mmHg\0inHg\0inH2O\0",
    "\023C\0\023F\0K\0\023R\0",
    "V\0A\0C\0\202\0F\0W\0Fdy\0H\0mho\0S\0T\0Wb\0",
    "\023\0r\0grad\0arcmin\0arcs\0sr\0",
    "fc\0flam\0lx\0ph\0sb\0lm\0cd\0lam\0",
    "Gy\0rad\0rem\0Sv\0Bq\0Ci\0R\0",
    "P\0St\0",
};

// ---- entries ------------------------------------------------------------------------------------
// One key of a variable, program or directory list.
struct CatalogEntry {
    // dir is 0 for a local variable. item is the index of the variable or label in its table, -1
    // for a directory, or -2 for the "=" key of the program lists. name points at the owner's
    // characters and is not copied, so an entry must not be kept once that table can change.
    int dir;
    int item;
    const char *name;
    int length;
    bool hollow;
};

// The list being built: allocated for one draw and given back after it.
// failed: memory ran out on the way (the list is then shown empty).
struct EntryList {
    CatalogEntry *items = nullptr;
    int count = 0, capacity = 0;
    bool failed = false;
};
// Shared by the collecting functions, which fill it, and draw_entries, which shows it and gives it
// back. Collecting starts with entries_reset, so nothing remains from an earlier draw.
EntryList entries;

constexpr int ENTRY_GROWTH = 32;

void entries_reset() {
    mem_free(entries.items);
    entries = EntryList{};
}

// Once memory has run out, failed stays set and further pushes are dropped, so callers need not
// check each push. Growth is by 32: the 33rd entry enlarges the block from 32 to 64.
void push_entry(int dir, int item, const char *name, int length, bool hollow) {
    if (entries.failed) return;
    if (entries.count == entries.capacity) {
        int capacity = entries.capacity + ENTRY_GROWTH;
        void *p = mem_realloc(entries.items, sizeof(CatalogEntry) * static_cast<size_t>(capacity));
        if (p == nullptr) {
            entries.failed = true;
            return;
        }
        entries.items = static_cast<CatalogEntry *>(p);
        entries.capacity = capacity;
    }
    entries.items[entries.count++] = CatalogEntry{dir, item, name, length, hollow};
}

int level_now() { return menu_top_level(); }

void draw_text_key(int k, const char *text, bool hollow = false) {
    menu_draw_key(k, false, false, text, static_cast<int>(std::strlen(text)), hollow);
}

// Marks the six keys as empty: -1 is the item that catalog_get_key_item refuses. Drawing then
// fills in the keys that stand for something.
void clear_items(int level) {
    for (int k = 0; k < 6; k++) {
        catalog_state_own().key_dirs[level][k] = 0;
        catalog_state_own().key_items[level][k] = -1;
    }
}

bool in_entries(const char *name, int length) {
    for (int i = 0; i < entries.count; i++) {
        const CatalogEntry &e = entries.items[i];
        if (e.length == length && std::memcmp(e.name, name, static_cast<size_t>(length)) == 0)
            return true;
    }
    return false;
}

// The first entry of a name wins. As the collectors go from the locals to the current directory
// and then outward, a name found nearer hides the same name further out.
void add_entry(int dir, int item, const char *name, int length, bool hollow) {
    if (in_entries(name, length)) return;
    push_entry(dir, item, name, length, hollow);
}

// ---- collecting entries -------------------------------------------------------------------------
// The directories after the current one that a search visits: the parents
// up to HOME, then those of "PATH", each once.
template <typename Visit>
void visit_outer_dirs(const Directory *current, Visit visit) {
    int *seen = nullptr;
    int seen_count = 0, seen_capacity = 0;
    // The list of visited ids is what keeps a directory from being visited twice, for instance
    // when it is both a parent and in "PATH". With current B inside A inside HOME and a path of A
    // and C, the visits are A, HOME, C.
    auto once = [&](const Directory *d) {
        if (d == nullptr || entries.failed) return;
        for (int i = 0; i < seen_count; i++)
            if (seen[i] == d->id) return;
        if (seen_count == seen_capacity) {
            // Failing here marks the entry list as failed, so the whole draw ends in the out of
            // memory row instead of a list with directories left out.
            void *p = mem_realloc(seen, sizeof(int) * static_cast<size_t>(seen_capacity + 16));
            if (p == nullptr) {
                entries.failed = true;
                return;
            }
            seen = static_cast<int *>(p);
            seen_capacity += 16;
        }
        seen[seen_count++] = d->id;
        if (d != current) visit(d);
    };
    // The current directory is entered as seen but not visited, since the callers have already
    // collected it; a path that names it does not bring it back.
    once(current);
    for (const Directory *d = current ? current->parent : nullptr; d != nullptr; d = d->parent) once(d);
    ListValue *path = var_find_path_list();
    for (int k = 0; path != nullptr && k < path->count; k++) {
        Value *item = path->body->items[k];
        if (item != nullptr && item->kind == VK_DIR_REF)
            once(dir_by_id(val_dir_ref(item)->dir));
    }
    mem_free(seen);
}

// Goes from the last variable to the first, which sets the order of the keys. The category is
// tested before the name, so variables of other kinds take no place in the list.
void collect_dir_variables(const Directory *d, int section, bool hollow) {
    for (int i = d->variable_count - 1; i >= 0; i--) {
        const VarEntry &v = d->variables[i];
        if (var_category_matches(section, v.value->kind)) add_entry(d->id, i, v.name, v.length, hollow);
    }
}

// Locals come first and are tested for their flags before they are added, so a skipped local does
// not hide a directory variable of the same name. Entries from outer directories are marked
// hollow.
void collect_variables(int section) {
    entries_reset();
    for (int i = local_var_count() - 1; i >= 0; i--) {
        const LocalVar &v = local_var(i);
        if ((v.flags & (1 | VAR_FLAG_HIDDEN)) != 0) continue;
        if (var_category_matches(section, v.value->kind)) add_entry(0, i, v.name, v.length, false);
    }
    if (dir_current() == nullptr) return;
    collect_dir_variables(dir_current(), section, false);
    if (catalog_includes_parents(section))
        visit_outer_dirs(dir_current(), [&](const Directory *d) { collect_dir_variables(d, section, true); });
}

// Labels from the last to the first; a program without global labels by its END.
void collect_dir_labels(Directory *d, bool mvar_only, bool hollow) {
    int count = d->label_count;
    for (int i = count - 1; i >= 0; i--) {
        const LabelEntry *l = prog_label_at(d, i);
        if (l->length > 0) {
            if (!mvar_only || prog_label_has_mvar(d->id, i))
                push_entry(d->id, i, l->name, l->length, hollow);
            continue;
        }
        if (mvar_only) continue;
        // Looks at the label just before this END. With the labels A and END of program 0 and END
        // of program 1, out of two programs, the list becomes ".END.", then "A": the END of
        // program 0 is left out because A stands for it.
        bool named = i > 0 && prog_label_at(d, i - 1)->program == l->program &&
                     prog_label_at(d, i - 1)->length > 0;
        if (named) continue;
        bool last = l->program == d->program_count - 1;
        push_entry(d->id, i, last ? ".END." : "END", last ? 5 : 3, hollow);
    }
}

// Tells whether labels outside the current directory are listed too: in the solve to menu sections
// without condition, in the argument section just for the commands that can reach such a label.
bool program_section_searches_outside(int section) {
    if (section >= CATSECT_PGM_SOLVE && section <= CATSECT_PGM_MENU) return true;
    if (section != CATSECT_PGM_ARG) return false;
    static const int searching[] = {CMD_GTO, CMD_XEQ, CMD_PRP, CMD_PGMINT, CMD_PGMSLV};
    for (int command : searching)
        if (catalog_state_own().arg_command == command) return true;
    return false;
}

void collect_programs(int section) {
    entries_reset();
    bool mvar_only = section >= CATSECT_PGM_SOLVE && section <= CATSECT_PGM_MENU;
    // Pushed before the current directory is looked at, so this key is there even when no label
    // qualifies. Its item of -2 keeps it apart from label indexes and from the empty key's -1.
    if (mvar_only) push_entry(0, -2, "=", 1, true);
    Directory *current = dir_current();
    if (current == nullptr) return;
    collect_dir_labels(current, mvar_only, false);
    if (program_section_searches_outside(section))
        visit_outer_dirs(current, [&](const Directory *d) {
            // The visitor hands out a const directory, but collect_dir_labels needs a mutable one,
            // so it is looked up again by its id.
            Directory *pd = dir_by_id(d->id);
            if (pd != nullptr) collect_dir_labels(pd, mvar_only, true);
        });
}

struct DirsDraw {
    Directory *dir;
};

// Turns one visited entry into a key. e.index counts within the table that e.kind names, so it
// must not be used with another table. Returning false once memory has run out ends the walk
// early.
bool draw_dirs_entry(const CatalogDirsEntry &e, void *context) {
    Directory *d = static_cast<DirsDraw *>(context)->dir;
    switch (e.kind) {
    case CATDIRS_UP: push_entry(d->id, -1, "..", 2, false); break;
    case CATDIRS_SUBDIR: push_entry(d->id, -1, d->subdirs[e.index].name, d->subdirs[e.index].length, false); break;
    case CATDIRS_LABEL: {
        const LabelEntry *l = prog_label_at(d, e.index);
        if (l->length > 0) {
            push_entry(d->id, e.index, l->name, l->length, true);
        } else {
            const bool last = l->program == d->program_count - 1;
            push_entry(d->id, e.index, last ? ".END." : "END", last ? 5 : 3, true);
        }
        break;
    }
    default: push_entry(d->id, e.index, d->variables[e.index].name, d->variables[e.index].length, false); break;
    }
    return !entries.failed;
}

void collect_directory(int section) {
    entries_reset();
    Directory *d = dir_current();
    if (d == nullptr) return;
    if (section == CATSECT_DIRS) {
        // Every entry in the order of its key: no name is left out.
        DirsDraw draw{d};
        // catalog_dirs_entry_at uses the same walk, so the position of a key in this list, row * 6
        // + key, finds the same entry there as long as the directory has not changed.
        catalog_visit_dirs(d, draw_dirs_entry, &draw);
        return;
    }
    for (int i = 0; i < d->subdir_count; i++)
        push_entry(d->id, -1, d->subdirs[i].name, d->subdirs[i].length, false);
}

// ---- drawing rows -------------------------------------------------------------------------------
// Draws the row of the entries; rows clamp to the last one, or wrap to 0.
void draw_entries(int level, bool wrap, bool fill_items) {
    if (entries.failed) {
        // Out of memory: one row of empty hollow keys.
        menu_state_own().row[level] = 0;
        menu_state_own().row_count[level] = 1;
        for (int k = 0; k < 6; k++) menu_draw_key(k, false, false, "", 0, true);
        entries_reset();
        return;
    }
    int n = entries.count;
    // Rounds up: 13 entries need 3 rows. An empty list still counts as one row, which keeps the
    // clamping below within range.
    int rows = (n + 5) / 6;
    if (rows < 1) rows = 1;
    // A reference, so the corrected row is stored for the level. That matters when entries have
    // gone since the last draw: with 2 rows left, row 4 becomes 1, or 0 when wrapping.
    int &row = menu_state_own().row[level];
    if (row >= rows) row = wrap ? 0 : rows - 1;
    if (row < 0) row = 0;
    menu_state_own().row_count[level] = rows;
    for (int k = 0; k < 6; k++) {
        int i = row * 6 + k;
        if (i >= n) {
            menu_draw_key(k, false, false, "", 0, false);
            continue;
        }
        const CatalogEntry &e = entries.items[i];
        menu_draw_key(k, false, false, e.name, e.length, e.hollow);
        if (fill_items) {
            catalog_state_own().key_dirs[level][k] = e.dir;
            catalog_state_own().key_items[level][k] = e.item;
        }
    }
    entries_reset();
}

// For menus whose further rows are sections of their own: the level counts one row, yet more_rows
// is set because there are neighbours to move to. A hollow_key of -1 leaves the six keys solid.
void draw_fixed_row(int level, const char *const keys[6], int hollow_key) {
    for (int k = 0; k < 6; k++) draw_text_key(k, keys[k], k == hollow_key);
    menu_state_own().row_count[level] = 1;
    menu_state_own().more_rows = true;
}

bool section_is_variables(int s) {
    // The ranges rely on the numeric order of the CATSECT constants; a new section placed inside
    // one of them would be treated as a variable list.
    return s == CATSECT_REAL || s == CATSECT_CPX || s == CATSECT_MAT || s == CATSECT_LIST || s == CATSECT_EQN || (s >= CATSECT_REAL_ARG && s <= CATSECT_VARS) || (s >= CATSECT_OTHER && s <= CATSECT_LIST_ARG);
}

}  // namespace

// ---- the DIRS list ------------------------------------------------------------------------
void catalog_visit_dirs(const Directory *d, CatalogDirsVisit visit, void *context) {
    if (d == nullptr) return;
    if (d != dir_home_dir() && !visit(CatalogDirsEntry{CATDIRS_UP, -1}, context)) return;
    for (int i = 0; i < d->subdir_count; i++)
        if (!visit(CatalogDirsEntry{CATDIRS_SUBDIR, i}, context)) return;
    for (int i = d->label_count - 1; i >= 0; i--) {
        const LabelEntry &l = d->labels[i];
        // An END stands for its program only when no global label does.
        const bool counts = l.length > 0 || i == 0 || d->labels[i - 1].program != l.program;
        if (counts && !visit(CatalogDirsEntry{CATDIRS_LABEL, i}, context)) return;
    }
    for (int i = d->variable_count - 1; i >= 0; i--)
        if (!visit(CatalogDirsEntry{CATDIRS_VARIABLE, i}, context)) return;
}

namespace {

// left counts the entries still to be passed over, and ok tells a hit from a walk that ended too
// soon.
struct DirsFind {
    int left;
    CatalogDirsEntry found;
    bool ok;
};

bool find_dirs_entry(const CatalogDirsEntry &e, void *context) {
    DirsFind *f = static_cast<DirsFind *>(context);
    // For position 2 the first two calls find left at 2 and 1 and go on; the third finds 0, keeps
    // its entry and ends the walk.
    if (f->left-- > 0) return true;
    f->found = e;
    f->ok = true;
    return false;
}

}  // namespace

// A position past the last entry gives false and leaves *out untouched.
bool catalog_dirs_entry_at(const Directory *d, int position, CatalogDirsEntry *out) {
    if (position < 0) return false;
    DirsFind f{position, CatalogDirsEntry{}, false};
    catalog_visit_dirs(d, find_dirs_entry, &f);
    if (f.ok) *out = f.found;
    return f.ok;
}

// ---- function and unit rows ---------------------------------------------------------------------
const int16_t *catalog_function_list(int section, int *rows) {
    for (const FunctionList &f : function_lists)
        if (f.section == section) {
            *rows = f.count / 6;
            return f.entries;
        }
    *rows = 0;
    return nullptr;
}

// The section must lie between CATSECT_UNIT_FIRST and CATSECT_UNIT_LAST, as it indexes the table
// unchecked. The labels get no ending NUL, so the lengths must be used with them, and a unit name
// may take up to 8 bytes.
void catalog_get_unit_row(int section, char labels[6][8], int lengths[6], int *row, int *rows) {
    const char *list = unit_lists[section - CATSECT_UNIT_FIRST];
    int count = 0;
    for (const char *p = list; *p != 0; p += std::strlen(p) + 1) count++;
    *rows = (count + 5) / 6;
    // The row is corrected in the caller's variable. With 22 units there are 4 rows, and row 3
    // starts at unit 18; row 4 would start at 24 and goes back to 0.
    if (*row < 0 || *row * 6 >= count) *row = 0;
    const char *p = list;
    for (int i = 0; i < *row * 6; i++) p += std::strlen(p) + 1;
    for (int k = 0; k < 6; k++) {
        // At the end of the list p stays on the empty name, so the remaining keys get length 0 and
        // nothing is read beyond it.
        int len = *p != 0 ? static_cast<int>(std::strlen(p)) : 0;
        std::memcpy(labels[k], p, static_cast<size_t>(len));
        lengths[k] = len;
        if (len > 0) p += len + 1;
    }
}

// ---- the catalogue screen -----------------------------------------------------------------------
void catalog_draw() {
    int level = level_now();
    if (level < 0) return;
    int s = catalog_state_own().section[level];
    clear_items(level);
    menu_state_own().more_rows = false;
    // Goes round again just when a section turns out to be empty and is replaced by one of the two
    // top rows. Those are drawn without a further test, so the loop ends.
    for (;;) {
        if (s == CATSECT_TOP || s == CATSECT_TOP_2) {
            // Two skin bits trade places: bit 0 puts FCN on the first row and DIRS on the second,
            // bit 1 does so with MEM and UNITS.
            bool fcn_first = (disp_modes().skin_flags & 1) != 0, mem_last = (disp_modes().skin_flags & 2) != 0;
            const char *top[6] = {fcn_first ? "FCN" : "DIRS", "PGM", "REAL", "CPX", "MAT",
                                  mem_last ? "MEM" : "UNITS"};
            const char *second[6] = {"LIST", "EQN", "EQN", "OTHER", fcn_first ? "DIRS" : "FCN",
                                     mem_last ? "UNITS" : "MEM"};
            // The second row has two EQN keys; the one at index 2 is drawn hollow to tell them
            // apart.
            draw_fixed_row(level, s == CATSECT_TOP ? top : second, s == CATSECT_TOP ? -1 : 2);
            // The two top rows count as rows of one menu, so the 1 set by draw_fixed_row is
            // replaced.
            menu_state_own().row_count[level] = 2;
            break;
        }
        if (s == CATSECT_EXT_1 || s == CATSECT_EXT_2) {
            static const char *const g1[6] = {"TIME", "XFCN", "BASE", "PRGM", "STR", "STK"};
            static const char *const g2[6] = {"EQNS", "UNIT", "STAT", "DIR", "DISP", "MISC"};
            draw_fixed_row(level, s == CATSECT_EXT_1 ? g1 : g2, -1);
            break;
        }
        if (s >= CATSECT_UNITS_1 && s <= CATSECT_UNITS_3) {
            static const char *const c[3][6] = {{"LENG", "AREA", "VOL", "TIME", "SPEED", "MASS"},
                                                {"FORCE", "ENRG", "POWR", "PRESS", "TEMP", "ELEC"},
                                                {"ANGL", "LIGHT", "RAD", "VISC", "", ""}};
            draw_fixed_row(level, c[s - CATSECT_UNITS_1], -1);
            break;
        }
        int rows;
        if (const int16_t *list = catalog_function_list(s, &rows)) {
            // An unsuitable row is drawn as the first one through a local copy; the level's stored
            // row is not changed.
            int r = menu_state_own().row[level];
            if (r < 0 || r >= rows) r = 0;
            for (int k = 0; k < 6; k++) {
                int cmd = list[r * 6 + k];
                catalog_state_own().key_items[level][k] = cmd;
                // The values -2 and -3 are not command numbers and must be caught before they
                // index command_table. They are still recorded as the key's item.
                if (cmd == -2) menu_draw_key(k, false, true, "0?", 2, false);
                else if (cmd == -3) menu_draw_key(k, false, true, "X?", 2, false);
                else menu_draw_key(k, false, true, command_table[cmd].name, command_table[cmd].name_length, false);
                if (cmd == CMD_NULL) catalog_state_own().key_items[level][k] = CMD_NULL;
            }
            menu_state_own().row_count[level] = rows;
            menu_state_own().more_rows = rows > 1;
            break;
        }
        if (s >= CATSECT_UNIT_FIRST && s <= CATSECT_UNIT_LAST) {
            char labels[6][8];
            int lengths[6];
            catalog_get_unit_row(s, labels, lengths, &menu_state_own().row[level], &rows);
            for (int k = 0; k < 6; k++) menu_draw_key(k, false, false, labels[k], lengths[k], false);
            menu_state_own().row_count[level] = rows;
            menu_state_own().more_rows = rows > 1;
            break;
        }
        if (s == CATSECT_EQN_NAMED) {
            std::vector<std::string> names;
            bool failed = false;
            // Collecting the names allocates and can throw; a failure is caught here and shown as
            // an error, so that it does not pass out of the drawing code.
            try {
                var_collect_eqn_names(&names);
            } catch (...) {
                failed = true;
            }
            if (failed || names.empty()) {
                // Nothing to choose: the second top row, which leads here.
                if (failed) disp_show_error(E_INSUFFICIENT_MEMORY);
                // Both the stored section and the local one are changed, so that the next round
                // draws the new section and later key presses see it as well.
                s = catalog_state_own().section[level] = CATSECT_TOP_2;
                continue;
            }
            const int n = static_cast<int>(names.size());
            const int name_rows = (n + 5) / 6;
            int &row = menu_state_own().row[level];
            if (row >= name_rows) row = name_rows - 1;
            if (row < 0) row = 0;
            for (int k = 0; k < 6; k++) {
                const int i = row * 6 + k;
                const std::string *name = i < n ? &names[static_cast<size_t>(i)] : nullptr;
                menu_draw_key(k, false, false, name ? name->data() : "", name ? static_cast<int>(name->size()) : 0,
                              false);
            }
            menu_state_own().row_count[level] = name_rows;
            menu_state_own().more_rows = name_rows > 1;
            break;
        }
        if (s == CATSECT_DIRS || s == CATSECT_SUBDIRS) {
            collect_directory(s);
            // Here the rows wrap to the first one and no key items are recorded, so they stay at
            // -1.
            draw_entries(level, true, false);
            menu_state_own().more_rows = menu_state_own().row_count[level] > 1;
            break;
        }
        if (section_is_variables(s)) {
            collect_variables(s);
            // When memory ran out the list may be empty too, but then draw_entries has to show its
            // hollow row, so just a truly empty section goes back. It returns to the top row that
            // holds its key: LIST, EQN and OTHER are on the second.
            if (entries.count == 0 && !entries.failed) {
                entries_reset();
                s = catalog_state_own().section[level] = (s == CATSECT_LIST || s == CATSECT_EQN || s == CATSECT_OTHER) ? CATSECT_TOP_2 : CATSECT_TOP;
                continue;
            }
            draw_entries(level, false, true);
            menu_state_own().more_rows = menu_state_own().row_count[level] > 1;
            break;
        }
        // program sections 2, 10, 15, 16, 17 (and anything unknown as 2)
        collect_programs(s);
        draw_entries(level, false, true);
        menu_state_own().more_rows = menu_state_own().row_count[level] > 1;
        break;
    }
    eng_update_annunciators({.updown = menu_state_own().more_rows ? 1 : 0});
}

// ---- sections and keys --------------------------------------------------------------------------
int catalog_get_section() {
    int level = level_now();
    return level < 0 ? 0 : catalog_state_own().section[level];
}

// Covers both the group rows and the single unit lists, and so relies on their numbers following
// each other without another section between.
static bool is_unit_section(int s) { return s >= CATSECT_UNITS_1 && s <= CATSECT_UNIT_LAST; }

// Changes the section of the top level in two steps: first the way back out of the units, then
// whether a section picked by catalog_choose_section still counts as chosen. With no menu on top
// nothing changes.
void catalog_set_section(int s) {
    int level = level_now();
    if (level < 0) return;
    if (catalog_state_own().return_section != -1 && !is_unit_section(s)) {
        // Leaving the units for a top row leads to the section they were entered from. If that was
        // CATSECT_REAL, asking for CATSECT_TOP gives CATSECT_REAL. Going to another section
        // forgets the way back.
        if (s == CATSECT_TOP || s == CATSECT_TOP_2) s = catalog_state_own().return_section;
        catalog_state_own().return_section = -1;
    }
    if (level == MENU_LEVEL_LISTS && catalog_state_own().section_chosen) {
        int c = catalog_state_own().section[level];
        bool to_top = s == CATSECT_TOP || s == CATSECT_TOP_2;
        if ((c >= CATSECT_UNITS_1 && c <= CATSECT_UNITS_3) || c == CATSECT_DIRS) {
            if (to_top) {
                // A chosen unit group or DIRS list has no top row above it: going up takes the
                // catalogue off this level, and the stored section stays as it was.
                if (menu_top_id() == MENUID_CATALOG) menu_set(MENU_LEVEL_LISTS, MENUID_NONE);
                catalog_state_own().section_chosen = false;
                return;
            }
            // The choice lasts while one moves within the same family, from a unit group to a unit
            // list for example, and ends on leaving it.
            bool keep = c == CATSECT_DIRS ? s == CATSECT_DIRS : is_unit_section(s);
            if (!keep) catalog_state_own().section_chosen = false;
        } else if (c >= CATSECT_UNIT_FIRST && c <= CATSECT_UNIT_LAST) {
            if (!is_unit_section(s)) catalog_state_own().section_chosen = false;
        } else {
            catalog_state_own().section_chosen = false;
        }
    }
    catalog_state_own().section[level] = s;
}

void catalog_choose_section(int section) {
    catalog_set_section(section);
    // Set after catalog_set_section, which may clear the flag while it leaves the previous
    // section.
    catalog_state_own().section_chosen = true;
}

void catalog_enter_units() {
    // Read before the change, which overwrites it. return_section is stored after the change for
    // the same reason of order: a way back left from earlier is replaced, not followed.
    int current = catalog_get_section();
    catalog_set_section(CATSECT_UNITS_1);
    catalog_state_own().return_section = current;
}

void catalog_open(int s) {
    // The level is occupied first, because catalog_set_section works on whichever level is on top.
    menu_state_own().levels[MENU_LEVEL_ARG] = MENUID_CATALOG;
    menu_step_row(0);
    if (s == CATSECT_VARS && catalog_state_own().arg_command == CMD_HEAD)
        s = CATSECT_STR_LIST_ARG;
    catalog_set_section(s);
    bool open;
    if (s == CATSECT_EQN_NAMED || (s >= CATSECT_PGM_SOLVE && s <= CATSECT_PGM_MENU)) open = false;
    else if (s == CATSECT_SUBDIRS) open = dir_current() != nullptr && dir_current()->subdir_count > 0;
    else if (section_is_variables(s)) open = var_any_in_category(s);
    else open = true;
    // When there is nothing to choose from, the level is freed again, though the section stays
    // stored. Named equations and the solve to menu program sections are closed here in every
    // case.
    if (!open) menu_state_own().levels[MENU_LEVEL_ARG] = MENUID_NONE;
}

// False means no catalogue level, a key outside 0 to 5 or an empty key, and then neither output is
// written. Other negative items are valid, such as the -2 of the "=" key, so callers must not take
// a negative item for an empty one. dir may be null, item may not.
bool catalog_get_key_item(int key, int *dir, int *item) {
    int level = level_now();
    if (level < 0 || key < 0 || key > 5) return false;
    int it = catalog_state_own().key_items[level][key];
    if (it == -1) return false;
    if (dir != nullptr) *dir = catalog_state_own().key_dirs[level][key];
    *item = it;
    return true;
}

bool catalog_includes_parents(int s) {
    if (s != CATSECT_REAL_ARG && s != CATSECT_MAT_ARG && s != CATSECT_EQN_ARG && s != CATSECT_VARS && s != CATSECT_STR_LIST_ARG && s != CATSECT_MAT_LIST_PATH) return false;
    // Tested before the command: with an indirect argument the named variable just supplies the
    // name or number to use, so even a writing command such as CMD_STO may take it from a parent
    // directory.
    if (catalog_state_own().arg_indirect) return s == CATSECT_REAL_ARG;
    // With no command waiting for an argument there is nothing that could write, so the parents
    // are included.
    if (catalog_state_own().arg_command < 0) return true;
    // The commands that write or remove the variable they name.
    static const int writers[] = {
        CMD_STO,  CMD_STO_PLUS, CMD_STO_MINUS, CMD_STO_MUL, CMD_STO_DIV, CMD_LSTO, CMD_ASTO,
        CMD_LASTO, CMD_XASTO,   CMD_LXASTO,    CMD_GSTO,    CMD_ISG,     CMD_DSE,  CMD_HEAD,
        CMD_X_SWAP, CMD_CLV,    CMD_LCLV,      CMD_INDEX,   CMD_EDITN,   CMD_DIM};
    for (int command : writers)
        if (catalog_state_own().arg_command == command) return false;
    return true;
}

void catalog_set_arg_command(int command) { catalog_state_own().arg_command = command; }
void catalog_set_arg_indirect(bool indirect) { catalog_state_own().arg_indirect = indirect; }
void catalog_set_level_section(int level, int section) { catalog_state_own().section[level] = section; }

void catalog_set_level_keys(int level, const int dirs[6], const int items[6]) {
    // The size comes from the destination row, because an array parameter is really a pointer and
    // its sizeof would be too small.
    std::memcpy(catalog_state_own().key_dirs[level], dirs, sizeof catalog_state_own().key_dirs[level]);
    std::memcpy(catalog_state_own().key_items[level], items, sizeof catalog_state_own().key_items[level]);
}

// Brings the catalogue up to date after variables or directories may have changed. The counter
// goes up even when the catalogue is not on top.
void catalog_refresh() {
    catalog_state_own().refresh_count++;
    if (menu_top_id() != MENUID_CATALOG) return;
    int level = level_now();
    int s = catalog_state_own().section[level];
    // These rows do not depend on what is stored in memory, so they need no new drawing.
    if (s == CATSECT_TOP || s == CATSECT_FCN || s == CATSECT_TOP_2 || (s >= CATSECT_EXT_1 && s <= CATSECT_EXT_X_CMP)) return;
    if (s == CATSECT_REAL || s == CATSECT_CPX || s == CATSECT_MAT || s == CATSECT_MAT_LIST_ARG) {
        if (!var_any_in_category(s)) catalog_state_own().section[level] = CATSECT_TOP;
    } else if (s == CATSECT_LIST || s == CATSECT_EQN || s == CATSECT_OTHER) {
        if (!var_any_in_category(s)) catalog_state_own().section[level] = CATSECT_TOP_2;
    } else if ((s >= CATSECT_REAL_ARG && s <= CATSECT_VARS) || s == CATSECT_STR_LIST_ARG || s == CATSECT_MAT_LIST_PATH || s == CATSECT_LIST_ARG || s == CATSECT_SUBDIRS) {
        bool stays = s == CATSECT_SUBDIRS ? dir_current() != nullptr && dir_current()->subdir_count > 0
                                          : var_any_in_category(s);
        if (!stays) {
            // An argument list that has become empty has no top row to fall back on, so its level
            // is closed and the redisplay is left to the hook, if one is set. Drawing the
            // catalogue after that would draw a level that is no longer open.
            menu_state_own().levels[level] = MENUID_NONE;
            if (menu_redisplay_hook != nullptr) menu_redisplay_hook();
            return;
        }
    }
    catalog_draw();
}

// Borrows level 0 to draw a section and reports its key items and row count. catalog_draw works on
// the top level, so this relies on level 0 being that level once it holds the catalogue. The
// fields overwritten on that level are saved first and put back after.
int catalog_render_section(int s, int row, int items[6]) {
    int saved_id = menu_state_own().levels[0], saved_section = catalog_state_own().section[0];
    int saved_row = menu_state_own().row[0], saved_count = menu_state_own().row_count[0];
    int saved_dirs[6], saved_items[6];
    std::memcpy(saved_dirs, catalog_state_own().key_dirs[0], sizeof saved_dirs);
    std::memcpy(saved_items, catalog_state_own().key_items[0], sizeof saved_items);
    menu_state_own().levels[0] = MENUID_CATALOG;
    catalog_state_own().section[0] = s;
    menu_state_own().row[0] = row;
    catalog_draw();
    // The results must be taken before the saved state is put back over them. If the section was
    // empty, they belong to the top row that catalog_draw showed in its place.
    std::memcpy(items, catalog_state_own().key_items[0], 6 * sizeof(int));
    int rows = menu_state_own().row_count[0];
    menu_state_own().levels[0] = saved_id;
    catalog_state_own().section[0] = saved_section;
    menu_state_own().row[0] = saved_row;
    menu_state_own().row_count[0] = saved_count;
    std::memcpy(catalog_state_own().key_dirs[0], saved_dirs, sizeof saved_dirs);
    std::memcpy(catalog_state_own().key_items[0], saved_items, sizeof saved_items);
    return rows;
}
