/*
 * Writes a two-colour GIF piece by piece, so the image need not be kept in memory.
 * printout_gif_begin writes the header and resets the encoder, printout_gif_add_rows feeds it
 * pixels, and printout_gif_finish writes what is left and patches the heights, known only then.
 * Pixels become LZW codes, codes are packed into bytes, and bytes are gathered into blocks of up
 * to 255 for the sink. The state is one shared encoder, so only one image can be in progress at a
 * time.
 */
#include "printout_gif.h"

#include <cstring>
#include <new>

namespace {

constexpr int GIF_MIN_CODE_SIZE = 2;
constexpr int GIF_CLEAR = 4, GIF_END = 5, GIF_FIRST = 6, GIF_MAX_CODES = 4096;

struct GifEncoder {
    // prefix is the code of the pixel run matched so far, or -1 before the first pixel.
    int next_code, code_bits, prefix;
    uint32_t accumulator;
    int accumulated_bits;
    bool clear_pending, ending;
    int width, rows;
    struct Entry {
        int16_t prefix;
        uint8_t pixel;
        int16_t next;
    } dictionary[GIF_MAX_CODES];
    // The first dictionary entry of each hash chain; the entries link on through next, and -1 ends
    // a chain.
    int16_t chains[256];
    uint8_t block[255];
    int block_fill;
};

GifEncoder *encoder = nullptr;

// Only picks a chain: prefix 0 and pixel 1 give 4096 / 997 = 4. Different pairs can share one, so
// add_pixel compares both values.
int chain_of(int prefix, int pixel) {
    uint64_t key = ((uint64_t(prefix) << 20) + (uint64_t(pixel) << 12)) / 997;
    return static_cast<int>((key ^ (key >> 8) ^ (key >> 16)) & 0xFF);
}

// Old dictionary entries may stay, as they can no longer be reached once the chains are empty.
void reset_dictionary() {
    encoder->next_code = GIF_FIRST;
    encoder->code_bits = GIF_MIN_CODE_SIZE + 1;
    std::memset(encoder->chains, 0xFF, sizeof encoder->chains);  // -1: empty
}

void put_byte(uint8_t byte, const GifSink &sink) {
    encoder->block[encoder->block_fill++] = byte;
    if (encoder->block_fill == 255) {
        uint8_t length = 255;
        sink.write(sink.context, &length, 1);
        sink.write(sink.context, encoder->block, 255);
        encoder->block_fill = 0;
    }
}

void put_code(int code, const GifSink &sink) {
    // Codes are packed from the lowest bit up. At most 7 bits are left over from before, so with a
    // code of 12 bits 19 are in use at once.
    encoder->accumulator |= uint32_t(code) << encoder->accumulated_bits;
    encoder->accumulated_bits += encoder->code_bits;
    while (encoder->accumulated_bits >= 8) {
        put_byte(static_cast<uint8_t>(encoder->accumulator & 0xFF), sink);
        encoder->accumulator >>= 8;
        encoder->accumulated_bits -= 8;
    }
    if (code == GIF_CLEAR) {
        reset_dictionary();
        return;
    }
    // Codes grow by a bit once the newest entry needs it: entry 8 makes next_code 9, more than 1
    // << 3, so the codes after this one have 4 bits. A decoder widens at the same point, so
    // entries must be added before put_code is called.
    if (encoder->next_code > (1 << encoder->code_bits) && encoder->code_bits < 12) encoder->code_bits++;
    if (encoder->next_code == GIF_MAX_CODES && !encoder->ending) put_code(GIF_CLEAR, sink);
}

// Extends the run while the dictionary knows it, otherwise puts out its code and starts again from
// this pixel. For three pixels of 0, the second adds entry 6 for the pair and puts out code 0, and
// the third matches entry 6.
void add_pixel(int pixel, const GifSink &sink) {
    if (encoder->clear_pending) {
        put_code(GIF_CLEAR, sink);
        encoder->clear_pending = false;
    }
    if (encoder->prefix < 0) {
        encoder->prefix = pixel;
        return;
    }
    int chain = chain_of(encoder->prefix, pixel);
    for (int code = encoder->chains[chain]; code >= 0; code = encoder->dictionary[code].next)
        if (encoder->dictionary[code].prefix == encoder->prefix && encoder->dictionary[code].pixel == pixel) {
            encoder->prefix = code;
            return;
        }
    if (encoder->next_code < GIF_MAX_CODES) {
        GifEncoder::Entry &entry = encoder->dictionary[encoder->next_code];
        entry.prefix = static_cast<int16_t>(encoder->prefix);
        entry.pixel = static_cast<uint8_t>(pixel);
        entry.next = encoder->chains[chain];
        encoder->chains[chain] = static_cast<int16_t>(encoder->next_code);
        encoder->next_code++;
    }
    put_code(encoder->prefix, sink);
    encoder->prefix = pixel;
}

// Keeps the low 16 bits, low byte first: 258 becomes 2, 1.
void put_le16(uint8_t *at, int value) {
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

bool printout_gif_begin(const GifSink &sink, int width, int max_height) {
    uint8_t header[29] = {'G', 'I', 'F', '8', '7', 'a', 0, 0, 0, 0, 0xF0, 0, 0, 255, 255, 255, 0, 0, 0,
                          ',', 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put_le16(header + 6, width);
    put_le16(header + 8, max_height);
    put_le16(header + 24, width);
    put_le16(header + 26, max_height);
    sink.write(sink.context, header, sizeof header);
    if (encoder == nullptr) encoder = new (std::nothrow) GifEncoder;
    if (encoder == nullptr) return false;
    // The encoder is kept from one image to the next, so its state is set anew here.
    reset_dictionary();
    encoder->prefix = -1;
    encoder->accumulator = 0;
    encoder->accumulated_bits = 0;
    encoder->clear_pending = true;
    encoder->ending = false;
    encoder->width = width;
    encoder->rows = 0;
    encoder->block_fill = 0;
    uint8_t code_size = GIF_MIN_CODE_SIZE;
    sink.write(sink.context, &code_size, 1);
    return true;
}

void printout_gif_add_rows(const uint8_t *bits, int bytes_per_row, int x, int y, int width, int height,
                           const GifSink &sink) {
    if (encoder == nullptr || height <= 0) return;
    encoder->rows += height;
    for (int i = 0; i < height; i++) {
        const uint8_t *row = bits + static_cast<size_t>(y + i) * bytes_per_row;
        for (int j = 0; j < encoder->width; j++) {
            int pixel = j < width ? (row[(x + j) / 8] >> ((x + j) % 8)) & 1 : 0;
            add_pixel(pixel, sink);
        }
    }
}

void printout_gif_finish(const GifSink &sink) {
    if (encoder == nullptr) return;
    encoder->ending = true;
    if (encoder->clear_pending) {
        put_code(GIF_CLEAR, sink);
        encoder->clear_pending = false;
    }
    if (encoder->prefix >= 0) put_code(encoder->prefix, sink);
    encoder->prefix = -1;
    put_code(GIF_END, sink);
    // The last bits do not fill a byte; the unused high bits are zero.
    if (encoder->accumulated_bits > 0) put_byte(static_cast<uint8_t>(encoder->accumulator & 0xFF), sink);
    encoder->accumulator = 0;
    encoder->accumulated_bits = 0;
    if (encoder->block_fill > 0) {
        uint8_t length = static_cast<uint8_t>(encoder->block_fill);
        sink.write(sink.context, &length, 1);
        sink.write(sink.context, encoder->block, encoder->block_fill);
        encoder->block_fill = 0;
    }
    const uint8_t trailer[2] = {0, ';'};
    sink.write(sink.context, trailer, 2);
    uint8_t height[2];
    put_le16(height, encoder->rows);
    // Bytes 8 and 26 are where the header has the screen's and the image's height. The seeks leave
    // the position inside the header, so this comes after everything else.
    sink.seek(sink.context, 8);
    sink.write(sink.context, height, 2);
    sink.seek(sink.context, 26);
    sink.write(sink.context, height, 2);
}

void printout_gif_free() {
    delete encoder;
    encoder = nullptr;
}
