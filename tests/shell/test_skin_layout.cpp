#include <cstring>
#include <dirent.h>

#include "shell_test_support.h"
#include "skin_image.h"
#include "skin_layout.h"
#include "skin_paths.h"

namespace {

SkinLayoutFile parse(const std::string &text) {
    SkinLayoutFile file;
    skin_parse_layout_text(text.data(), text.size(), &file);
    return file;
}

// The worked example: 22 columns, 4 rows, y origin 30, y scale 2.5, at most 6 rows.
const char *const EXAMPLE =
    "Skin: 0,0,300,500\n"
    "Display: 10,20 2 2 c0c0c0 000000\n"
    "DisplaySize: 22,4 30 2.5 6\n"
    "Key: 13,47 10,200,40,20 12,202,36,16 400,200\n"
    "Key: 17 10,10,40,20 12,12,36,16 400,10\n"
    "Annunciator: 2 60,2,20,10 420,300\n";

} // namespace

TEST(SkinLayoutFit, RowsAreLimitedAndTheSkinGrows) {
    SkinLayoutFile file = parse(EXAMPLE);
    EXPECT_TRUE(file.ignored_lines.empty());
    SkinLayout layout;
    SkinGrowth growth;

    int rows = 4, columns = 22;
    ASSERT_TRUE(skin_fit_layout(file, &rows, &columns, &layout, &growth));
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(growth.extra_rows, 0);
    EXPECT_EQ(layout.skin.height, 500);
    EXPECT_EQ(layout.display_yscale, 2.5);
    // Bottom-up: 500 - (32 * 2.5 + 30).
    EXPECT_EQ(layout.display_y, 500 - 110);

    rows = 8;
    ASSERT_TRUE(skin_fit_layout(file, &rows, &columns, &layout, &growth));
    EXPECT_EQ(rows, 6);  // H = 15, t = 2.5
    EXPECT_EQ(growth.extra_rows, 40);
    // The default zone: the display's top two text rows, from the "display:" origin.
    EXPECT_EQ(growth.zone_top, 20);
    EXPECT_EQ(growth.zone_bottom, 20 + 32);
    EXPECT_EQ(layout.skin.height, 540);
    EXPECT_EQ(layout.pixel_height, 48);
    EXPECT_EQ(layout.pixel_width, 131);
    EXPECT_EQ(layout.display_y, static_cast<int>(540 - (48 * 2.5 + 30)));
    // Below the zone's top: moved down by 40, then turned bottom-up; the
    // source point moves but stays top-down.
    const KeyArea &low = layout.keys[0];
    EXPECT_EQ(low.code, 13);
    EXPECT_EQ(low.shifted_code, 47);
    EXPECT_EQ(low.sensitive.y, 540 - (240 + 20));
    EXPECT_EQ(low.display.y, 540 - (242 + 16));
    EXPECT_EQ(low.source.y, 240);
    // Above the zone's top: only turned bottom-up.
    const KeyArea &high = layout.keys[1];
    EXPECT_EQ(high.code, 17);
    EXPECT_EQ(high.shifted_code, 17);
    EXPECT_EQ(high.sensitive.y, 540 - 30);
    EXPECT_EQ(high.source.y, 10);
    EXPECT_EQ(layout.annunciators[2].display.y, 540 - 12);
    EXPECT_EQ(layout.annunciators[2].source.y, 340);
}

TEST(SkinLayoutFit, MoreColumnsKeepTheDisplayWidth) {
    SkinLayoutFile file = parse(EXAMPLE);
    SkinLayout layout;
    SkinGrowth growth;
    int rows = 4, columns = 33;
    ASSERT_TRUE(skin_fit_layout(file, &rows, &columns, &layout, &growth));
    EXPECT_EQ(columns, 33);
    EXPECT_DOUBLE_EQ(layout.display_xscale, 2.0 * 22 / 33);
    EXPECT_EQ(layout.pixel_width, 6 * 33 - 1);
}

TEST(SkinLayoutFit, FewerRowsShiftTheOrigin) {
    // A skin drawn for 4 rows asked for 3: no shrinking, the display moves
    // down by what it no longer needs.
    SkinLayoutFile file = parse(EXAMPLE);
    SkinLayout layout;
    SkinGrowth growth;
    int rows = 3, columns = 22;
    ASSERT_TRUE(skin_fit_layout(file, &rows, &columns, &layout, &growth));
    EXPECT_EQ(growth.extra_rows, 0);
    // G = 3 * 2.5 * 8 - 80 = -20, so the origin is 30 + 20.
    EXPECT_EQ(layout.display_y, static_cast<int>(500 - (24 * 2.5 + 50)));
}

TEST(SkinLayoutParse, LineKinds) {
    SkinLayoutFile file = parse(
        "skin: 0,0,100,100\n"
        "display: 0,0 2 2 ffffff 0\n"
        "macro: 40 12 13 99\n"                 // 99 is no calculator key
        "macro: 41 \"SIN\" 'x'\n"
        "macro: 37 1 2\n"                      // macro numbers start at 38
        "macro: 42abc 1 2 3\n"                 // after the key number's digits: ignored
        "macro: 43 1 2x\n"                     // a following token must be whole
        "macro: 44 \"open\n"                   // no closing quote
        "macro: 45 \"A\" \"B\" 'C'\n"
        "macro: 46 \"A\" 'B\n"                 // second text without its end
        "macro: 47 \"" + std::string(40, 'L') + "\"\n"
        "altkey: 1 17 300,400\n"
        "altbkgd: 2 1,2,3,4 5,6\n"
        "flags: 3\n"
        "annunciator: 8 1,1,1,1 1,1\n"         // only 1..7
        "mackey: ctrl 0x41 : 28 13\n"
        "mackey: a b : 1\n"
        "displayexpansionzone: 10 20\n"
        "unknown: 1\n"
        "   # only a comment\n");
    EXPECT_EQ(file.ignored_lines, (std::vector<int>{3, 5, 7, 8, 15, 17, 19}));
    ASSERT_EQ(file.layout.macros.size(), 5u);
    const KeyMacroDef &sin = file.layout.macros[0];
    EXPECT_EQ(sin.key, 41);
    EXPECT_TRUE(sin.is_text);
    EXPECT_STREQ(sin.text, "SIN");
    EXPECT_STREQ(sin.second_text, "x");
    EXPECT_EQ(sin.second_quote, 2);
    EXPECT_EQ(file.layout.macros[1].key, 42);
    EXPECT_STREQ(reinterpret_cast<const char *>(file.layout.macros[1].keys), "\x01\x02\x03");
    EXPECT_EQ(file.layout.macros[2].second_quote, 1);
    EXPECT_STREQ(file.layout.macros[2].second_text, "B");
    EXPECT_EQ(file.layout.macros[3].second_quote, 0);
    EXPECT_EQ(std::strlen(file.layout.macros[4].text), 31u);
    ASSERT_EQ(file.layout.alt_keys.size(), 1u);
    EXPECT_EQ(file.layout.alt_keys[0].mode, 1);
    EXPECT_EQ(file.layout.alt_keys[0].code, 17);
    EXPECT_EQ(file.layout.alt_keys[0].source.x, 300);
    EXPECT_EQ(file.layout.alt_keys[0].source.y, 400);
    EXPECT_EQ(file.layout.alt_backgrounds[0].destination.y, 6);
    EXPECT_EQ(file.layout.flags, 3);
    ASSERT_EQ(file.layout.mackeys.size(), 1u);
    EXPECT_EQ(file.layout.mackeys[0].key, 0x41);
    EXPECT_EQ(file.zone.top, 10);
    EXPECT_EQ(file.zone.bottom, 20);
}

TEST(SkinLayoutParse, KeyMacroKeepsSixtyThreeKeys) {
    std::string keys;
    for (int i = 0; i < 70; i++) keys += " 5";
    SkinLayoutFile file = parse("macro: 50" + keys + " 99\n");
    ASSERT_EQ(file.layout.macros.size(), 1u);  // the 71st token is not stored, so not checked
    EXPECT_EQ(std::strlen(reinterpret_cast<const char *>(file.layout.macros[0].keys)), 63u);
}

TEST(SkinLayoutReader, LinesCommentsAndLongLines) {
    std::string text = "  key: 1 # comment\r\n\r\n#only\n" + std::string(1500, 'x') + "\rlast";
    SkinMemorySource source(text.data(), text.size());
    std::vector<std::string> lines;
    std::string line;
    while (skin_read_line_from(source, &line)) lines.push_back(line);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "key: 1 ");
    EXPECT_EQ(lines[1], "");  // CR LF is one line end
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], std::string(1023, 'x'));
    EXPECT_EQ(lines[4], std::string(477, 'x'));
    EXPECT_EQ(lines[5], "last");
}

// Outside layouts: each line must be refused without harm.
TEST(SkinLayoutParse, HostileLinesAreRefused) {
    const std::string base = "skin: 0,0,100,100\ndisplay: 0,0 2 2 ffffff 0\n";
    const std::string bad[] = {
        "display: 0,0 0 2 0 0",
        "display: 0,0 -1 2 0 0",
        "display: 0,0 2 1e300 0 0",
        "display: 0,0 nan 2 0 0",
        "display: 0,0 2 inf 0 0",
        "display: 0,0 2 2 1ffffffff 0",
        "displaysize: 21,4",
        "displaysize: 22,1",
        "displaysize: 22,99999",
        "displaysize: 22,4 30 0",
        "displaysize: 22,4 30 2 0",
        "skin: 0,0,0,100",
        "skin: 0,0,100000,100",
        "skin: 0,0,16384,16384",   // inside each side's bound, a gigabyte as a window
        "skin: 0,0,4097,4096",
        "skin: -5,0,100,100",
        "key: " + std::string(990, '7') + " 1,1,1,1 1,1,1,1 1,1",
        "key: 99999999999 1,1,1,1 1,1,1,1 1,1",
        "key: 300 1,1,1,1 1,1,1,1 1,1",
        "key: 1 1,1,-1,1 1,1,1,1 1,1",
        "key: 1 1,2147483647,1,1 1,1,1,1 1,1",
        "key: 1 1,1,1,1 1,1,1,1 1",
        "macro: 300 1 2",
        "macro: 40 \"\"\"",
        "annunciator: 0 1,1,1,1 1,1",
        "altbkgd: 1 1,1,1,-1 1,1",
        "altkey: 1 1 1",
        "flags: x",
    };
    // The largest skin rectangle is taken.
    EXPECT_EQ(parse("skin: 0,0,4096,4096\n").layout.skin.width, 4096);
    for (const std::string &line : bad) {
        SCOPED_TRACE(line.substr(0, 60));
        SkinLayoutFile file = parse(base + line + "\n");
        // "macro: 40 """ is a valid empty text with an empty second text.
        if (line.rfind("macro: 40", 0) == 0) continue;
        EXPECT_EQ(file.ignored_lines, std::vector<int>{3});
        EXPECT_EQ(file.layout.skin.width, 100);
        EXPECT_EQ(file.layout.display_xscale, 2);
        EXPECT_TRUE(file.layout.keys.empty());
    }
}

TEST(SkinLayoutFit, UnusableLayoutsAreRefused) {
    const char *const refused[] = {
        "display: 0,0 2 2 0 0\n",                                          // no skin rectangle
        "skin: 0,0,100,100\n",                                             // no display
        "skin: 0,0,100,100\ndisplay: 0,10 2 2 0 0\ndisplayexpansionzone: 50 50\n",  // empty band
        "skin: 0,0,100,100\ndisplay: 0,10 2 2 0 0\ndisplayexpansionzone: 90 200\n", // band outside
        "skin: 0,0,100,100\ndisplay: 0,10 2 2 0 0\ndisplayexpansionzone: -4 20\n",
        "skin: 0,0,100,100\ndisplay: 0,10 256 256 0 0\n",                  // grows past the limit
        // grows past the pixel bound: 4096 x (4000 + 8 x 8 x 3 - 2 x 8 x 3)
        "skin: 0,0,4096,4000\ndisplay: 0,10 3 3 0 0\ndisplaysize: 22,2\n",
    };
    for (const char *text : refused) {
        SCOPED_TRACE(text);
        SkinLayoutFile file = parse(text);
        SkinLayout layout;
        SkinGrowth growth;
        int rows = 8, columns = 22;
        EXPECT_FALSE(skin_fit_layout(file, &rows, &columns, &layout, &growth));
    }
    // Absurd requests are brought into range, not trusted.
    SkinLayoutFile file = parse("skin: 0,0,100,100\ndisplay: 0,10 1 1 0 0\n");
    SkinLayout layout;
    SkinGrowth growth;
    int rows = 0, columns = -3;
    ASSERT_TRUE(skin_fit_layout(file, &rows, &columns, &layout, &growth));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(columns, 1);
}

TEST(SkinMacros, ExpansionRefusesTextMixedWithKeys) {
    SkinLayoutFile file = parse(
        "macro: 40 12 13\n"
        "macro: 41 \"SIN\" 'x'\n"
        "macro: 42\n"
        "macro: 40 14\n");  // the last definition wins
    struct Case {
        const char *binding;
        bool ok;
        const char *expanded;
        int kind;
    };
    const Case cases[] = {
        {"\x0c", true, "\x0c", MACRO_KEYS},
        {"\x1c\x28", true, "\x1c\x0e", MACRO_KEYS},
        {"\x29", true, "SIN", MACRO_TEXT},
        {"\x29\x2a", true, "SIN", MACRO_TEXT},       // an empty key macro adds nothing
        {"\x29\x63", true, "SIN", MACRO_TEXT},       // an undefined macro sends nothing
        {"\x1c\x29", false, nullptr, 0},
        {"\x29\x28", false, nullptr, 0},
    };
    for (const Case &c : cases) {
        std::string out;
        int kind;
        EXPECT_EQ(skin_expand_binding_in(file.layout.macros, c.binding, 0, &out, &kind), c.ok) << c.binding;
        if (c.ok) {
            EXPECT_EQ(out, c.expanded);
            EXPECT_EQ(kind, c.kind);
        }
    }
    std::string out;
    int kind;
    ASSERT_TRUE(skin_expand_binding_in(file.layout.macros, "\x29", 1, &out, &kind));
    EXPECT_EQ(out, "x");
    EXPECT_EQ(kind, MACRO_TEXT_SINGLE);
}

TEST(SkinMacros, MackeyMixingTextAndKeysIsRefusedWithItsLine) {
    CapturedLog log;
    SkinLayoutFile file = parse(
        "mackey: a : 28 41\n"
        "mackey: b : 41\n"
        "macro: 41 \"SIN\"\n");
    ASSERT_EQ(file.layout.mackeys.size(), 1u);
    EXPECT_EQ(file.layout.mackeys[0].key, 'b');
    EXPECT_EQ(file.ignored_lines, std::vector<int>{1});
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].rfind("Keymap, line 1: ", 0), 0u);
}

// Every layout shipped in the resource folder uses every one of its lines.
TEST(SkinLayoutParse, ShippedLayoutsHaveNoIgnoredLine) {
    std::string folder = shell_resource("");
    DIR *dir = opendir(folder.c_str());
    ASSERT_NE(dir, nullptr);
    while (struct dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() < 7 || name.compare(name.size() - 7, 7, ".layout") != 0) continue;
        SCOPED_TRACE(name);
        CapturedLog log;
        std::string text = read_file(folder + name);
        SkinLayoutFile file = parse(text);
        EXPECT_TRUE(file.ignored_lines.empty());
        EXPECT_TRUE(log.messages.empty());
        SkinLayout layout;
        SkinGrowth growth;
        int rows = 8, columns = 22;
        EXPECT_TRUE(skin_fit_layout(file, &rows, &columns, &layout, &growth));
    }
    closedir(dir);
}

TEST(SkinImage, RowsAreStoredForDrawing) {
    // Type 1: the leftmost pixel arrives in the low bit and is stored high.
    ASSERT_TRUE(skin_image_begin(SKIN_IMAGE_MONO, 256, nullptr, 10, 2));
    const uint8_t mono[2] = {0x01, 0x02};
    skin_image_add_row(mono);
    skin_image_add_row(mono);
    skin_image_add_row(mono);  // past the height: dropped
    skin_image_end();
    EXPECT_EQ(skin_image_pending.bytes_per_row, 2);
    EXPECT_EQ(skin_image_pending.pixels, (std::vector<uint8_t>{0x80, 0x40, 0x80, 0x40}));

    // Type 3: indices become the palette's red, green and blue.
    uint8_t palette[256 * 4] = {};
    palette[4 * 5 + 0] = 10;
    palette[4 * 5 + 1] = 20;
    palette[4 * 5 + 2] = 30;
    ASSERT_TRUE(skin_image_begin(SKIN_IMAGE_INDEXED, 256, palette, 2, 1));
    const uint8_t indexed[2] = {5, 0};
    skin_image_add_row(indexed);
    EXPECT_EQ(skin_image_pending.pixels, (std::vector<uint8_t>{10, 20, 30, 0, 0, 0}));

    EXPECT_FALSE(skin_image_begin(5, 256, nullptr, 2, 2));
    EXPECT_FALSE(skin_image_begin(SKIN_IMAGE_RGB, 256, nullptr, 0, 2));
    EXPECT_FALSE(skin_image_begin(SKIN_IMAGE_RGB, 256, nullptr, 65535, 65535));
    // Each side within its bound, but too many pixels together.
    EXPECT_FALSE(skin_image_begin(SKIN_IMAGE_MONO, 256, nullptr, 16384, 16384));
    EXPECT_FALSE(skin_image_begin(SKIN_IMAGE_MONO, 256, nullptr, 4097, 4096));
    EXPECT_TRUE(skin_image_begin(SKIN_IMAGE_MONO, 256, nullptr, 4096, 4096));
    skin_image_pending = SkinImage{};
}
