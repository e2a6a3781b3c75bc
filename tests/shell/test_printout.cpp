// The print-out: the paper ring and the log, Copy as Text, the print-out
// file and its checks, the character conversion, the GIF writer (read back by
// the skin pictures' decoder, a separate implementation) and the print files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "gif_decoder.h"
#include "print_files.h"
#include "printout.h"
#include "printout_gif.h"
#include "shell_test_support.h"
#include "state_record.h"
#include "vornak_engine.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A text line as the engine renders it: 9 rows of 18 bytes; `seed` sets a
// pattern so that lines differ.
Bytes line_rendering(int seed) {
    // Each row takes 18 bytes, room for 144 dots, with the lowest bit of a byte as its leftmost
    // dot.
    Bytes bits(9 * 18, 0);
    // With seed 0, row 0 sets dots 0, 5, 10 and so on, which makes its first byte 0x21; row 1 sets
    // 1, 6, 11, first byte 0x42. Seeds that differ by a multiple of 5 give the same picture.
    for (int r = 0; r < 9; r++)
        for (int d = 0; d < PRINTOUT_DOTS; d++)
            if ((d * 7 + r * 3 + seed) % 5 == 0) bits[r * 18 + d / 8] |= uint8_t(1 << (d % 8));
    return bits;
}

// Reads the layout that line_rendering writes: dot 10 is bit 2 of the row's second byte.
bool dot(const Bytes &bits, int row, int d) { return (bits[row * 18 + d / 8] >> (d % 8)) & 1; }

// Starts each test with empty paper, an empty log and both print switches off, and collects the
// messages of the print files as "title: text" for the tests to compare.
struct Printout : ::testing::Test {
    ScratchFolder folder;
    ShellState saved = shell_state;
    std::vector<std::string> messages;
    void SetUp() override {
        printout_init();
        std::memset(&shell_state, 0, sizeof shell_state);
        shell_state.gif_max_height = 256;
        // The hook captures this fixture, so TearDown must remove it before the object goes away.
        // It does so after closing the files, while a message from the closing can still be
        // received.
        print_files_set_message_hook(
            [this](const std::string &title, const std::string &text) { messages.push_back(title + ": " + text); });
    }
    void TearDown() override {
        print_files_close();
        print_files_set_message_hook(nullptr);
        shell_state = saved;
        printout_init();
    }
    // Prints through the host call, which feeds the paper, the log and any print file that is
    // switched on. The test of printout_add calls that function directly, because it needs the
    // returned update.
    void print_text(const std::string &text, int seed = 0) {
        Bytes bits = line_rendering(seed);
        printout_host_print(text.data(), static_cast<int>(text.size()), bits.data(), 18, 0, 0, PRINTOUT_DOTS, 9);
    }
    // Lists the names sorted, since readdir promises no order, and leaves out those that start
    // with a dot, which also drops the folder's own two entries.
    std::vector<std::string> files_in_folder() const {
        std::vector<std::string> names;
        if (DIR *dir = opendir(folder.path.c_str())) {
            while (dirent *e = readdir(dir))
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

std::string utf8(const std::string &chars) {
    // One source byte can become 5: code 255 gives the three bytes of the euro sign and then "ff".
    // The result is built from the returned length, not up to a zero byte.
    std::vector<char> out(chars.size() * 5 + 1);
    int n = host_chars_to_utf8(out.data(), chars.data(), static_cast<int>(chars.size()));
    return std::string(out.data(), static_cast<size_t>(n));
}

TEST(PrintoutCharset, CodesConvertToTheirUtf8Texts) {
    // The euro texts are written as two adjacent literals because a hex escape takes every hex
    // digit that follows; "\xAC8b" would be read as a single escape.
    struct Case {
        int code;
        const char *text;
    } cases[] = {
        {0, "\xC3\xB7"},         {10, "\n"},          {13, "\xE2\x86\xB5"}, {27, "[ESC]"},
        {30, "^"},               {31, "\xE2\x80\xA2"}, {32, " "},           {65, "A"},
        {94, "\xE2\x86\x91"},    {126, "~"},          {127, "\xE2\x94\x9C"}, {130, "\xCE\xA9"},
        {137, "\xC2\xBB"},       {138, "[LF]"},       {139, "\xE2\x82\xAC" "8b"}, {255, "\xE2\x82\xAC" "ff"},
    };
    // The string is made with an explicit length of 1, so that code 0 is passed as a character and
    // not taken for the end of the text.
    for (const Case &c : cases) EXPECT_EQ(utf8(std::string(1, char(c.code))), c.text) << c.code;
    // Every code fits in the 5 bytes a source byte may take.
    for (int code = 0; code < 256; code++) EXPECT_LE(utf8(std::string(1, char(code))).size(), 5u) << code;
}

TEST_F(Printout, AddPlotsEveryDotAsTwoByTwoPixels) {
    Bytes bits = line_rendering(3);
    PrintoutUpdate u = printout_add("AB", 2, bits.data(), 18, 0, 0, PRINTOUT_DOTS, 9);
    // Nine dot rows become 18 pixel rows, so count is in pixel rows and added in dot rows. For dot
    // 10 of row 4, the loop below checks pixels 20 and 21 in pixel rows 8 and 9.
    EXPECT_EQ(u.first, 0);
    EXPECT_EQ(u.count, 18);
    EXPECT_EQ(u.added, 9);
    EXPECT_EQ(printout_ring_count(), 18);
    for (int r = 0; r < 9; r++)
        for (int d = 0; d < PRINTOUT_DOTS; d++)
            for (int k = 0; k < 4; k++)
                ASSERT_EQ(printout_pixel(2 * r + k / 2, 2 * d + k % 2), dot(bits, r, d)) << r << " " << d;
    EXPECT_EQ(printout_history_rows, 9);
    // The record of a text line is one length byte and its characters: 1 + 2 for "AB".
    EXPECT_EQ(printout_history_count(), 3);
}

TEST_F(Printout, FiveHundredLinesKeepTheNewest499) {
    std::string expected;
    for (int i = 0; i < 500; i++) {
        std::string text = "LINE " + std::to_string(i) + "\x8b";
        print_text(text, i);
        if (i >= 1) expected += "LINE " + std::to_string(i) + "\xE2\x82\xAC" "8b\n";
    }
    EXPECT_EQ(printout_history_rows, 4491);
    EXPECT_EQ(printout_ring_count(), 8998);
    EXPECT_EQ(printout_copy_text(), expected);
}

TEST_F(Printout, ShortGraphicsNeverOverfillTheLog) {
    // 3 bytes a record and one row each: the byte limit comes before the rows.
    uint8_t row[18] = {0xFF};
    // 5000 records of 3 bytes would take 15000 bytes, more than the log holds, so the oldest must
    // go while printing continues.
    for (int i = 0; i < 5000; i++) printout_host_print(nullptr, 0, row, 18, 0, 0, 8, 1);
    EXPECT_LE(printout_history_count(), PRINTOUT_HISTORY_BYTES - 1);
    // Holds only if whole records are dropped and the row count goes down with them; half a record
    // left at the front would break the ratio.
    EXPECT_EQ(printout_history_rows * 3, printout_history_count());
    print_text("END");
    std::string text = printout_copy_text();
    EXPECT_EQ(text.substr(text.size() - 4), "END\n");
}

TEST_F(Printout, GraphicCopiesAsBlockCharacters) {
    // Three dot rows: row 0 dots 0 and 3, row 1 dot 1, row 2 dot 0.
    Bytes bits(3 * 18, 0);
    // Row 0 is 0x09, dots 0 and 3. With row 1 dot 1, the first cell has its upper left and lower
    // right quarters set, and the second cell only its upper right. Row 2 has no partner row, so
    // the lower half of the second text line counts as blank.
    bits[0] = 0x09;
    bits[18] = 0x02;
    bits[36] = 0x01;
    printout_host_print(nullptr, 0, bits.data(), 18, 0, 0, PRINTOUT_DOTS, 3);
    std::string nbsp = "\xC2\xA0", line1 = "\xE2\x96\x9A\xE2\x96\x9D", line2 = "\xE2\x96\x98";
    // Cells without a dot are written as no-break spaces up to the full 72 cells; trailing ones
    // are not trimmed. The loops start after the block characters already in each line.
    for (int i = 2; i < 72; i++) line1 += nbsp;
    for (int i = 1; i < 72; i++) line2 += nbsp;
    EXPECT_EQ(printout_copy_text(), line1 + "\n" + line2 + "\n");
}

TEST_F(Printout, BitmapTextValuesAreTheCellBits) {
    // Each 2 x 2 cell: bit l + 2k for dot (l, k); the odd width and height
    // leave half cells.
    std::string out;
    // The sink separates text from line ends, so the caller decides what ends a line. Here a bar
    // makes the ends visible in the expected text.
    PrintTextSink sink{&out, [](void *c, const char *b, int n) { static_cast<std::string *>(c)->append(b, n); },
                       [](void *c) { static_cast<std::string *>(c)->push_back('|'); }};
    const uint8_t bits[3] = {0x7F, 0x7F, 0x7F};  // dots 0 to 6 set in every row
    // Takes 5 dots from dot 2 on and 3 rows from row 0 on, at 1 byte a row. The first line's cells
    // have the values 15, 15 and 5 (full, full, left half), the second line's 3, 3 and 1 (upper
    // half twice, upper left quarter).
    printout_write_bitmap_text(bits, 1, 2, 0, 5, 3, sink);
    EXPECT_EQ(out, "\xE2\x96\x88\xE2\x96\x88\xE2\x96\x8C|\xE2\x96\x80\xE2\x96\x80\xE2\x96\x98|");
}

TEST_F(Printout, ClearAndAdvancePaper) {
    print_text("X");
    printout_clear();
    EXPECT_EQ(printout_ring_count(), 0);
    EXPECT_EQ(printout_copy_text(), "");
    // Advancing counts as an empty line: 9 blank dot rows on the paper and a line end in the
    // copied text.
    print_advance_paper();
    EXPECT_EQ(printout_ring_count(), 18);
    EXPECT_EQ(printout_copy_text(), "\n");
    for (int row = 0; row < 18; row++)
        for (int p = 0; p < PRINTOUT_PIXELS; p++) ASSERT_FALSE(printout_pixel(row, p));
}

TEST_F(Printout, FileRoundTripKeepsPaperAndLogAcrossTheWrap) {
    for (int i = 0; i < 530; i++) print_text("N" + std::to_string(i), i);
    // 530 lines are 9540 pixel rows, more than the ring can hold, so its start has moved on.
    // Without that the test would not cover paper that runs over the end of the ring.
    ASSERT_NE(printout_ring_head, 0);
    std::string text = printout_copy_text();
    // Pixels are gathered in paper order, oldest row first and modulo the ring size. The
    // comparison therefore holds even if reading puts the rows at other places in the ring.
    std::vector<bool> pixels;
    for (int r = 0; r < printout_ring_count(); r++)
        for (int p = 0; p < PRINTOUT_PIXELS; p++)
            pixels.push_back(printout_pixel((printout_ring_head + r) % PRINTOUT_RING_ROWS, p));
    int rows = printout_history_rows;
    ASSERT_TRUE(printout_file_write(folder.file("print")));
    struct stat st;
    // The temporary file must be gone after a successful write.
    EXPECT_NE(stat(folder.file("print.tmp").c_str(), &st), 0);

    // Empties paper and log, so that all that is compared below must have come from the file.
    printout_init();
    printout_file_read(folder.file("print"));
    EXPECT_EQ(printout_ring_count(), 8998);
    EXPECT_EQ(printout_history_rows, rows);
    EXPECT_EQ(printout_copy_text(), text);
    std::vector<bool> again;
    for (int r = 0; r < printout_ring_count(); r++)
        for (int p = 0; p < PRINTOUT_PIXELS; p++)
            again.push_back(printout_pixel((printout_ring_head + r) % PRINTOUT_RING_ROWS, p));
    EXPECT_EQ(again, pixels);
}

TEST_F(Printout, FailedWriteKeepsThePreviousFile) {
    print_text("OLD");
    ASSERT_TRUE(printout_file_write(folder.file("print")));
    std::string before = read_file(folder.file("print"));
    print_text("NEW");
    // A directory under that name stops the opening for every user, root too, which file
    // permissions would not do.
    ASSERT_EQ(mkdir(folder.file("print.tmp").c_str(), 0700), 0);  // the temporary file cannot be made
    EXPECT_FALSE(printout_file_write(folder.file("print")));
    EXPECT_EQ(read_file(folder.file("print")), before);
}

std::string le32(int32_t v) {
    // The shifts are done on the unsigned value, so negative numbers come out in two's complement:
    // -4 becomes FC FF FF FF, and 18 becomes 12 00 00 00.
    uint32_t u = static_cast<uint32_t>(v);
    return std::string{char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
}

TEST_F(Printout, CorruptFilesAreRejectedNeverReadPast) {
    // The file is a count of pixel rows, the rows at 36 bytes each, the log's byte count, the
    // log's number of dot rows, and the log's records.
    const std::string row(36, '\x55'), four_rows = row + row + row + row;
    // Two literals, because "\x02AB" would be read as one hex escape. The record is the length 2
    // and two characters.
    const std::string line = std::string("\x02" "AB");  // 9 printer rows: 18 pixel rows
    std::string eighteen;
    for (int i = 0; i < 18; i++) eighteen += row;
    // Paper and log are judged one after the other. A bad row count or missing rows leave both
    // empty, while a fault in the log costs the log alone: those cases keep their 18 or 4 pixel
    // rows with no history.
    struct Case {
        const char *what;
        std::string bytes;
        int ring, rows;  // what is kept: pixel rows, history rows
        const char *text;
    } cases[] = {
        {"good", le32(18) + eighteen + le32(3) + le32(9) + line, 18, 9, "AB\n"},
        {"empty file", "", 0, 0, ""},
        {"negative n", le32(-4) + four_rows, 0, 0, ""},
        {"odd n", le32(3) + four_rows, 0, 0, ""},
        {"n past the ring", le32(9000) + four_rows, 0, 0, ""},
        {"n huge", le32(0x7FFFFFFF), 0, 0, ""},
        {"rows cut short", le32(18) + four_rows, 0, 0, ""},
        {"m past the log", le32(18) + eighteen + le32(12551) + le32(9) + line, 18, 0, ""},
        {"m negative", le32(18) + eighteen + le32(-1) + le32(9) + line, 18, 0, ""},
        {"log cut short", le32(18) + eighteen + le32(30) + le32(9) + line, 18, 0, ""},
        {"more log rows than paper", le32(4) + four_rows + le32(3) + le32(9) + line, 4, 0, ""},
        {"rows not those of the records", le32(18) + eighteen + le32(3) + le32(8) + line, 18, 0, ""},
        {"record past the end", le32(18) + eighteen + le32(3) + le32(9) + std::string("\x05" "AB"), 18, 0, ""},
        {"graphic cut", le32(18) + eighteen + le32(2) + le32(9) + std::string("\xFE\x00", 2), 18, 0, ""},
        {"negative rows", le32(18) + eighteen + le32(0) + le32(-9), 18, 0, ""},
    };
    for (const Case &c : cases) {
        folder.write("print", c.bytes);
        // Something is printed first so that a rejected file is seen to leave none of the earlier
        // paper or text behind.
        print_text("BEFORE");
        printout_file_read(folder.file("print"));
        EXPECT_EQ(printout_ring_count(), c.ring) << c.what;
        EXPECT_EQ(printout_history_rows, c.rows) << c.what;
        EXPECT_EQ(printout_copy_text(), c.text) << c.what;
    }
    // The last case left 18 pixel rows on the paper, so the count of 0 shows that a missing file
    // empties it too.
    printout_file_read(folder.file("missing"));
    EXPECT_EQ(printout_ring_count(), 0);
}

TEST(PrintoutGifName, NumberedNamesDropTheOldNumberAndEnding) {
    // An ending of .gif in any case is dropped, then a last part made of digits alone, whatever
    // its length. The digits need a dot before them, so 123 stays whole, and x9 is not a number.
    struct Case {
        const char *setting;
        const char *first, *second;
    } cases[] = {
        {"print.gif", "print.0000.gif", "print.0001.gif"},
        {"print.GIF", "print.0000.gif", "print.0001.gif"},
        {"print.0042.gif", "print.0000.gif", "print.0001.gif"},
        {"print.17.Gif", "print.0000.gif", "print.0001.gif"},
        {"print", "print.0000.gif", "print.0001.gif"},
        {"print.", "print.0000.gif", "print.0001.gif"},
        {"v2.x9", "v2.x9.0000.gif", "v2.x9.0001.gif"},
        {"123", "123.0000.gif", "123.0001.gif"},
        {".gif", ".0000.gif", ".0001.gif"},
    };
    ScratchFolder folder;
    for (const Case &c : cases) {
        std::string setting = folder.file(c.setting);
        // The counter is advanced before it is used, so -1 leads to 0000. No file is created
        // between the two calls; the second name differs by the counter alone.
        int counter = -1;
        EXPECT_EQ(print_gif_next_name(setting.c_str(), &counter), folder.file(c.first)) << c.setting;
        EXPECT_EQ(print_gif_next_name(setting.c_str(), &counter), folder.file(c.second)) << c.setting;
    }
    std::string long_name(300, 'a');
    int counter = -1;
    std::string name = print_gif_next_name(long_name.c_str(), &counter);
    // The name is cut to make room for the number and ending: 246 + 9 characters are 255.
    EXPECT_EQ(name, std::string(246, 'a') + ".0000.gif");
}

TEST(PrintoutGifName, ExistingFilesAreSkippedAndTheSearchEnds) {
    ScratchFolder folder;
    std::string setting = folder.file("p.gif");
    folder.write("p.0000.gif", "x");
    mkdir(folder.file("p.0002.gif").c_str(), 0700);  // not a regular file: may be chosen (and fail to open)
    folder.write("p.0001.gif", "x");
    int counter = -1;
    EXPECT_EQ(print_gif_next_name(setting.c_str(), &counter), folder.file("p.0002.gif"));
    counter = 9998;
    EXPECT_EQ(print_gif_next_name(setting.c_str(), &counter), folder.file("p.9999.gif"));
    EXPECT_EQ(print_gif_next_name(setting.c_str(), &counter), folder.file("p.0002.gif"));  // wraps, skips 0 and 1

    // Fills all the numbers. Number 2 is left out at first because the directory still has that
    // name; it is swapped for a file below.
    for (int i = 0; i < 10000; i++) {
        char n[32];
        std::snprintf(n, sizeof n, "p.%04d.gif", i);
        if (i != 2) folder.write(n, "");
    }
    rmdir(folder.file("p.0002.gif").c_str());
    folder.write("p.0002.gif", "");
    counter = 500;
    // With every number taken the search stops after a full round and returns an empty name.
    EXPECT_EQ(print_gif_next_name(setting.c_str(), &counter), "");
}

// A GIF file read back by the skin pictures' decoder: black is true.
struct Decoded {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<std::vector<bool>> black;
};

// Runs the decoder on bytes in memory and reduces each picture row to black and white. The
// callbacks share a Reader, which carries the position, the picture type and the palette from one
// call to the next.
Decoded decode_gif(const Bytes &file) {
    struct Reader {
        const Bytes *file;
        size_t pos = 0;
        int type = 0, width = 0;
        Bytes palette;
        Decoded *out;
    } reader{&file, 0, 0, 0, {}, nullptr};
    Decoded out;
    reader.out = &out;
    SkinGifIo io{&reader,
                 [](void *c) {
                     auto *r = static_cast<Reader *>(c);
                     // End of the data is reported as -1, which no byte value can be.
                     return r->pos < r->file->size() ? int((*r->file)[r->pos++]) : -1;
                 },
                 [](void *c, int type, int, const uint8_t *palette, int width, int height) {
                     auto *r = static_cast<Reader *>(c);
                     r->type = type, r->width = width;
                     r->out->width = width, r->out->height = height;
                     // The palette has 256 entries of 4 bytes. It is kept because the rows that
                     // need it arrive in later calls.
                     if (palette) r->palette.assign(palette, palette + 1024);
                     return true;
                 },
                 [](void *c, const uint8_t *row) {
                     auto *r = static_cast<Reader *>(c);
                     std::vector<bool> line(static_cast<size_t>(r->width));
                     for (int x = 0; x < r->width; x++) {
                         // One colour component is enough to tell black from white. In a mono row
                         // a set bit is white, the opposite of the print-out's own rows, where a
                         // set bit is a black dot.
                         int grey;
                         if (r->type == SKIN_IMAGE_MONO) grey = ((row[x / 8] >> (x % 8)) & 1) ? 255 : 0;
                         else if (r->type == SKIN_IMAGE_INDEXED) grey = r->palette[row[x] * 4];
                         else grey = row[3 * x];
                         line[static_cast<size_t>(x)] = grey < 128;
                     }
                     r->out->black.push_back(line);
                 },
                 [](void *) {}};
    out.ok = skin_gif_decode(io, 0, 0, 0);
    return out;
}

// A GIF target in memory that can seek like a file. Writes go to the current position and lengthen
// the data only when they pass its end, so the writer can go back and patch the heights without
// losing what follows them.
struct MemoryGif {
    Bytes data;
    size_t pos = 0;
    GifSink sink() {
        return {this,
                [](void *c, const uint8_t *b, int n) {
                    auto *m = static_cast<MemoryGif *>(c);
                    if (m->data.size() < m->pos + n) m->data.resize(m->pos + n);
                    std::memcpy(m->data.data() + m->pos, b, static_cast<size_t>(n));
                    m->pos += static_cast<size_t>(n);
                },
                [](void *c, long offset) { static_cast<MemoryGif *>(c)->pos = static_cast<size_t>(offset); }};
    }
};

TEST(PrintoutGif, PicturesOfEveryKindDecodeToTheirDots) {
    // Noise fills the dictionary again and again (clear codes at 12 bits);
    // plain areas make long codes; a narrow width leaves white to the right.
    std::mt19937 random(40);
    // A density of 0 never sets a dot and 8 always does; 4 sets about half. The generator has a
    // fixed seed, so every run draws the same pictures.
    struct Case {
        const char *what;
        int rows, width, density;  // density: per 8 black
    } cases[] = {{"white", 30, 143, 0}, {"black", 30, 143, 8}, {"noise", 400, 143, 4},
                 {"sparse", 200, 143, 1}, {"narrow", 20, 50, 4}, {"one row", 1, 143, 4}};
    for (const Case &c : cases) {
        Bytes bits(static_cast<size_t>(c.rows) * 18, 0);
        for (int r = 0; r < c.rows; r++)
            for (int d = 0; d < PRINTOUT_DOTS; d++)
                if (int(random() % 8) < c.density) bits[r * 18 + d / 8] |= uint8_t(1 << (d % 8));
        MemoryGif gif;
        // The height given here is only an upper bound, larger than any of the cases; the real one
        // is known at the end and patched in by printout_gif_finish.
        ASSERT_TRUE(printout_gif_begin(gif.sink(), 143, 1000));
        // Rows go in by sevens, so the compressed data must carry on across calls. The last call
        // may be shorter: 400 rows are 57 calls of 7 and one of 1.
        for (int r = 0; r < c.rows; r += 7)
            printout_gif_add_rows(bits.data(), 18, 0, r, c.width, std::min(7, c.rows - r), gif.sink());
        printout_gif_finish(gif.sink());
        EXPECT_EQ(std::string(gif.data.begin(), gif.data.begin() + 6), "GIF87a");
        EXPECT_EQ(gif.data[8] | gif.data[9] << 8, c.rows) << c.what;
        // The height stands twice in the file. The header and screen descriptor take 13 bytes and
        // a palette of two colours 6, so the image descriptor starts at 19 and has its height at
        // 26; the screen's own is at 8.
        EXPECT_EQ(gif.data[26] | gif.data[27] << 8, c.rows) << c.what;
        EXPECT_EQ(gif.data.back(), ';');
        Decoded d = decode_gif(gif.data);
        ASSERT_TRUE(d.ok) << c.what;
        ASSERT_EQ(d.width, 143);
        ASSERT_EQ(d.height, c.rows);
        // The narrow case also has dots set past its 50 columns. They must not reach the picture,
        // which is white from there to column 142.
        for (int r = 0; r < c.rows; r++)
            for (int x = 0; x < 143; x++)
                ASSERT_EQ(d.black[r][x], x < c.width && dot(bits, r, x)) << c.what << " " << r << " " << x;
    }
    printout_gif_free();
}

TEST_F(Printout, GifPrintFileTakes28LinesAtHeight256) {
    shell_state.print_to_gif = 1;
    std::snprintf(shell_state.gif_file_name, sizeof shell_state.gif_file_name, "%s",
                  folder.file("out.gif").c_str());
    for (int i = 0; i < 28; i++) print_text("L", i);
    // Finished right after the 28th line: its heights are patched.
    std::vector<std::string> names = files_in_folder();
    // 28 lines of 9 rows are 252, and a 29th would make 261, above the limit of 256. The file is
    // read without closing anything first, which shows that it was finished as soon as no further
    // line could fit.
    ASSERT_EQ(names.size(), 1u);
    std::string file = read_file(folder.file(names[0]));
    Bytes bytes(file.begin(), file.end());
    EXPECT_EQ(bytes[8] | bytes[9] << 8, 252);
    EXPECT_EQ(bytes[26] | bytes[27] << 8, 252);
    Decoded d = decode_gif(bytes);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.height, 252);
    // Picture row 9 * i + r is row r of line i, so a line lost, repeated or out of order would
    // show here.
    for (int i = 0; i < 28; i++) {
        Bytes bits = line_rendering(i);
        for (int r = 0; r < 9; r++)
            for (int x = 0; x < 143; x++) ASSERT_EQ(d.black[9 * i + r][x], dot(bits, r, x)) << i << " " << r;
    }
    // The 29th line starts a second file.
    print_text("M");
    EXPECT_EQ(files_in_folder().size(), 2u);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Printout, TextPrintFileGetsUtf8LinesAndBlocks) {
    shell_state.print_to_text = 1;
    std::snprintf(shell_state.text_file_name, sizeof shell_state.text_file_name, "%s", folder.file("p.txt").c_str());
    // The file already has a line, which must remain: printing adds to the end.
    folder.write("p.txt", "kept\r\n");
    print_text(std::string("1\x13", 2));
    // Dots 0 and 1 of a single row fill the upper half of the first cell; the other 71 cells of
    // the 143 dots are blank.
    uint8_t row[18] = {0x03};
    printout_host_print(nullptr, 0, row, 18, 0, 0, 143, 1);
    // Closes the file so that everything printed can be read back from the disk.
    print_files_close();
    std::string blocks = "\xE2\x96\x80";
    for (int i = 1; i < 72; i++) blocks += "\xC2\xA0";
    EXPECT_EQ(read_file(folder.file("p.txt")), "kept\r\n1\xC2\xB0\r\n" + blocks + "\r\n");
}

TEST_F(Printout, UnopenablePrintFilesSwitchThemselvesOff) {
    shell_state.print_to_text = 1;
    shell_state.print_to_gif = 1;
    // The folder "none" does not exist, so neither file can be created.
    std::snprintf(shell_state.text_file_name, sizeof shell_state.text_file_name, "%s",
                  folder.file("none/p.txt").c_str());
    std::snprintf(shell_state.gif_file_name, sizeof shell_state.gif_file_name, "%s", folder.file("none/p.gif").c_str());
    print_text("A");
    EXPECT_EQ(shell_state.print_to_text, 0);
    EXPECT_EQ(shell_state.print_to_gif, 0);
    // One printed line tries both files, and each failure gives its own message and turns off its
    // own switch, the text file first.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Message: Can't open \"" + folder.file("none/p.txt") +
                               "\" for output:\nNo such file or directory (2)\nPrinting to text file disabled.");
    EXPECT_NE(messages[1].find("Printing to GIF file disabled."), std::string::npos);
    EXPECT_EQ(printout_copy_text(), "A\n");  // the paper goes on
}

}  // namespace
