// The GIF decoder against pictures written by tools/gif_writer.py, whose
// pixels Pillow read independently (tools/gen_gif_fixtures.py), and against
// truncated and hostile files built here.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "gif_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The check is not fatal: a missing fixture is reported with its path, and the caller carries on
// with an empty vector.
Bytes read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string data_path(const std::string &name) { return std::string(VORNAK_TEST_DATA) + "/gif/" + name; }

// What the decoder delivered, as the skin loader would receive it.
struct Delivery {
    Bytes input;
    // Next byte of input to hand out; it stops at the end of the input.
    size_t pos = 0;
    bool refuse = false;  // image_begin answers false
    // Counted rather than flagged, so that a callback made twice shows up as well as one left out.
    int begins = 0, rows_added = 0, ends = 0;
    int type = 0, colours = 0, width = 0, height = 0;
    // Stays empty when begin receives a null palette, which is how the fixture test sees that only
    // indexed pictures carry one.
    Bytes palette;
    std::vector<Bytes> rows;

    static int read_byte(void *c) {
        auto *d = static_cast<Delivery *>(c);
        // The end of the input answers -1 however often it is asked, as pos no longer moves.
        return d->pos < d->input.size() ? d->input[d->pos++] : -1;
    }
    static bool begin(void *c, int type, int colours, const uint8_t *palette, int width, int height) {
        auto *d = static_cast<Delivery *>(c);
        d->begins++;
        d->type = type, d->colours = colours, d->width = width, d->height = height;
        // 256 entries of four bytes each, copied because the test looks at them after the decoder
        // has returned.
        if (palette) d->palette.assign(palette, palette + 1024);
        return !d->refuse;
    }
    static void add_row(void *c, const uint8_t *row) {
        auto *d = static_cast<Delivery *>(c);
        d->rows_added++;
        // The length of a row follows from the type and width that begin stored, so begin must
        // come first. Mono packs eight pixels to a byte, rounded up: a width of 37 takes (37 + 7)
        // / 8 = 5 bytes. Indexed takes one byte a pixel, RGB three.
        size_t n = d->type == SKIN_IMAGE_MONO ? (d->width + 7) / 8 : d->type == SKIN_IMAGE_INDEXED ? d->width : 3 * d->width;
        d->rows.emplace_back(row, row + n);
    }
    static void end(void *c) { static_cast<Delivery *>(c)->ends++; }

    // Pixel (x, y) of delivered row y as red, green, blue.
    uint32_t rgb(int x, int y) const {
        const Bytes &row = rows[y];
        switch (type) {
        // The lowest bit is the leftmost pixel: x = 10 is bit 2 of byte 1. A set bit is white.
        case SKIN_IMAGE_MONO: return (row[x / 8] >> (x % 8)) & 1 ? 0xFFFFFF : 0;
        case SKIN_IMAGE_INDEXED: {
            // Palette entries are four bytes apart, and the first three are red, green and blue.
            const uint8_t *p = &palette[4 * row[x]];
            return uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
        }
        default: return uint32_t(row[3 * x]) << 16 | row[3 * x + 1] << 8 | row[3 * x + 2];
        }
    }
};

struct Decoded {
    bool ok;
    std::string messages;
    Delivery out;
};

// Runs the decoder over bytes in memory and returns its answer, its messages and all that it
// delivered. The defaults ask for no stretch and accept the picture.
Decoded decode(const Bytes &file, int extra_rows = 0, int zone_top = 0, int zone_bottom = 0, bool refuse = false) {
    Decoded r;
    r.out.input = file;
    r.out.refuse = refuse;
    // The callbacks get the address of r.out, so r must be filled in before this and must not move
    // until the decoder has returned.
    SkinGifIo io = {&r.out, Delivery::read_byte, Delivery::begin, Delivery::add_row, Delivery::end};
    // The decoder reports on stderr. Only the call itself is captured, so a test can compare
    // messages with the whole text, and an empty string demands silence.
    testing::internal::CaptureStderr();
    r.ok = skin_gif_decode(io, extra_rows, zone_top, zone_bottom);
    r.messages = testing::internal::GetCapturedStderr();
    return r;
}

// A binary PPM: width, height and RGB pixels row by row.
struct Reference {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

Reference read_ppm(const std::string &path) {
    Bytes b = read_file(path);
    Reference r;
    int maxval = 0, used = 0;
    // sscanf needs a string that ends in a NUL, which the file's bytes do not promise; 32 bytes
    // are ample for the header.
    std::string head(b.begin(), b.begin() + std::min<size_t>(b.size(), 32));
    // %n stores how many characters were read but is not counted in the result, hence 3 and not 4.
    EXPECT_EQ(std::sscanf(head.c_str(), "P6 %d %d %d%n", &r.width, &r.height, &maxval, &used), 3);
    // One whitespace byte parts the header from the pixels. With the header "P6 37 19 255", used
    // is 12 and the pixels start at byte 13.
    size_t p = size_t(used) + 1;
    // Three bytes a pixel must fill the rest exactly; this catches a short file and a header that
    // was misread.
    EXPECT_EQ(b.size(), p + 3 * size_t(r.width) * r.height);
    for (size_t i = p; i + 2 < b.size(); i += 3) r.pixels.push_back(uint32_t(b[i]) << 16 | b[i + 1] << 8 | b[i + 2]);
    return r;
}

// Every delivered pixel equals the reference, row y of the picture coming
// from reference row source(y).
template <typename Source>
void expect_picture(const Delivery &d, const Reference &ref, Source source) {
    // Without this the loop could index rows that never came. A fatal check in a helper leaves
    // only the helper, so the calling test still runs on.
    ASSERT_EQ(d.rows_added, d.height);
    for (int y = 0; y < d.height; y++)
        for (int x = 0; x < d.width; x++)
            if (d.rgb(x, y) != ref.at(x, source(y))) {
                // Only the first wrong pixel is reported; a picture shifted by one row would
                // otherwise print thousands of failures.
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << d.rgb(x, y) << ", not "
                              << ref.at(x, source(y));
                return;
            }
}

// ---- pictures from our writer, read by Pillow ---------------------------------

struct FixtureCase {
    const char *name;
    int type;  // the smallest format that holds the colours used
};

// Each name stands for a pair of files, the .gif to decode and the .ppm with its expected pixels,
// and also becomes the name of the test.
const FixtureCase FIXTURES[] = {
    {"mono_37x19", SKIN_IMAGE_MONO},
    {"mono_257x3_code_size_8", SKIN_IMAGE_MONO},
    {"mono_offset_white_background", SKIN_IMAGE_MONO},
    {"single_pixel", SKIN_IMAGE_INDEXED},
    {"mono_then_red_local", SKIN_IMAGE_INDEXED},
    {"white_first_then_green", SKIN_IMAGE_INDEXED},
    {"indexed_random_clear", SKIN_IMAGE_INDEXED},
    {"indexed_frozen_dictionary", SKIN_IMAGE_INDEXED},
    {"indexed_tiny_sub_blocks", SKIN_IMAGE_INDEXED},
    {"grey_ramp_no_table", SKIN_IMAGE_INDEXED},
    {"extensions_89a", SKIN_IMAGE_INDEXED},
    {"interlaced_h1", SKIN_IMAGE_INDEXED},
    {"interlaced_h2", SKIN_IMAGE_INDEXED},
    {"interlaced_h3", SKIN_IMAGE_INDEXED},
    {"interlaced_h4", SKIN_IMAGE_INDEXED},
    {"interlaced_h5", SKIN_IMAGE_INDEXED},
    {"interlaced_h13", SKIN_IMAGE_INDEXED},
    {"rgb_300_colours", SKIN_IMAGE_RGB},
};

// Lets GoogleTest show the fixture's name in place of the raw bytes of the struct.
void PrintTo(const FixtureCase &c, std::ostream *os) { *os << c.name; }

class GifFixture : public testing::TestWithParam<FixtureCase> {};

TEST_P(GifFixture, DecodesToTheReferencePixels) {
    const FixtureCase &c = GetParam();
    Decoded r = decode(read_file(data_path(std::string(c.name) + ".gif")));
    Reference ref = read_ppm(data_path(std::string(c.name) + ".ppm"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(r.out.type, c.type);
    // The colour count is 256 for every fixture, the mono and RGB ones included, so it says
    // nothing about how many colours the picture uses.
    EXPECT_EQ(r.out.colours, 256);
    // Reads as: a palette came if and only if the type is indexed.
    EXPECT_EQ(r.out.palette.empty(), c.type != SKIN_IMAGE_INDEXED);
    ASSERT_EQ(r.out.width, ref.width);
    ASSERT_EQ(r.out.height, ref.height);
    EXPECT_EQ(r.out.ends, 1);
    expect_picture(r.out, ref, [](int y) { return y; });
}

// GoogleTest accepts only letters, digits and underscores here and refuses duplicates, so a new
// fixture's file name has to keep to that.
INSTANTIATE_TEST_SUITE_P(Pictures, GifFixture, testing::ValuesIn(FIXTURES),
                         [](const testing::TestParamInfo<FixtureCase> &i) { return std::string(i.param.name); });

TEST(GifDecoder, RedPixelAfterBlackAndWhiteExtendsTheirPalette) {
    Decoded r = decode(read_file(data_path("mono_then_red_local.gif")));
    ASSERT_EQ(r.out.type, SKIN_IMAGE_INDEXED);
    // Three entries of four bytes: black at 0, white at 1, red at 2, each with a zero fourth byte.
    // Black and white keep the places they have in a mono picture, and the new colour goes behind
    // them.
    const uint8_t expected[] = {0, 0, 0, 0, 255, 255, 255, 0, 255, 0, 0, 0};
    EXPECT_EQ(Bytes(r.out.palette.begin(), r.out.palette.begin() + 12), Bytes(std::begin(expected), std::end(expected)));
}

// ---- the vertical stretch -------------------------------------------------------

TEST(GifDecoder, ExtraRowsRepeatTheBand) {
    Bytes file = read_file(data_path("indexed_random_clear.gif"));
    Reference ref = read_ppm(data_path("indexed_random_clear.ppm"));
    // The band is rows 20 to 23, as its bottom is not included. The ten new rows go in right after
    // it, so output row 29 shows 20 + 5 % 4 = 21 and output row 34 is the picture's row 24.
    Decoded r = decode(file, 10, 20, 24);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.out.height, ref.height + 10);
    // Rows 24 to 33 repeat 20, 21, 22, 23, 20, ...; the rest follow shifted.
    expect_picture(r.out, ref, [](int y) { return y < 24 ? y : y < 34 ? 20 + (y - 24) % 4 : y - 10; });
}

TEST(GifDecoder, BandOutsideThePictureIsClampedToIt) {
    Bytes file = read_file(data_path("indexed_random_clear.gif"));
    Reference ref = read_ppm(data_path("indexed_random_clear.ppm"));
    const int h = ref.height;  // 120
    // The expected bands all follow one rule: the bottom is brought into 1 to h, then the top into
    // 0 to bottom - 1. For 50..20 the bottom stays 20 and the top drops to 19. At least one row is
    // thus left to repeat, and the modulus below is never zero.
    struct Band {
        int top, bottom;
        int first_copy, last_copy;  // the band after clamping
    } bands[] = {
        {5, 5, 4, 5},          // empty: the row above it repeats
        {0, 0, 0, 1},          // empty at the top: row 0 repeats
        {-10, 1000, 0, h},     // the whole picture
        {50, 20, 19, 20},      // upside down: empty at 20
        {h + 5, h + 9, h - 1, h},
        {INT_MIN, INT_MIN, 0, 1},
    };
    for (const Band &b : bands) {
        SCOPED_TRACE(testing::Message() << "band " << b.top << ".." << b.bottom);
        // Seven extra rows do not divide evenly into most picture heights, so the whole-picture
        // band also shows a repetition that stops partway.
        Decoded r = decode(file, 7, b.top, b.bottom);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.out.height, h + 7);
        int n = b.last_copy - b.first_copy;
        // For the band 5..5, clamped to 4..5, rows 0 to 4 are unchanged, rows 5 to 11 all repeat
        // row 4, and row 12 is the picture's row 5.
        expect_picture(r.out, ref, [&](int y) {
            return y < b.last_copy ? y : y < b.last_copy + 7 ? b.first_copy + (y - b.last_copy) % n : y - 7;
        });
    }
}

// After begin answers false, neither rows nor end may follow: a receiver gets end only for a
// picture it accepted.
TEST(GifDecoder, BeginCallbackRefusalStopsDelivery) {
    Decoded r = decode(read_file(data_path("mono_37x19.gif")), 0, 0, 0, true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.out.begins, 1);
    EXPECT_EQ(r.out.rows_added, 0);
    EXPECT_EQ(r.out.ends, 0);
}

// ---- truncated files ------------------------------------------------------------

TEST(GifDecoder, FileCutInTheImageDataKeepsTheBackgroundBeyondWhatWasDrawn) {
    Bytes file = read_file(data_path("indexed_random_clear.gif"));
    Reference ref = read_ppm(data_path("indexed_random_clear.ppm"));
    // The background is index 3 of the global table, which starts at byte 13.
    const uint32_t background = uint32_t(file[13 + 9]) << 16 | file[13 + 10] << 8 | file[13 + 11];
    // 13 bytes of header and screen descriptor, 256 colours of three bytes, 10 bytes of image
    // descriptor, then two single bytes: 793, the first byte of compressed data.
    const size_t data_start = 13 + 768 + 10 + 2;  // descriptor, code size, first length
    // From no compressed data at all, through one byte and several sub-blocks, to a file that
    // lacks only its last three bytes.
    for (size_t cut : {data_start, data_start + 1, data_start + 700, file.size() / 2, file.size() - 3}) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut << " of " << file.size());
        Decoded r = decode(Bytes(file.begin(), file.begin() + cut));
        // Losing image data is not a failure: the decoder answers true, leaves one message and
        // still delivers the full number of rows.
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.messages, "Unexpected EOF.\n");
        ASSERT_EQ(r.out.rows_added, ref.height);
        // The pixels in file order match the reference up to some point and
        // are background from there on.
        int w = ref.width, n = w * ref.height, k = 0;
        while (k < n && r.out.rgb(k % w, k / w) == ref.at(k % w, k / w)) k++;
        // The shortest cuts leave at most one byte of codes, which need not yield a pixel, so
        // progress is asked only of the longer ones. k can also run past the last drawn pixel
        // where the reference happens to have the background colour.
        if (cut > data_start + 100) {
            EXPECT_GT(k, 0);
        }
        // The last three bytes include the block terminator and the trailer, so the longest cut
        // loses hardly any codes and may still draw the whole picture.
        if (cut < file.size() - 3) {
            EXPECT_LT(k, n);
        }
        // From the first mismatch on, nothing but background may appear; a wrongly decoded pixel
        // would be neither.
        for (int i = k; i < n; i++)
            if (r.out.rgb(i % w, i / w) != background) {
                ADD_FAILURE() << "pixel " << i << " neither drawn nor background";
                break;
            }
    }
}

TEST(GifDecoder, FileCutBeforeTheImageData) {
    Bytes file = read_file(data_path("mono_37x19.gif"));
    // The signature takes 6 bytes, the screen descriptor 7 and the two-colour table 6, so the
    // first tag is at byte 19. A cut before that leaves no picture to deliver and fails; a cut
    // from there on succeeds with a message.
    struct Cut {
        size_t length;
        bool ok;
        const char *message;
    } cuts[] = {
        {0, false, "GIF signature not found.\n"},
        {5, false, "GIF signature not found.\n"},
        {6, false, "Fatally premature EOF.\n"},
        {12, false, "Fatally premature EOF.\n"},
        {15, false, "Fatally premature EOF.\n"},  // in the global table
        {19, true, "Unexpected EOF.\n"},          // at the first tag
        {24, true, "Unexpected EOF.\n"},          // in the image descriptor
        {file.size() - 1, true, "Unexpected EOF.\n"},  // the trailer missing
    };
    for (const Cut &c : cuts) {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        Decoded r = decode(Bytes(file.begin(), file.begin() + c.length));
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.messages, c.message);
        EXPECT_EQ(r.out.begins, c.ok ? 1 : 0);
        if (c.ok) {
            // This 19 is the height of the picture; that it equals the offset of the first tag is
            // chance.
            EXPECT_EQ(r.out.rows_added, 19);
        }
    }
}

// ---- hostile files --------------------------------------------------------------

// A GIF built byte by byte: a screen of w × h with the global table black,
// white (background 1, white), then the blocks given.
Bytes gif_file(int w, int h, std::initializer_list<Bytes> blocks, const char *signature = "GIF89a", int aspect = 0) {
    Bytes b(signature, signature + 6);
    // Sizes are stored low byte first: a width of 4097 becomes 1, 16. In 0x80 the top bit
    // announces a global table and the three low bits, all zero, give it two entries. The 1 is the
    // background index, so whatever no image draws is white.
    for (int v : {w & 255, w >> 8, h & 255, h >> 8, 0x80, 1, aspect}) b.push_back(uint8_t(v));
    for (int v : {0, 0, 0, 255, 255, 255}) b.push_back(uint8_t(v));
    for (const Bytes &block : blocks) b.insert(b.end(), block.begin(), block.end());
    return b;
}

// Nothing is checked against the screen, so that the tests can place images outside it. The comma
// is the tag of an image. With flags 0x81 a local table of four colours, 12 bytes, must follow;
// the cut-off case supplies only four of them.
Bytes image_descriptor(int left, int top, int w, int h, int flags = 0) {
    return {',', uint8_t(left), uint8_t(left >> 8), uint8_t(top), uint8_t(top >> 8), uint8_t(w), uint8_t(w >> 8),
            uint8_t(h), uint8_t(h >> 8), uint8_t(flags)};
}

// Image data: the minimum code size and codes of the given widths, packed
// least significant bit first into one sub-block.
Bytes image_data(int min_code_size, std::initializer_list<std::pair<int, int>> codes) {
    // The caller gives each width, because codes grow as the dictionary fills. After 0, 6, 7 at
    // three bits the next free code is 8, so the end code 5 that follows needs four bits.
    Bytes packed;
    uint32_t acc = 0;
    int count = 0;
    for (auto [code, width] : codes) {
        acc |= uint32_t(code) << count;
        // New codes go in above the bits still waiting, and full bytes leave from the bottom.
        // Codes 4, 0, 7 at three bits make 0x1C4, nine bits: 0xC4 is pushed here and the last bit
        // stays in acc.
        for (count += width; count >= 8; count -= 8, acc >>= 8) packed.push_back(uint8_t(acc));
    }
    // The remaining bits fill the low end of a last byte, with zeros above them; in the example
    // that byte is 1.
    if (count) packed.push_back(uint8_t(acc));
    // The length has to fit in one byte, so the codes may pack into 255 bytes at most.
    Bytes b = {uint8_t(min_code_size), uint8_t(packed.size())};
    for (uint8_t byte : packed) b.push_back(byte);
    // A sub-block of length zero ends the image data.
    b.push_back(0);
    return b;
}

const Bytes TRAILER = {';'};

// The pixels of a decoded 1-bit picture as '#' black and '.' white, rows joined by '/'.
std::string mono_text(const Delivery &d) {
    std::string s;
    // Counts the rows that came, not the height announced, so a missing row shortens the text and
    // fails the comparison.
    for (int y = 0; y < d.rows_added; y++) {
        if (y) s += '/';
        // A set pixel is any colour but black, so the text is exact only for mono pictures; the
        // test checks the type before it relies on this.
        for (int x = 0; x < d.width; x++) s += d.rgb(x, y) ? '.' : '#';
    }
    return s;
}

// Faults in the header, an image outside the screen and an unknown tag refuse the file. Bad
// compressed data or an early end only stops the drawing: the decoder answers true and the pixels
// not reached stay background, shown as dots. Codes 0, 6, 7 give 1, 2 and 3 black pixels, which
// fill a picture six wide, while an image of 2 x 1 keeps two and drops four.
TEST(GifDecoder, HostileFiles) {
    struct Case {
        const char *what;
        Bytes file;
        bool ok;
        // Compared with everything printed, so an empty string means that the file must decode
        // without complaint.
        const char *message;
        const char *pixels;  // 1-bit pixels after a success
    } cases[] = {
        {"bad version", gif_file(2, 1, {TRAILER}, "GIF88a"), false, "GIF signature not found.\n", ""},
        {"bad last letter", gif_file(2, 1, {TRAILER}, "GIF87b"), false, "GIF signature not found.\n", ""},
        {"lower case", gif_file(2, 1, {TRAILER}, "gif89a"), false, "GIF signature not found.\n", ""},
        {"pixel aspect", gif_file(2, 1, {TRAILER}, "GIF89a", 49), false, "Fatally premature EOF.\n", ""},
        {"zero width", gif_file(0, 1, {TRAILER}), false, "Unsupported picture size 0 x 1.\n", ""},
        {"zero height", gif_file(3, 0, {TRAILER}), false, "Unsupported picture size 3 x 0.\n", ""},
        {"65535 squared", gif_file(65535, 65535, {TRAILER}), false, "Unsupported picture size 65535 x 65535.\n", ""},
        {"one pixel over", gif_file(4097, 4096, {TRAILER}), false, "Unsupported picture size 4097 x 4096.\n", ""},
        {"image too wide", gif_file(4, 2, {image_descriptor(1, 0, 4, 2), image_data(2, {{5, 3}}), TRAILER}), false,
         "Image position and size not contained within screen size!\n", ""},
        {"image too low", gif_file(4, 2, {image_descriptor(0, 1, 4, 2), image_data(2, {{5, 3}}), TRAILER}), false,
         "Image position and size not contained within screen size!\n", ""},
        {"image far out", gif_file(4, 2, {image_descriptor(65535, 65535, 65535, 65535), TRAILER}), false,
         "Image position and size not contained within screen size!\n", ""},
        {"unknown tag", gif_file(2, 1, {{'X'}}), false, "Unrecognized tag 'X' (0x58).\n", ""},
        {"code size 0", gif_file(2, 1, {image_descriptor(0, 0, 2, 1), image_data(0, {{1, 1}}), TRAILER}), true,
         "Invalid LZW minimum code size 0.\n", ".."},
        {"code size 9", gif_file(2, 1, {image_descriptor(0, 0, 2, 1), image_data(9, {{512, 10}}), TRAILER}), true,
         "Invalid LZW minimum code size 9.\n", ".."},
        {"code size 12", gif_file(2, 1, {image_descriptor(0, 0, 2, 1), image_data(12, {}), TRAILER}), true,
         "Invalid LZW minimum code size 12.\n", ".."},
        {"code size 255", gif_file(2, 1, {image_descriptor(0, 0, 2, 1), image_data(255, {}), TRAILER}), true,
         "Invalid LZW minimum code size 255.\n", ".."},
        // m = 2: clear 4, end 5, first free code 6, codes 3 bits wide.
        {"code above the next free one", gif_file(4, 1, {image_descriptor(0, 0, 4, 1),
                                                          image_data(2, {{4, 3}, {0, 3}, {7, 3}}), TRAILER}),
         true, "Out-of-sequence code in compressed data.\n", "#..."},
        {"next free code with no previous", gif_file(4, 1, {image_descriptor(0, 0, 4, 1),
                                                             image_data(2, {{4, 3}, {6, 3}}), TRAILER}),
         true, "Out-of-sequence code in compressed data.\n", "...."},
        {"next free code after a clear", gif_file(4, 1, {image_descriptor(0, 0, 4, 1),
                                                          image_data(2, {{0, 3}, {4, 3}, {6, 3}}), TRAILER}),
         true, "Out-of-sequence code in compressed data.\n", "#..."},
        // The string not yet in the dictionary: 0, then 6 = "0 0", then 7 = "0 0 0".
        {"codes not yet in the dictionary", gif_file(6, 1, {image_descriptor(0, 0, 6, 1),
                                                             image_data(2, {{0, 3}, {6, 3}, {7, 3}, {5, 4}}), TRAILER}),
         true, "", "######"},
        // Codes 1 and 0 with no clear code first; the data stops without an end code.
        {"no clear and no end code", gif_file(3, 1, {image_descriptor(0, 0, 3, 1), image_data(2, {{0, 3}, {1, 3}}),
                                                      image_descriptor(2, 0, 1, 1), image_data(2, {{0, 3}}), TRAILER}),
         true, "", "#.#"},
        // Pixels past the image's end are dropped; what follows is read on.
        {"more pixels than the image", gif_file(2, 2, {image_descriptor(0, 0, 2, 1),
                                                        image_data(2, {{0, 3}, {6, 3}, {7, 3}, {5, 4}}), TRAILER}),
         true, "", "##/.."},
        {"image of width 0", gif_file(2, 1, {image_descriptor(0, 0, 0, 1), image_data(2, {{0, 3}, {0, 3}}),
                                             image_descriptor(1, 0, 1, 1), image_data(2, {{0, 3}}), TRAILER}),
         true, "", ".#"},
        {"extension cut off", gif_file(2, 1, {{'!', 0xFE, 5, 'a', 'b'}}), true, "Unexpected EOF.\n", ".."},
        {"extension", gif_file(2, 1, {{'!', 0xFE, 2, 'a', 'b', 0}, TRAILER}), true, "", ".."},
        {"local table cut off", gif_file(2, 1, {image_descriptor(0, 0, 2, 1, 0x81), {0, 0, 0, 255}}), true,
         "Unexpected EOF.\n", ".."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Decoded r = decode(c.file);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.messages, c.message);
        // A refused file must never reach begin, even when the fault lies in an image block after
        // a sound header.
        EXPECT_EQ(r.out.begins, c.ok ? 1 : 0);
        if (c.ok) {
            // Black and white are the only colours these files draw, and the background is white,
            // so each success must come out as mono.
            EXPECT_EQ(r.out.type, SKIN_IMAGE_MONO);
            EXPECT_EQ(mono_text(r.out), c.pixels);
        }
    }
}

TEST(GifDecoder, HugeExtraRowsAreRefused) {
    Bytes file = read_file(data_path("mono_37x19.gif"));
    // INT_MAX extra rows on a height of 19 make 2147483666, more than an int can hold. The message
    // expected below shows the true sum, so an addition that wrapped round would fail here.
    Decoded r = decode(file, INT_MAX, 0, 5);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.out.begins, 0);
    EXPECT_EQ(r.messages, "Unsupported picture size 37 x 2147483666.\n");
    // Negative extra rows are none.
    r = decode(file, -4, 0, 5);
    // r was replaced as a whole, so nothing of the refused attempt remains in these results.
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.out.height, 19);
}

}  // namespace
