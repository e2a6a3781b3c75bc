/*
 * Connects the GIF decoder to the skin loader: small callbacks feed it bytes from the current skin
 * file and pass its rows to the skin image, so that file must be open first.
 */
#include "skin_picture.h"

#include "gif_decoder.h"
#include "skin_image.h"
#include "skin_layout.h"

namespace {
int read_skin_byte(void *) { return skin_read_byte(); }
bool begin_image(void *, int type, int colours, const uint8_t *palette, int width, int height) {
    return skin_image_begin(type, colours, palette, width, height);
}
void add_image_row(void *, const uint8_t *row) { skin_image_add_row(row); }
void end_image(void *) { skin_image_end(); }
} // namespace

int skin_decode_gif_picture(int extra_rows, int zone_top, int zone_bottom) {
    // No context pointer is needed, since the callbacks ignore theirs.
    SkinGifIo io{nullptr, read_skin_byte, begin_image, add_image_row, end_image};
    return skin_gif_decode(io, extra_rows, zone_top, zone_bottom) ? 1 : 0;
}
