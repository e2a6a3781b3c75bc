// The rectangle writers (fills, row clears, large-font cells, the block
// cursor) write whole bytes; here they are held to a one-bit-at-a-time
// reference, kept below, on random backgrounds: every byte of the bitmap,
// the padding bits past the width included, and the dirty rectangle must
// come out the same.
#include "display/display_fixture.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "display/disp_own.h"

namespace {

// ---- the reference: a copy of the bitmap written one pixel at a time ----------

struct RefScreen {
    int width, height, bpl, cols, rows;
    std::vector<uint8_t> bits;
    DirtyRect dirty;

    static RefScreen of_display() {
        const DisplayScreen &s = disp_screen();
        RefScreen r{s.width, s.height, s.bytes_per_line, s.cols, s.rows, {}, s.dirty};
        r.bits.assign(s.bitmap, s.bitmap + static_cast<size_t>(s.height) * s.bytes_per_line);
        return r;
    }
    void write_bit(int x, int y, bool on) {
        uint8_t &b = bits[static_cast<size_t>(y) * bpl + (x >> 3)];
        uint8_t bit = static_cast<uint8_t>(1u << (x & 7));
        if (on) b |= bit; else b &= static_cast<uint8_t>(~bit);
    }
    void mark(int top, int left, int bottom, int right) {
        if (!dirty.valid) {
            dirty = {true, left, top, right, bottom};
            return;
        }
        dirty.top = std::min(dirty.top, top);
        dirty.left = std::min(dirty.left, left);
        dirty.bottom = std::max(dirty.bottom, bottom);
        dirty.right = std::max(dirty.right, right);
    }
    void fill_rect(int x, int y, int w, int h, bool set) {
        if (x < 0) {
            w += x;
            x = 0;
        }
        if (x >= width) return;
        if (y < 0) {
            h += y;
            y = 0;
        }
        if (y >= height) return;
        if (w > width - x) w = width - x;
        if (h > height - y) h = height - y;
        if (w <= 0 || h <= 0) return;
        for (int row = y; row < y + h; row++)
            for (int col = x; col < x + w; col++) write_bit(col, row, set);
        mark(y, x, y + h, x + w);
    }
    bool cell_inside(int column, int row) const {
        return column >= 0 && column < cols && row >= 0 && row < rows;
    }
    void draw_char(int column, int row, int code) {
        if (!cell_inside(column, row)) return;
        const uint8_t *glyph = disp_large_glyph(code);
        int x0 = 6 * column, y0 = 8 * row;
        for (int j = 0; j < 5; j++)
            for (int i = 0; i < 8; i++) write_bit(x0 + j, y0 + i, (glyph[j] >> i) & 1);
        mark(y0, x0, y0 + 8, x0 + 5);
    }
    void block_cursor(int column, int row) {
        if (!cell_inside(column, row)) return;
        int x0 = 6 * column, y0 = 8 * row;
        for (int j = 0; j < 5; j++)
            for (int i = 0; i < 8; i++) write_bit(x0 + j, y0 + i, i < 7);
        mark(y0, x0, y0 + 8, x0 + 5);
    }
};

// Every byte of the display's bitmap random, padding bits included, and the
// dirty rectangle either unset or a random one, so that a writer that
// touches a pixel outside its rectangle or loses the old marks shows.
void randomise_display(std::mt19937 &rng) {
    DisplayScreen &s = disp_screen_own();
    uint32_t word = 0;
    for (int i = 0; i < s.height * s.bytes_per_line; i++, word >>= 8) {
        if (i % 4 == 0) word = static_cast<uint32_t>(rng());
        s.bitmap[i] = static_cast<uint8_t>(word);
    }
    if (rng() % 2) {
        s.dirty.valid = false;
    } else {
        int l = static_cast<int>(rng() % s.width), t = static_cast<int>(rng() % s.height);
        s.dirty = {true, l, t, l + 1 + static_cast<int>(rng() % 8), t + 1 + static_cast<int>(rng() % 8)};
    }
}

// The first difference between the display and the reference, or "".
std::string difference(const RefScreen &ref) {
    const DisplayScreen &s = disp_screen();
    const bool same = std::memcmp(s.bitmap, ref.bits.data(), ref.bits.size()) == 0;
    for (size_t i = 0; !same && i < ref.bits.size(); i++) {
        if (s.bitmap[i] != ref.bits[i]) {
            int y = static_cast<int>(i) / ref.bpl, byte = static_cast<int>(i) % ref.bpl;
            char buf[120];
            std::snprintf(buf, sizeof buf, "byte %d of row %d (pixels %d-%d): %02x, want %02x", byte, y, 8 * byte,
                          8 * byte + 7, s.bitmap[i], ref.bits[i]);
            return buf;
        }
    }
    const DirtyRect &a = s.dirty, &b = ref.dirty;
    if (a.valid != b.valid || (a.valid && (a.left != b.left || a.top != b.top || a.right != b.right ||
                                           a.bottom != b.bottom))) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "dirty %d (%d,%d)-(%d,%d), want %d (%d,%d)-(%d,%d)", a.valid, a.left, a.top,
                      a.right, a.bottom, b.valid, b.left, b.top, b.right, b.bottom);
        return buf;
    }
    return "";
}

struct Size {
    int rows, cols;
};
// The smallest display, the usual one, widths whose last byte is partly
// padding by different amounts (6 cols - 1 pixels: 131, 137, 143, 149 ...)
// and the largest the display supports.
constexpr Size SIZES[] = {{2, 22}, {8, 22}, {3, 23}, {4, 24}, {5, 25}, {6, 30}, {12, 77}, {99, 999}};

}  // namespace

class DispRectWriters : public DisplayTest {
protected:
    std::mt19937 rng{20261227};
    int between(int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); }
};

// Rectangles chosen at the edges that a byte-wise writer gets wrong: empty
// and negative sizes, one pixel, a run inside one byte, runs starting or
// ending on a byte boundary or one pixel off it, exactly one whole byte,
// clipping on each side and on all of them, and the padding at the right.
TEST_F(DispRectWriters, FillRectEdgeCasesMatchTheBitwiseWriter) {
    struct Case {
        int x, y, w, h;
        const char *what;
    };
    for (const Size &size : SIZES) {
        reset(size.rows, size.cols);
        const int W = disp_screen().width, H = disp_screen().height;
        const Case cases[] = {
            {5, 3, 0, 4, "width 0"},
            {5, 3, 4, 0, "height 0"},
            {5, 3, -3, 4, "negative width"},
            {5, 3, 4, -2, "negative height"},
            {0, 0, 1, 1, "one pixel at the origin"},
            {7, 2, 1, 1, "one pixel, the last of a byte"},
            {8, 2, 1, 1, "one pixel, the first of a byte"},
            {W - 1, H - 1, 1, 1, "the last pixel"},
            {2, 1, 4, 3, "inside one byte"},
            {1, 1, 6, 2, "inside one byte, touching neither end"},
            {0, 1, 8, 2, "exactly one byte"},
            {16, 1, 8, 2, "exactly one byte, not the first"},
            {8, 0, 16, 5, "whole bytes, both ends on a boundary"},
            {8, 0, 13, 5, "starting on a boundary"},
            {3, 0, 13, 5, "ending on a boundary"},
            {7, 0, 2, 5, "two pixels across a boundary"},
            {7, 0, 10, 5, "one pixel each side of a whole byte"},
            {1, 0, 22, 3, "partial, whole, partial"},
            {0, 0, W, H, "the whole display"},
            {0, 8, W, 8, "one text row"},
            {W - 9, 4, 9, 4, "up to the padding"},
            {W - 3, 4, 50, 4, "clipped at the right"},
            {4, H - 3, 20, 50, "clipped at the bottom"},
            {-5, 4, 20, 3, "clipped at the left"},
            {-8, 4, 9, 3, "clipped at the left to one pixel"},
            {4, -6, 20, 9, "clipped at the top"},
            {-20, -20, W + 40, H + 40, "clipped on every side"},
            {-10, 0, 5, 8, "all left of the display"},
            {0, -20, 5, 8, "all above the display"},
            {W, 0, 5, 8, "just right of the display"},
            {0, H, 5, 8, "just below the display"},
            {-3, 0, 3, 8, "ending at the left edge"},
        };
        for (const Case &c : cases) {
            for (bool set : {true, false}) {
                randomise_display(rng);
                RefScreen ref = RefScreen::of_display();
                ref.fill_rect(c.x, c.y, c.w, c.h, set);
                disp_fill_rect(c.x, c.y, c.w, c.h, set);
                EXPECT_EQ(difference(ref), "") << c.what << ", set " << set << ", display " << size.rows << "x"
                                               << size.cols;
            }
        }
    }
}

// Random rectangles in and around the display, one after another on each
// size, compared after every fill; row clears among them.
TEST_F(DispRectWriters, RandomFillsAndRowClearsMatchTheBitwiseWriter) {
    for (const Size &size : SIZES) {
        reset(size.rows, size.cols);
        const int W = disp_screen().width, H = disp_screen().height;
        // The largest display gets fewer, smaller rectangles: the reference
        // writes one pixel at a time.
        const bool large = W * H > 100000;
        const int count = large ? 300 : 3000;
        const int reach = large ? 300 : W + 20;
        randomise_display(rng);
        RefScreen ref = RefScreen::of_display();
        for (int n = 0; n < count; n++) {
            if (rng() % 10 == 0) {
                int row = between(-1, disp_screen().rows);
                ref.fill_rect(0, 8 * row, W, 8, false);
                disp_clear_row(row);
                ASSERT_EQ(difference(ref), "") << "clear row " << row << ", display " << size.rows << "x"
                                               << size.cols << ", step " << n;
                continue;
            }
            int x = between(-20, W + 4), y = between(-12, H + 4);
            int w = between(-4, reach), h = between(-2, large ? 40 : H + 12);
            bool set = rng() % 2;
            ref.fill_rect(x, y, w, h, set);
            disp_fill_rect(x, y, w, h, set);
            ASSERT_EQ(difference(ref), "") << "fill " << x << "," << y << " " << w << "x" << h << " set " << set
                                           << ", display " << size.rows << "x" << size.cols << ", step " << n;
            // Now and then a fresh background, so that the fills do not
            // just paint over one another.
            if (rng() % 50 == 0) {
                randomise_display(rng);
                ref = RefScreen::of_display();
            }
        }
    }
}

// Every code in every column (so at each of the four offsets 6 * column
// takes within a byte, some cells spilling into the next byte) of a few
// rows, on random backgrounds; then the block cursor likewise, and cells
// outside the display.
TEST_F(DispRectWriters, CellsAndBlockCursorMatchTheBitwiseWriter) {
    for (const Size &size : SIZES) {
        reset(size.rows, size.cols);
        const int cols = disp_screen().cols, rows = disp_screen().rows;
        const bool large = cols * rows > 2000;
        randomise_display(rng);
        RefScreen ref = RefScreen::of_display();
        for (int row : {0, rows / 2, rows - 1}) {
            for (int column = 0; column < cols; column++) {
                if (large && column > 40 && column < cols - 40 && column % 7 != 0) continue;
                int code = static_cast<int>(rng() % 256);
                ref.draw_char(column, row, code);
                disp_draw_char(column, row, code);
                ASSERT_EQ(difference(ref), "") << "code " << code << " at " << column << "," << row << ", display "
                                               << size.rows << "x" << size.cols;
            }
        }
        for (int code = 0; code < 256; code++) {
            int column = between(0, cols - 1), row = between(0, rows - 1);
            ref.draw_char(column, row, code);
            disp_draw_char(column, row, code);
            ASSERT_EQ(difference(ref), "") << "code " << code << " at " << column << "," << row << ", display "
                                           << size.rows << "x" << size.cols;
        }
        for (int n = 0; n < 200; n++) {
            int column = between(-2, cols + 1), row = between(-2, rows + 1);
            if (n % 2) {
                ref.block_cursor(column, row);
                disp_draw_block_cursor(column, row);
            } else {
                int code = static_cast<int>(rng() % 256);
                ref.draw_char(column, row, code);
                disp_draw_char(column, row, code);
            }
            ASSERT_EQ(difference(ref), "") << (n % 2 ? "block cursor" : "cell") << " at " << column << "," << row
                                           << ", display " << size.rows << "x" << size.cols;
            if (rng() % 20 == 0) {
                randomise_display(rng);
                ref = RefScreen::of_display();
            }
        }
    }
}
