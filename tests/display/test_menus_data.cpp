// The menu table checked against its reference notation: the rows below are
// the menu table as written in the reference (UTF-8), parsed here
// independently of the generator, so a mistyped byte in the generated data,
// or a slip in the generator's reading, fails a test.
//
// Notation: a plain name is a command key, a trailing * a markable one;
// →n TITLE a submenu key; quoted texts and "words (char N)" character keys;
// space one space; — an empty character key (and "no link" in the link
// columns); key 0 / key 1 the special keys; "six ..." keys from other state.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "display/menus.h"

namespace {

// Each row reads | id | description | parent | next | prev | keys |, with " · " between the keys.
// The parser cuts on " | " and " · ", so no key may contain either text; this is one reason the
// vertical bar is spelled in words with its char number. The raw string begins and ends with a
// line break, which yields an empty first and last line.
const char *const kMenuRows = R"MENUS(
| 0 | ALPHA, first row | — | 1 | 1 | →2 "ABCDE" · →4 "FGHI" · →5 "JKLM" · →6 "NOPQ" · →8 "RSTUV" · →10 "WXYZ" |
| 1 | ALPHA, second row | — | 0 | 0 | →11 "( [ {" · →12 char 16 + "^" + char 14 · →13 "< = >" · →14 "MATH" · →16 "PUNC" · →19 "MISC" |
| 2 | ALPHA submenu | 0 | 3 | 3 | "A" · "B" · "C" · "D" · "E" · space |
| 3 | ALPHA submenu | 0 | 2 | 2 | Ä (char 22) · Å (char 20) · Æ (char 25) · space · space · space |
| 4 | ALPHA submenu | 0 | — | — | "F" · "G" · "H" · "I" · space · space |
| 5 | ALPHA submenu | 0 | — | — | "J" · "K" · "L" · "M" · space · space |
| 6 | ALPHA submenu | 0 | 7 | 7 | "N" · "O" · "P" · "Q" · space · space |
| 7 | ALPHA submenu | 0 | 6 | 6 | Ñ (char 21) · Ö (char 28) · space · space · space · space |
| 8 | ALPHA submenu | 0 | 9 | 9 | "R" · "S" · "T" · "U" · "V" · space |
| 9 | ALPHA submenu | 0 | 8 | 8 | space · space · space · Ü (char 29) · space · space |
| 10 | ALPHA submenu | 0 | — | — | "W" · "X" · "Y" · "Z" · space · space |
| 11 | ALPHA submenu | 1 | — | — | "(" · ")" · "[" · "]" · "{" · "}" |
| 12 | ALPHA submenu | 1 | — | — | ← (char 16) · "^" (drawn ↑) · ↓ (char 14) · → (char 15) · space · small caret (char 30) |
| 13 | ALPHA submenu | 1 | — | — | "=" · ≠ (char 12) · "<" · ">" · ≤ (char 9) · ≥ (char 11) |
| 14 | ALPHA submenu | 1 | 15 | 15 | Σ (char 5) · ∫ (char 3) · √ (char 2) · ∡ (char 23) · ° (char 19) · µ (char 17) |
| 15 | ALPHA submenu | 1 | 14 | 14 | Ω (char 130) · π (char 7) · space · space · space · space |
| 16 | ALPHA submenu | 1 | 17 | 18 | "," · ";" · ":" · "!" · "?" · double quote (char 34) |
| 17 | ALPHA submenu | 1 | 18 | 16 | ellipsis (char 26) · "_" · grave accent (char 96) · "'" · ¿ (char 8) · line-feed symbol (char 10) |
| 18 | ALPHA submenu | 1 | 16 | 17 | « (char 136) · » (char 137) · space · space · space · space |
| 19 | ALPHA submenu | 1 | 20 | 20 | "$" · "*" · "#" · "/" · block (char 31) · space |
| 20 | ALPHA submenu | 1 | 19 | 19 | £ (char 18) · "&" · at sign (char 64) · "\" · "~" · vertical bar (char 124) |
| 21 | stack registers (argument entry) | — | — | — | "ST L" · "ST X" · "ST Y" · "ST Z" · "ST T" · — |
| 22 | IND and stack registers | — | — | — | "IND" · "ST L" · "ST X" · "ST Y" · "ST Z" · "ST T" |
| 23 | IND | — | — | — | "IND" · — · — · — · — · — |
| 24 | MODES, page 1 | — | 25 | 28 | DEG* · RAD* · GRAD* · NULL · RECT* · POLAR* |
| 25 | MODES, page 2 | — | 26 | 24 | SIZE · QUIET* · CPXRES* · REALRES* · KEYASN* · LCLBL* |
| 26 | MODES, page 3 | — | 27 | 25 | WSIZE · WSIZE? · BSIGNED* · BWRAP* · NULL · BRESET |
| 27 | MODES, page 4 | — | 28 | 26 | MDY* · DMY* · YMD* · NULL · CLK12* · CLK24* |
| 28 | MODES, page 5 | — | 24 | 27 | 4STK* · NSTK* · STD* · COMP* · DIRECT* · NUMERIC* |
| 29 | DISP, page 1 | — | 30 | 32 | FIX* · SCI* · ENG* · ALL* · RDX.* · RDX,* |
| 30 | DISP, page 2 | — | 31 | 29 | ROW+ · ROW- · COL+ · COL- · GETDS · SETDS |
| 31 | DISP, page 3 | — | 32 | 30 | HEADER* · HFLAGS* · HPOLAR* · NULL · LTOP* · ATOP* |
| 32 | DISP, page 4 | — | 29 | 31 | 1LINE* · NLINE* · NULL · WIDTH · HEIGHT · NULL |
| 33 | CLEAR, page 1 | — | 34 | 34 | CLΣ · CLP · CLV · CLST · CLA · CLX |
| 34 | CLEAR, page 2 | — | 33 | 33 | CLRG · DEL · CLKEYS · CLLCD · CLMENU · CLALL |
| 35 | CONVERT, page 1 | — | 36 | 36 | →DEG · →RAD · →HR · →HMS · →REC · →POL |
| 36 | CONVERT, page 2 | — | 35 | 35 | IP · FP · RND · ABS · SIGN · MOD |
| 37 | FLAGS | — | — | — | SF · CF · FS? · FC? · FS?C · FC?C |
| 38 | PROB | — | — | — | COMB · PERM · N! · GAMMA · RAN · SEED |
| 39 | CUSTOM, row 1 | — | 40 | 41 | six keys from the custom menu |
| 40 | CUSTOM, row 2 | — | 41 | 39 | six keys from the custom menu |
| 41 | CUSTOM, row 3 | — | 39 | 40 | six keys from the custom menu |
| 42 | PGM.FCN, page 1 | — | 43 | 45 | LBL · RTN · INPUT · VIEW · AVIEW · XEQ |
| 43 | PGM.FCN, page 2 | — | 44 | 42 | →46 "X?0" · →47 "X?Y" · PROMPT · PSE · ISG · DSE |
| 44 | PGM.FCN, page 3 | — | 45 | 43 | AIP · XTOA · AGRAPH · PIXEL · BEEP · TONE |
| 45 | PGM.FCN, page 4 | — | 42 | 44 | MVAR · VARMENU · GETKEY · MENU · KEYG · KEYX |
| 46 | X?0 tests | 43 | — | — | X=0? · X≠0? · X<0? · X>0? · X≤0? · X≥0? |
| 47 | X?Y tests | 43 | — | — | X=Y? · X≠Y? · X<Y? · X>Y? · X≤Y? · X≥Y? |
| 48 | PRINT, page 1 | — | 49 | 50 | PRΣ · PRP · PRV · PRSTK · PRA · PRX |
| 49 | PRINT, page 2 | — | 50 | 48 | PRUSR · LIST · ADV · PRLCD · PRREG · DELAY |
| 50 | PRINT, page 3 | — | 48 | 49 | PRON* · PROFF* · MAN* · NORM* · TRACE* · STRACE* |
| 51 | TOP.FCN | — | — | — | Σ+ · 1/X · SQRT · LOG · LN · XEQ |
| 52 | CATALOG | — | — | — | six keys from the catalogue |
| 53 | key choice of KEYG and KEYX | — | — | — | six empty keys (shown on level 0 while KEYG or KEYX waits for its key) |
| 54 | programmable menu | — | — | — | six keys from the programmable menu |
| 55 | variable menu | — | — | — | six keys from the variable menu |
| 56 | STAT, page 1 | — | 57 | 57 | Σ+ · SUM · MEAN · WMEAN · SDEV · →58 "CFIT" |
| 57 | STAT, page 2 | — | 56 | 56 | ALLΣ* · LINΣ* · NULL · →60 Σ (char 5) · ΣREG · ΣREG? |
| 58 | CFIT | 56 | — | — | FCSTX · FCSTY · SLOPE · YINT · CORR · →59 "MODL" |
| 59 | MODL | 58 | — | — | LINF* · LOGF* · EXPF* · PWRF* · NULL · BEST |
| 60 | summation registers 1 | 57 | 61 | 62 | ΣX · ΣX2 · ΣY · ΣY2 · ΣXY · ΣN |
| 61 | summation registers 2 | 57 | 62 | 60 | ΣLNX · ΣLNX2 · ΣLNY · ΣLNY2 · ΣLNXLNY · ΣXLNY |
| 62 | summation registers 3 | 57 | 60 | 61 | ΣYLNX · NULL · NULL · NULL · NULL · NULL |
| 63 | MATRIX, page 1 | — | 64 | 65 | NEWMAT · INVRT · DET · TRANS · SIMQ · EDIT |
| 64 | MATRIX, page 2 | — | 65 | 63 | DOT · CROSS · UVEC · DIM · INDEX · EDITN |
| 65 | MATRIX, page 3 | — | 63 | 64 | STOIJ · RCLIJ · STOEL · RCLEL · PUTM · GETM |
| 66 | MATA, MATB, MATX | 63 | — | — | MATA · MATB · MATX · NULL · NULL · NULL |
| 67 | matrix editor, page 1 | — | 68 | 68 | ← · OLD · ↑ · ↓ · GOTO Row · → |
| 68 | matrix editor, page 2 | — | 67 | 67 | INSR · NULL · DELR · STK* · WRAP* · GROW* |
| 69 | BASE | — | — | — | A...F · HEXM* · DECM* · OCTM* · BINM* · →71 "LOGIC" |
| 70 | hexadecimal digits | 69 | — | — | key 0 "A" · key 0 "B" · key 0 "C" · key 0 "D" · key 0 "E" · key 0 "F" |
| 71 | LOGIC | 69 | — | — | AND · OR · XOR · NOT · BIT? · ROTXY |
| 72 | SOLVER | — | — | — | key 1 "=" · MVAR · NULL · EQNSLV · PGMSLV · SOLVE |
| 73 | integration | — | — | — | key 1 "=" · MVAR · NULL · EQNINT · PGMINT · INTEG |
| 74 | integration limits | — | — | — | key 0 "LLIM" · key 0 "ULIM" · key 0 "ACC" · NULL · NULL · key 0 ∫ (char 3) |
| 75 | DIR.FCN, page 1 | — | 76 | 76 | CHDIR · UPDIR · HOME · PATH · CRDIR · RENAME |
| 76 | DIR.FCN, page 2 | — | 75 | 75 | PGDIR · PRALL · NULL · REFCOPY · REFMOVE · REFFIND |
| 77 | UNIT.FCN, page 1 | — | 78 | 78 | CONVERT · UBASE · UVAL · UFACT · →UNIT · UNIT→ |
| 78 | UNIT.FCN, page 2 | — | 77 | 77 | UNIT? · NULL · NULL · NULL · NULL · NULL |
| 79 | TVM, page 1 | — | 80 | 80 | N · I%YR · PV · PMT · FV · CLEAR |
| 80 | TVM, page 2 | — | 79 | 79 | P/YR · BEGIN* · END* · RESET · NULL · AMORT |
| 81 | AMORT | 80 | — | — | #P · INT · PRIN · BAL · NEXT · →82 "TABLE" |
| 82 | TABLE | 81 | — | — | FIRST* · LAST* · INCR* · GO* · NULL · NULL |
| 83 | TVM variables (argument entry) | — | — | — | N · I%YR · PV · PMT · FV · P/YR |
| 84 | TVM in program mode, page 1 | — | 85 | 85 | N · I%YR · PV · PMT · FV · NULL |
| 85 | TVM in program mode, page 2 | — | 84 | 84 | SPPV · SPFV · USPV · USFV · NULL · NULL |
| 86 | EQN.FCN | — | — | — | PARSE · UNPARSE · EVAL · EVALN · STD* · COMP* |
| 87 | plot | — | — | — | PGMPLOT · EQNPLOT · PARAM · CONST · VIEW.P · PLOT |
| 88 | plot axes | 87 | — | — | XAXIS · YAXIS · NULL · NULL · NULL · NULL |
| 89 | plot view | 87 | — | — | XMIN · XMAX · YMIN · YMAX · SCAN · PLOT |
)MENUS";

// The dash takes several bytes in UTF-8, so it is kept as a string and cells are compared with it
// whole, never character by character.
const std::string kDash = "—";

// Cuts s at each sep and keeps empty pieces, so n separators give n + 1 pieces. sep may be several
// bytes long, as " · " is, but must not be empty: an empty one would be found at the same place
// for ever.
std::vector<std::string> split(const std::string &s, const std::string &sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at; (at = s.find(sep, start)) != std::string::npos; start = at + sep.size())
        out.push_back(s.substr(start, at - start));
    // The text after the last separator, or the whole of s when there was none.
    out.push_back(s.substr(start));
    return out;
}

// Strips spaces only; tabs and line breaks stay.
std::string trim(const std::string &s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    // For an empty or blank string both searches give npos, and substr from npos would throw,
    // hence the early "".
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

bool ends_with(const std::string &s, const std::string &tail) {
    // The length is tested first because the sizes are unsigned: with a tail longer than s the
    // subtraction would wrap to a huge offset and compare would throw.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A command name as the menu rows spell it, to calculator bytes.
std::string name_bytes(const std::string &utf8) {
    // Only the non-ASCII characters that command names may use. The values are calculator
    // character codes, so "X≠0?" becomes the bytes 'X', 12, '0', '?'. The up arrow maps to 94, the
    // code of the ASCII caret.
    static const std::map<std::string, int> glyphs = {
        {"÷", 0}, {"×", 1}, {"Σ", 5}, {"≤", 9}, {"≥", 11}, {"≠", 12},
        {"↓", 14}, {"→", 15}, {"←", 16}, {"↑", 94},
    };
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        // Must be unsigned: where plain char is signed, a lead byte such as 0xCE would be
        // negative, pass the test below 0x80 and be copied as if it were ASCII.
        unsigned char c = utf8[i];
        // The first byte of a UTF-8 character tells its length: Σ starts with 0xCE and takes 2
        // bytes, ≤ starts with 0xE2 and takes 3. Since i moves by whole characters, well-formed
        // text never puts a continuation byte here.
        size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::string ch = utf8.substr(i, len);
        // Advances before the branches below, so that each continue still makes progress.
        i += len;
        if (len == 1) {
            out += ch;
            continue;
        }
        auto g = glyphs.find(ch);
        if (g == glyphs.end()) {
            // Records a failure and drops the character, so the rest of the name is still
            // converted. ADD_FAILURE is used because the fatal gtest macros need a function
            // returning void.
            ADD_FAILURE() << "unexpected character " << ch << " in " << utf8;
            continue;
        }
        out += static_cast<char>(g->second);
    }
    return out;
}

// A table name without its droppable-letter marks.
std::string unmarked(int n) {
    std::string out;
    // The length comes from name_length, not from a terminator, as 0 is itself a character code
    // (÷).
    for (int i = 0; i < command_table[n].name_length; i++) {
        unsigned char c = command_table[n].name[i];
        // A marked letter is its code plus 128: 'A' is 65, marked 193, and comes back as 65. Codes
        // up to 138 are left alone because they are characters in their own right, such as 130 (Ω)
        // and 136 («) in the rows above.
        out += static_cast<char>(c > 138 ? c - 128 : c);
    }
    return out;
}

// The command a menu key names.  Where several entries carry the name the
// key means the one the keyboard acts on: TVM's END is the one refused in
// program mode, A...F the key form without a handler, otherwise the entry
// that name lookup can find.
int command_named(const std::string &name) {
    // Both sides are compared as calculator bytes, so "→DEG" is looked up as 15, 'D', 'E', 'G'.
    std::string bytes = name_bytes(name);
    std::vector<int> hits;
    for (int n = 0; n < CMD_COUNT; n++)
        if (command_table[n].name_length > 0 && unmarked(n) == bytes) hits.push_back(n);
    // The choice between entries is made only when a name is shared. A single match is taken as it
    // is, even if it is hidden.
    if (hits.size() > 1) {
        std::vector<int> kept;
        for (int n : hits) {
            const CommandEntry &e = command_table[n];
            bool keep = name == "END"     ? (e.flags & CMD_NOT_PROGRAMMABLE) != 0
                        : name == "A...F" ? e.handler == nullptr
                                          : (e.flags & CMD_HIDDEN) == 0;
            if (keep) kept.push_back(n);
        }
        // Taken over even when nothing was kept, so that a rule that rejects all the candidates
        // fails the count below instead of passing unnoticed.
        hits = kept;
    }
    // Zero means that no entry has the name or that the rules rejected them all; two or more means
    // the name is still ambiguous. Both fail with the name as the menu row spells it.
    EXPECT_EQ(hits.size(), 1u) << name;
    // -1 has all its bits set, so it is still -1 after item_of ORs the key kind into it. With
    // several matches left, the lowest-numbered one is returned.
    return hits.empty() ? -1 : hits[0];
}

// "ABC", char 16 + "^" + char 14, Ä (char 22), "^" (drawn ↑).
std::string title_of(const std::string &text) {
    // Builds the title in calculator bytes, part by part. For menu 1's second key, char 16 + "^" +
    // char 14, the parts give the bytes 16, 94 and 14.
    std::string out;
    for (const std::string &raw : split(text, " + ")) {
        std::string part = trim(raw);
        if (!part.empty() && part[0] == '"') {
            // Only the text between the first two quotes counts; a remark after it, as in "^"
            // (drawn ↑), is ignored. A title holding a double quote therefore has to be written by
            // its char number.
            size_t close = part.find('"', 1);
            EXPECT_NE(close, std::string::npos) << part;
            std::string inner = part.substr(1, close - 1);
            // Quoted text is copied byte for byte, which is right only for printable ASCII.
            // Anything else would enter the title as UTF-8 bytes, so the rows must give it as a
            // char number.
            for (unsigned char c : inner) EXPECT_TRUE(c >= 32 && c < 127) << part;
            out += inner;
            continue;
        }
        // Whatever stands before the last "char " is a description for the reader and is not
        // checked against the number.
        size_t at = part.rfind("char ");
        EXPECT_NE(at, std::string::npos) << part;
        // Without this, npos + 5 would wrap round to 4 and a number would be read from an
        // unrelated place.
        if (at == std::string::npos) continue;
        // stoi stops at the first character that is not a digit, so "30)" gives 30. Codes above
        // 127, such as 130, keep their byte value in the cast.
        out += static_cast<char>(std::stoi(part.substr(at + 5)));
    }
    return out;
}

// The id uses the same coding as MenuItem::id, so the two can be compared directly. The title is
// in calculator bytes and empty for command keys.
struct ExpectedItem {
    int id;
    std::string title;
};
struct ExpectedMenu {
    // The links are menu numbers, with -1 for none.
    int id, parent, next, prev;
    std::vector<ExpectedItem> items;
};

// Reads one key of a row. The order of the tests matters, because some spellings fit more than
// one: a key is taken by the first form it matches, and what is left over must be a command name.
ExpectedItem item_of(const std::string &key) {
    if (key == kDash) return {MENU_ITEM_CHAR, ""};
    if (key == "space") return {MENU_ITEM_CHAR, " "};
    // key[4] is the digit and the title starts at position 6. This comes before the test for a
    // closing bracket, since key 0 ∫ (char 3) would otherwise be read as a plain character key.
    if (key.rfind("key 0 ", 0) == 0 || key.rfind("key 1 ", 0) == 0)
        return {key[4] - '0', title_of(key.substr(6))};
    const std::string arrow = "→";
    // The digit separates a submenu key such as →2 "ABCDE" from commands that start with the same
    // arrow, such as →DEG, from the bare → of the matrix editor, and from the character key →
    // (char 15).
    if (key.rfind(arrow, 0) == 0 && key.size() > arrow.size() && isdigit(static_cast<unsigned char>(key[arrow.size()]))) {
        size_t sp = key.find(' ');
        // The first space ends the number: →60 Σ (char 5) gives id 60 and a title of the single
        // byte 5.
        return {std::stoi(key.substr(arrow.size(), sp - arrow.size())), title_of(key.substr(sp + 1))};
    }
    // This relies on no command name in the rows ending in a closing bracket. It also takes the
    // quoted "*" before the star test below can see it.
    if (key[0] == '"' || ends_with(key, ")")) return {MENU_ITEM_CHAR, title_of(key)};
    bool mark = ends_with(key, "*");
    int n = command_named(mark ? key.substr(0, key.size() - 1) : key);
    // The number is the command's index in command_table, with the key kind ORed in: DEG* becomes
    // MENU_ITEM_MARKABLE | 47. The title stays empty, as the table must hold none for a command
    // key.
    return {(mark ? MENU_ITEM_MARKABLE : MENU_ITEM_COMMAND) | n, ""};
}

// stoi throws on a cell that is neither the dash nor a number, so a garbled link cannot pass as a
// menu.
int link_of(const std::string &cell) { return cell == kDash ? -1 : std::stoi(cell); }

const std::vector<ExpectedMenu> &expected_menus() {
    // The rows are parsed once, on the first call; failures met while parsing are reported in the
    // test that makes that call.
    static std::vector<ExpectedMenu> menus = [] {
        std::vector<ExpectedMenu> v;
        for (const std::string &line : split(kMenuRows, "\n")) {
            if (line.empty()) continue;
            // Drops the leading "| " and the trailing " |", two bytes each, so that the first and
            // last cells come out without bars.
            std::vector<std::string> cells = split(line.substr(2, line.size() - 4), " | ");
            EXPECT_EQ(cells.size(), 6u) << line;
            // A row with the wrong number of cells is left out, which keeps the indexing below in
            // range. The test then also fails on the number of menus.
            if (cells.size() != 6) continue;
            // cells[1], the description, is not used: the table is not compared with it.
            ExpectedMenu m{std::stoi(cells[0]), link_of(cells[2]), link_of(cells[3]), link_of(cells[4]), {}};
            // Covers both "six keys from ..." and "six empty keys ...": the table must hold id 0
            // and no title for each of them.
            if (cells[5].rfind("six ", 0) == 0)
                m.items.assign(MENU_KEYS, ExpectedItem{0, ""});
            else
                for (const std::string &key : split(cells[5], " · ")) m.items.push_back(item_of(trim(key)));
            v.push_back(m);
        }
        return v;
    }();
    return menus;
}

// Takes the length from the item, so titles are compared byte for byte without relying on a
// terminator.
std::string title_bytes(const MenuItem &item) { return std::string(item.title, item.title_length); }

} // namespace

TEST(MenuTableData, EveryMenuMatchesItsRowByteForByte) {
    const auto &menus = expected_menus();
    // Fatal, because the loop indexes menus by every id below MENU_COUNT.
    ASSERT_EQ(menus.size(), static_cast<size_t>(MENU_COUNT));
    for (int id = 0; id < MENU_COUNT; id++) {
        const ExpectedMenu &m = menus[id];
        const MenuDef &d = menu_table[id];
        // The rows must stand in id order: a missing, doubled or misplaced row would otherwise be
        // compared with the wrong menu.
        ASSERT_EQ(m.id, id);
        EXPECT_EQ(d.parent, m.parent) << "menu " << id;
        EXPECT_EQ(d.next, m.next) << "menu " << id;
        EXPECT_EQ(d.prev, m.prev) << "menu " << id;
        // Fatal as well: a row with too few keys would be read past its end in the loop below.
        ASSERT_EQ(m.items.size(), static_cast<size_t>(MENU_KEYS)) << "menu " << id;
        for (int k = 0; k < MENU_KEYS; k++) {
            EXPECT_EQ(d.items[k].id, m.items[k].id) << "menu " << id << " key " << k + 1;
            EXPECT_EQ(title_bytes(d.items[k]), m.items[k].title) << "menu " << id << " key " << k + 1;
            ASSERT_NE(d.items[k].title, nullptr);
        }
    }
}

// Spot checks of the notation, so that a reading shared by both parsers
// cannot hide a fault.
TEST(MenuTableData, NotationSpotChecks) {
    // The escapes are octal: \020 is 16 and \016 is 14.
    EXPECT_EQ(title_bytes(menu_table[1].items[1]), std::string("\020^\016"));
    EXPECT_EQ(title_bytes(menu_table[12].items[1]), "^");       // the caret 94, drawn as an arrow
    EXPECT_EQ(title_bytes(menu_table[12].items[5]), "\036");    // the small caret
    EXPECT_EQ(title_bytes(menu_table[16].items[5]), "\"");
    EXPECT_EQ(title_bytes(menu_table[20].items[3]), "\\");
    EXPECT_EQ(title_bytes(menu_table[15].items[0]), "\202");    // Ω, char 130
    EXPECT_EQ(title_bytes(menu_table[21].items[0]), "ST L");
    // The dash in an argument row is a character key with an empty title, not a key of id 0.
    EXPECT_EQ(menu_table[21].items[5].id, MENU_ITEM_CHAR);
    EXPECT_EQ(menu_table[21].items[5].title_length, 0);
    // The command numbers in these checks are literals, so they do not depend on the name lookup
    // that the row comparison uses. Renumbering command_table means changing them too.
    EXPECT_EQ(menu_table[24].items[0].id, MENU_ITEM_MARKABLE | 47);  // DEG*
    EXPECT_EQ(menu_table[24].items[3].id, MENU_ITEM_COMMAND | 43);   // NULL
    EXPECT_EQ(menu_table[34].items[5].id, MENU_ITEM_COMMAND | 69);   // the CLALL key that asks first
    EXPECT_EQ(menu_table[57].items[3].id, 60);
    EXPECT_EQ(title_bytes(menu_table[57].items[3]), "\005");
    EXPECT_EQ(menu_table[67].items[4].id, MENU_ITEM_COMMAND | 303);  // GOTO Row
    EXPECT_EQ(menu_table[69].items[0].id, MENU_ITEM_COMMAND | 305);  // A...F, the key form
    EXPECT_EQ(menu_table[80].items[2].id, MENU_ITEM_MARKABLE | 542); // TVM's END
    EXPECT_EQ(menu_table[86].items[2].id, MENU_ITEM_COMMAND | 442);  // EVAL
    EXPECT_EQ(menu_table[72].items[0].id, 1);
    EXPECT_EQ(title_bytes(menu_table[74].items[5]), "\003");
}

TEST(MenuTableData, PagesFormRingsAndParentsExist) {
    for (int id = 0; id < MENU_COUNT; id++) {
        const MenuDef &d = menu_table[id];
        // A menu has both neighbours or neither. Two pages name each other twice, as menus 0 and 1
        // do; three pages go round, as 16, 17, 18 and back to 16.
        EXPECT_EQ(d.next == -1, d.prev == -1) << "menu " << id;
        if (d.next != -1) {
            ASSERT_TRUE(d.next >= 0 && d.next < MENU_COUNT) << id;
            EXPECT_EQ(menu_table[d.next].prev, id) << "menu " << id;
            // The ring comes back, and every page has the same parent.
            int page = d.next, steps = 0;
            // The step limit ends the walk when the chain enters a loop that does not contain id;
            // page then differs from id and the check after the loop fails.
            while (page != id && steps++ < MENU_COUNT) {
                EXPECT_EQ(menu_table[page].parent, d.parent) << "menu " << page;
                page = menu_table[page].next;
            }
            EXPECT_EQ(page, id) << "ring of menu " << id;
        }
        // Parents lead to a menu without one.
        int root = id, steps = 0;
        // For example 82 leads to 81, then 80, which has no parent. Parents that form a circle use
        // up the step limit and fail the check after the loop.
        while (menu_table[root].parent != -1 && steps++ < MENU_COUNT) {
            root = menu_table[root].parent;
            ASSERT_TRUE(root >= 0 && root < MENU_COUNT) << id;
        }
        EXPECT_EQ(menu_table[root].parent, -1) << "menu " << id;
    }
}

TEST(MenuTableData, KeyKindsBelongWhereTheyShould) {
    // Menus whose keys the table leaves blank, because they are filled from other state. Only here
    // may a key have id 0 and no title.
    const std::set<int> from_state = {39, 40, 41, 52, 53, 54, 55};
    // The only menus allowed to hold titled keys with id 0 or 1. A new menu with such keys has to
    // be added here.
    const std::set<int> special = {70, 72, 73, 74};
    for (int id = 0; id < MENU_COUNT; id++)
        for (int k = 0; k < MENU_KEYS; k++) {
            const MenuItem &it = menu_table[id].items[k];
            // Commands are sorted out first, so the branches below can treat the id as a plain
            // number: 0 or 1 special, 2 and up a submenu, anything else a character key.
            if (menu_item_is_command(it)) {
                int n = menu_item_command(it);
                ASSERT_TRUE(command_is_valid(n)) << id;
                EXPECT_GT(command_table[n].name_length, 0) << "menu " << id << " key " << k + 1;
                EXPECT_EQ(it.title_length, 0);
            } else if (it.id == 0 || it.id == 1) {
                if (it.title_length == 0)
                    EXPECT_TRUE(from_state.count(id) && it.id == 0) << "menu " << id;
                else
                    EXPECT_TRUE(special.count(id)) << "menu " << id;
            } else if (it.id >= 2) {
                // Since 0 and 1 mean special keys, menus 0 and 1 cannot be the target of a submenu
                // key.
                EXPECT_LT(it.id, MENU_COUNT);
                EXPECT_GT(it.title_length, 0);
                // A submenu must lead back to the menu that opens it: the last key of 56 opens 58,
                // whose parent is 56. The reverse is not required: menu 66 has parent 63, yet no
                // key of 63 opens it.
                EXPECT_EQ(menu_table[it.id].parent, id)
                    << "submenu " << it.id << " of menu " << id;
            } else {
                EXPECT_EQ(it.id, MENU_ITEM_CHAR);
            }
        }
    // The other direction of the rule: the loop above shows that blank keys occur only in these
    // menus, this one that these menus hold nothing but keys of id 0.
    for (int id : from_state)
        for (const MenuItem &it : menu_table[id].items) EXPECT_EQ(it.id, 0) << id;
}

// The TVM and AMORT menu commands are refused in program mode.
TEST(MenuTableData, TvmMenuCommandsAreNotProgrammable) {
    for (int id : {79, 80, 81, 82})
        for (const MenuItem &it : menu_table[id].items) {
            // Passes over keys that carry no command, such as the one in menu 81 that opens menu
            // 82.
            if (!menu_item_is_command(it)) continue;
            int n = menu_item_command(it);
            bool refused = (command_table[n].flags & CMD_NOT_PROGRAMMABLE) != 0;
            // Menu 79's variables are programmable, its CLEAR (543) is not;
            // everything of 80 to 82 is refused but the NULL gaps.
            bool expect = n != 43 && (id != 79 || n == 543);
            EXPECT_EQ(refused, expect) << "menu " << id << " command " << n;
        }
}
