// Skin layouts: the text file that says where a skin picture's keys,
// display and annunciators are, parsed into the skin tables, fitted to the
// display size the engine asks for, and loaded together with the picture.
//
// Coordinates in a layout file are top-down skin-picture pixels.  After a
// load, every rectangle used for drawing and hit-testing is bottom-up (the
// view's convention), while source points into the picture stay top-down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "keymap.h"

struct SkinRect {
    int x, y, width, height;
};

struct SkinPoint {
    int x, y;
};

// The skin's display modes (host_set_skin_mode): 0 normal, others select the
// alternate background pieces and key images of that mode.
using SkinMode = int;

struct KeyArea {
    int code;           // unshifted calculator key (1..37) or skin macro (38..255)
    int shifted_code;   // the code when the calculator's shift is on
    SkinRect sensitive; // where a click presses the key
    SkinRect display;   // where the pressed image is drawn
    SkinPoint source;   // top-left of the pressed image in the picture
};

constexpr int SKIN_MACRO_KEYS_MAX = 63;
constexpr int SKIN_MACRO_TEXT_MAX = 31;

struct KeyMacroDef {
    int key;            // 38..255
    bool is_text;
    int second_quote;   // second text: 0 none, 1 written in "", 2 written in ''
    uint8_t keys[SKIN_MACRO_KEYS_MAX + 1];       // key macro: 1..37, ended by 0
    char text[SKIN_MACRO_TEXT_MAX + 1];          // text macro: first text
    char second_text[SKIN_MACRO_TEXT_MAX + 1];   // text macro: second text
};

constexpr int SKIN_ANNUNCIATORS = 7;  // 1 up/down, 2 shift, 3 print, 4 run, 5 battery, 6 G, 7 RAD

struct AnnunciatorArea {
    SkinRect display;   // where the lit image goes
    SkinPoint source;   // top-left of the lit image in the picture
};

struct AltBackgroundPiece {
    SkinRect source;
    SkinPoint destination;
    SkinMode mode;
};

struct AltKeyImage {
    SkinPoint source;
    int code;           // matched against a key's unshifted code
    SkinMode mode;
};

struct ExpansionZone {
    int top;            // first picture row of the band repeated when the skin grows
    int bottom;         // exclusive; (0, 0) means the display's top two text rows
};

struct SkinLayout {
    SkinRect skin;                  // the part of the picture used as background
    int display_x, display_y;       // display origin
    double display_xscale;          // skin pixels per display pixel
    double display_yscale;
    uint32_t display_bg;            // 0xRRGGBB
    uint32_t display_fg;            // 0xRRGGBB
    int rows, columns;              // text rows and columns of the display
    int pixel_width;                // 6 * columns - 1
    int pixel_height;               // 8 * rows
    int flags;                      // "flags:", 0 when absent
    std::vector<KeyArea> keys;
    std::vector<KeyMacroDef> macros;              // file order; the last one of a key wins
    AnnunciatorArea annunciators[SKIN_ANNUNCIATORS + 1];  // indexed 1..7
    std::vector<AltBackgroundPiece> alt_backgrounds;  // file order
    std::vector<AltKeyImage> alt_keys;                // file order
    std::vector<KeyBinding> mackeys;                  // file order
};

// A layout file as written, before it is fitted to a display size.
struct SkinLayoutFile {
    SkinLayout layout;              // tables and geometry, top-down and unscaled
    bool have_skin;                 // a usable "skin:" line was read
    bool have_display;              // a usable "display:" line was read
    int layout_rows;                // "displaysize:" (default 2 rows, 22 columns)
    int layout_columns;
    int multirow_display_y;         // third "displaysize:" value, -1 absent
    double multirow_yscale;         // fourth, -1 absent
    int max_rows;                   // fifth, -1 absent
    ExpansionZone zone;
    std::vector<int> ignored_lines; // numbers of non-empty lines that gave nothing
};

// How the picture must be stretched: extra_rows rows repeating the band
// [zone_top, zone_bottom), inserted after the band.
struct SkinGrowth {
    int extra_rows;
    int zone_top;
    int zone_bottom;
};

// Bounds put on what a layout may ask for: downloaded skins are outside input.
constexpr int SKIN_COORD_MAX = 1 << 20;      // any coordinate, in either sign
constexpr int SKIN_PICTURE_MAX = 16384;      // width or height of the (grown) picture
// Pixels of the picture and of the skin rectangle (which becomes the
// window): 16 million, some 64 MB as the window's colour pixels, where a
// 16384 x 16384 skin would take a gigabyte.
constexpr int64_t SKIN_AREA_MAX = 4096 * 4096;
constexpr double SKIN_SCALE_MAX = 256.0;     // skin pixels per display pixel
constexpr int SKIN_DISPLAY_SIZE_MAX = 1024;  // text rows or columns

// ---- parsing ------------------------------------------------------------------
// A source of layout bytes: read_byte gives the next byte or -1 at the end.
struct SkinByteSource {
    virtual int read_byte() = 0;
    virtual ~SkinByteSource() = default;
    int pushed_back = -1;  // one byte of look-ahead for the line reader
};

struct SkinMemorySource : SkinByteSource {
    const uint8_t *data;
    size_t size;
    size_t position = 0;
    SkinMemorySource(const void *bytes, size_t length)
        : data(static_cast<const uint8_t *>(bytes)), size(length) {}
    int read_byte() override { return position < size ? data[position++] : -1; }
};

// One layout line: at most 1023 characters (a longer line goes on as the
// next one), "#" to the line's end dropped, leading white space skipped; the
// terminator (line feed, carriage return, or both as a pair) is not stored.
// False only when the end of the input comes before any character.
bool skin_read_line_from(SkinByteSource &source, std::string *line);

// Parses a whole layout.  Never fails: unusable lines are listed in
// ignored_lines ("mackey:" lines are logged as keymap lines).
void skin_parse_layout(SkinByteSource &source, SkinLayoutFile *file);
void skin_parse_layout_text(const char *text, size_t length, SkinLayoutFile *file);

// Fits a parsed layout to rows x columns: limits the rows, computes the
// scales and the growth, shifts what lies below the expansion zone and turns
// the view-side rectangles bottom-up.  rows and columns are in and out.
// False when the layout cannot give a usable skin (no skin or display line,
// a picture that would grow past SKIN_PICTURE_MAX, a zone outside the skin).
bool skin_fit_layout(const SkinLayoutFile &file, int *rows, int *columns, SkinLayout *out,
                     SkinGrowth *growth);

// ---- the loaded skin ----------------------------------------------------------
extern SkinLayout skin_layout;
// The skin's copy of the display: (pixel_width + 7) / 8 bytes a row,
// pixel_height rows, 0xFF after a load.
extern std::vector<uint8_t> skin_display_buffer;
int skin_display_bytes_per_row();

// The picture decoder the loader runs over the open picture file (reading it
// with skin_read_byte, delivering it through the skin_image_* callbacks);
// the GIF decoder (skin_decode_gif_picture) unless another is installed.
using SkinPictureDecoder = int (*)(int extra_rows, int zone_top, int zone_bottom);
void skin_set_picture_decoder(SkinPictureDecoder decoder);

// Loads skin_name (in and out: a skin that cannot be loaded is replaced,
// once, by the first built-in skin, whose name is stored) for the requested
// display size.  rows -1 means the size asked for last time.  Gives the
// skin's size in picture pixels, the granted rows and columns and the skin
// flags.  False, with a message, when even the first built-in skin fails;
// the skin loaded before is then kept.
bool skin_read_layout(std::string *skin_name, int64_t *width, int64_t *height, int *rows,
                      int *columns, int *flags);

// The current skin file (the layout, or the picture).
bool skin_open(const char *name, bool want_layout, bool builtin_only);
int skin_read_byte();
bool skin_read_line(std::string *line);
void skin_close();

// ---- macros -------------------------------------------------------------------
enum MacroKind {
    MACRO_KEYS = 0,          // a list of calculator keys
    MACRO_TEXT = 1,          // text, written in double quotes
    MACRO_TEXT_SINGLE = 2,   // text, written in single quotes
};

// The last "macro:" definition of key in the loaded skin: its key list
// (kind MACRO_KEYS) or its text; the second text when it has one and
// keyboard_mode is 1.  Null, kind unchanged, when there is none.
const char *skin_macro_for_key(int key, int keyboard_mode, int *kind);

// Expands a binding's numbers above 37 into the skin's macros (at most 1023
// bytes).  False when the binding mixes a text macro with other keys or
// macros: its bytes would reach the engine as key numbers.
bool skin_expand_binding(const char *binding_keys, int keyboard_mode, std::string *out,
                         int *kind);
bool skin_expand_binding_in(const std::vector<KeyMacroDef> &macros, const char *binding_keys,
                            int keyboard_mode, std::string *out, int *kind);
