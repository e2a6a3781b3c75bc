/*
 * Turns the pixels given by disp_get_pixel back into strings by comparing them with the same font
 * tables the engine draws from. Cell reads look for one exact glyph, while small text is split by
 * a shortest-path search over pixel columns. Separately, a mirror bitmap is fed by the engine's
 * blit callback, so a test can tell what was sent out from what was merely drawn. The mirror
 * receives blits only between install() and uninstall().
 */
#include "display/screen_reader.h"

#include <cstring>

#include "display/disp_bitmap.h"
#include "display/font_large.h"
#include "display/font_small.h"
#include "vornak_engine.h"

static std::string code_text(int code) {
    if (code >= 32 && code < 127) return std::string(1, static_cast<char>(code));
    std::string text = "{";
    text += std::to_string(code);
    text += "}";
    return text;
}

// Cells are 6 pixels apart and 8 high, so column 2 of row 1 starts at x 12, y 8. Only five columns
// are compared; pixels in the sixth, the gap, do not affect the result.
int screen_cell_code(int column, int row) {
    uint8_t cols[5];
    for (int j = 0; j < 5; j++) {
        cols[j] = 0;
        for (int i = 0; i < 8; i++) {
            cols[j] |= static_cast<uint8_t>(disp_get_pixel(6 * column + j, 8 * row + i) << i);
        }
    }
    // If two codes share a shape, the lower one is returned.
    for (int code = 0; code < LARGE_FONT_GLYPHS; code++) {
        if (std::memcmp(cols, &large_font[code * 5], 5) == 0) return code;
    }
    return -1;
}

std::string screen_row_text(int row) {
    std::string text;
    for (int c = 0; c < disp_screen().cols; c++) {
        int code = screen_cell_code(c, row);
        text += code < 0 ? "?" : code_text(code);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string screen_small_text(int x0, int x1, int y, bool dark) {
    int n = x1 - x0;
    if (n <= 0) return "";
    std::vector<uint8_t> col(n);
    for (int k = 0; k < n; k++) {
        uint8_t v = 0;
        for (int i = 0; i < 8; i++) {
            int p = disp_get_pixel(x0 + k, y + i);
            if (p == (dark ? 1 : 0)) v |= static_cast<uint8_t>(1 << i);
        }
        col[k] = v;
    }
    // Trimming comes first, so an all-blank band gives an empty string and not "<?>".
    int first = 0, last = n;
    while (first < n && col[first] == 0) first++;
    while (last > first && col[last - 1] == 0) last--;
    if (first == last) return "";
    // best[k]: fewest glyphs that explain the columns before start k of the
    // next glyph (each glyph followed by its one blank column).  A space is
    // a glyph of three blank columns.
    const int INF = 1 << 30;
    // The last glyph's gap column was trimmed away, so the goal lies one past the end: two glyphs
    // 3 wide leave 3 + 1 + 3 = 7 columns, with starts at 0 and 4 and the goal at 8.
    int len = last - first;
    int goal = len + 1;
    std::vector<int> best(goal + 1, INF), from(goal + 1, -1), code_at(goal + 1, -1);
    best[0] = 0;
    auto blank = [&](int k) { return k >= len || col[first + k] == 0; };
    // Each step leads to a higher column, so best[k] is final by the time k is reached.
    for (int k = 0; k < len; k++) {
        if (best[k] == INF) continue;
        for (int code = 0; code < SMALL_FONT_CODES; code++) {
            if (code == 24 || code == 128) continue;  // drawn with the glyphs of E and :
            int width;
            const uint8_t *g = disp_small_glyph(code, &width);
            // The width test must come first: it keeps memcmp inside the columns and next no
            // larger than goal.
            if (k + width > len || !blank(k + width)) continue;
            if (std::memcmp(g, &col[first + k], width) != 0) continue;
            int next = k + width + 1;
            if (best[k] + 1 < best[next]) {
                best[next] = best[k] + 1;
                from[next] = k;
                code_at[next] = code;
            }
        }
    }
    len = goal;
    if (best[len] == INF) return "<?>";
    std::vector<std::string> parts;
    // The links run from the goal back to column 0, so the parts come out last glyph first and are
    // reversed below.
    for (int k = len; k > 0; k = from[k]) {
        parts.push_back(code_text(code_at[k]));
    }
    std::string text;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) text += *it;
    return text;
}

std::string screen_art(int x, int y, int width, int height) {
    std::string art;
    for (int r = y; r < y + height; r++) {
        for (int c = x; c < x + width; c++) art += disp_get_pixel(c, r) ? '#' : '.';
        art += '\n';
    }
    return art;
}

ScreenMirror screen_mirror;

// x and y index the source as well as the mirror: bits is the whole bitmap, not a cut-out of the
// rectangle. Pixel column 20 is bit 4 of byte 2 in both.
static void mirror_blit(const uint8_t *bits, int bytes_per_row, int x, int y, int width,
                        int height) {
    ScreenMirror &m = screen_mirror;
    m.blits.push_back({x, y, width, height});
    // Follows a change of display size. Bytes kept from the old size are not rearranged, so the
    // mirror matches again only once the new contents have been sent.
    m.pixels.resize(static_cast<size_t>(disp_screen().height) * disp_screen().bytes_per_line);
    for (int r = y; r < y + height; r++) {
        for (int c = x; c < x + width; c++) {
            uint8_t bit = static_cast<uint8_t>(1u << (c & 7));
            uint8_t &dst = m.pixels[r * disp_screen().bytes_per_line + c / 8];
            if (bits[r * bytes_per_row + c / 8] & bit) dst |= bit; else dst &= ~bit;
        }
    }
}

void ScreenMirror::install() {
    pixels.assign(static_cast<size_t>(disp_screen().height) * disp_screen().bytes_per_line, 0);
    blits.clear();
    disp_blit_fn = mirror_blit;
}

void ScreenMirror::uninstall() { disp_blit_fn = host_display_blit; }

// A size mismatch is answered before any indexing. Padding bits beyond the width are not compared.
bool ScreenMirror::matches_engine() const {
    if (pixels.size() != static_cast<size_t>(disp_screen().height) * disp_screen().bytes_per_line) return false;
    for (int y = 0; y < disp_screen().height; y++) {
        for (int x = 0; x < disp_screen().width; x++) {
            int a = (pixels[y * disp_screen().bytes_per_line + x / 8] >> (x & 7)) & 1;
            if (a != disp_get_pixel(x, y)) return false;
        }
    }
    return true;
}
