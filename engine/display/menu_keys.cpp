/*
 * Draws menu key labels in the bottom pixel rows and decides which mode commands carry a selection
 * mark. menu_draw_key measures a label, drops or restores letters to fit, paints it glyph by glyph
 * and records what kind of key the label stands for, which menu_find_key_kind searches later.
 * Marks work apart from drawing: the first query matches command names to rules and keeps the
 * result in a table, and each query then reads the current flags and modes. The caller passes the
 * answer to menu_draw_key as a plain bool.
 */
#include "display/menu_keys.h"

#include <cstring>

#include "core/command_table.h"
#include "display/disp_bitmap.h"
#include "display/disp_toggles.h"
#include "numbers/base.h"
#include "memory/flags.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "vornak_chars.h"
#include "display/menus_own.h"

// menu_draw_key does not touch the recorded kind of a key whose label is blank, so kinds from an
// earlier menu last until they are wiped here.
void menu_reset_key_kinds() { std::memset(menu_state_own().key_kinds, 0, sizeof menu_state_own().key_kinds); }

int menu_key_kind_of_label(const char *text, int length) {
    // Compared as unsigned bytes, since character codes above 127 would be negative where char is
    // signed.
    const unsigned char *t = reinterpret_cast<const unsigned char *>(text);
    if (length == 1) {
        if (t[0] == CHAR_LEFT_ARROW) return MENU_KEY_LEFT;
        if (t[0] == '^') return MENU_KEY_SHIFT_LEFT;
        if (t[0] == CHAR_RIGHT_ARROW) return MENU_KEY_RIGHT;
        if (t[0] == CHAR_DOWN_ARROW) return MENU_KEY_SHIFT_RIGHT;
    } else if (length == 2) {
        if (t[0] == '<' && t[1] == CHAR_LEFT_ARROW) return MENU_KEY_SHIFT_LEFT;
        if (t[0] == CHAR_RIGHT_ARROW && t[1] == '>') return MENU_KEY_SHIFT_RIGHT;
    } else if (length == 3 && std::memcmp(text, "DEL", 3) == 0) {
        return MENU_KEY_DELETE;
    }
    return MENU_KEY_PLAIN;
}

int menu_find_key_kind(int kind) {
    for (int k = 0; k < 6; k++)
        if (menu_state_own().key_kinds[k] == kind) return KEY_MENU1 + k;
    return 0;
}

// One glyph of a key label at pixel column x.  Normal keys clear the glyph's
// pixels; hollow keys set them and keep each run on a frame row apart from
// the frame by a clear pixel either side.
static void menu_key_glyph(int x, int code, bool hollow) {
    int width;
    const uint8_t *columns = disp_small_glyph(code, &width);
    // The glyph cell is 8 rows high but the key cap only 7, so bit 0 lies in the pixel row just
    // above the cap.
    int top = disp_screen().height - 8;
    for (int j = 0; j < width; j++) {
        for (int n = 0; n < 8; n++) {
            if (!((columns[j] >> n) & 1)) continue;
            int px = x + j, py = top + n;
            if (px < 0 || px >= disp_screen().width || py < 0) continue;
            disp_put_pixel(px, py, hollow);
            // Bits 1 and 7 fall on the top and bottom rows of the cap, which are the frame of a
            // hollow key. A glyph pixel there would merge with the frame, so its neighbours are
            // cleared.
            if (!hollow || (n != 1 && n != 7)) continue;
            disp_put_pixel(px + 1, py, false);
            // The left neighbour is kept when the previous column of this glyph has just set it.
            // The pixel cleared on the right needs no such test, as the next column sets it again
            // if it belongs to the glyph.
            bool joined = j > 0 && ((columns[j - 1] >> n) & 1);
            if (!joined && px > 0) disp_put_pixel(px - 1, py, false);
        }
    }
}

void menu_draw_key(int key, bool marked, bool command_name, const char *text, int length,
                   bool hollow) {
    if (disp_screen().bitmap == nullptr || key < 0 || key > 5) return;
    const unsigned char *t = reinterpret_cast<const unsigned char *>(text);
    // The number of text columns serves as the key pitch in pixels: with 22 columns, key 2 starts
    // at pixel 44 and is 21 wide, which leaves one clear pixel column before key 3.
    int left = key * disp_screen().cols;
    int top = disp_screen().height - 7;
    disp_fill_rect(left, top, disp_screen().cols - 1, 7, true);
    // Clearing all but the outermost pixels of the filled cap leaves a frame one pixel thick.
    if (hollow) disp_fill_rect(left + 1, top + 1, disp_screen().cols - 3, 5, false);
    if (flag_is_set(FLAG_PROGRAM_MODE)) marked = false;

    // The measuring walk: droppable letters are skipped, the first character
    // that does not fit ends the label (no ellipsis on a key).
    int room = disp_screen().cols - 3;
    // Three pixels are set aside for the mark before any letter is measured, so a long label loses
    // letters rather than its mark. Two glyphs 3 pixels wide need 3 + 4 + 4 = 11 with the mark and
    // 3 + 4 = 7 without.
    int w = marked ? 3 : 0;
    int passed = 0, dropped = 0;
    for (; passed < length; passed++) {
        unsigned char c = t[passed];
        if (command_name && menu_byte_is_droppable(c)) {
            dropped++;
            continue;
        }
        int cw;
        disp_small_glyph(c, &cw);
        int grown = w + cw + (w != 0 ? 1 : 0);
        // passed stays at the character that did not fit, and the later loops stop there too, so
        // what is drawn is what was measured.
        if (grown > room) break;
        w = grown;
    }
    // An empty label leaves a blank cap. A marked key with no text goes on, since the mark alone
    // already has a width.
    if (w == 0) return;

    // Wider displays take dropped letters back from the left while they fit.
    int restored = 0;
    if (dropped > 0 && disp_screen().cols >= 23) {
        for (int i = 0; i < passed && restored < dropped; i++) {
            if (!menu_byte_is_droppable(t[i])) continue;
            int cw;
            disp_small_glyph(t[i], &cw);
            // Stops at the first letter that does not fit, so the restored letters are always the
            // leftmost ones. The drawing loop relies on this: it only counts them and does not
            // remember which they were.
            if (w + cw + 1 > room) break;
            w += cw + 1;
            restored++;
        }
    }

    // Centres the label: with 22 columns and a width of 11 it starts (21 - 11) / 2 = 5 pixels into
    // the cap.
    int x = left + (disp_screen().cols - 1 - w) / 2;
    int kept_dropped = 0;
    for (int i = 0; i < passed; i++) {
        unsigned char c = t[i];
        if (command_name && menu_byte_is_droppable(c)) {
            if (kept_dropped >= restored) continue;
            kept_dropped++;
        }
        int cw;
        disp_small_glyph(c, &cw);
        menu_key_glyph(x, c, hollow);
        x += cw + 1;
    }
    if (marked) menu_key_glyph(x, CHAR_SELECT_MARK, hollow);

    // Uses the whole label passed in, not the letters that fitted.
    menu_state_own().key_kinds[key] = static_cast<unsigned char>(menu_key_kind_of_label(text, length));
}

// ---- selection marks ------------------------------------------------------------

namespace {

// MARK_NONE must stay first: its value 0 is what the zero-filled rule table holds for a command
// that no name matched.
enum MarkRule : unsigned char {
    MARK_NONE, MARK_FIX, MARK_SCI, MARK_ENG, MARK_ALL, MARK_RDX_DOT, MARK_RDX_COMMA,
    MARK_DEG, MARK_RAD, MARK_GRAD, MARK_RECT, MARK_POLAR, MARK_QUIET, MARK_CPXRES,
    MARK_REALRES, MARK_KEYASN, MARK_LCLBL, MARK_BSIGNED, MARK_BWRAP, MARK_MDY, MARK_DMY,
    MARK_YMD, MARK_CLK12, MARK_CLK24, MARK_4STK, MARK_NSTK, MARK_STD, MARK_COMP,
    MARK_DIRECT, MARK_NUMERIC, MARK_PRON, MARK_PROFF, MARK_MAN, MARK_NORM, MARK_TRACE,
    MARK_STRACE, MARK_ALLSUM, MARK_LINSUM, MARK_LINF, MARK_LOGF, MARK_EXPF, MARK_PWRF,
    MARK_WRAP, MARK_GROW, MARK_BINM, MARK_OCTM, MARK_DECM, MARK_HEXM, MARK_HEADER,
    MARK_1LINE, MARK_NLINE, MARK_LTOP, MARK_ATOP, MARK_HFLAGS, MARK_HPOLAR, MARK_STK,
    MARK_BEGIN, MARK_END,
};

struct MarkName {
    const char *name;
    MarkRule rule;
};

// Names with droppable letters folded (\005 is the summation sign).
const MarkName mark_names[] = {
    {"FIX", MARK_FIX}, {"SCI", MARK_SCI}, {"ENG", MARK_ENG}, {"ALL", MARK_ALL},
    {"RDX.", MARK_RDX_DOT}, {"RDX,", MARK_RDX_COMMA}, {"DEG", MARK_DEG}, {"RAD", MARK_RAD},
    {"GRAD", MARK_GRAD}, {"RECT", MARK_RECT}, {"POLAR", MARK_POLAR}, {"QUIET", MARK_QUIET},
    {"CPXRES", MARK_CPXRES}, {"REALRES", MARK_REALRES}, {"KEYASN", MARK_KEYASN},
    {"LCLBL", MARK_LCLBL}, {"BSIGNED", MARK_BSIGNED}, {"BWRAP", MARK_BWRAP},
    {"MDY", MARK_MDY}, {"DMY", MARK_DMY}, {"YMD", MARK_YMD}, {"CLK12", MARK_CLK12},
    {"CLK24", MARK_CLK24}, {"4STK", MARK_4STK}, {"NSTK", MARK_NSTK}, {"STD", MARK_STD},
    {"COMP", MARK_COMP}, {"DIRECT", MARK_DIRECT}, {"NUMERIC", MARK_NUMERIC},
    {"PRON", MARK_PRON}, {"PROFF", MARK_PROFF}, {"MAN", MARK_MAN}, {"NORM", MARK_NORM},
    {"TRACE", MARK_TRACE}, {"STRACE", MARK_STRACE}, {"ALL\005", MARK_ALLSUM},
    {"LIN\005", MARK_LINSUM}, {"LINF", MARK_LINF}, {"LOGF", MARK_LOGF}, {"EXPF", MARK_EXPF},
    {"PWRF", MARK_PWRF}, {"WRAP", MARK_WRAP}, {"GROW", MARK_GROW}, {"BINM", MARK_BINM},
    {"OCTM", MARK_OCTM}, {"DECM", MARK_DECM}, {"HEXM", MARK_HEXM}, {"HEADER", MARK_HEADER},
    {"1LINE", MARK_1LINE}, {"NLINE", MARK_NLINE}, {"LTOP", MARK_LTOP}, {"ATOP", MARK_ATOP},
    {"HFLAGS", MARK_HFLAGS}, {"HPOLAR", MARK_HPOLAR}, {"STK", MARK_STK},
    {"BEGIN", MARK_BEGIN}, {"END", MARK_END},
};

// Indexed by command number and filled once, so that drawing a menu does not compare names for
// every key.
unsigned char mark_rules[CMD_COUNT];
bool mark_rules_ready = false;

// Matched against every entry, hidden ones included (the TVM menu's BEGIN
// and END are hidden from name lookup).
bool mark_name_is(const CommandEntry &e, const char *name) {
    // Only the command table's byte is folded here, so a name in mark_names has to be written in
    // folded form or it cannot match.
    int length = static_cast<int>(std::strlen(name));
    if (e.name_length != length) return false;
    for (int i = 0; i < length; i++)
        if (command_fold_name_byte(static_cast<unsigned char>(e.name[i])) !=
            static_cast<unsigned char>(name[i]))
            return false;
    return true;
}

void mark_rules_build() {
    // This range must agree with the range test in menu_cmd_is_marked. A new markable command has
    // to lie inside it and have its name in mark_names.
    for (int n = CMD_FIX; n <= CMD_END_TVM; n++)
        for (const MarkName &m : mark_names)
            if (mark_name_is(command_table[n], m.name)) mark_rules[n] = m.rule;
    mark_rules_ready = true;
}

bool f(int n) { return flag_is_set(n); }

// The TVM payment timing: "BEGIN" visible and a real 1 (or 0 for END).
bool begin_variable_is(int want) {
    Value *v = var_find("BEGIN", 5, nullptr);
    // Without a real BEGIN variable both questions answer false, so neither BEGIN nor END is
    // marked.
    if (v == nullptr || v->kind != VK_REAL) return false;
    return real_int_eq(want, val_real(v)->x);
}

}  // namespace

bool menu_cmd_is_marked(int command) {
    // Also keeps the table index in range for command numbers outside the markable block.
    if (command < CMD_FIX || command > CMD_END_TVM) return false;
    if (!mark_rules_ready) mark_rules_build();
    switch (mark_rules[command]) {
    // Flags 40 and 41 together select one of four display modes: 40 alone is FIX, neither is SCI,
    // 41 alone is ENG and both are ALL. Exactly one of the four is marked at a time.
    case MARK_FIX: return f(40) && !f(41);
    case MARK_SCI: return !f(40) && !f(41);
    case MARK_ENG: return !f(40) && f(41);
    case MARK_ALL: return f(40) && f(41);
    case MARK_RDX_DOT: return f(28);
    case MARK_RDX_COMMA: return !f(28);
    case MARK_DEG: return !f(42) && !f(43);
    // Flag 43 wins over flag 42, so RAD is marked whatever flag 42 holds and GRAD needs 43 clear.
    case MARK_RAD: return f(43);
    case MARK_GRAD: return !f(43) && f(42);
    case MARK_RECT: return !f(73);
    case MARK_POLAR: return f(73);
    case MARK_QUIET: return !f(26);
    case MARK_CPXRES: return !f(74);
    case MARK_REALRES: return f(74);
    case MARK_KEYASN: return !f(72);
    case MARK_LCLBL: return f(72);
    case MARK_BSIGNED: return f(78);
    case MARK_BWRAP: return f(79);
    case MARK_MDY: return !f(67) && !f(31);
    case MARK_DMY: return !f(67) && f(31);
    // Flag 67 overrides flag 31, which only chooses between MDY and DMY while 67 is clear.
    case MARK_YMD: return f(67);
    case MARK_CLK12: return !disp_modes().clock_24h;
    case MARK_CLK24: return disp_modes().clock_24h;
    case MARK_4STK: return !f(80);
    case MARK_NSTK: return f(80);
    case MARK_STD: return !f(54);
    case MARK_COMP: return f(54);
    case MARK_DIRECT: return f(32);
    case MARK_NUMERIC: return !f(32);
    case MARK_PRON: return f(55);
    case MARK_PROFF: return !f(55);
    case MARK_MAN: return !f(15) && !f(16);
    case MARK_NORM: return !f(15) && f(16);
    case MARK_TRACE: return f(15) && !f(16);
    case MARK_STRACE: return f(15) && f(16);
    case MARK_ALLSUM: return f(60);
    case MARK_LINSUM: return !f(60);
    // The four curve models have a flag each and are tested separately. Nothing here makes the
    // marks exclude one another.
    case MARK_LINF: return f(56);
    case MARK_LOGF: return f(57);
    case MARK_EXPF: return f(58);
    case MARK_PWRF: return f(59);
    case MARK_WRAP: return !f(66);
    case MARK_GROW: return f(66);
    case MARK_BINM: return base_get_mode() == 2;
    case MARK_OCTM: return base_get_mode() == 8;
    case MARK_DECM: return base_get_mode() == 10;
    case MARK_HEXM: return base_get_mode() == 16;
    case MARK_HEADER: return disp_modes().header_on;
    case MARK_1LINE: return !disp_modes().stack_multiline;
    case MARK_NLINE: return disp_modes().stack_multiline;
    case MARK_LTOP: return disp_modes().ltop_on;
    case MARK_ATOP: return disp_modes().atop_on;
    case MARK_HFLAGS: return disp_modes().header_flags_on;
    case MARK_HPOLAR: return disp_modes().header_polar_on;
    case MARK_STK: return disp_modes().stk_in_editor;
    case MARK_BEGIN: return begin_variable_is(1);
    case MARK_END: return begin_variable_is(0);
    default: return false;
    }
}
