// Arbitrary bytes as a skin picture, decoded plain and stretched.  The last
// bytes (which a GIF ignores after its trailer) choose the stretch, so that
// seeds that are whole GIFs reach the band code too.  Every delivered row is
// read in full, so a row shorter than its format says shows up under ASan.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gif_decoder.h"
#include "fuzz_target.h"

namespace {

struct FuzzIo {
    const uint8_t *data;
    size_t size, pos;
    int type, width, height, rows;
    unsigned sum;
};

int read_byte(void *c) {
    auto *f = static_cast<FuzzIo *>(c);
    return f->pos < f->size ? f->data[f->pos++] : -1;
}

bool begin(void *c, int type, int colours, const uint8_t *palette, int width, int height) {
    auto *f = static_cast<FuzzIo *>(c);
    if (colours != 256 || width <= 0 || height <= 0 || (type == SKIN_IMAGE_INDEXED) != (palette != nullptr)) abort();
    if (int64_t(width) * height > SKIN_GIF_MAX_PIXELS) abort();
    if (palette)
        for (int i = 0; i < 1024; i++) f->sum += palette[i];
    f->type = type;
    f->width = width;
    f->height = height;
    return true;
}

void add_row(void *c, const uint8_t *row) {
    auto *f = static_cast<FuzzIo *>(c);
    size_t n = f->type == SKIN_IMAGE_MONO ? (f->width + 7) / 8 : f->type == SKIN_IMAGE_INDEXED ? f->width : 3 * f->width;
    for (size_t i = 0; i < n; i++) f->sum += row[i];
    f->rows++;
}

void end(void *c) {
    auto *f = static_cast<FuzzIo *>(c);
    if (f->rows != f->height) abort();
}

void run(const uint8_t *data, size_t size, int extra_rows, int zone_top, int zone_bottom) {
    FuzzIo f = {data, size, 0, 0, 0, 0, 0, 0};
    SkinGifIo io = {&f, read_byte, begin, add_row, end};
    bool ok = skin_gif_decode(io, extra_rows, zone_top, zone_bottom);
    if (ok && f.rows != f.height) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Big screens only cost time here (filling and reading megabytes of
    // canvas); the size limit itself is covered by the unit tests.
    if (size >= 10 && int64_t(data[6] | data[7] << 8) * (data[8] | data[9] << 8) > (int64_t(1) << 18)) return 0;
    run(data, size, 0, 0, 0);
    if (size >= 3) {
        const uint8_t *t = data + size - 3;
        run(data, size, t[0] % 64, int(t[1]) - 16, int(t[2]) - 16);
    }
    return 0;
}
