// Skin layout files: the line reader, the parser, fitting a layout to the
// display size, and loading a skin (layout and picture) with its fallback.
//
// Divisions: scanning helpers; line reader; line handlers and the parser;
// fitting; macros; the current skin file and the load.
#include "skin_layout.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "shell_diag.h"
#include "skin_image.h"
#include "skin_paths.h"
#include "skin_picture.h"
#include "text_scan.h"
#include "vornak_keys.h"

// Turns the text of a layout file into a layout fitted to the display size, and makes it the
// loaded skin together with its picture. Bytes pass from a SkinByteSource through the line reader
// to skin_parse_layout, which picks a handler by keyword and fills a SkinLayoutFile;
// skin_fit_layout then adapts a copy of that layout. skin_load runs these steps before decoding
// the picture, because the decoder needs the growth the fitting found. The open file, its
// pushed-back byte and the last asked size are shared, so one skin file can be read at a time.
SkinLayout skin_layout;
std::vector<uint8_t> skin_display_buffer;

// ---- scanning helpers -----------------------------------------------------------
// These follow the C scanning formats of the layout grammar ("%d", "%lf",
// "%lx", a literal ",", a blank that skips white space) but refuse numbers
// that do not fit instead of leaving them undefined, and read "%lf" in the C
// locale whatever the process locale is.
namespace {

// A cursor into a null-terminated string. integer, real and hex move p and write their result only
// on success, but pair and rect can stop halfway with some values written. Handlers receive a
// copy, so their progress does not reach the caller.
struct Scanner {
    const char *p;

    void skip_space() {
        while (std::isspace(static_cast<unsigned char>(*p))) p++;
    }

    bool literal(char c) {
        if (*p != c) return false;
        p++;
        return true;
    }

    bool integer(int *out) {
        bool negative;
        const char *q = text_skip_sign(p, &negative);
        if (!std::isdigit(static_cast<unsigned char>(*q))) return false;
        int64_t value = 0;
        // Growth stops above 2^40, so a long run of digits cannot overflow 64 bits. The digits are
        // still consumed, and the range test below refuses the number.
        for (; std::isdigit(static_cast<unsigned char>(*q)); q++)
            if (value <= INT64_C(1) << 40) value = value * 10 + (*q - '0');
        if (negative) value = -value;
        if (value > INT_MAX || value < INT_MIN) return false;
        *out = static_cast<int>(value);
        p = q;
        return true;
    }

    bool real(double *out) {
        bool negative;
        const char *q = text_skip_sign(p, &negative);
        double value;
        // from_chars takes no plus sign, hence the sign is handled first. It does accept "inf" and
        // "nan", which the finiteness test turns away.
        auto [end, error] = std::from_chars(q, q + std::strlen(q), value);
        if (error != std::errc() || !std::isfinite(value)) return false;
        *out = negative ? -value : value;
        p = end;
        return true;
    }

    bool hex(uint32_t *out) {
        bool negative;
        const char *q = text_skip_sign(p, &negative);
        if (negative) return false;
        // The prefix is skipped only when a hex digit follows. "0x1F" gives 31, while "0xg" reads
        // as 0 and leaves p on the x.
        if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X') && text_hex_digit(q[2]) >= 0) q += 2;
        if (text_hex_digit(*q) < 0) return false;
        uint64_t value = 0;
        // One digit may still be added to a value that fits in 32 bits, which shows the overflow:
        // FFFFFFFF is accepted, 100000000 ends above the limit and is refused.
        for (; text_hex_digit(*q) >= 0; q++)
            if (value <= UINT32_MAX) value = (value << 4) | static_cast<unsigned>(text_hex_digit(*q));
        if (value > UINT32_MAX) return false;
        *out = static_cast<uint32_t>(value);
        p = q;
        return true;
    }

    // "%d,%d"
    bool pair(int *a, int *b) { return integer(a) && literal(',') && integer(b); }
    // "%d,%d,%d,%d"
    bool rect(SkinRect *r) {
        return integer(&r->x) && literal(',') && integer(&r->y) && literal(',') && integer(&r->width) &&
               literal(',') && integer(&r->height);
    }
    bool point(SkinPoint *pt) { return pair(&pt->x, &pt->y); }
};

bool coord_ok(int v) { return v >= -SKIN_COORD_MAX && v <= SKIN_COORD_MAX; }
bool point_ok(const SkinPoint &pt) { return coord_ok(pt.x) && coord_ok(pt.y); }
bool rect_ok(const SkinRect &r) {
    return coord_ok(r.x) && coord_ok(r.y) && r.width >= 0 && r.height >= 0 && r.width <= SKIN_COORD_MAX &&
           r.height <= SKIN_COORD_MAX;
}
// Zero has to be refused because skin_fit_layout divides by a value made from a scale.
bool scale_ok(double s) { return s > 0 && s <= SKIN_SCALE_MAX; }
// What a key area may send: nothing (0), a calculator key or a skin macro.
bool code_ok(int code) { return code >= 0 && code <= 255; }

} // namespace

// ---- line reader ------------------------------------------------------------------
static int next_byte(SkinByteSource &source) {
    // There is a single pushed-back slot, with -1 for empty, so at most one byte can be returned
    // between reads.
    if (source.pushed_back >= 0) {
        int c = source.pushed_back;
        source.pushed_back = -1;
        return c;
    }
    return source.read_byte();
}

// A carriage return and a line feed after it end one line, so that line
// numbers in messages are right for files written with CR LF.
static void end_of_line(SkinByteSource &source, int terminator) {
    if (terminator != '\r') return;
    int c = next_byte(source);
    // At the end of the input c is -1, which is also the mark for an empty slot, so nothing is
    // kept.
    if (c != '\n') source.pushed_back = c;
}

// False means that no byte was left at the start; a last line without a terminator still returns
// true. Blank lines and lines with just a comment come back empty with true, so that the caller's
// line count stays right.
bool skin_read_line_from(SkinByteSource &source, std::string *line) {
    line->clear();
    int c = next_byte(source);
    if (c < 0) return false;
    bool comment = false;
    for (;; c = next_byte(source)) {
        if (c < 0) return true;
        if (c == '\n' || c == '\r') {
            end_of_line(source, c);
            return true;
        }
        if (comment) continue;
        // The reader knows nothing of quotes, so this also cuts a line inside a quoted macro text.
        if (c == '#') {
            comment = true;
            continue;
        }
        if (line->empty() && std::isspace(c)) continue;
        line->push_back(static_cast<char>(c));
        // Only kept characters count towards the limit; leading white space and comments do not
        // use it up.
        if (line->size() == static_cast<size_t>(KEYMAP_LINE_MAX)) {
            // The rest is the next line; a terminator right here ends this one.
            int after = next_byte(source);
            // If the terminator were left unread, a line of exactly the limit would be followed by
            // an extra empty one, and later line numbers would be one too high.
            if (after == '\n' || after == '\r') end_of_line(source, after);
            else source.pushed_back = after;
            return true;
        }
    }
}

// ---- line handlers ------------------------------------------------------------------
static bool parse_skin(Scanner s, SkinLayoutFile *file) {
    SkinRect r;
    s.skip_space();
    if (!s.rect(&r) || !rect_ok(r) || r.x < 0 || r.y < 0 || r.width < 1 || r.height < 1 ||
        r.x + r.width > SKIN_PICTURE_MAX || r.y + r.height > SKIN_PICTURE_MAX ||
        static_cast<int64_t>(r.width) * r.height > SKIN_AREA_MAX)
        return false;
    file->layout.skin = r;
    file->have_skin = true;
    return true;
}

// Reads "x,y xscale yscale background foreground", the colours in hex. The whole line is scanned
// and checked before the first field is stored, so a refused line changes nothing.
static bool parse_display(Scanner s, SkinLayoutFile *file) {
    SkinPoint origin;
    double xs, ys;
    uint32_t bg, fg;
    s.skip_space();
    if (!s.point(&origin)) return false;
    s.skip_space();
    if (!s.real(&xs)) return false;
    s.skip_space();
    if (!s.real(&ys)) return false;
    s.skip_space();
    if (!s.hex(&bg)) return false;
    s.skip_space();
    if (!s.hex(&fg)) return false;
    if (!point_ok(origin) || !scale_ok(xs) || !scale_ok(ys)) return false;
    SkinLayout &layout = file->layout;
    layout.display_x = origin.x;
    layout.display_y = origin.y;
    layout.display_xscale = xs;
    layout.display_yscale = ys;
    // Anything above 24 bits is dropped: FF102030 becomes 102030.
    layout.display_bg = bg & 0xFFFFFF;
    layout.display_fg = fg & 0xFFFFFF;
    file->have_display = true;
    return true;
}

// Reads "columns,rows" and then up to three optional values. "22,4 10 1.5 8" gives 22 columns, 4
// rows, display y 10, vertical scale 1.5 and at most 8 rows; in "22,4 10 x 8" the scale does not
// scan, so the 8 is not looked at either.
static bool parse_displaysize(Scanner s, SkinLayoutFile *file) {
    int columns, rows;
    s.skip_space();
    if (!s.pair(&columns, &rows)) return false;
    if (columns < 22 || rows < 2 || columns > SKIN_DISPLAY_SIZE_MAX || rows > SKIN_DISPLAY_SIZE_MAX)
        return false;
    // The optional values stop at the first one that does not scan.
    int y = -1, max_rows = -1;
    // -1 stands for a value not given, so writing -1 in the file is the same as leaving that value
    // out.
    double yscale = -1;
    s.skip_space();
    if (s.integer(&y)) {
        s.skip_space();
        if (s.real(&yscale)) {
            s.skip_space();
            s.integer(&max_rows);
        }
    }
    if (y != -1 && !coord_ok(y)) return false;
    if (yscale != -1 && !scale_ok(yscale)) return false;
    if (max_rows != -1 && (max_rows < 1 || max_rows > SKIN_DISPLAY_SIZE_MAX)) return false;
    file->layout_columns = columns;
    file->layout_rows = rows;
    if (y != -1) file->multirow_display_y = y;
    if (yscale != -1) file->multirow_yscale = yscale;
    if (max_rows != -1) file->max_rows = max_rows;
    return true;
}

// The order of top and bottom is not checked here. skin_fit_layout checks it when the display has
// to grow, so an odd zone does no harm to a size that needs no growth.
static bool parse_zone(Scanner s, SkinLayoutFile *file) {
    int top, bottom;
    s.skip_space();
    if (!s.integer(&top)) return false;
    s.skip_space();
    if (!s.integer(&bottom) || !coord_ok(top) || !coord_ok(bottom)) return false;
    file->zone = {top, bottom};
    return true;
}

static bool parse_key(Scanner s, SkinLayoutFile *file) {
    s.skip_space();
    const char *start = s.p;
    while (*s.p != 0 && !std::isspace(static_cast<unsigned char>(*s.p))) s.p++;
    if (s.p == start) return false;
    // The codes are scanned in a copy that ends at the first blank. Other characters behind them
    // are passed over: "12x" gives code 12, and the rectangle is still looked for after the blank.
    std::string token(start, s.p);
    KeyArea key;
    Scanner codes{token.c_str()};
    if (!codes.integer(&key.code)) return false;
    // Without a readable second number the shifted code equals the plain one: "12" gives 12 and
    // 12, "12,34" gives 12 and 34.
    if (!(codes.literal(',') && codes.integer(&key.shifted_code))) key.shifted_code = key.code;
    s.skip_space();
    if (!s.rect(&key.sensitive)) return false;
    s.skip_space();
    if (!s.rect(&key.display)) return false;
    s.skip_space();
    if (!s.point(&key.source)) return false;
    if (!code_ok(key.code) || !code_ok(key.shifted_code) || !rect_ok(key.sensitive) ||
        !rect_ok(key.display) || !point_ok(key.source))
        return false;
    file->layout.keys.push_back(key);
    return true;
}

// Copies the text from p up to the next `quote` (at most 31 characters) into
// out; the position after the closing quote, or null when there is none.
static const char *quoted_text(const char *p, char quote, char *out) {
    const char *close = std::strchr(p, quote);
    if (close == nullptr) return nullptr;
    size_t n = static_cast<size_t>(close - p);
    // Longer text is cut, but the returned position is still behind the real closing quote, so
    // scanning for a second text goes on at the right place. out needs room for
    // SKIN_MACRO_TEXT_MAX characters and the zero.
    if (n > SKIN_MACRO_TEXT_MAX) n = SKIN_MACRO_TEXT_MAX;
    std::memcpy(out, p, n);
    out[n] = 0;
    return close + 1;
}

// The caller must have found a double quote in after_colon, since the result of the first search
// is used without a test. parse_macro does so when it chooses this function.
static bool parse_text_macro(const char *after_colon, KeyMacroDef *macro) {
    const char *open = std::strchr(after_colon, '"');
    const char *rest = quoted_text(open + 1, '"', macro->text);
    if (rest == nullptr) return false;
    Scanner s{after_colon};
    // Macro numbers must lie above KEY_LAST, because skin_expand_binding_in takes lower ones for
    // calculator keys, and must fit in the one byte a binding has for them.
    if (!s.integer(&macro->key) || macro->key <= KEY_LAST || macro->key > 255) return false;
    macro->is_text = true;
    // A second text in double quotes is preferred, even if a single quote comes before it. Its
    // quote style is stored as 1 or 2, which macro_text later returns as the kind. A second text
    // without its closing quote is ignored and the macro keeps the first.
    const char *second = std::strchr(rest, '"');
    char quote = '"';
    if (second == nullptr) {
        second = std::strchr(rest, '\'');
        quote = '\'';
    }
    if (second != nullptr && quoted_text(second + 1, quote, macro->second_text) != nullptr)
        macro->second_quote = quote == '"' ? 1 : 2;
    return true;
}

// A decimal number with nothing after its digits.
static bool whole_number(const std::string &token, int64_t *value) {
    size_t i = token[0] == '+' || token[0] == '-' ? 1 : 0;
    if (i == token.size()) return false;
    int64_t v = 0;
    for (; i < token.size(); i++) {
        if (!std::isdigit(static_cast<unsigned char>(token[i]))) return false;
        // Past 2^40 the value is no longer exact, but it stays far outside the range of key
        // numbers.
        if (v <= INT64_C(1) << 40) v = v * 10 + (token[i] - '0');
    }
    *value = token[0] == '-' ? -v : v;
    return true;
}

// Reads the macro number and then key numbers separated by blanks or tabs. A number with no keys
// after it is accepted and makes a macro that sends nothing.
static bool parse_key_macro(const char *after_colon, KeyMacroDef *macro) {
    std::vector<std::string> tokens;
    for (const char *p = after_colon; *p != 0;) {
        while (*p == ' ' || *p == '\t') p++;
        const char *start = p;
        while (*p != 0 && *p != ' ' && *p != '\t') p++;
        if (p > start) tokens.emplace_back(start, p);
    }
    if (tokens.empty()) return false;
    Scanner first{tokens[0].c_str()};  // characters after its digits do not matter
    if (!first.integer(&macro->key) || macro->key <= KEY_LAST || macro->key > 255) return false;
    int count = 0;
    for (size_t i = 1; i < tokens.size(); i++) {
        int64_t value;
        if (!whole_number(tokens[i], &value)) return false;
        // Keys beyond the limit are dropped without refusing the line, though they must still be
        // whole numbers: a word among them makes the line fail.
        if (count == SKIN_MACRO_KEYS_MAX) continue;
        if (value < KEY_MENU1 || value > KEY_LAST) return false;
        macro->keys[count++] = static_cast<uint8_t>(value);
    }
    // macro_text hands this array out as a C string, so the list needs its closing zero even when
    // it is full.
    macro->keys[count] = 0;
    return true;
}

static bool parse_macro(const char *after_colon, SkinLayoutFile *file) {
    // Zeroed at the start because the two parsers set only what they find: second_quote must be 0
    // when there is no second text, and is_text false for a key macro.
    KeyMacroDef macro{};
    // A double quote anywhere after the colon makes this a text macro. Single quotes alone do not,
    // so such a line goes to the key parser.
    bool ok = std::strchr(after_colon, '"') != nullptr ? parse_text_macro(after_colon, &macro)
                                                       : parse_key_macro(after_colon, &macro);
    if (ok) file->layout.macros.push_back(macro);
    return ok;
}

// " %d %d,%d,%d,%d %d,%d", the format of "annunciator:" and "altbkgd:".
static bool scan_number_rect_point(Scanner s, int *number, SkinRect *rect, SkinPoint *point) {
    s.skip_space();
    if (!s.integer(number)) return false;
    s.skip_space();
    if (!s.rect(rect)) return false;
    s.skip_space();
    return s.point(point) && rect_ok(*rect) && point_ok(*point);
}

static bool parse_annunciator(Scanner s, SkinLayoutFile *file) {
    int number;
    AnnunciatorArea area;
    if (!scan_number_rect_point(s, &number, &area.display, &area.source)) return false;
    // Annunciators are numbered from 1, and the number is used directly as the index. A repeated
    // number replaces the earlier area.
    if (number < 1 || number > SKIN_ANNUNCIATORS) return false;
    file->layout.annunciators[number] = area;
    return true;
}

// A refused line keeps the flags read before it, as integer writes only on success; otherwise the
// last flags line counts.
static bool parse_flags(Scanner s, SkinLayoutFile *file) { return s.integer(&file->layout.flags); }

// Here the rectangle is the source and the point the destination, the reverse of an annunciator
// line, where the rectangle is the display area and the point the source.
static bool parse_altbkgd(Scanner s, SkinLayoutFile *file) {
    AltBackgroundPiece piece;
    if (!scan_number_rect_point(s, &piece.mode, &piece.source, &piece.destination)) return false;
    file->layout.alt_backgrounds.push_back(piece);
    return true;
}

// Mode and code are stored as read; only the source point is checked against the coordinate range.
static bool parse_altkey(Scanner s, SkinLayoutFile *file) {
    AltKeyImage image;
    s.skip_space();
    if (!s.integer(&image.mode)) return false;
    s.skip_space();
    if (!s.integer(&image.code)) return false;
    s.skip_space();
    if (!s.point(&image.source) || !point_ok(image.source)) return false;
    file->layout.alt_keys.push_back(image);
    return true;
}

// ---- the parser ---------------------------------------------------------------------
static void layout_file_reset(SkinLayoutFile *file) {
    // Everything starts from zero, so that a skin is what its own file says
    // and never inherits the geometry of the skin loaded before it.
    *file = SkinLayoutFile{};
    // These values hold for a file without a "displaysize:" line. The -1 entries are what
    // skin_fit_layout tests to see that a value was not given.
    file->layout_rows = 2;
    file->layout_columns = 22;
    file->multirow_display_y = -1;
    file->multirow_yscale = -1;
    file->max_rows = -1;
}

// A line that cannot be used does not stop the parse; its number goes into ignored_lines and the
// next line is read. Empty lines are counted but not listed. Whether the result is enough for a
// skin is decided later by skin_fit_layout.
void skin_parse_layout(SkinByteSource &source, SkinLayoutFile *file) {
    layout_file_reset(file);
    KeymapReportLimit limit;
    // Runs parallel to layout.mackeys, so entry i is the line of binding i. The two must be
    // extended together.
    std::vector<int> mackey_lines;
    std::string line;
    for (int line_number = 1; skin_read_line_from(source, &line); line_number++) {
        if (line.empty()) continue;
        const char *text = line.c_str();
        const char *colon = std::strchr(text, ':');
        bool used = false;
        if (colon != nullptr) {
            std::string keyword(text, colon);
            const char *rest = colon + 1;
            Scanner s{rest};
            // The keyword is everything before the first colon and must match whole, in either
            // case: "KEY:" is known, "key :" with a blank is not.
            auto is = [&](const char *name) { return strcasecmp(keyword.c_str(), name) == 0; };
            if (is("skin")) used = parse_skin(s, file);
            else if (is("display")) used = parse_display(s, file);
            else if (is("displaysize")) used = parse_displaysize(s, file);
            else if (is("displayexpansionzone")) used = parse_zone(s, file);
            else if (is("key")) used = parse_key(s, file);
            else if (is("macro")) used = parse_macro(rest, file);
            else if (is("annunciator")) used = parse_annunciator(s, file);
            else if (is("flags")) used = parse_flags(s, file);
            else if (is("altbkgd")) used = parse_altbkgd(s, file);
            else if (is("altkey")) used = parse_altkey(s, file);
            else if (is("mackey")) {
                KeyBinding binding;
                used = keymap_parse_line(rest, line_number, &binding);
                if (used) {
                    file->layout.mackeys.push_back(binding);
                    mackey_lines.push_back(line_number);
                }
            }
        }
        if (!used) file->ignored_lines.push_back(line_number);
    }

    // A binding that mixes a text macro with keys is refused once every
    // macro of the file is known (a macro may be defined after its use).
    std::vector<KeyBinding> kept;
    // Keyboard mode 0 is enough for this test: the mode chooses between a macro's two texts, but
    // not whether the macro is text.
    for (size_t i = 0; i < file->layout.mackeys.size(); i++) {
        std::string expanded;
        int kind;
        if (skin_expand_binding_in(file->layout.macros, file->layout.mackeys[i].macro, 0, &expanded, &kind)) {
            kept.push_back(file->layout.mackeys[i]);
        } else {
            shell_diag("Keymap, line %d: Text macro mixed with keys.", mackey_lines[i]);
            // These numbers are added after those of the loop above, so ignored_lines is not
            // necessarily in ascending order.
            file->ignored_lines.push_back(mackey_lines[i]);
        }
    }
    file->layout.mackeys = std::move(kept);
}

void skin_parse_layout_text(const char *text, size_t length, SkinLayoutFile *file) {
    SkinMemorySource source(text, length);
    skin_parse_layout(source, file);
}

// ---- fitting ----------------------------------------------------------------------
static void shift_below(int *y, int zone_top, int growth) {
    if (*y > zone_top) *y += growth;
}

// Turns a top edge measured from the top into a bottom edge measured from the bottom: y 20 with
// height 30 in a skin 500 high becomes 450.
static void flip(int *y, int height, int skin_height) { *y = skin_height - (*y + height); }

// Works on a copy, and writes rows, columns, out and growth only at the end, so a false result
// leaves the caller's values alone. It first settles the rows, then the scales, then how far the
// skin must grow, and turns the coordinates over last, when the final height is known.
bool skin_fit_layout(const SkinLayoutFile &file, int *rows, int *columns, SkinLayout *out,
                     SkinGrowth *growth) {
    if (!file.have_skin || !file.have_display) return false;
    SkinLayout layout = file.layout;
    // Besides the upper limit, this keeps C at 1 or more, since it is a divisor below.
    int C = *columns < 1 ? 1 : *columns > SKIN_DISPLAY_SIZE_MAX ? SKIN_DISPLAY_SIZE_MAX : *columns;
    int R = *rows < 1 ? 1 : *rows > SKIN_DISPLAY_SIZE_MAX ? SKIN_DISPLAY_SIZE_MAX : *rows;
    const int Lc = file.layout_columns, Lr = file.layout_rows;
    const double xs = layout.display_xscale, ys = layout.display_yscale;
    // The vertical scale for displays of other than two rows. Without one in the file the
    // horizontal scale is used, which makes the pixels square.
    const double e = file.multirow_yscale != -1 ? file.multirow_yscale : xs;

    // Limit the rows to what the skin was drawn for.
    if (file.max_rows != -1) {
        double s = file.max_rows == 2 ? ys : e;
        int H = static_cast<int>(file.max_rows * s);
        double t = e * Lc / C;
        // H is the height allowed and t the height of one row at C columns. With e 2, max_rows 8
        // and 22 drawn columns, H is 16; asking for 44 columns makes t 1, so 16 rows fit, while 22
        // columns make t 2 and 8 rows fit.
        if (R * t > H) R = static_cast<int>(H / t);
        // With few columns a single row can be higher than H, and the division then gives 0.
        if (R < 1) R = 1;
    }

    // New scales, and how many picture rows the display needs beyond the
    // rows it was drawn with.
    const double X = xs * Lc / C;
    const double Y = (R == 2 ? ys : e) * Lc / C;
    // The display height in picture rows as drawn. For 2 drawn rows at ys 3 it is 48; four rows at
    // Y 2 need 64, so the skin grows by 16.
    const int D = static_cast<int>((Lr == 2 ? ys : e) * Lr * 8);
    const double wanted = R * Y * 8 - D;
    // Tested while still a double, because converting a value beyond the range of int is
    // undefined.
    if (wanted >= SKIN_PICTURE_MAX) return false;
    int G = static_cast<int>(wanted);
    int S = 0;
    ExpansionZone zone = file.zone;
    if (G > 0) {
        if (zone.top == 0 && zone.bottom == 0)
            zone = {layout.display_y, layout.display_y + static_cast<int>(16 * ys)};
        // The band must be rows of the skin, or the stretch would repeat
        // rows the picture does not have.
        if (zone.top < 0 || zone.bottom <= zone.top || zone.bottom > layout.skin.y + layout.skin.height)
            return false;
        if (layout.skin.y + layout.skin.height + G > SKIN_PICTURE_MAX ||
            static_cast<int64_t>(layout.skin.width) * (layout.skin.height + G) > SKIN_AREA_MAX)
            return false;
        layout.skin.height += G;
        // Source points move as well as display areas, because skin_load passes the same growth
        // and zone to the picture decoder, and parts below the zone end up lower in the taller
        // picture.
        for (int i = 1; i <= SKIN_ANNUNCIATORS; i++) {
            shift_below(&layout.annunciators[i].display.y, zone.top, G);
            shift_below(&layout.annunciators[i].source.y, zone.top, G);
        }
        for (KeyArea &key : layout.keys) {
            shift_below(&key.sensitive.y, zone.top, G);
            shift_below(&key.display.y, zone.top, G);
            shift_below(&key.source.y, zone.top, G);
        }
        for (AltBackgroundPiece &piece : layout.alt_backgrounds) {
            shift_below(&piece.source.y, zone.top, G);
            shift_below(&piece.destination.y, zone.top, G);
        }
        for (AltKeyImage &image : layout.alt_keys) shift_below(&image.source.y, zone.top, G);
    } else {
        // A display smaller than drawn leaves the picture as it is. S holds the unused rows, by
        // which a multi-row display is moved down below so that its lower edge stays about where
        // it was.
        S = -G;
        G = 0;
        zone = {0, 0};
    }
    if (R > 2 && file.multirow_display_y != -1) layout.display_y = file.multirow_display_y + S;

    layout.rows = R;
    layout.columns = C;
    layout.display_xscale = X;
    layout.display_yscale = Y;
    // Character cells are 6 pixels wide and 8 high, less one column at the right end: 22 columns
    // give 131 pixels.
    layout.pixel_width = 6 * C - 1;
    layout.pixel_height = 8 * R;

    // The view's rectangles become bottom-up; source points stay top-down.
    const int Hs = layout.skin.height;
    // The display's height is in unscaled pixels, so it is multiplied by Y first. 16 pixels at
    // scale 3 with y 20 in a skin 500 high give 500 - (48 + 20) = 432.
    layout.display_y = static_cast<int>(Hs - (layout.pixel_height * Y + layout.display_y));
    for (int i = 1; i <= SKIN_ANNUNCIATORS; i++)
        flip(&layout.annunciators[i].display.y, layout.annunciators[i].display.height, Hs);
    for (KeyArea &key : layout.keys) {
        flip(&key.sensitive.y, key.sensitive.height, Hs);
        flip(&key.display.y, key.display.height, Hs);
    }
    // The destination is a point without a height of its own, so the source's height is used.
    for (AltBackgroundPiece &piece : layout.alt_backgrounds)
        flip(&piece.destination.y, piece.source.height, Hs);

    *out = std::move(layout);
    *growth = {G, zone.top, zone.bottom};
    *rows = R;
    *columns = C;
    return true;
}

// ---- macros -----------------------------------------------------------------------
static const KeyMacroDef *find_macro(const std::vector<KeyMacroDef> &macros, int key) {
    // The last definition of a key wins.
    for (auto it = macros.rbegin(); it != macros.rend(); ++it)
        if (it->key == key) return &*it;
    return nullptr;
}

// The second text is given only in keyboard mode 1 and only when the macro has one; otherwise the
// first is used. The result points into the macro and is not a copy.
static const char *macro_text(const KeyMacroDef &macro, int keyboard_mode, int *kind) {
    if (!macro.is_text) {
        *kind = MACRO_KEYS;
        return reinterpret_cast<const char *>(macro.keys);
    }
    if (macro.second_quote != 0 && keyboard_mode == 1) {
        *kind = macro.second_quote;
        return macro.second_text;
    }
    *kind = MACRO_TEXT;
    return macro.text;
}

// The result points into skin_layout, so it must not be kept across a skin load. kind is left
// unset when null is returned.
const char *skin_macro_for_key(int key, int keyboard_mode, int *kind) {
    const KeyMacroDef *macro = find_macro(skin_layout.macros, key);
    return macro != nullptr ? macro_text(*macro, keyboard_mode, kind) : nullptr;
}

// Replaces macro numbers in the binding by their contents and copies calculator keys as they are.
// A key followed by a macro of two keys gives three bytes and true; a key followed by a text macro
// gives false, though out is filled all the same. With several text macros, kind is that of the
// last.
bool skin_expand_binding_in(const std::vector<KeyMacroDef> &macros, const char *binding_keys,
                            int keyboard_mode, std::string *out, int *kind) {
    constexpr size_t EXPANSION_MAX = 1023;
    out->clear();
    *kind = MACRO_KEYS;
    bool text = false, keys = false;
    for (const char *p = binding_keys; *p != 0; p++) {
        // Plain char may be signed: macro number 200 would read as -56 and pass for a calculator
        // key.
        int number = static_cast<unsigned char>(*p);
        if (number <= KEY_LAST) {
            out->push_back(*p);
            keys = true;
            continue;
        }
        const KeyMacroDef *macro = find_macro(macros, number);
        if (macro == nullptr) continue;  // an undefined macro sends nothing
        int macro_kind;
        const char *bytes = macro_text(*macro, keyboard_mode, &macro_kind);
        if (macro->is_text) {
            text = true;
            *kind = macro_kind;
        } else if (bytes[0] != 0) {
            // A key macro without keys does not count, so it may stand beside a text macro.
            keys = true;
        }
        out->append(bytes);
    }
    // A longer expansion is cut without notice; the return value reports only the mixing of text
    // and keys.
    if (out->size() > EXPANSION_MAX) out->resize(EXPANSION_MAX);
    return !(text && keys);
}

bool skin_expand_binding(const char *binding_keys, int keyboard_mode, std::string *out, int *kind) {
    return skin_expand_binding_in(skin_layout.macros, binding_keys, keyboard_mode, out, kind);
}

// ---- the current skin file and the load --------------------------------------------
static FILE *skin_file;
static SkinPictureDecoder picture_decoder = skin_decode_gif_picture;
// The size used when skin_read_layout is asked for the last one before any size has been given.
static int last_rows = 8, last_columns = 22;

namespace {
struct SkinFileSource : SkinByteSource {
    int read_byte() override { return skin_read_byte(); }
};
SkinFileSource skin_file_source;
} // namespace

void skin_set_picture_decoder(SkinPictureDecoder decoder) { picture_decoder = decoder; }

// Closes the file open before, even if the new one is then not found, so after a false result no
// file is open.
bool skin_open(const char *name, bool want_layout, bool builtin_only) {
    skin_close();
    std::string path = skin_find_file(name, want_layout ? ".layout" : ".gif", builtin_only);
    if (path.empty()) return false;
    skin_file = std::fopen(path.c_str(), "rb");
    // A byte left over from the previous file would otherwise be read as the first of this one.
    skin_file_source.pushed_back = -1;
    return skin_file != nullptr;
}

// Gives -1 at the end of the file, on a read error and when no file is open, so a reading loop
// ends in all three cases.
int skin_read_byte() {
    if (skin_file == nullptr) return -1;
    int c = std::fgetc(skin_file);
    return c == EOF ? -1 : c;
}

bool skin_read_line(std::string *line) { return skin_read_line_from(skin_file_source, line); }

void skin_close() {
    if (skin_file != nullptr) std::fclose(skin_file);
    // Cleared so that a second close does nothing and skin_read_byte reports the end.
    skin_file = nullptr;
}

// One bit a pixel, rounded up to whole bytes: 131 pixels take 17.
int skin_display_bytes_per_row() { return (skin_layout.pixel_width + 7) / 8; }

// One attempt at one skin; the loaded skin changes only when it succeeds.
static bool skin_load(const char *name, bool builtin_only, int *rows, int *columns) {
    if (!skin_open(name, true, builtin_only)) return false;
    SkinLayoutFile file;
    skin_parse_layout(skin_file_source, &file);
    skin_close();
    SkinLayout fitted;
    SkinGrowth growth;
    // Copies, because the picture may still fail after a successful fit, and the next attempt must
    // start from the size that was asked for.
    int R = *rows, C = *columns;
    if (!skin_fit_layout(file, &R, &C, &fitted, &growth)) return false;
    if (!skin_open(name, false, builtin_only)) return false;
    // A decoder's success is not enough: the pending type is nonzero only if skin_image_begin
    // accepted the picture.
    bool decoded = picture_decoder != nullptr &&
                   picture_decoder(growth.extra_rows, growth.zone_top, growth.zone_bottom) != 0 &&
                   skin_image_pending.type != 0;
    skin_close();
    if (!decoded) {
        skin_image_pending = SkinImage{};
        return false;
    }
    skin_layout = std::move(fitted);
    skin_image = std::move(skin_image_pending);
    // Moving takes the pixels but leaves the numbers behind. With the type back at 0, a stray row
    // is dropped and the next attempt cannot mistake this picture for its own.
    skin_image_pending = SkinImage{};
    // Sized from skin_layout, so it must come after the new layout is in place. 22 columns by 2
    // rows need 17 * 16 = 272 bytes.
    skin_display_buffer.assign(
        static_cast<size_t>(skin_display_bytes_per_row()) * static_cast<size_t>(skin_layout.pixel_height), 0xFF);
    *rows = R;
    *columns = C;
    return true;
}

// Loads the named skin, or the default built-in one if that fails, and puts the name actually used
// into skin_name. On false, width, height and flags are not set and the previously loaded skin
// stays, but skin_name has still been changed.
bool skin_read_layout(std::string *skin_name, int64_t *width, int64_t *height, int *rows, int *columns,
                      int *flags) {
    if (*rows == -1) {
        *rows = last_rows;
        *columns = last_columns;
    } else {
        // The size asked for is remembered, not the fitted one. If a skin cuts 8 rows to 4, a
        // later call with -1 asks for 8 again.
        last_rows = *rows;
        last_columns = *columns;
    }
    bool loaded = !skin_name->empty() && skin_load(skin_name->c_str(), false, rows, columns);
    if (!loaded) {
        // One fallback only: if the first built-in skin fails too, going
        // round again would never end.
        *skin_name = skin_default_name();
        if (skin_name->empty()) {
            shell_diag("No built-in skin is available.");
            return false;
        }
        if (!skin_load(skin_name->c_str(), true, rows, columns)) {
            shell_diag("The built-in skin \"%s\" cannot be loaded.", skin_name->c_str());
            return false;
        }
    }
    *width = skin_layout.skin.width;
    *height = skin_layout.skin.height;
    *flags = skin_layout.flags;
    return true;
}
