// Arbitrary bytes as a user skin (a download): the first two bytes give the
// length of its layout file (low 13 bits) and the display size asked for
// (high 3 bits), the rest is its picture.  Both are written to a support
// folder and loaded through the same loader as the Skin menu; every piece a
// loaded layout names is cut to the picture.
//
// Runs are kept cheap.  One display size a run: the largest sizes grow the
// picture to megabytes.  And the picture is not decoded: the GIF decoder,
// stretch included, has a target of its own (fuzz_gif), while here its LZW
// would take nearly all the time.  A stand-in takes the picture's size from
// its GIF header and delivers that many plain rows, plus the rows the
// layout's growth asks for, through the loader's own picture calls.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "shell_diag.h"
#include "skin_image.h"
#include "skin_layout.h"
#include "skin_paths.h"
#include "skin_view.h"
#include "fuzz_target.h"

// Matches skin_decode_gif_picture: 1 when a picture was delivered.
static int header_sized_picture(int extra_rows, int zone_top, int zone_bottom) {
    uint8_t header[10];
    for (uint8_t &b : header) {
        const int c = skin_read_byte();
        if (c < 0) return 0;
        b = static_cast<uint8_t>(c);
    }
    if (header[0] != 'G' || header[1] != 'I' || header[2] != 'F' || extra_rows < 0) return 0;
    const int width = header[6] | header[7] << 8, height = header[8] | header[9] << 8;
    if (!skin_image_begin(SKIN_IMAGE_MONO, 256, nullptr, width, height + extra_rows)) return 0;
    const std::vector<uint8_t> row(static_cast<size_t>(width + 7) / 8, 0x55);
    for (int y = 0; y < height + extra_rows; y++) skin_image_add_row(row.data());
    skin_image_end();
    (void)zone_top, (void)zone_bottom;
    return 1;
}

static std::string support_folder() {
    static bool ready = false;
    if (!ready) {
        shell_diag_set_sink([](const std::string &) {});
        skin_set_picture_decoder(header_sized_picture);
        skin_set_folders(fuzz_scratch_folder(), "");
        ready = true;
    }
    return fuzz_scratch_folder();
}

static void check_piece(int x, int y, int w, int h) {
    SkinPiece piece = {0, 0, x, y, w, h};
    if (!skin_clip_piece(&piece, skin_image.width, skin_image.height)) return;
    if (piece.src_x < 0 || piece.src_y < 0 || piece.width < 1 || piece.height < 1 ||
        piece.src_x + piece.width > skin_image.width || piece.src_y + piece.height > skin_image.height)
        __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const std::string folder = support_folder();
    size_t layout_size = data[0] | ((data[1] & 0x1F) << 8);
    if (layout_size > size - 2) layout_size = size - 2;
    fuzz_write_file(folder + "/f.layout", data + 2, layout_size);
    fuzz_write_file(folder + "/f.gif", data + 2 + layout_size, size - 2 - layout_size);

    const int sizes[8][2] = {{2, 22}, {4, 22}, {8, 22}, {8, 33}, {1, 1}, {1024, 1024}, {3, 22}, {99, 999}};
    const auto &request = sizes[data[1] >> 5];
    std::string name = "f";
    int rows = request[0], columns = request[1], flags = 0;
    int64_t width = 0, height = 0;
    if (!skin_read_layout(&name, &width, &height, &rows, &columns, &flags)) return 0;
    const SkinLayout &l = skin_layout;
    if (width * height > SKIN_AREA_MAX || l.skin.height > SKIN_PICTURE_MAX ||
        static_cast<int64_t>(skin_image.width) * skin_image.height > SKIN_AREA_MAX ||
        skin_display_buffer.size() !=
            static_cast<size_t>(skin_display_bytes_per_row()) * static_cast<size_t>(l.pixel_height))
        __builtin_trap();
    check_piece(l.skin.x, l.skin.y, l.skin.width, l.skin.height);
    for (const KeyArea &key : l.keys) check_piece(key.source.x, key.source.y, key.display.width, key.display.height);
    for (int i = 1; i <= SKIN_ANNUNCIATORS; i++)
        check_piece(l.annunciators[i].source.x, l.annunciators[i].source.y, l.annunciators[i].display.width,
                    l.annunciators[i].display.height);
    for (const AltBackgroundPiece &piece : l.alt_backgrounds)
        check_piece(piece.source.x, piece.source.y, piece.source.width, piece.source.height);
    for (const KeyBinding &binding : l.mackeys) {
        std::string out;
        int kind;
        skin_expand_binding(binding.macro, 1, &out, &kind);
        if (out.size() > 1023) __builtin_trap();
    }
    return 0;
}
