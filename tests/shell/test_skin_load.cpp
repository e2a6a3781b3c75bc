/*
 * Checks where the support folder lies and how it is made, which skin names are accepted, and how
 * a skin is loaded by name. The loading tests share a fixture that points the loader at two
 * scratch folders, one for the user's skins and one for the built-in ones, and puts a small
 * text-reading decoder in place of the GIF one. A load goes from the name to a layout file, then
 * to the decoder, and its results are read from the arguments and from the global skin state.
 */
#include <sys/stat.h>

#include "shell_test_support.h"
#include "skin_image.h"
#include "skin_layout.h"
#include "skin_paths.h"
#include "skin_picture.h"

// Only an absolute first argument is used as the base; null, empty or relative ones give way to
// the home folder, and with neither the result is empty.
TEST(SupportFolder, FollowsTheXdgRules) {
    EXPECT_EQ(app_support_folder_path("/data", "/home/u"), "/data/Vornak");
    EXPECT_EQ(app_support_folder_path("", "/home/u"), "/home/u/.local/share/Vornak");
    EXPECT_EQ(app_support_folder_path(nullptr, "/home/u"), "/home/u/.local/share/Vornak");
    EXPECT_EQ(app_support_folder_path("relative", "/home/u"), "/home/u/.local/share/Vornak");
    EXPECT_EQ(app_support_folder_path(nullptr, nullptr), "");
    std::string longest(4000, 'd');  // no fixed-size buffer cuts it
    EXPECT_EQ(app_support_folder_path(("/" + longest).c_str(), nullptr), "/" + longest + "/Vornak");

    ScratchFolder scratch;
    // The parents are not made here first, so the call has to create the whole chain.
    std::string folder = scratch.file("share/deeper/Vornak");
    ASSERT_TRUE(app_support_folder_ensure(folder));
    struct stat info;
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    scratch.write("plain", "x");
    // A path that exists but is a plain file counts as failure.
    EXPECT_FALSE(app_support_folder_ensure(scratch.file("plain")));
}

TEST(SkinNames, OutsideNamesCannotLeaveTheSupportFolder) {
    const struct {
        const char *name;
        bool safe;
    } cases[] = {
        {"Standard", true},   {"my skin (2)", true}, {"a..b", true},
        {"", false},          {".", false},          {"..", false},
        {"../x", false},      {"a/b", false},        {"a\\b", false},
        {".hidden", false},   {"tab\there", false},
    };
    for (const auto &c : cases) EXPECT_EQ(skin_name_is_safe(c.name), c.safe) << c.name;
    // 248 characters plus the seven of ".layout" make 255, the usual file name limit on Linux.
    EXPECT_TRUE(skin_name_is_safe(std::string(248, 'n').c_str()));
    EXPECT_FALSE(skin_name_is_safe(std::string(249, 'n').c_str()));
}

namespace {

// A stand-in for the GIF decoder: the "picture" file is "PIC w h"; it
// delivers w x (h + extra_rows) grey rows and records what it was asked.
SkinGrowth decoder_request;
int decoder_calls;

// Returns 1 for a full picture and 0 for unreadable text or a refused size. The call is counted
// before either check, so failed tries show up in decoder_calls too.
int fake_decoder(int extra_rows, int zone_top, int zone_bottom) {
    decoder_calls++;
    decoder_request = {extra_rows, zone_top, zone_bottom};
    std::string text;
    // c is an int so that the negative end mark stays distinct from the byte 0xFF.
    for (int c; (c = skin_read_byte()) >= 0;) text.push_back(static_cast<char>(c));
    int w, h;
    if (std::sscanf(text.c_str(), "PIC %d %d", &w, &h) != 2) return 0;
    if (!skin_image_begin(SKIN_IMAGE_GRAY, 256, nullptr, w, h + extra_rows)) return 0;
    std::vector<uint8_t> row(static_cast<size_t>(w), 7);
    for (int y = 0; y < h + extra_rows; y++) skin_image_add_row(row.data());
    skin_image_end();
    return 1;
}

// Two rows at scale 2 take 2 * 8 * 2 = 32 skin pixels; the final 8 is the row limit, so a request
// for 8 rows is met in full.
const char *const LAYOUT =
    "skin: 0,0,200,300\n"
    "display: 10,20 2 2 ffffff 000000\n"
    "displaysize: 22,2 -1 -1 8\n"
    "flags: 5\n";

struct SkinLoad : ::testing::Test {
    ScratchFolder user, bundle;
    CapturedLog log;
    void SetUp() override {
        skin_set_folders(user.path, bundle.path);
        skin_set_picture_decoder(fake_decoder);
        decoder_calls = 0;
        // A space or a tab ends the name, and words after the resource name are ignored. The first
        // line is the skin that failed loads fall back to.
        bundle.write("builtin_skins.txt", "Standard std_res\nCompact\tcompact_res extra\n");
        bundle.write("std_res.layout", LAYOUT);
        bundle.write("std_res.gif", "PIC 200 300");
        bundle.write("compact_res.layout", LAYOUT);
        bundle.write("compact_res.gif", "PIC 200 300");
    }
    // Folders and decoder are global and outlive the fixture, so without this a later test would
    // use this one's scratch paths and fake pictures.
    void TearDown() override {
        skin_set_folders("", "");
        skin_set_picture_decoder(skin_decode_gif_picture);
        skin_image_free_pixels();
    }
    // Rows and columns go in as the request and come back as what was granted; name may come back
    // changed to the skin really loaded.
    bool load(std::string *name, int rows = 2, int columns = 22) {
        int64_t w, h;
        int flags;
        got_rows = rows;
        got_columns = columns;
        bool ok = skin_read_layout(name, &w, &h, &got_rows, &got_columns, &flags);
        width = w;
        height = h;
        got_flags = flags;
        return ok;
    }
    int64_t width = 0, height = 0;
    int got_rows = 0, got_columns = 0, got_flags = 0;
};

} // namespace

TEST_F(SkinLoad, UserSkinFirstThenBuiltIn) {
    user.write("Compact.LAYOUT", "skin: 0,0,100,150\ndisplay: 10,20 2 2 0 0\n");
    user.write("Compact.gif", "PIC 100 150");
    std::string name = "compact";
    ASSERT_FALSE(skin_find_file("compact", ".layout", false).empty());  // any case of the suffix
    name = "Compact";
    ASSERT_TRUE(load(&name));
    EXPECT_EQ(width, 100);
    EXPECT_EQ(skin_image.width, 100);

    name = "Standard";
    ASSERT_TRUE(load(&name, 8, 22));
    EXPECT_EQ(name, "Standard");
    EXPECT_EQ(width, 200);
    EXPECT_EQ(got_flags, 5);
    // 8 rows of a 2-row skin: 8 * 2 * 8 - 32 = 96 rows more, repeating the top two text rows.
    EXPECT_EQ(decoder_request.extra_rows, 96);
    EXPECT_EQ(decoder_request.zone_top, 20);
    EXPECT_EQ(decoder_request.zone_bottom, 52);
    EXPECT_EQ(height, 396);
    EXPECT_EQ(skin_image.height, 396);
    // 22 columns are 22 * 6 - 1 = 131 pixels, which need 17 bytes, and 8 rows are 64 lines.
    EXPECT_EQ(skin_display_buffer.size(), static_cast<size_t>(17 * 64));
    EXPECT_EQ(skin_display_buffer[0], 0xFF);

    // -1 asks for the size asked for last time.
    int64_t w, h;
    // columns is 0 here, yet 22 comes back: -1 in rows alone recalls both numbers.
    int rows = -1, columns = 0, flags;
    ASSERT_TRUE(skin_read_layout(&name, &w, &h, &rows, &columns, &flags));
    EXPECT_EQ(rows, 8);
    EXPECT_EQ(columns, 22);
    EXPECT_TRUE(log.messages.empty());
}

TEST_F(SkinLoad, MissingOrUnsafeSkinFallsBackToTheFirstBuiltIn) {
    user.write("Broken.layout", LAYOUT);  // its picture is missing
    for (const char *bad : {"", "Nowhere", "Broken", "../std_res", "/etc/passwd"}) {
        SCOPED_TRACE(bad);
        std::string name = bad;
        ASSERT_TRUE(load(&name));
        EXPECT_EQ(name, "Standard");
    }
    // A user skin hiding a built-in one of the same name: the fallback takes
    // the built-in one.
    user.write("standard.layout", "garbage\n");
    std::string name = "Standard";
    ASSERT_TRUE(load(&name));
    EXPECT_EQ(width, 200);
    EXPECT_TRUE(log.messages.empty());
}

TEST_F(SkinLoad, BrokenFirstBuiltInStopsAfterOneTry) {
    std::string name = "Standard";
    ASSERT_TRUE(load(&name));
    bundle.write("std_res.gif", "not a picture");
    // The first load has already counted one call.
    decoder_calls = 0;
    name = "Compact";
    bundle.write("compact_res.gif", "");
    EXPECT_FALSE(load(&name));
    EXPECT_EQ(decoder_calls, 2);  // Compact, then Standard once
    EXPECT_EQ(name, "Standard");
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "The built-in skin \"Standard\" cannot be loaded.");
    // The skin loaded before is kept.
    EXPECT_EQ(skin_image.width, 200);
    EXPECT_EQ(skin_layout.skin.width, 200);
}

TEST_F(SkinLoad, MenuListsBuiltInThenUserSkins) {
    user.write("zeta.layout", LAYOUT);
    user.write("Alpha.LAYOUT", LAYOUT);
    user.write("compact.layout", LAYOUT);
    user.write(".hidden.layout", LAYOUT);
    user.write("notes.txt", "");
    EXPECT_EQ(skin_user_names(), (std::vector<std::string>{"Alpha", "compact", "zeta"}));
    std::vector<SkinMenuItem> items = skin_menu_items("ZETA");
    // Two built-in skins, a separator and three user skins; "ZETA" marks "zeta" because case is
    // ignored.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].title, "Standard");
    EXPECT_TRUE(items[0].enabled);
    EXPECT_EQ(items[1].title, "Compact");
    EXPECT_FALSE(items[1].enabled);  // hidden by the user's "compact"
    EXPECT_TRUE(items[2].separator);
    EXPECT_EQ(items[3].title, "Alpha");
    EXPECT_TRUE(items[5].checked);
    EXPECT_FALSE(items[0].checked);
    EXPECT_EQ(skin_default_name(), "Standard");
}
